#pragma once
#include <QImage>

// The rectangle of the desktop a capture saves, in snapshot pixels. Right and
// bottom are exclusive. Kept in 64 bits so that a far-off stored rectangle
// (left + width past the 32-bit range) is still cut correctly.
struct CaptureRect {
    qint64 left = 0, top = 0, right = 0, bottom = 0;
    qint64 width() const { return right - left; }
    qint64 height() const { return bottom - top; }
    bool isEmpty() const { return width() <= 0 || height() <= 0; }
    static CaptureRect fromLeftTopSize(qint64 left, qint64 top, qint64 width, qint64 height) {
        return {left, top, left + width, top + height};
    }
};

// The largest capture in pixels: 2^28, more than sixteen 4K monitors. No real
// desktop reaches it; a hand-edited rectangle past it would ask for gigabytes.
inline constexpr qint64 kMaxCapturePixels = qint64(1) << 28;
inline bool exceedsCaptureBound(const CaptureRect& rect) {
    return !rect.isEmpty() && rect.width() > kMaxCapturePixels / rect.height();
}

// The capture image: exactly as large as `rect`, white where the rectangle leaves
// the snapshot, the snapshot's pixels elsewhere (QImage::Format_RGB32), in memory
// of its own (never the snapshot's, which the next grab may reuse). An empty
// rectangle gives a null image. Throws FotomaruError when the image would be too
// large to hold.
QImage cutCapture(const QImage& snapshot, const CaptureRect& rect);
