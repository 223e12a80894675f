#include "app/FotomaruError.h"
#include "capture/ImageEncoders.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <new>

namespace {

// What the libpng callbacks share with the encoder. libpng reports errors by
// longjmp, so the callbacks never let a C++ exception cross its C frames.
struct PngOutput {
    QByteArray bytes;
    bool outOfMemory = false;
    char message[256] = {};
};

void onPngError(png_structp png, png_const_charp message) {
    auto* out = static_cast<PngOutput*>(png_get_error_ptr(png));
    std::strncpy(out->message, message ? message : "", sizeof out->message - 1);
    png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

void onPngWrite(png_structp png, png_bytep data, size_t length) {
    auto* out = static_cast<PngOutput*>(png_get_io_ptr(png));
    try {
        out->bytes.append(reinterpret_cast<const char*>(data), qsizetype(length));
    } catch (const std::bad_alloc&) {
        out->outOfMemory = true;
    }
    if (out->outOfMemory)
        png_error(png, "out of memory");
}

void onPngFlush(png_structp) {}

// Only trivially destructible locals live here: a libpng error jumps back into it.
bool writePng(const QImage& image, int level, PngOutput& out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &out, onPngError, onPngWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, onPngWrite, onPngFlush);
    png_set_compression_level(png, level);
    png_set_IHDR(png, info, png_uint_32(image.width()), png_uint_32(image.height()), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Format_RGB32 rows are 32-bit words 0xffRRGGBB: drop the 0xff byte, put
    // red first where the host stores blue first.
    if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
        png_set_bgr(png);
        png_set_filler(png, 0, PNG_FILLER_AFTER);
    } else {
        png_set_filler(png, 0, PNG_FILLER_BEFORE);
    }
    for (int y = 0; y < image.height(); ++y)
        png_write_row(png, image.constScanLine(y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

QByteArray encodePng(const QImage& image, int compressionLevel) {
    const QImage rgb = image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
    PngOutput out;
    if (rgb.isNull() || !writePng(rgb, compressionLevel, out))
        throw FotomaruError(QStringLiteral("画像を PNG 形式に変換できませんでした (%1)\n\rCould not encode the PNG image.")
                                .arg(out.message[0] ? QString::fromLocal8Bit(out.message)
                                                    : QStringLiteral("out of memory")));
    return std::move(out.bytes);
}

QByteArray encodeImageFile(const QImage& image, ImageFormat format) {
    return format == ImageFormat::Png ? encodePng(image, 7) : encodeJpeg(image, 90);
}
