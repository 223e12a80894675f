#pragma once
#include "capture/ImageFileName.h"

#include <QByteArray>
#include <QImage>

// The image file encoders. Both read the capture image's rows in order straight
// from its scanlines (QImage::Format_RGB32 needs no conversion) and return the
// whole file's bytes, so that writing the file is a separate step. Both throw
// FotomaruError with the library's reason when encoding fails.

// PNG: 8-bit RGB, no alpha, no transparency chunk, not interlaced; zlib at the
// given level (the image files use 7).
QByteArray encodePng(const QImage& image, int compressionLevel = 7);

// JPEG: baseline colour JPEG (not progressive) at the given quality (the image
// files use 90); the library's defaults otherwise.
QByteArray encodeJpeg(const QImage& image, int quality = 90);

// The image file of a capture in the chosen format, with the file settings.
QByteArray encodeImageFile(const QImage& image, ImageFormat format);
