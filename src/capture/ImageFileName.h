#pragma once
#include <QDateTime>
#include <QString>

enum class ImageFormat { Png, Jpeg };

// The format chosen by the format list: index 0 is PNG, anything else
// (including no selection at all) JPEG.
inline ImageFormat imageFormatForIndex(int index) {
    return index == 0 ? ImageFormat::Png : ImageFormat::Jpeg;
}

// ".png" or ".jpg".
QString imageExtension(ImageFormat format);

// "yyyy-mm-dd_hh-nn-ss_zzz_<label>.png" from the given local time: digits only,
// the same in every locale. A "/" in the label (which would name a subfolder)
// becomes "_".
QString imageFileName(const QDateTime& localTime, const QString& label, ImageFormat format);
