// A PNG strip compressed with libdeflate. libdeflate takes the whole input
// at once and has neither a preset window nor a flush: the strip's rows are
// filtered into a buffer of their own and compressed in one call into a
// whole deflate stream, and for every strip but the last the walker then
// turns that stream's end into a sync flush's, so that the next strip's
// stream continues it. Without the rows before it in the window, a strip's
// first rows find fewer matches: a few hundred bytes per seam.
//
// Grain is coded without matches instead (see HuffmanOnlyDeflate.cpp) when a
// sample of the strip's rows comes out no larger that way: such a strip ends
// as a strip should by itself, and the walker is not needed for it either.
#include "capture/DeflateBlockWalker.h"
#include "capture/PngFilteredRows.h"
#include "capture/PngStrips.h"
#include "platform/process/LargeBuffers.h"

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

// Whether the strip's filtered rows are grain: a sample of them (a few runs
// of two rows, spread over the strip, so that the matches with the row above
// are in it) coded without matches is no larger than libdeflate's. A few
// percent of the strip's work, where grain then costs well under half.
bool codesBestWithoutMatches(const uint8_t* filtered, size_t input, size_t rowSize, libdeflate_compressor* compressor) {
    constexpr size_t kRuns = 3, kRowsPerRun = 2;
    const size_t run = std::min(input, rowSize * kRowsPerRun);
    std::vector<uint8_t> sample;
    sample.reserve(run * kRuns);
    for (size_t k = 0; k < kRuns && sample.size() < input; ++k) {
        const size_t rows = input / rowSize, at = rows > kRowsPerRun ? (rows - kRowsPerRun) * (2 * k + 1) / (2 * kRuns) : 0;
        sample.insert(sample.end(), filtered + at * rowSize, filtered + at * rowSize + run);
    }
    const size_t room = pngStripRoom(sample.size());
    std::unique_ptr<uint8_t[]> out(new uint8_t[room]);
    const size_t withMatches = libdeflate_deflate_compress(compressor, sample.data(), sample.size(), out.get(), room);
    const size_t withoutMatches = huffmanOnlyDeflate(sample.data(), sample.size(), out.get(), room, true);
    return withMatches > 0 && withoutMatches > 0 && withoutMatches <= withMatches;
}

}  // namespace

void deflateStripWithLibdeflate(const PngStripJob& job, PngStripResult& result) {
    const QImage& image = *job.image;
    const size_t input = pngFilteredSize(image, job.firstRow, job.endRow);
    std::unique_ptr<uint8_t[]> filtered(new uint8_t[input]);
    // A new mapping of megabytes: its pages made in one call, not faulted one by one.
    prefaultBuffer(filtered.get(), input);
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
    const bool grain = codesBestWithoutMatches(filtered.get(), input, size_t(image.width()) * 3 + 1, compressor.get());
    size_t length = grain ? huffmanOnlyDeflate(filtered.get(), input, stream, room, job.last)
                          : libdeflate_deflate_compress(compressor.get(), filtered.get(), input, stream, room);
    if (length == 0) {
        result.error = grain ? "zlib failed" : "libdeflate failed";
        return;
    }
    if (!job.last && !grain) {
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
