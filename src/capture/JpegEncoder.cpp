#include "app/FotomaruError.h"
#include "capture/ImageEncoders.h"

#include <cstdio>  // jpeglib.h needs FILE
#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// libjpeg reports errors through error_exit, which must not return: it jumps
// back into the encoder (a C++ exception must not cross the library's C frames).
struct JpegErrors {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void onJpegError(j_common_ptr cinfo) {
    auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
    errors->mgr.format_message(cinfo, errors->message);
    std::longjmp(errors->jump, 1);
}

void onJpegMessage(j_common_ptr) {}

// Only trivially destructible locals live here: a libjpeg error jumps back into it.
bool writeJpeg(const QImage& image, int quality, JpegErrors& errors, unsigned char** buffer,
               unsigned long* size) {
    jpeg_compress_struct cinfo;
    cinfo.err = jpeg_std_error(&errors.mgr);
    errors.mgr.error_exit = onJpegError;
    errors.mgr.output_message = onJpegMessage;
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, buffer, size);
    cinfo.image_width = JDIMENSION(image.width());
    cinfo.image_height = JDIMENSION(image.height());
    // Format_RGB32 rows are 32-bit words 0xffRRGGBB, read as they lie in memory.
    cinfo.input_components = 4;
    cinfo.in_color_space = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);  // baseline tables
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(image.constScanLine(int(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

}  // namespace

QByteArray encodeJpeg(const QImage& image, int quality) {
    const QImage rgb = image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
    JpegErrors errors{};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const bool ok = !rgb.isNull() && writeJpeg(rgb, quality, errors, &buffer, &size);
    // The library's output buffer is ours to free, whatever happens next.
    const std::unique_ptr<unsigned char, decltype(&std::free)> owned(buffer, &std::free);
    if (!ok)
        throw FotomaruError(QStringLiteral("画像を JPEG 形式に変換できませんでした (%1)\n\rCould not encode the JPEG image.")
                                .arg(errors.message[0] ? QString::fromLocal8Bit(errors.message)
                                                       : QStringLiteral("out of memory")));
    return QByteArray(reinterpret_cast<const char*>(buffer), qsizetype(size));
}
