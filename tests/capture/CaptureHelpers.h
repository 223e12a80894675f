#pragma once
// Shared by the capture tests: the files a capture left and what the screen showed.
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>

namespace CaptureHelpers {

// Every entry of the folder, hidden ones included.
inline QStringList entries(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// "yyyy-mm-dd_hh-nn-ss_zzz_<label><ext>"
inline QRegularExpression namePattern(const QString& label, const QString& ext) {
    return QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}_\\d{2}-\\d{2}-\\d{2}_\\d{3}_") +
                              QRegularExpression::escape(label) + QRegularExpression::escape(ext) + QLatin1Char('$'));
}

// The time a file name carries.
inline QDateTime nameTime(const QString& name) {
    return QDateTime::fromString(name.left(23), QStringLiteral("yyyy-MM-dd_HH-mm-ss_zzz"));
}

// What a capture of the rectangle must hold: the root's pixels, white off the root.
inline QImage expectedCut(const QImage& root, const QRect& rect) {
    QImage img(rect.size(), QImage::Format_RGB32);
    for (int y = 0; y < rect.height(); ++y)
        for (int x = 0; x < rect.width(); ++x) {
            const QPoint p(rect.x() + x, rect.y() + y);
            img.setPixel(x, y, root.rect().contains(p) ? root.pixel(p) : qRgb(255, 255, 255));
        }
    return img;
}

inline QString firstDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return QStringLiteral("sizes differ: %1x%2 vs %3x%4").arg(a.width()).arg(a.height()).arg(b.width()).arg(b.height());
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if ((a.pixel(x, y) | 0xFF000000u) != (b.pixel(x, y) | 0xFF000000u))
                return QStringLiteral("(%1, %2): %3 vs %4").arg(x).arg(y).arg(a.pixel(x, y), 8, 16).arg(b.pixel(x, y), 8, 16);
    return {};
}

}  // namespace CaptureHelpers
