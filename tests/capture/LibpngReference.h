#pragma once
// libpng's own PNG of an image (8-bit RGB, its default adaptive filters, zlib
// at the given level), to measure our encoder's files against.
#include <QByteArray>
#include <QImage>

#include <png.h>

#include <csetjmp>

namespace LibpngReference {

namespace detail {
inline void append(png_structp png, png_bytep data, size_t length) {
    static_cast<QByteArray*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), qsizetype(length));
}
inline void flush(png_structp) {}
inline bool write(const QImage& image, int level, QByteArray& out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, append, flush);
    png_set_compression_level(png, level);
    png_set_IHDR(png, info, png_uint_32(image.width()), png_uint_32(image.height()), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_set_bgr(png);  // Format_RGB32 on a little-endian host: B, G, R, 0xff
    png_set_filler(png, 0, PNG_FILLER_AFTER);
    for (int y = 0; y < image.height(); ++y)
        png_write_row(png, image.constScanLine(y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}
}  // namespace detail

// Empty when libpng fails. Little-endian hosts only.
inline QByteArray encode(const QImage& image, int level = 7) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    QByteArray out;
    if (!detail::write(rgb, level, out))
        return {};
    return out;
}

}  // namespace LibpngReference
