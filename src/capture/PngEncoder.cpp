// The PNG writer. A screenshot is large and deflate is slow, so the image is
// cut into horizontal strips that are filtered and compressed on all cores at
// once and then joined into one zlib stream:
//   - every strip is raw deflate at the chosen level, primed with a window's
//     worth of the filtered rows that come before it (so matches across the
//     seam are found as in one long stream), and ends with a sync flush (byte
//     aligned, not final); the last strip ends the stream instead;
//   - the zlib header comes before the first strip, and the Adler-32 of all
//     filtered rows (each strip's checksum, combined) after the last;
//   - each strip's bytes form one IDAT chunk, its CRC counted by the thread
//     that compressed it.
// The result is an ordinary PNG: one zlib stream, 8-bit RGB, not interlaced.
#include "app/FotomaruError.h"
#include "capture/ImageEncoders.h"
#include "capture/PngRowFilter.h"
#include "capture/StripWorkers.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <thread>
#include <vector>

namespace {

constexpr size_t kSignatureSize = 8;
constexpr size_t kIhdrSize = 8 + 13 + 4;
constexpr size_t kChunkOverhead = 12;  // length, type, CRC
constexpr size_t kIendSize = 12;
// zlib keeps this much of the window free for the data ahead.
constexpr size_t kLookahead = 262;
// Each strip is one IDAT chunk, whose length must stay below 2^31.
constexpr size_t kMaxStripInput = size_t(1) << 30;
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
    while (size > 0) {
        const uInt n = uInt(std::min<size_t>(size, 1u << 30));
        crc = uint32_t(crc32(crc, data, n));
        data += n;
        size -= n;
    }
    return crc;
}

// The deflate window, as a power of two. Filtered rows of a screenshot find
// their matches in the row above or close by: a 16 KiB window that still
// reaches the whole row above loses next to nothing in size against zlib's
// usual 32 KiB, and zlib then follows far fewer candidates for every match
// (measured on 4K desktops: about 40% less time, the file 1-2% larger than
// with 32 KiB and still smaller than libpng's). Wider rows keep 32 KiB.
int windowBitsFor(size_t filteredRowSize) {
    return filteredRowSize + kLookahead <= (size_t(1) << 14) ? 14 : 15;
}

// The two bytes zlib writes before a stream made at `level` with the given
// window: the level class tells decoders how hard the compressor tried.
void zlibHeader(int level, int windowBits, uint8_t* out) {
    if (level == Z_DEFAULT_COMPRESSION)
        level = 6;
    const unsigned levelClass = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    unsigned header = ((unsigned(windowBits - 8) << 4 | 8u) << 8) | (levelClass << 6);
    header += 31 - header % 31;
    out[0] = uint8_t(header >> 8);
    out[1] = uint8_t(header);
}

// The room a strip's compressed bytes may need (zlib's bound for one stream,
// plus the sync flush and the zlib header).
size_t compressedBound(size_t input) {
    return size_t(compressBound(uLong(input))) + 64;
}

struct Strip {
    int firstRow = 0, endRow = 0;
    size_t input = 0;     // filtered bytes
    size_t slot = 0;      // where its IDAT chunk is built in the output
    size_t capacity = 0;  // room for its compressed bytes
};

struct StripResult {
    size_t length = 0;  // compressed bytes (with the zlib header for the first strip)
    uint32_t adler = 1;
    uint32_t crc = 0;  // of "IDAT" and the compressed bytes
    const char* error = nullptr;
};

// A row's pixels as RGB bytes and its filtered form, with the row above.
class RowFilterer {
public:
    explicit RowFilterer(const QImage& image)
        : image_(image), bytes_(size_t(image.width()) * 3), buffer_(new uint8_t[bytes_ * 5 + 1]) {}
    size_t filteredSize() const { return bytes_ + 1; }
    // Starts at row y: the row above is loaded (zeros above the first row).
    void startAt(int y) {
        if (y == 0)
            std::memset(prev(), 0, bytes_);
        else
            PngRowFilter::rgb32ToRgb(reinterpret_cast<const uint32_t*>(image_.constScanLine(y - 1)), image_.width(),
                                     prev());
    }
    // Filters the next row (y, after startAt(y) or filter(y - 1)).
    const uint8_t* filter(int y) {
        PngRowFilter::rgb32ToRgb(reinterpret_cast<const uint32_t*>(image_.constScanLine(y)), image_.width(), cur());
        PngRowFilter::filterRow(cur(), prev(), bytes_, out(), scratch());
        swapped_ = !swapped_;
        return out();
    }

private:
    uint8_t* prev() { return buffer_.get() + (swapped_ ? bytes_ : 0); }
    uint8_t* cur() { return buffer_.get() + (swapped_ ? 0 : bytes_); }
    uint8_t* scratch() { return buffer_.get() + 2 * bytes_; }
    uint8_t* out() { return buffer_.get() + 4 * bytes_; }

    const QImage& image_;
    size_t bytes_;
    std::unique_ptr<uint8_t[]> buffer_;
    bool swapped_ = false;
};

