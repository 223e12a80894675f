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
