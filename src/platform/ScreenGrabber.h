#pragma once
#include <QImage>
#include <QRect>

// The whole virtual desktop, spanning every monitor, in the monitors' own
// (native) pixels: its rectangle, a snapshot of all of it, or of a part.
class ScreenGrabber {
public:
    virtual ~ScreenGrabber() = default;
    // The virtual desktop rectangle; empty when the display cannot be reached.
    virtual QRect desktopRect() = 0;
    // A snapshot of the whole desktop (QImage::Format_RGB32, opaque). Throws
    // FotomaruError when the display cannot be reached.
    virtual QImage grabDesktop() = 0;
    // The part of the desktop inside `area` (clipped to the desktop; a null
    // image when none of it is on the desktop): the same pixels a whole
    // snapshot has there, for a fraction of the work.
    virtual QImage grabDesktopPart(const QRect& area) = 0;
};
