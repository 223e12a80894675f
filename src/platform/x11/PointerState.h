#pragma once
#include <QPoint>

// The pointer and the modifier keys as the X server has them at this moment
// (not as a queued event reported them): the position in native screen pixels
// and whether Shift is held.
struct PointerState {
    bool valid = false;  // false without an X server
    QPoint nativePos;
    bool shift = false;
};

PointerState queryPointer();

// A native screen position in Qt's global (device-independent) coordinates.
QPoint nativeToLogical(const QPoint& nativePos);
