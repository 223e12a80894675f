#pragma once
#include <QImage>
#include <QRect>

// The whole virtual desktop as the X server shows it: the root window, origin
// (0, 0), spanning every monitor, in native X pixels.
namespace ScreenGrabber {

// The virtual desktop rectangle.
QRect desktopRect();
// A snapshot of the whole desktop (QImage::Format_RGB32, alpha forced opaque),
// through one MIT-SHM segment kept for the program's life (plain GetImage where
// the server cannot share memory). Throws FotomaruError when the X server
// cannot be reached.
QImage grabDesktop();
// The part of the desktop inside `area` (clipped to the desktop; a null image
// when none of it is on the desktop): the same pixels a whole snapshot has
// there, for a fraction of the work.
QImage grabDesktopPart(const QRect& area);

}  // namespace ScreenGrabber
