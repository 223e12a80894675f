/*
 * Builds the desktop picture by converting each frame's visible part directly into its place in
 * the result. The region still uncovered shrinks with each frame drawn, and only what remains is
 * painted black at the end, which matters because neither a new nor a reused image starts out
 * black.
 */
#include "platform/wayland/ScreenCastPicture.h"

#include <QRegion>

#include <algorithm>
#include <cstdint>

namespace ScreenCastPicture {
namespace {

// One row of 32-bit pixels to Format_RGB32 (0xffRRGGBB in a native word).
void convertRow(const uchar* from, uint32_t* to, int width, bool swapRedBlue) {
    if (swapRedBlue) {
        for (int x = 0; x < width; ++x, from += 4)
            to[x] = 0xff000000u | (uint32_t(from[0]) << 16) | (uint32_t(from[1]) << 8) | from[2];
    } else {
        for (int x = 0; x < width; ++x, from += 4)
            to[x] = 0xff000000u | (uint32_t(from[2]) << 16) | (uint32_t(from[1]) << 8) | from[0];
    }
}

}  // namespace

QImage compose(const std::vector<Frame>& frames, const QRect& area, QImage reused) {
    if (area.isEmpty())
        return QImage();
    // The caller has to move its picture in: a copy shares the pixel data, fails isDetached() and
    // leads to a new allocation.
    const bool reusable =
        reused.size() == area.size() && reused.format() == QImage::Format_RGB32 && reused.isDetached();
    QImage desktop = reusable ? std::move(reused) : QImage(area.size(), QImage::Format_RGB32);
    if (desktop.isNull())
        return desktop;
    QRegion black(QRect(QPoint(0, 0), area.size()));
    for (const Frame& f : frames) {
        // With the area starting at x 100 and 200 wide, and a frame at x 0 and 150 wide, shown
        // covers x 100 to 149: reading starts 400 bytes into the row, writing at column 0, and
        // columns 50 to 199 stay black.
        const QRect shown = f.place.intersected(area);
        if (shown.isEmpty() || !f.pixels || f.stride < f.place.width() * 4)
            continue;
        const bool swapRedBlue =
            f.order == DesktopPicture::PixelOrder::Rgbx || f.order == DesktopPicture::PixelOrder::Rgba;
        for (int y = shown.top(); y <= shown.bottom(); ++y) {
            const uchar* from =
                f.pixels + qsizetype(y - f.place.top()) * f.stride + qsizetype(shown.left() - f.place.left()) * 4;
            auto* to = reinterpret_cast<uint32_t*>(desktop.scanLine(y - area.top())) + (shown.left() - area.left());
            convertRow(from, to, shown.width(), swapRedBlue);
        }
        black -= shown.translated(-area.topLeft());
    }
    for (const QRect& r : black)
        for (int y = r.top(); y <= r.bottom(); ++y)
            std::fill_n(reinterpret_cast<uint32_t*>(desktop.scanLine(y)) + r.left(), r.width(), 0xff000000u);
    return desktop;
}

}  // namespace ScreenCastPicture
