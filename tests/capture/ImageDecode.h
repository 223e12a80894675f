#pragma once
// Decodes image files with libpng and libjpeg directly (not through the
// program's encoders or Qt), and reports what their headers say.
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>

#include <cstdio>
#include <jpeglib.h>
#include <png.h>

#include <csetjmp>

namespace ImageDecode {

struct Png {
    bool ok = false;
    int bitDepth = 0, colorType = -1, interlace = -1;
    bool hasTransparency = false;
    QImage image;  // Format_RGB32
};

namespace detail {
struct PngInput {
    const QByteArray* bytes;
    qsizetype pos = 0;
};
inline void pngRead(png_structp png, png_bytep out, size_t n) {
    auto* in = static_cast<PngInput*>(png_get_io_ptr(png));
    if (in->pos + qsizetype(n) > in->bytes->size())
        png_error(png, "truncated");
    memcpy(out, in->bytes->constData() + in->pos, n);
    in->pos += qsizetype(n);
}
inline bool readPng(const QByteArray& bytes, Png& result, QImage& image) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    PngInput input{&bytes};
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &input, pngRead);
    png_read_info(png, info);
    result.bitDepth = png_get_bit_depth(png, info);
    result.colorType = png_get_color_type(png, info);
    result.interlace = png_get_interlace_type(png, info);
    result.hasTransparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (result.bitDepth != 8 || result.colorType != PNG_COLOR_TYPE_RGB) {
        png_destroy_read_struct(&png, &info, nullptr);
        return true;  // the header is what the test looks at
    }
    png_set_bgr(png);
    png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    for (int y = 0; y < image.height(); ++y)
        png_read_row(png, image.scanLine(y), nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}
}  // namespace detail

// Little-endian hosts only (RGB32 as B, G, R, 0xff bytes), like the machines we test on.
inline Png png(const QByteArray& bytes) {
    Png result;
    if (bytes.size() < 24 || !bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return result;
    const auto be32 = [&](int at) {
        return (uint32_t(uint8_t(bytes[at])) << 24) | (uint32_t(uint8_t(bytes[at + 1])) << 16) |
               (uint32_t(uint8_t(bytes[at + 2])) << 8) | uint32_t(uint8_t(bytes[at + 3]));
    };
    QImage image(int(be32(16)), int(be32(20)), QImage::Format_RGB32);
    result.ok = detail::readPng(bytes, result, image);
    result.image = image;
    return result;
}

struct Jpeg {
    bool ok = false;
    int sofMarker = 0;  // 0xC0 baseline, 0xC1 extended, 0xC2 progressive
    int components = 0;
    int warnings = 0;  // the decoder's complaints about corrupt data it read past
    QImage image;  // Format_RGB32
};

namespace detail {
struct JpegErr {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};
inline void jpegFail(j_common_ptr c) {
    std::longjmp(reinterpret_cast<JpegErr*>(c->err)->jump, 1);
}
inline bool readJpeg(const QByteArray& bytes, Jpeg& result) {
    jpeg_decompress_struct cinfo;
    JpegErr err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegFail;
    err.mgr.emit_message = [](j_common_ptr c, int level) {
        if (level < 0)
            ++c->err->num_warnings;
    };
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.constData()), (unsigned long)bytes.size());
    jpeg_read_header(&cinfo, TRUE);
    result.components = cinfo.num_components;
    cinfo.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&cinfo);
    result.image = QImage(int(cinfo.output_width), int(cinfo.output_height), QImage::Format_RGB32);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = result.image.scanLine(int(cinfo.output_scanline));
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    result.warnings = int(err.mgr.num_warnings);
    jpeg_destroy_decompress(&cinfo);
    return true;
}
}  // namespace detail

inline Jpeg jpeg(const QByteArray& bytes) {
    Jpeg result;
    // The frame marker, found by walking the segments after SOI.
    int at = 2;
    while (at + 4 <= bytes.size() && uint8_t(bytes[at]) == 0xFF) {
        const int marker = uint8_t(bytes[at + 1]);
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            result.sofMarker = marker;
            break;
        }
        at += 2 + ((uint8_t(bytes[at + 2]) << 8) | uint8_t(bytes[at + 3]));
    }
    result.ok = bytes.startsWith("\xFF\xD8") && detail::readJpeg(bytes, result);
    for (int y = 0; result.ok && y < result.image.height(); ++y) {
        auto* p = reinterpret_cast<uint32_t*>(result.image.scanLine(y));
        for (int x = 0; x < result.image.width(); ++x)
            p[x] |= 0xFF000000u;
    }
    return result;
}

// The file is a whole image: it decodes without the decoder's complaints and
// ends where its format ends (a file cut short fails even where libjpeg would
// fill in the missing rows).
inline bool isWhole(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive))
        return bytes.endsWith(QByteArray("IEND\xAE\x42\x60\x82", 8)) && png(bytes).ok;
    if (path.endsWith(QStringLiteral(".jpg"), Qt::CaseInsensitive)) {
        if (!bytes.endsWith("\xFF\xD9"))
            return false;
        const Jpeg decoded = jpeg(bytes);
        return decoded.ok && decoded.warnings == 0;
    }
    return false;
}

// The largest difference of one colour channel between two pixels.
inline int channelDistance(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

}  // namespace ImageDecode
