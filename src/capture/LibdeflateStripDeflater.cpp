// A PNG strip compressed with libdeflate. libdeflate takes the whole input
// at once and has neither a preset window nor a flush: the strip's rows are
// filtered into a buffer of their own and compressed in one call into a
// whole deflate stream, and for every strip but the last the walker then
// turns that stream's end into a sync flush's, so that the next strip's
// stream continues it. Without the rows before it in the window, a strip's
// first rows find fewer matches: a few hundred bytes per seam.
//
// Grain is coded with long matches only instead (see LongMatchDeflate.cpp)
// when a sample of the strip's rows comes out no larger that way: such a
// strip ends as a strip should by itself, and the walker is not needed for it.
#include "capture/DeflateBlockWalker.h"
#include "capture/PngFilteredRows.h"
#include "capture/PngStrips.h"
#include "platform/process/LargeBuffers.h"

#include <libdeflate.h>

#include <algorithm>
#include <memory>
#include <vector>

void PngStripScratch::CompressorFree::operator()(libdeflate_compressor* c) const {
    libdeflate_free_compressor(c);
}

uint8_t* PngStripScratch::filteredRows(size_t bytes) {
    if (bytes > filteredBytes_) {
        bytes = std::max(bytes, largestStrip);
        filtered_.reset();
        filtered_.reset(new uint8_t[bytes]);
        filteredBytes_ = bytes;
        // A new mapping of megabytes: its pages made in one call, not faulted one by one.
        prefaultBuffer(filtered_.get(), bytes);
    }
    return filtered_.get();
}

libdeflate_compressor* PngStripScratch::compressorAt(int level) {
    Compressor& c = compressors_[std::clamp(level, 0, 12)];
    if (!c)
        c.reset(libdeflate_alloc_compressor(level));
    return c.get();
}

namespace {

// How a strip is coded, chosen on a sample of its rows (a few runs of two
// rows spread over it, so that the matches with the row above are in it):
// libdeflate unless long matches alone come out no larger, as on grain and
// on grain under windows (terminals over a photograph), where libdeflate's
// short matches cost more than they save.
//
// libdeflate's level: on a photograph its levels above 4 search longer for
// about a percent (4K landscape: 0.977x libpng's size at level 4, 0.966x at
// 7, in three quarters of the time), while on text, interfaces and grain
// they gain several percent. The sample is also coded at level 4, and the
// strip takes that level when it costs at most 1.5% there.
enum class StripCoding { Libdeflate, LongMatches };
constexpr int kQuickLevel = 4;

struct CodingChoice {
    StripCoding coding = StripCoding::Libdeflate;
    bool quickLevelWillDo = false;
};

CodingChoice chooseCoding(const uint8_t* filtered, size_t input, size_t rowSize, libdeflate_compressor* compressor,
                          bool mayTakeQuickLevel, PngStripScratch& scratch) {
    constexpr size_t kRuns = 3, kRowsPerRun = 2;
    const size_t run = std::min(input, rowSize * kRowsPerRun);
    std::vector<uint8_t>& sample = scratch.sample;
    sample.clear();
    sample.reserve(run * kRuns);
    for (size_t k = 0; k < kRuns && sample.size() < input; ++k) {
        const size_t rows = input / rowSize, at = rows > kRowsPerRun ? (rows - kRowsPerRun) * (2 * k + 1) / (2 * kRuns) : 0;
        sample.insert(sample.end(), filtered + at * rowSize, filtered + at * rowSize + run);
    }
    const size_t room = pngStripRoom(sample.size());
    scratch.sampleOut.resize(std::max(scratch.sampleOut.size(), room));
    uint8_t* out = scratch.sampleOut.data();
    const size_t withShortMatches = libdeflate_deflate_compress(compressor, sample.data(), sample.size(), out, room);
    const size_t longMatches = longMatchDeflate(sample.data(), sample.size(), out, room, true);
    CodingChoice choice;
    if (withShortMatches == 0 || longMatches == 0)
        return choice;
    if (longMatches <= withShortMatches) {
        choice.coding = StripCoding::LongMatches;
        return choice;
    }
    if (mayTakeQuickLevel) {
        libdeflate_compressor* quick = scratch.compressorAt(kQuickLevel);
        const size_t quickly = quick ? libdeflate_deflate_compress(quick, sample.data(), sample.size(), out, room) : 0;
        choice.quickLevelWillDo = quickly > 0 && quickly * 1000 <= withShortMatches * 1015;
    }
    return choice;
}

}  // namespace

void deflateStripWithLibdeflate(const PngStripJob& job, PngStripResult& result) {
    const QImage& image = *job.image;
    const size_t input = pngFilteredSize(image, job.firstRow, job.endRow);
    PngStripScratch ownScratch;
    PngStripScratch& scratch = job.scratch ? *job.scratch : ownScratch;
    uint8_t* filtered = scratch.filteredRows(input);
    PngFilteredRows(image).filterRows(job.firstRow, job.endRow, filtered);

    libdeflate_compressor* compressor = scratch.compressorAt(job.deflaterLevel);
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
    const CodingChoice choice = chooseCoding(filtered, input, size_t(image.width()) * 3 + 1, compressor,
                                             job.mayTakeQuickerLevel && job.deflaterLevel > kQuickLevel, scratch);
    const StripCoding coding = choice.coding;
    if (coding == StripCoding::Libdeflate && choice.quickLevelWillDo) {
        compressor = scratch.compressorAt(kQuickLevel);
        if (!compressor) {
            result.error = "libdeflate could not start";
            return;
        }
    }
    const size_t length = coding == StripCoding::LongMatches
                              ? longMatchDeflate(filtered, input, stream, room, job.last)
                              : libdeflate_deflate_compress(compressor, filtered, input, stream, room);
    if (length == 0) {
        result.error = coding == StripCoding::Libdeflate ? "libdeflate failed" : "the strip did not fit its room";
        return;
    }
    size_t ended = length;
    if (!job.last && coding == StripCoding::Libdeflate) {
        ended = DeflateBlockWalker::endWithSyncFlush(stream, length);
        if (ended == 0) {
            result.error = "the strip's deflate stream could not be continued";
            return;
        }
    }
    result.length = used + ended;
    result.adler = libdeflate_adler32(1, filtered, input);
    result.crc = libdeflate_crc32(libdeflate_crc32(0, "IDAT", 4), job.out, result.length);
    result.error = nullptr;
}