class Deflater {
public:
    ~Deflater() {
        if (ready_)
            deflateEnd(&z_);
    }
    bool init(int level, int windowBits, int strategy) {
        // Raw deflate: the strips are parts of one stream whose header and
        // checksum we write ourselves.
        ready_ = deflateInit2(&z_, level, Z_DEFLATED, -windowBits, 8, strategy) == Z_OK;
        return ready_;
    }
    z_stream& stream() { return z_; }

private:
    z_stream z_{};
    bool ready_ = false;
};

// The deflate strategy for a strip. Which of zlib's two suits filtered rows
// better depends on the picture: dropping the shortest matches (Z_FILTERED,
// libpng's choice) wins on noisy photographs by several percent, keeping them
// wins on text, interfaces and game scenes by as much. A few rows spread over
// the strip are compressed both ways, and the smaller result decides.
int chooseStrategy(const QImage& image, int level, int windowBits, const Strip& strip) {
    // A sixteenth of the strip, between 16 and 48 KiB: a few percent more work.
    const size_t sampleBytes = std::clamp<size_t>(strip.input / 16, 16 * 1024, 48 * 1024);
    RowFilterer rows(image);
    const size_t rowSize = rows.filteredSize();
    const int stripRows = strip.endRow - strip.firstRow;
    const int samples = int(std::clamp<size_t>(sampleBytes / rowSize, 1, size_t(stripRows)));
    std::unique_ptr<uint8_t[]> sample(new uint8_t[size_t(samples) * rowSize]);
    for (int k = 0; k < samples; ++k) {
        const int y = strip.firstRow + int(qint64(stripRows) * k / samples);
        rows.startAt(y);
        std::memcpy(sample.get() + size_t(k) * rowSize, rows.filter(y), rowSize);
    }
    const size_t sampleSize = size_t(samples) * rowSize;
    std::unique_ptr<uint8_t[]> out(new uint8_t[compressedBound(sampleSize)]);
    const auto compressedSize = [&](int strategy) -> size_t {
        Deflater d;
        if (!d.init(level, windowBits, strategy))
            return SIZE_MAX;
        z_stream& z = d.stream();
        z.next_in = sample.get();
        z.avail_in = uInt(sampleSize);
        z.next_out = out.get();
        z.avail_out = uInt(compressedBound(sampleSize));
        return deflate(&z, Z_FINISH) == Z_STREAM_END ? size_t(z.total_out) : SIZE_MAX;
    };
    return compressedSize(Z_DEFAULT_STRATEGY) < compressedSize(Z_FILTERED) ? Z_DEFAULT_STRATEGY : Z_FILTERED;
}

void compressStrip(const QImage& image, int level, const Strip& strip, bool first, bool last, uint8_t* data,
                   StripResult& result) {
    RowFilterer rows(image);
    const size_t rowSize = rows.filteredSize();
    const int windowBits = windowBitsFor(rowSize);
    const size_t window = size_t(1) << windowBits;
    Deflater deflater;
    if (!deflater.init(level, windowBits, chooseStrategy(image, level, windowBits, strip))) {
        result.error = "zlib could not start";
        return;
    }
    z_stream& z = deflater.stream();
    size_t used = 0;
    if (first) {
        zlibHeader(level, windowBits, data);
        used = 2;
    }
    if (strip.firstRow > 0) {
        // The filtered rows just above the strip, the window the decoder holds here.
        const int above = int(std::min<size_t>(size_t(strip.firstRow), (window + rowSize - 1) / rowSize));
        const int from = strip.firstRow - above;
        std::unique_ptr<uint8_t[]> rowsAbove(new uint8_t[size_t(above) * rowSize]);
        rows.startAt(from);
        for (int y = from; y < strip.firstRow; ++y)
            std::memcpy(rowsAbove.get() + size_t(y - from) * rowSize, rows.filter(y), rowSize);
        const size_t size = size_t(above) * rowSize, take = std::min(size, window);
        if (deflateSetDictionary(&z, rowsAbove.get() + (size - take), uInt(take)) != Z_OK) {
            result.error = "zlib refused the window";
            return;
        }
    } else {
        rows.startAt(0);
    }
    z.next_out = data + used;
    z.avail_out = uInt(strip.capacity - used);
    uint32_t adler = uint32_t(adler32(0, nullptr, 0));
    for (int y = strip.firstRow; y < strip.endRow; ++y) {
        const uint8_t* row = rows.filter(y);
        adler = uint32_t(adler32(adler, row, uInt(rowSize)));
        z.next_in = const_cast<Bytef*>(row);
        z.avail_in = uInt(rowSize);
        if (deflate(&z, Z_NO_FLUSH) != Z_OK || z.avail_in != 0) {
            result.error = "zlib failed";
            return;
        }
    }
    const int end = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    if ((last ? end != Z_STREAM_END : end != Z_OK) || z.avail_out == 0) {
        result.error = "zlib failed at the end of a strip";
        return;
    }
    result.length = size_t(z.next_out - data);
    result.adler = adler;
    result.crc = crcOf(data, result.length, crcOf(reinterpret_cast<const uint8_t*>("IDAT"), 4));
}

