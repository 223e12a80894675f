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

// How a strip is coded, chosen on a sample of its rows (a few runs of two
// rows spread over it, so that the matches with the row above are in it):
// libdeflate unless another way comes out smaller. Grain codes no larger with
// every byte a literal; grain under windows of text (terminals over a
// photograph) is where libdeflate's short matches cost most and zlib's
// filtered strategy, libpng's own, drops them: it is tried only where the
// literals alone come near libdeflate's size, and taken only when clearly
// smaller, as it takes about twice libdeflate's time.
enum class StripCoding { Libdeflate, Literals, ZlibFiltered };

// zlib's level for the filtered way: its quickest level that still drops the
// short matches (the lower ones ignore the strategy).
constexpr int kFilteredWayLevel = 4;

StripCoding chooseCoding(const uint8_t* filtered, size_t input, size_t rowSize, libdeflate_compressor* compressor,
                         int zlibLevel) {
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
    const size_t literals = huffmanOnlyDeflate(sample.data(), sample.size(), out.get(), room, true);
    if (withMatches == 0 || literals == 0)
        return StripCoding::Libdeflate;
    if (literals <= withMatches)
        return StripCoding::Literals;
    if (literals * 10 > withMatches * 13)
        return StripCoding::Libdeflate;
    const size_t filteredWay = zlibStripDeflate(sample.data(), sample.size(), out.get(), room, true, zlibLevel, Z_FILTERED);
    return filteredWay > 0 && filteredWay * 100 < withMatches * 99 ? StripCoding::ZlibFiltered : StripCoding::Libdeflate;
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
    const StripCoding coding =
        chooseCoding(filtered.get(), input, size_t(image.width()) * 3 + 1, compressor.get(), kFilteredWayLevel);
    size_t length = 0;
    switch (coding) {
    case StripCoding::Libdeflate:
        length = libdeflate_deflate_compress(compressor.get(), filtered.get(), input, stream, room);
        break;
    case StripCoding::Literals:
        length = huffmanOnlyDeflate(filtered.get(), input, stream, room, job.last);
        break;
    case StripCoding::ZlibFiltered:
        length = zlibStripDeflate(filtered.get(), input, stream, room, job.last, kFilteredWayLevel, Z_FILTERED);
        break;
    }
    if (length == 0) {
        result.error = coding == StripCoding::Libdeflate ? "libdeflate failed" : "zlib failed";
        return;
    }
    if (!job.last && coding == StripCoding::Libdeflate) {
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
