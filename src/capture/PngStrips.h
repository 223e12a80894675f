#pragma once
// The inner parts of the PNG encoder (PngEncoder.cpp): the strips an image is
// cut into, the two ways a strip can be compressed, and, for the tests and
// the benchmark, the encoder with the way chosen.
#include "capture/ImageEncoders.h"

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct libdeflate_compressor;

enum class PngDeflater {
    // zlib, each strip primed with the window before it and ended by a sync
    // flush, so that the strips compress as one long stream would.
    Zlib,
    // libdeflate, each strip compressed on its own (no history before it);
    // its final block is made non-final and byte-aligned afterwards. On fine
    // noise (a photograph's grain), where libdeflate's short matches cost
    // more than they save, a strip is coded with long matches only instead,
    // when a sample of it says so (longMatchDeflate): smaller and faster there.
    Libdeflate,
};

// What a thread keeps from one strip to the next of the same picture: the
// buffer its rows are filtered into and its compressors. Memory new to the
// process costs more to write the first time than the filtering itself (the
// kernel clears and maps each page, and on a virtual machine the host backs
// it as well), and a new buffer for each strip of a 4K picture made 25 MB of
// it a capture; a thread's strips now share one. Let go with the picture's
// encoding.
struct PngStripScratch {
    struct CompressorFree {
        void operator()(libdeflate_compressor* c) const;
    };
    using Compressor = std::unique_ptr<libdeflate_compressor, CompressorFree>;

    // A buffer of at least `bytes` (and of `largestStrip`, so that one
    // buffer serves every strip), its pages made at once when new.
    uint8_t* filteredRows(size_t bytes);
    // A compressor at `level`, made once for each level asked for.
    libdeflate_compressor* compressorAt(int level);

    size_t largestStrip = 0;  // filtered bytes
    std::vector<uint8_t> sample, sampleOut;

private:
    std::unique_ptr<uint8_t[]> filtered_;
    size_t filteredBytes_ = 0;
    Compressor compressors_[13];  // libdeflate's levels 0 to 12
};

// One strip's work: rows [firstRow, endRow) of the image, compressed into
// `out`, which has `capacity` bytes of room.
struct PngStripJob {
    const QImage* image = nullptr;  // Format_RGB32
    int firstRow = 0, endRow = 0;
    bool first = false;  // writes the zlib header before its bytes
    bool last = false;   // ends the stream; the others end on a byte boundary, not final
    int zlibLevel = 7;   // the level the file asks for, on zlib's scale: the header says it
    int headerWindowBits = 15;  // the window the header announces, the largest of all strips'
    int windowBits = 15;        // the window this strip's compressor searches
    int deflaterLevel = 7;      // the level given to the compressor
    // libdeflate only: the strip may take a quicker level where its sample
    // loses little that way, as a photograph's rows do (LibdeflateStripDeflater.cpp).
    bool mayTakeQuickerLevel = false;
    int zlibStrategy = -1;      // zlib's strategy; -1: chosen on a sample of the strip
    PngStripScratch* scratch = nullptr;  // libdeflate only: its thread's, kept for all its strips; null: its own
    uint8_t* out = nullptr;
    size_t capacity = 0;
};

struct PngStripResult {
    size_t length = 0;  // compressed bytes (with the zlib header for the first strip)
    uint32_t adler = 1;  // Adler-32 of the strip's filtered rows
    uint32_t crc = 0;    // of "IDAT" and the compressed bytes
    const char* error = nullptr;
};

// The filtered bytes of rows [firstRow, endRow): each row is its filter type and its filtered bytes.
inline size_t pngFilteredSize(const QImage& image, int firstRow, int endRow) {
    return size_t(endRow - firstRow) * (size_t(image.width()) * 3 + 1);
}

// The two bytes of the zlib header for a stream at `level` with a window of
// 2^windowBits bytes (the level's class tells decoders how hard we tried).
void writeZlibHeader(int level, int windowBits, uint8_t* out);

// The largest window zlib's strips need for rows of this many filtered bytes.
int zlibStripWindowBits(size_t filteredRowSize);

// Room a strip of `input` filtered bytes needs, whichever way it is compressed.
size_t pngStripRoom(size_t input);

void deflateStripWithZlib(const PngStripJob& job, PngStripResult& result);
void deflateStripWithLibdeflate(const PngStripJob& job, PngStripResult& result);

// Raw deflate of `size` bytes with every byte a literal unless a long match
// is found at one look (LongMatchDeflate.cpp), into `out` (`room` bytes,
// pngStripRoom's), ended as a strip ends: the stream's end when `last`, else
// as a sync flush ends. The length, 0 when it did not fit.
size_t longMatchDeflate(const uint8_t* data, size_t size, uint8_t* out, size_t room, bool last);

// zlib's raw deflate of `size` bytes at once; SIZE_MAX when zlib fails.
size_t zlibCompressedSize(const uint8_t* data, size_t size, int level, int windowBits, int strategy);

// The encoder with the compressor chosen; deflaterLevel is the compressor's
// own level (libdeflate's scale runs from 0 to 12), -1 for the one that the
// file's level maps to.
QByteArray encodePngWith(const QImage& image, const PngEncodeOptions& options, PngDeflater deflater,
                         int deflaterLevel = -1);
