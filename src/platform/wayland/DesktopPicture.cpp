/*
 * Copies raw monitor pixels into opaque images, lays the monitors out in one grid of desktop
 * pixels and paints their pictures into a single image. placeMonitors() sets the grid;
 * desktopRect() and compose() expect rectangles in that same grid.
 */
#include "platform/wayland/DesktopPicture.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace DesktopPicture {

QImage opaqueImage(const uchar* pixels, QSize size, int stride, PixelOrder order, bool upsideDown) {
    // The buffer's length is not known here: the caller has to guarantee that it holds the full
    // height of rows at this stride.
    if (!pixels || size.isEmpty() || stride < size.width() * 4)
        return QImage();
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    const bool swapRedBlue = order == PixelOrder::Rgbx || order == PixelOrder::Rgba;
    for (int y = 0; y < size.height(); ++y) {
        // Widened before multiplying, so a large picture's offset does not overflow int. Upside
        // down with 3 rows, y = 0 reads row 2.
        const uchar* from = pixels + qsizetype(upsideDown ? size.height() - 1 - y : y) * stride;
        auto* to = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x, from += 4) {
            // Format_RGB32 is 0xffRRGGBB in a native 32-bit word.
            const uint32_t b = swapRedBlue ? from[2] : from[0];
            const uint32_t g = from[1];
            const uint32_t r = swapRedBlue ? from[0] : from[2];
            to[x] = 0xff000000u | (r << 16) | (g << 8) | b;
        }
    }
    return image;
}

std::vector<QRect> placeMonitors(const std::vector<LogicalMonitor>& monitors) {
    // Starting at 1.0 keeps the scale from falling below 1. A monitor of 3840 pixels over 1920
    // units gives 2, so a neighbour at logical x 1920 lands at pixel 3840.
    double scale = 1.0;
    for (const LogicalMonitor& m : monitors)
        if (m.logical.width() > 0)
            scale = std::max(scale, double(m.pixels.width()) / m.logical.width());
    std::vector<QRect> places;
    places.reserve(monitors.size());
    for (const LogicalMonitor& m : monitors) {
        const QPoint at(int(std::lround(m.logical.x() * scale)), int(std::lround(m.logical.y() * scale)));
        places.emplace_back(at, m.pixels);
    }
    return places;
}

QRect desktopRect(const std::vector<QRect>& places) {
    QRect all;
    for (const QRect& r : places)
        all = all.united(r);
    return all;
}

QImage compose(const std::vector<MonitorPicture>& monitors, const QRect& area) {
    if (area.isEmpty())
        return QImage();
    QImage desktop(area.size(), QImage::Format_RGB32);
    if (desktop.isNull())
        return desktop;
    desktop.fill(Qt::black);
    QPainter painter(&desktop);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const MonitorPicture& m : monitors) {
        const QRect shown = m.place.intersected(area);
        if (shown.isEmpty() || m.image.isNull())
            continue;
        // With the area starting at x 2000 and a monitor placed at 1920, the picture is read from
        // its column 80 and drawn at column 0.
        painter.drawImage(shown.topLeft() - area.topLeft(), m.image, shown.translated(-m.place.topLeft()));
    }
    return desktop;
}

}  // namespace DesktopPicture
