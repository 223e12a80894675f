// The PNG writer. A screenshot is large and deflate is slow, so the image is
// cut into horizontal strips that are filtered and compressed on all cores at
// once and then joined into one zlib stream:
//   - every strip is raw deflate; each but the last ends on a byte boundary
//     in a block that is not final (a sync flush), the last ends the stream;
//     each is compressed by libdeflate (PngStrips.h);
//   - the zlib header comes before the first strip, and the Adler-32 of all
//     filtered rows (each strip's checksum, combined) after the last;
//   - each strip's bytes form one IDAT chunk, its CRC counted by the thread
//     that compressed it.
// The result is an ordinary PNG: one zlib stream, 8-bit RGB, not interlaced.
#include "capture/DeflateBlockWalker.h"
#include "platform/FotomaruError.h"
#include "capture/ImageEncoders.h"
#include "capture/PngStrips.h"
#include "capture/StripWorkers.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

namespace {

constexpr size_t kSignatureSize = 8;
constexpr size_t kIhdrSize = 8 + 13 + 4;
constexpr size_t kChunkOverhead = 12;  // length, type, CRC
constexpr size_t kIendSize = 12;
// Each strip is one IDAT chunk, whose length must stay below 2^31.
constexpr size_t kMaxStripInput = size_t(1) << 30;
// libdeflate takes a strip's filtered rows whole, so they are held in memory
// at once: a 4K desktop on one core is four strips rather than one of 25 MB.
constexpr size_t kMaxLibdeflateStripInput = size_t(8) << 20;
// Below this many filtered bytes, threads cost more than they save.
constexpr size_t kParallelFrom = size_t(512) << 10;
// More strips than cores, so that a core another program holds up does not
// leave the other waiting at the end.
constexpr int kStripsPerThread = 4;

void put32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

uint32_t crcOf(const uint8_t* data, size_t size, uint32_t crc = 0) {
    return libdeflate_crc32(crc, data, size);
}

// libdeflate's level for a level on zlib's scale.
int libdeflateLevelFor(int zlibLevel) {
    return zlibLevel < 0 ? 6 : std::min(zlibLevel, 12);
}

struct Strip {
    int firstRow = 0, endRow = 0;
    size_t input = 0;     // filtered bytes
    size_t slot = 0;      // where its IDAT chunk is built in the output
    size_t capacity = 0;  // room for its compressed bytes
};

// Lays the strips out: rows shared evenly, each strip's chunk room after the last.
std::vector<Strip> planStrips(const QImage& image, int strips, size_t start) {
    std::vector<Strip> plan(static_cast<size_t>(strips));
    size_t at = start;
    for (int s = 0; s < strips; ++s) {
        Strip& strip = plan[size_t(s)];
        strip.firstRow = int(qint64(image.height()) * s / strips);
        strip.endRow = int(qint64(image.height()) * (s + 1) / strips);
        strip.input = pngFilteredSize(image, strip.firstRow, strip.endRow);
        strip.capacity = pngStripRoom(strip.input);
        strip.slot = at;
        at += kChunkOverhead + strip.capacity + 4;  // the last one also holds the Adler-32
    }
    return plan;
}

int chooseStrips(const QImage& image, const PngEncodeOptions& options, int threads, size_t maxStripInput) {
    const size_t total = pngFilteredSize(image, 0, image.height());
    int strips = options.strips > 0 ? options.strips
                 : (total < kParallelFrom || threads == 1) ? 1
                                                           : threads * kStripsPerThread;
    const size_t perRow = size_t(image.width()) * 3 + 1;
    const size_t rowsPerStrip = std::max<size_t>(1, maxStripInput / perRow);
    strips = int(std::max<qint64>(strips, qint64((size_t(image.height()) + rowsPerStrip - 1) / rowsPerStrip)));
    return std::clamp(strips, 1, image.height());
}

void writeHeader(const QImage& image, uint8_t* out) {
    static constexpr uint8_t kSignature[kSignatureSize] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::memcpy(out, kSignature, kSignatureSize);
    uint8_t* ihdr = out + kSignatureSize;
    put32(ihdr, 13);
    std::memcpy(ihdr + 4, "IHDR", 4);
    put32(ihdr + 8, uint32_t(image.width()));
    put32(ihdr + 12, uint32_t(image.height()));
    const uint8_t rest[5] = {8, 2, 0, 0, 0};  // 8 bits, RGB, deflate, adaptive filters, not interlaced
    std::memcpy(ihdr + 16, rest, 5);
    put32(ihdr + 21, crcOf(ihdr + 4, 17));
}

// The strips' chunks moved together, the checksum of all rows after the
// last, then IEND. Returns the file's length.
size_t joinStrips(const std::vector<Strip>& plan, const std::vector<PngStripResult>& results, uint8_t* out) {
    uint32_t adler = results[0].adler;
    for (size_t s = 1; s < results.size(); ++s)
        adler = uint32_t(adler32_combine(adler, results[s].adler, z_off_t(plan[s].input)));
    size_t at = kSignatureSize + kIhdrSize;
    for (size_t s = 0; s < plan.size(); ++s) {
        const PngStripResult& r = results[s];
        uint8_t* chunk = out + at;
        if (at != plan[s].slot)
            std::memmove(chunk + 8, out + plan[s].slot + 8, r.length);
        size_t length = r.length;
        uint32_t crc = r.crc;
        if (s + 1 == plan.size()) {
            put32(chunk + 8 + length, adler);
            crc = crcOf(chunk + 8 + length, 4, crc);
            length += 4;
        }
        put32(chunk, uint32_t(length));
        std::memcpy(chunk + 4, "IDAT", 4);
        put32(chunk + 8 + length, crc);
        at += kChunkOverhead + length;
    }
    static constexpr uint8_t kIend[kIendSize] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    std::memcpy(out + at, kIend, kIendSize);
    return at + kIendSize;
}

QByteArray writePng(const QImage& image, const PngEncodeOptions& options, PngDeflater deflater, int deflaterLevel) {
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    const int threads = options.threads > 0 ? options.threads : cores;
    const bool zlib = deflater == PngDeflater::Zlib;
    const int strips = chooseStrips(image, options, threads, zlib ? kMaxStripInput : kMaxLibdeflateStripInput);
    const std::vector<Strip> plan = planStrips(image, strips, kSignatureSize + kIhdrSize);
    const Strip& lastStrip = plan.back();
    const size_t capacity = lastStrip.slot + kChunkOverhead + lastStrip.capacity + 4 + kIendSize;

    // Pages of this buffer that are never written never take memory.
    QByteArray png(qsizetype(capacity), Qt::Uninitialized);
    auto* out = reinterpret_cast<uint8_t*>(png.data());

    PngStripJob common;
    common.image = &image;
    common.zlibLevel = options.level;
    // libdeflate always searches a 32 KiB window; zlib's strips may search less.
    const int zlibWindowBits = zlibStripWindowBits(size_t(image.width()) * 3 + 1);
    common.headerWindowBits = zlib ? zlibWindowBits : 15;
    common.windowBits = zlib ? zlibWindowBits : 15;
    common.deflaterLevel = deflaterLevel >= 0 ? deflaterLevel : zlib ? options.level : libdeflateLevelFor(options.level);
    common.mayTakeQuickerLevel = !zlib && deflaterLevel < 0;
    std::vector<PngStripResult> results(plan.size());
    std::vector<PngStripScratch> scratch(size_t(std::max(1, threads)));
    size_t largestStrip = 0;
    for (const Strip& strip : plan)
        largestStrip = std::max(largestStrip, strip.input);
    for (PngStripScratch& s : scratch)
        s.largestStrip = largestStrip;
    runStrips(strips, threads, [&](int s, int slot) {
        const Strip& strip = plan[size_t(s)];
        PngStripJob job = common;
        job.scratch = &scratch[size_t(slot)];
        job.firstRow = strip.firstRow;
        job.endRow = strip.endRow;
        job.first = s == 0;
        job.last = s == strips - 1;
        job.out = out + strip.slot + 8;
        job.capacity = strip.capacity;
        PngStripResult& result = results[size_t(s)];
        try {
            if (zlib)
                deflateStripWithZlib(job, result);
            else
                deflateStripWithLibdeflate(job, result);
        } catch (const std::bad_alloc&) {
            result.error = "out of memory";
        }
    }, options.yieldNow);
    for (const PngStripResult& r : results)
        if (r.error)
            throw FotomaruError(QStringLiteral("画像を PNG 形式に変換できませんでした (%1)\n\rCould not encode the PNG image.")
                                    .arg(QString::fromLatin1(r.error)));
    writeHeader(image, out);
    png.truncate(qsizetype(joinStrips(plan, results, out)));
    return png;
}

}  // namespace

