#pragma once
#include <QByteArray>
#include <QPoint>
#include <QWidget>

#include <optional>

// Pointer events read straight from the X events that Qt receives for a
// window, in native pixels of the virtual desktop. Qt's own mouse events are
// rounded to its scaled coordinates, which loses pixels on high-DPI set-ups.
namespace NativePointer {

struct Event {
    enum Kind { Press, Release, Motion } kind = Motion;
    int button = 0;  // X button number: 1 left, 2 middle, 3 right; 0 for motion
    QPoint root;     // position on the virtual desktop
};

// Decodes `message` (as handed to QWidget::nativeEvent with `eventType`) when it
// is an xcb core or XInput 2 pointer event reported for `window`, a top-level
// window placed at the desktop's origin; nullopt otherwise (another platform's
// event among them).
std::optional<Event> decode(const QByteArray& eventType, const void* message, WId window);

}  // namespace NativePointer
