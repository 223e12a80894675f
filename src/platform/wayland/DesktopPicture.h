#pragma once
// The whole desktop as one picture, made from each monitor's own picture, and
// the pixel orders that Wayland compositors and PipeWire hand frames in.
// Shared by the screen-copy grab and the ScreenCast streams.
#include <QImage>
#include <QRect>

#include <vector>

namespace DesktopPicture {

// Byte order of one 32-bit pixel in memory.
enum class PixelOrder { Bgrx, Bgra, Rgbx, Rgba };

// A copy of the pixels as an opaque Format_RGB32 image (the fourth byte is
// set to 0xff whatever it held). upsideDown flips the rows. A null image when
// the size or stride does not fit.
QImage opaqueImage(const uchar* pixels, QSize size, int stride, PixelOrder order, bool upsideDown = false);

// A monitor as the desktop describes it: its logical rectangle (position and
// size in the desktop's layout units) and the size of its picture in pixels.
struct LogicalMonitor {
    QRect logical;
    QSize pixels;
};

// Where each monitor's picture lies in the desktop picture, in pixels. The
// desktop's scale is the largest pixels-per-unit of any monitor: positions
// are the logical positions times that scale, sizes are each monitor's own
// pixel size, so no monitor is resampled and none overlaps another; a monitor
// of a smaller scale leaves a gap beside it.
std::vector<QRect> placeMonitors(const std::vector<LogicalMonitor>& monitors);

// The rectangle spanning every monitor (an empty rectangle for none).
QRect desktopRect(const std::vector<QRect>& places);

struct MonitorPicture {
    QRect place;  // in desktop pixels
    QImage image;
};

// The area of the desktop (in desktop pixels) as one opaque picture: each
// monitor's picture at its place, black where no monitor lies.
QImage compose(const std::vector<MonitorPicture>& monitors, const QRect& area);

}  // namespace DesktopPicture
