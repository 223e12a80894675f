// A PNG strip compressed with libdeflate. libdeflate takes the whole input
// at once and has neither a preset window nor a flush: the strip's rows are
// filtered into a buffer of their own and compressed in one call into a
// whole deflate stream, and for every strip but the last the walker then
// turns that stream's end into a sync flush's, so that the next strip's
// stream continues it. Without the rows before it in the window, a strip's
// first rows find fewer matches: a few hundred bytes per seam.
#include "capture/DeflateBlockWalker.h"
#include "capture/PngFilteredRows.h"
#include "capture/PngStrips.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

struct CompressorFree {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};
using Compressor = std::unique_ptr<libdeflate_compressor, CompressorFree>;

}  // namespace

// libdeflate takes the short matches that zlib's Z_FILTERED strategy (libpng's
// choice) leaves alone. In noise such as a photograph's grain they cost more
// than they save, and libdeflate's file comes out larger than libpng's (0.3%
// on the tests' noisy photograph); everywhere else it is smaller. Runs of two
// rows spread over the strip, a thirty-second of it, are compressed both ways.
bool libdeflateSuits(const PngStripJob& job) {
    const size_t input = pngFilteredSize(*job.image, job.firstRow, job.endRow);
    const std::vector<uint8_t> sample = PngFilteredRows(*job.image).sample(
        job.firstRow, job.endRow, std::clamp<size_t>(input / 32, 8 * 1024, 32 * 1024), 2);
    const Compressor compressor(libdeflate_alloc_compressor(job.deflaterLevel));
    if (!compressor)
        return true;  // and the strip's own call reports it
    std::vector<uint8_t> out(libdeflate_deflate_compress_bound(compressor.get(), sample.size()));
    const size_t ours = libdeflate_deflate_compress(compressor.get(), sample.data(), sample.size(), out.data(), out.size());
    const size_t libpng = zlibCompressedSize(sample.data(), sample.size(), job.zlibLevel, 15, Z_FILTERED);
    return ours <= libpng;
}

void deflateStripWithLibdeflate(const PngStripJob& job, PngStripResult& result) {
    const QImage& image = *job.image;
    const size_t input = pngFilteredSize(image, job.firstRow, job.endRow);
    std::unique_ptr<uint8_t[]> filtered(new uint8_t[input]);
    PngFilteredRows(image).filterRows(job.firstRow, job.endRow, filtered.get());

    const Compressor compressor(libdeflate_alloc_compressor(job.deflaterLevel));
    if (!compressor) {
        result.error = "libdeflate could not start";
        return;
    }
    size_t used = 0;
    if (job.first) {
        writeZlibHeader(job.zlibLevel, job.headerWindowBits, job.out);
        used = 2;
    }
    uint8_t* stream = job.out + used;
    const size_t room = job.capacity - used - DeflateBlockWalker::kSyncFlushRoom;
    size_t length = libdeflate_deflate_compress(compressor.get(), filtered.get(), input, stream, room);
    if (length == 0) {
        result.error = "libdeflate failed";
        return;
    }
    if (!job.last) {
        length = DeflateBlockWalker::endWithSyncFlush(stream, length);
        if (length == 0) {
            result.error = "the strip's deflate stream could not be continued";
            return;
        }
    }
    result.length = used + length;
    result.adler = libdeflate_adler32(1, filtered.get(), input);
    result.crc = libdeflate_crc32(libdeflate_crc32(0, "IDAT", 4), job.out, result.length);
    result.error = nullptr;
}
