#pragma once
// How far two pictures of the screen differ, for the tests that check a
// capture against the desktop's own picture.
#include <QImage>
#include <QRect>

namespace TestSupport {

// The pixels whose colour differs by more than `tolerance` in any channel,
// outside `ignored`; -1 when the sizes differ or a picture is null.
inline qint64 differingPixels(const QImage& a, const QImage& b, const QRect& ignored = QRect(), int tolerance = 0) {
    if (a.size() != b.size() || a.isNull())
        return -1;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    const auto apart = [tolerance](QRgb p, QRgb q) {
        return qAbs(qRed(p) - qRed(q)) > tolerance || qAbs(qGreen(p) - qGreen(q)) > tolerance ||
               qAbs(qBlue(p) - qBlue(q)) > tolerance;
    };
    qint64 differing = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            if (!ignored.contains(col, row) && apart(p[col], q[col]))
                ++differing;
    }
    return differing;
}

}  // namespace TestSupport