void writeZlibHeader(int level, int windowBits, uint8_t* out) {
    if (level == Z_DEFAULT_COMPRESSION)
        level = 6;
    const unsigned levelClass = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    unsigned header = ((unsigned(windowBits - 8) << 4 | 8u) << 8) | (levelClass << 6);
    header += 31 - header % 31;
    out[0] = uint8_t(header >> 8);
    out[1] = uint8_t(header);
}

// Room for a strip's compressed bytes, the larger of the two compressors'
// needs. zlib: incompressible rows become stored blocks of at most 16 KiB with
// our memory level, which can exceed its compressBound (made for its default
// window): this is deflateBound's bound for any window and memory level.
// libdeflate: its own bound and the bytes the sync flush adds. Both: the
// stream header of the first strip and the marker that ends each strip.
size_t pngStripRoom(size_t input) {
    const size_t zlibRoom = input + ((input + 7) >> 3) + ((input + 63) >> 6) + 5;
    const size_t libdeflateRoom = libdeflate_deflate_compress_bound(nullptr, input) + DeflateBlockWalker::kSyncFlushRoom;
    return std::max(zlibRoom, libdeflateRoom) + 2 + 16;
}

QByteArray encodePngWith(const QImage& image, const PngEncodeOptions& options, PngDeflater deflater,
                         int deflaterLevel) {
    const QImage rgb = image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
    if (rgb.isNull() || rgb.width() <= 0 || rgb.height() <= 0)
        throw FotomaruError(QStringLiteral("画像を PNG 形式に変換できませんでした (out of memory)\n\rCould not encode the PNG image."));
    try {
        return writePng(rgb, options, deflater, deflaterLevel);
    } catch (const std::bad_alloc&) {
        throw FotomaruError(QStringLiteral("画像を PNG 形式に変換できませんでした (out of memory)\n\rCould not encode the PNG image."));
    }
}

QByteArray encodePng(const QImage& image, const PngEncodeOptions& options) {
    return encodePngWith(image, options, PngDeflater::Libdeflate);
}

QByteArray encodePng(const QImage& image, int compressionLevel) {
    PngEncodeOptions options;
    options.level = compressionLevel;
    return encodePng(image, options);
}

QByteArray encodeImageFile(const QImage& image, ImageFormat format, const std::function<bool()>& yieldNow) {
    if (format == ImageFormat::Png) {
        PngEncodeOptions options;
        options.level = 7;
        options.yieldNow = yieldNow;
        return encodePng(image, options);
    }
    JpegEncodeOptions options;
    options.quality = 90;
    options.yieldNow = yieldNow;
    return encodeJpeg(image, options);
}
