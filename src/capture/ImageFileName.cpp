/*
 * Builds an image's file name from a local time, a cleaned label and the format's extension.
 */
#include "capture/ImageFileName.h"

QString imageExtension(ImageFormat format) {
    return format == ImageFormat::Png ? QStringLiteral(".png") : QStringLiteral(".jpg");
}

QString imageFileName(const QDateTime& localTime, const QString& label, ImageFormat format) {
    const QDate d = localTime.date();
    const QTime t = localTime.time();
    QString safeLabel = label;
    safeLabel.replace(QLatin1Char('/'), QLatin1Char('_'));
    // A null character would end the path early in C file calls.
    safeLabel.remove(QChar(0));
    // Zero padding (7 ms gives 007) makes names sort by time.
    return QString::asprintf("%04d-%02d-%02d_%02d-%02d-%02d_%03d_", d.year(), d.month(), d.day(), t.hour(),
                             t.minute(), t.second(), t.msec()) +
           safeLabel + imageExtension(format);
}
