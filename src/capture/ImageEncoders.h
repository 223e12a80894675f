#pragma once
#include "capture/ImageFileName.h"

#include <QByteArray>
#include <QImage>

#include <functional>

// The image file encoders. Both read the capture image's rows in order straight
// from its scanlines (QImage::Format_RGB32 needs no conversion) and return the
// whole file's bytes, so that writing the file is a separate step. Both throw
// FotomaruError with the library's reason when encoding fails.

// PNG: 8-bit RGB, no alpha, no transparency chunk, not interlaced; deflate at
// the given level on zlib's scale (the image files use 7), row filters chosen
// as libpng chooses them, never a larger file than libpng's at that level on
// our pictures. Large images are compressed in strips on all cores (one zlib
// stream all the same); the calling thread waits for them, no thread outlives
// the call.
QByteArray encodePng(const QImage& image, int compressionLevel = 7);

// How the PNG encoder shares its work; the defaults suit the machine, tests and
// benchmarks choose.
struct PngEncodeOptions {
    int level = 7;
    int strips = 0;   // horizontal strips, each its own part of the stream; 0: by image size and cores
    int threads = 0;  // threads working on the strips, the caller's included; 0: one per core
    // Asked as each strip starts: while true, the strips' threads run only on
    // processors nothing else wants (presses are coming). None: the strips
    // keep the caller's priority.
    std::function<bool()> yieldNow;
};
QByteArray encodePng(const QImage& image, const PngEncodeOptions& options);

// JPEG: baseline colour JPEG (not progressive) at the given quality (the image
// files use 90); the library's defaults otherwise. Large images are coded in
// strips on all cores, joined by restart markers after every row of blocks
// (the same pixels once decoded); the calling thread waits for them.
QByteArray encodeJpeg(const QImage& image, int quality = 90);

struct JpegEncodeOptions {
    int quality = 90;
    int strips = 0;   // 0: by image size and cores; 1: one piece, no restart markers
    int threads = 0;  // 0: one per core
    std::function<bool()> yieldNow;  // as for PNG
};
QByteArray encodeJpeg(const QImage& image, const JpegEncodeOptions& options);

// The image file of a capture in the chosen format, with the file settings;
// `yieldNow` as in the options above.
QByteArray encodeImageFile(const QImage& image, ImageFormat format, const std::function<bool()>& yieldNow = {});
