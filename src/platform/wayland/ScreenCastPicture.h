#pragma once
// The picture of a ScreenCast press, written straight from the streams'
// frames into the one final picture: no copy of each monitor first and no
// second pass to compose them, so a press touches each pixel once.
#include "platform/wayland/DesktopPicture.h"

#include <QImage>
#include <QRect>

#include <vector>

namespace ScreenCastPicture {

// One monitor's frame as the stream holds it.
struct Frame {
    QRect place;  // in desktop pixels; its size is the frame's size
    const uchar* pixels = nullptr;
    int stride = 0;
    DesktopPicture::PixelOrder order = DesktopPicture::PixelOrder::Bgrx;
};

// The area of the desktop (in desktop pixels) as one opaque Format_RGB32
// picture: each frame at its place, black where none lies. A frame without
// pixels or with a stride shorter than its rows is left out (black).
// A reused picture of the area's size that nobody else holds is written over
// instead of a new one: its pages are in memory already, where a new picture
// of this size is fresh memory the kernel must hand in page by page.
QImage compose(const std::vector<Frame>& frames, const QRect& area, QImage reused = QImage());

}  // namespace ScreenCastPicture