// Room for a strip's compressed bytes. Incompressible rows become stored
// blocks of at most 16 KiB with our memory level, which can exceed zlib's
// compressedBound (made for its default window): this is deflateBound's
// bound for any window and memory level, plus the stream header of the first
// strip and the flush marker that ends each strip.
size_t stripRoom(size_t input) {
    return input + ((input + 7) >> 3) + ((input + 63) >> 6) + 5 + 2 + 16;
}

// Lays the strips out: rows shared evenly, each strip's chunk room after the last.
std::vector<Strip> planStrips(const QImage& image, int strips, size_t start) {
    const size_t rowSize = size_t(image.width()) * 3 + 1;
    std::vector<Strip> plan(static_cast<size_t>(strips));
    size_t at = start;
    for (int s = 0; s < strips; ++s) {
        Strip& strip = plan[size_t(s)];
        strip.firstRow = int(qint64(image.height()) * s / strips);
        strip.endRow = int(qint64(image.height()) * (s + 1) / strips);
        strip.input = size_t(strip.endRow - strip.firstRow) * rowSize;
        strip.capacity = stripRoom(strip.input);
        strip.slot = at;
        at += kChunkOverhead + strip.capacity + 4;  // the last one also holds the Adler-32
    }
    return plan;
}

int chooseStrips(const QImage& image, const PngEncodeOptions& options, int threads) {
    const size_t total = size_t(image.height()) * (size_t(image.width()) * 3 + 1);
    int strips = options.strips > 0 ? options.strips
                 : (total < kParallelFrom || threads == 1) ? 1
                                                           : threads * kStripsPerThread;
    const size_t perRow = size_t(image.width()) * 3 + 1;
    const size_t rowsPerStrip = std::max<size_t>(1, kMaxStripInput / perRow);
    strips = int(std::max<qint64>(strips, qint64((size_t(image.height()) + rowsPerStrip - 1) / rowsPerStrip)));
    return std::clamp(strips, 1, image.height());
}

QByteArray writePng(const QImage& image, const PngEncodeOptions& options) {
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    const int threads = options.threads > 0 ? options.threads : cores;
    const int strips = chooseStrips(image, options, threads);
    const std::vector<Strip> plan = planStrips(image, strips, kSignatureSize + kIhdrSize);
    const Strip& lastStrip = plan.back();
    const size_t capacity = lastStrip.slot + kChunkOverhead + lastStrip.capacity + 4 + kIendSize;

    // Pages of this buffer that are never written never take memory.
    QByteArray png(qsizetype(capacity), Qt::Uninitialized);
    auto* out = reinterpret_cast<uint8_t*>(png.data());

    std::vector<StripResult> results(plan.size());
    runStrips(strips, threads, [&](int s) {
        const Strip& strip = plan[size_t(s)];
        try {
            compressStrip(image, options.level, strip, s == 0, s == strips - 1, out + strip.slot + 8,
                          results[size_t(s)]);
        } catch (const std::bad_alloc&) {
            results[size_t(s)].error = "out of memory";
        }
    });
    for (const StripResult& r : results)
        if (r.error)
            throw FotomaruError(QStringLiteral("画像を PNG 形式に変換できませんでした (%1)\n\rCould not encode the PNG image.")
                                    .arg(QString::fromLatin1(r.error)));

    // Signature and header.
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

    // The strips' chunks moved together, the checksum of all rows after the last.
    uint32_t adler = results[0].adler;
    for (size_t s = 1; s < results.size(); ++s)
        adler = uint32_t(adler32_combine(adler, results[s].adler, z_off_t(plan[s].input)));
    size_t at = kSignatureSize + kIhdrSize;
    for (size_t s = 0; s < plan.size(); ++s) {
        const StripResult& r = results[s];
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
    png.truncate(qsizetype(at + kIendSize));
    return png;
}

}  // namespace

QByteArray encodePng(const QImage& image, const PngEncodeOptions& options) {
    const QImage rgb = image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
    if (rgb.isNull() || rgb.width() <= 0 || rgb.height() <= 0)
        throw FotomaruError(QStringLiteral("画像を PNG 形式に変換できませんでした (out of memory)\n\rCould not encode the PNG image."));
    try {
        return writePng(rgb, options);
    } catch (const std::bad_alloc&) {
        throw FotomaruError(QStringLiteral("画像を PNG 形式に変換できませんでした (out of memory)\n\rCould not encode the PNG image."));
    }
}

QByteArray encodePng(const QImage& image, int compressionLevel) {
    PngEncodeOptions options;
    options.level = compressionLevel;
    return encodePng(image, options);
}

QByteArray encodeImageFile(const QImage& image, ImageFormat format) {
    return format == ImageFormat::Png ? encodePng(image, 7) : encodeJpeg(image, 90);
}
