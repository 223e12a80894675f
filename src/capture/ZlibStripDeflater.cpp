// A PNG strip compressed with zlib: raw deflate at the file's level, primed
// with a window's worth of the filtered rows before the strip (so matches
// across the seam are found as in one long stream), ended by a sync flush
// (byte aligned, not final), or by the end of the stream for the last strip.
#include "capture/PngFilteredRows.h"
#include "capture/PngStrips.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// zlib keeps this much of the window free for the data ahead.
constexpr size_t kLookahead = 262;

uint32_t crcOf(const uint8_t* data, size_t size, uint32_t crc) {
    while (size > 0) {
        const uInt n = uInt(std::min<size_t>(size, 1u << 30));
        crc = uint32_t(crc32(crc, data, n));
        data += n;
        size -= n;
    }
    return crc;
}

class Deflater {
public:
    ~Deflater() {
        if (ready_)
            deflateEnd(&z_);
    }
    bool init(int level, int windowBits, int strategy) {
        // Raw deflate: the strips are parts of one stream whose header and
        // checksum the encoder writes itself.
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
int chooseStrategy(const PngStripJob& job) {
    const size_t input = pngFilteredSize(*job.image, job.firstRow, job.endRow);
    // A sixteenth of the strip, between 16 and 48 KiB: a few percent more work.
    const std::vector<uint8_t> sample = PngFilteredRows(*job.image).sample(
        job.firstRow, job.endRow, std::clamp<size_t>(input / 16, 16 * 1024, 48 * 1024), 1);
    const auto size = [&](int strategy) {
        return zlibCompressedSize(sample.data(), sample.size(), job.deflaterLevel, job.windowBits, strategy);
    };
    return size(Z_DEFAULT_STRATEGY) < size(Z_FILTERED) ? Z_DEFAULT_STRATEGY : Z_FILTERED;
}

}  // namespace

// Filtered rows of a screenshot find their matches in the row above or close
// by: a 16 KiB window that still reaches the whole row above loses next to
// nothing in size against zlib's usual 32 KiB, and zlib then follows far fewer
// candidates for every match (measured on 4K desktops: about 40% less time,
// the file 1-2% larger than with 32 KiB and still smaller than libpng's).
// Wider rows keep 32 KiB.
int zlibStripWindowBits(size_t filteredRowSize) {
    return filteredRowSize + kLookahead <= (size_t(1) << 14) ? 14 : 15;
}

size_t zlibCompressedSize(const uint8_t* data, size_t size, int level, int windowBits, int strategy) {
    const size_t room = size_t(compressBound(uLong(size))) + 64;
    std::unique_ptr<uint8_t[]> out(new uint8_t[room]);
    Deflater d;
    if (!d.init(level, windowBits, strategy))
        return SIZE_MAX;
    z_stream& z = d.stream();
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = uInt(size);
    z.next_out = out.get();
    z.avail_out = uInt(room);
    return deflate(&z, Z_FINISH) == Z_STREAM_END ? size_t(z.total_out) : SIZE_MAX;
}

void deflateStripWithZlib(const PngStripJob& job, PngStripResult& result) {
    const QImage& image = *job.image;
    PngFilteredRows rows(image);
    const size_t rowSize = rows.rowSize();
    const size_t window = size_t(1) << job.windowBits;
    Deflater deflater;
    if (!deflater.init(job.deflaterLevel, job.windowBits, job.zlibStrategy >= 0 ? job.zlibStrategy : chooseStrategy(job))) {
        result.error = "zlib could not start";
        return;
    }
    z_stream& z = deflater.stream();
    size_t used = 0;
    if (job.first) {
        writeZlibHeader(job.zlibLevel, job.headerWindowBits, job.out);
        used = 2;
    }
    if (job.firstRow > 0) {
        // The filtered rows just above the strip, the window the decoder holds here.
        const int above = int(std::min<size_t>(size_t(job.firstRow), (window + rowSize - 1) / rowSize));
        const int from = job.firstRow - above;
        std::unique_ptr<uint8_t[]> rowsAbove(new uint8_t[size_t(above) * rowSize]);
        rows.filterRows(from, job.firstRow, rowsAbove.get());
        const size_t size = size_t(above) * rowSize, take = std::min(size, window);
        if (deflateSetDictionary(&z, rowsAbove.get() + (size - take), uInt(take)) != Z_OK) {
            result.error = "zlib refused the window";
            return;
        }
    } else {
        rows.startAt(0);
    }
    z.next_out = job.out + used;
    z.avail_out = uInt(job.capacity - used);
    uint32_t adler = uint32_t(adler32(0, nullptr, 0));
    for (int y = job.firstRow; y < job.endRow; ++y) {
        const uint8_t* row = rows.filter(y);
        adler = uint32_t(adler32(adler, row, uInt(rowSize)));
        z.next_in = const_cast<Bytef*>(row);
        z.avail_in = uInt(rowSize);
        if (deflate(&z, Z_NO_FLUSH) != Z_OK || z.avail_in != 0) {
            result.error = "zlib failed";
            return;
        }
    }
    const int end = deflate(&z, job.last ? Z_FINISH : Z_SYNC_FLUSH);
    if ((job.last ? end != Z_STREAM_END : end != Z_OK) || z.avail_out == 0) {
        result.error = "zlib failed at the end of a strip";
        return;
    }
    result.length = size_t(z.next_out - job.out);
    result.adler = adler;
    result.crc = crcOf(job.out, result.length, crcOf(reinterpret_cast<const uint8_t*>("IDAT"), 4, 0));
    result.error = nullptr;
}
