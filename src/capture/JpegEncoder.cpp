#include "platform/FotomaruError.h"
#include "capture/ImageEncoders.h"
#include "capture/StripWorkers.h"

#include <cstdio>  // jpeglib.h needs FILE
#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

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
// Rows firstRow .. firstRow + rows - 1 of the image as one JPEG; with
// `restartEveryRow`, a restart marker after every row of MCUs.
bool writeJpeg(const QImage& image, int firstRow, int rows, int quality, bool restartEveryRow, JpegErrors& errors,
               unsigned char** buffer, unsigned long* size) {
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
    cinfo.image_height = JDIMENSION(rows);
    // Format_RGB32 rows are 32-bit words 0xffRRGGBB, read as they lie in memory.
    cinfo.input_components = 4;
    cinfo.in_color_space = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);  // baseline tables
    if (restartEveryRow)
        cinfo.restart_in_rows = 1;
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(image.constScanLine(firstRow + int(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

// One encoded strip: the library's buffer, freed with the strip.
struct JpegStrip {
    int firstRow = 0, rows = 0, firstMcuRow = 0;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    bool ok = false;
    JpegErrors errors{};
    ~JpegStrip() { std::free(buffer); }
};

constexpr int kMcuRows = 16;  // luminance rows of one MCU with 2x2 chroma subsampling
// Below this many pixels one thread is quicker than starting more.
constexpr qint64 kParallelFrom = qint64(1) << 20;
// The largest side a JPEG frame header can hold, as the library enforces it.
constexpr int kMaxSide = 65500;

uint16_t be16(const unsigned char* p) {
    return uint16_t(p[0] << 8 | p[1]);
}

// Where the entropy-coded data of a one-scan JPEG starts (after the SOS
// segment), and where its frame header's height lies; 0 when not found.
struct JpegLayout {
    size_t sofHeight = 0, scanData = 0;
};
JpegLayout layoutOf(const unsigned char* p, size_t size) {
    JpegLayout layout;
    size_t at = 2;
    while (at + 4 <= size && p[at] == 0xFF) {
        const int marker = p[at + 1];
        const size_t length = be16(p + at + 2);
        if (marker == 0xC0)
            layout.sofHeight = at + 5;
        if (marker == 0xDA) {
            layout.scanData = at + 2 + length;
            break;
        }
        at += 2 + length;
    }
    return layout;
}

// Joins strips encoded with a restart marker after every MCU row into one
// baseline JPEG: the first strip's headers with the whole height, then every
// strip's entropy-coded data, the restart markers numbered on across the
// seams (a decoder resets its DC predictions at each, which is what lets the
// strips be coded apart).
QByteArray joinStrips(const std::vector<std::unique_ptr<JpegStrip>>& strips, int height) {
    const JpegStrip& first = *strips.front();
    const JpegLayout head = layoutOf(first.buffer, first.size);
    if (!head.sofHeight || !head.scanData)
        return {};
    size_t total = 0;
    for (const auto& s : strips)
        total += s->size + 2;
    QByteArray out;
    out.reserve(qsizetype(total));
    out.append(reinterpret_cast<const char*>(first.buffer), qsizetype(first.size - 2));  // without its EOI
    out[qsizetype(head.sofHeight)] = char(height >> 8);
    out[qsizetype(head.sofHeight + 1)] = char(height & 0xFF);
    for (size_t k = 1; k < strips.size(); ++k) {
        const JpegStrip& s = *strips[k];
        const JpegLayout layout = layoutOf(s.buffer, s.size);
        if (!layout.scanData || s.size < layout.scanData + 2)
            return {};
        const int shift = s.firstMcuRow;  // markers so far: one after each earlier MCU row but the last
        out.append(char(0xFF));
        out.append(char(0xD0 + ((shift - 1) & 7)));
        const qsizetype from = out.size();
        out.append(reinterpret_cast<const char*>(s.buffer + layout.scanData), qsizetype(s.size - 2 - layout.scanData));
        // In entropy-coded data 0xFF is followed by 0x00 (a stuffed byte) or a marker.
        for (qsizetype i = from; i + 1 < out.size(); ++i) {
            if (uint8_t(out[i]) != 0xFF)
                continue;
            const uint8_t next = uint8_t(out[i + 1]);
            if (next >= 0xD0 && next <= 0xD7)
                out[i + 1] = char(0xD0 + ((next - 0xD0 + shift) & 7));
            ++i;
        }
    }
    out.append(char(0xFF));
    out.append(char(0xD9));
    return out;
}

[[noreturn]] void failJpeg(const JpegErrors& errors) {
    throw FotomaruError(QStringLiteral("画像を JPEG 形式に変換できませんでした (%1)\n\rCould not encode the JPEG image.")
                            .arg(errors.message[0] ? QString::fromLocal8Bit(errors.message)
                                                   : QStringLiteral("out of memory")));
}

}  // namespace

QByteArray encodeJpeg(const QImage& image, const JpegEncodeOptions& options) {
    const QImage rgb = image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
    const int height = rgb.height();
    const int mcuRows = (height + kMcuRows - 1) / kMcuRows;
    const int threads = options.threads > 0 ? options.threads : int(std::max(1u, std::thread::hardware_concurrency()));
    int stripCount = options.strips > 0 ? options.strips
                     : (qint64(rgb.width()) * height < kParallelFrom || threads == 1) ? 1
                                                                                     : threads;
    // Too large for a frame header: the library says so in the one-strip path.
    if (rgb.width() > kMaxSide || height > kMaxSide)
        stripCount = 1;
    stripCount = std::clamp(stripCount, 1, std::max(1, mcuRows));

    std::vector<std::unique_ptr<JpegStrip>> strips;
    for (int k = 0; k < stripCount; ++k) {
        auto strip = std::make_unique<JpegStrip>();
        strip->firstMcuRow = int(qint64(mcuRows) * k / stripCount);
        strip->firstRow = strip->firstMcuRow * kMcuRows;
        strip->rows = std::min(height, int(qint64(mcuRows) * (k + 1) / stripCount) * kMcuRows) - strip->firstRow;
        strips.push_back(std::move(strip));
    }
    const bool split = stripCount > 1;
    runStrips(stripCount, threads, [&](int k) {
        JpegStrip& s = *strips[size_t(k)];
        s.ok = !rgb.isNull() && writeJpeg(rgb, s.firstRow, s.rows, options.quality, split, s.errors, &s.buffer,
                                          &s.size);
    }, options.yieldNow);
    for (const auto& s : strips)
        if (!s->ok)
            failJpeg(s->errors);
    if (!split)
        return QByteArray(reinterpret_cast<const char*>(strips[0]->buffer), qsizetype(strips[0]->size));
    QByteArray joined = joinStrips(strips, height);
    if (joined.isEmpty())
        throw FotomaruError(QStringLiteral("画像を JPEG 形式に変換できませんでした (strips could not be joined)\n\r"
                                           "Could not encode the JPEG image."));
    return joined;
}

QByteArray encodeJpeg(const QImage& image, int quality) {
    JpegEncodeOptions options;
    options.quality = quality;
    return encodeJpeg(image, options);
}
