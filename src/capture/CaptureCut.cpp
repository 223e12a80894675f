#include "capture/CaptureCut.h"

#include "platform/FotomaruError.h"

#include <algorithm>
#include <cstring>

QImage cutCapture(const QImage& snapshot, const CaptureRect& rect) {
    if (rect.isEmpty())
        return {};
    const qint64 w = rect.width(), h = rect.height();
    // The whole snapshot (the whole-desktop capture) is the snapshot itself, no
    // copy: where it is the screen grab's shared memory, the grabber leaves that
    // segment to it and grabs into another until the picture is saved.
    if (rect.left == 0 && rect.top == 0 && w == snapshot.width() && h == snapshot.height() &&
        snapshot.format() == QImage::Format_RGB32)
        return snapshot;
    QImage image;
    if (!exceedsCaptureBound(rect))
        image = QImage(int(w), int(h), QImage::Format_RGB32);
    if (image.isNull())
        throw FotomaruError(QStringLiteral("撮影範囲が大きすぎるため画像を作れません (幅 %1 × 高さ %2)\n\r"
                                           "The capture area is too large (%1 x %2).")
                                .arg(w)
                                .arg(h));
    image.fill(Qt::white);

    // The part of the rectangle that lies on the snapshot.
    const QImage src = snapshot.format() == QImage::Format_RGB32
                           ? snapshot
                           : snapshot.convertToFormat(QImage::Format_RGB32);
    const qint64 x0 = std::max<qint64>(rect.left, 0), y0 = std::max<qint64>(rect.top, 0);
    const qint64 x1 = std::min<qint64>(rect.right, src.width()), y1 = std::min<qint64>(rect.bottom, src.height());
    if (x0 >= x1 || y0 >= y1)
        return image;
    const size_t rowBytes = size_t(x1 - x0) * 4;
    for (qint64 y = y0; y < y1; ++y) {
        const uchar* from = src.constScanLine(int(y)) + (x0 * 4);
        uchar* to = image.scanLine(int(y - rect.top)) + ((x0 - rect.left) * 4);
        std::memcpy(to, from, rowBytes);
    }
    return image;
}
