#pragma once
#include <QPoint>

// What the X server says about the pointer and the modifier keys right now,
// not what an event queued some time ago said.
namespace PointerState {

// True when a Shift key is down at this moment.
bool shiftKeyDown();
// The pointer's position on the virtual desktop, in native X pixels.
QPoint position();

}  // namespace PointerState
