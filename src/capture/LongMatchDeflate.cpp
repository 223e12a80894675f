// A PNG strip's filtered rows coded with long matches only: every byte is a
// literal unless the bytes ahead repeat, for at least kMinMatch bytes, what
// one quick look into a hash table finds.
//
// Grain (a photograph's noise, a 3D scene's textures) is where this pays. Its
// filtered bytes gather near zero while repeats are short and far: the short
// matches a compressor finds there cost about as many bits as they save
// (libpng's zlib drops those of five bytes and less for this reason). Grain
// under windows of text or of a flat colour needs both: literals for the
// grain and the long matches that code the windows. One look per byte and
// no lazy evaluation make this several times quicker than zlib doing the
// same, at about its size on such rows.
//
// The blocks are deflate's dynamic Huffman blocks, each with codes made for
// its own symbols, or stored when that is smaller.
#include "capture/HuffmanCode.h"
#include "capture/PngStrips.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Shorter matches cost about what they save on grain (see above).
constexpr size_t kMinMatch = 6;
constexpr size_t kMaxMatch = 258;
constexpr size_t kWindow = 32768;
constexpr int kHashBits = 15;
// Symbols a block holds: as zlib's largest memory level, so that the codes
// follow the picture while their descriptions cost a few bytes in ten thousand.
constexpr size_t kBlockSymbols = 32768;
constexpr unsigned kEndOfBlock = 256;
constexpr uint32_t kMatchFlag = 0x80000000u;

// Deflate's length symbols (257-285) and distance symbols (0-29): the first
// value of each and its extra bits.
constexpr std::array<uint16_t, 29> kLengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                  31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<uint16_t, 30> kDistanceBase = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,
                                                    33,  49,  65,  97,  129, 193,  257,  385,  513,  769,
                                                    1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<uint8_t, 30> kDistanceExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

struct SymbolTables {
    std::array<uint8_t, kMaxMatch + 1> lengthSymbol{};  // length -> symbol - 257
    std::array<uint8_t, 512> distanceSymbol{};          // see distanceSymbolOf
    SymbolTables() {
        for (size_t s = 0; s < kLengthBase.size(); ++s)
            for (size_t len = kLengthBase[s]; len < (s + 1 < kLengthBase.size() ? kLengthBase[s + 1] : kMaxMatch + 1u);
                 ++len)
                lengthSymbol[len] = uint8_t(s);
        lengthSymbol[kMaxMatch] = 28;
        for (size_t s = 0; s < kDistanceBase.size(); ++s) {
            const size_t end = s + 1 < kDistanceBase.size() ? kDistanceBase[s + 1] : kWindow + 1;
            for (size_t d = kDistanceBase[s]; d < end; ++d) {
                if (d <= 256)
                    distanceSymbol[d - 1] = uint8_t(s);
                else
                    distanceSymbol[256 + ((d - 1) >> 7)] = uint8_t(s);
            }
        }
    }
    unsigned distanceSymbolOf(size_t distance) const {
        return distance <= 256 ? distanceSymbol[distance - 1] : distanceSymbol[256 + ((distance - 1) >> 7)];
    }
};

const SymbolTables& tables() {
    static const SymbolTables t;
    return t;
}

uint32_t load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

uint64_t load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

unsigned hashOf(const uint8_t* p) {
    return (load32(p) * 0x9E3779B1u) >> (32 - kHashBits);
}

// How many bytes at a and b agree, up to `limit`.
size_t matchLength(const uint8_t* a, const uint8_t* b, size_t limit) {
    size_t n = 0;
    while (n + 8 <= limit) {
        const uint64_t diff = load64(a + n) ^ load64(b + n);
        if (diff != 0)
            return n + size_t(__builtin_ctzll(diff) >> 3);
        n += 8;
    }
    while (n < limit && a[n] == b[n])
        ++n;
    return n;
}

// Bits written lowest first into `out`; the caller has checked the room.
class BitWriter {
public:
    explicit BitWriter(uint8_t* out) : start_(out), out_(out) {}
    void put(uint32_t bits, unsigned count) {
        buffer_ |= uint64_t(bits) << filled_;
        filled_ += count;
        if (filled_ >= 32) {
            const uint32_t word = uint32_t(buffer_);
            uint8_t bytes[4] = {uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16), uint8_t(word >> 24)};
            std::memcpy(out_, bytes, 4);
            out_ += 4;
            buffer_ >>= 32;
            filled_ -= 32;
        }
    }
    // Pads with zero bits to the next byte and writes out what is held.
    void alignToByte() {
        while (filled_ > 0) {
            *out_++ = uint8_t(buffer_);
            buffer_ >>= 8;
            filled_ = filled_ > 8 ? filled_ - 8 : 0;
        }
    }
    void putAlignedBytes(const uint8_t* data, size_t size) {
        std::memcpy(out_, data, size);
        out_ += size;
    }
    // Bits written so far, those held included.
    size_t bitsWritten() const { return size_t(out_ - start_) * 8 + filled_; }
    size_t bytesWritten() const { return size_t(out_ - start_); }

private:
    uint8_t* start_;
    uint8_t* out_;
    uint64_t buffer_ = 0;
    unsigned filled_ = 0;
};

// One block's symbols and what it costs to code them.
struct Block {
    std::vector<uint32_t> symbols;  // a literal byte, or kMatchFlag | length << 16 | distance
    std::array<uint32_t, 286> literalCounts{};
    std::array<uint32_t, 30> distanceCounts{};
    size_t extraBits = 0;            // of the lengths and distances
    size_t firstByte = 0, endByte = 0;  // the input it codes

    void clear(size_t at) {
        symbols.clear();
        literalCounts.fill(0);
        distanceCounts.fill(0);
        extraBits = 0;
        firstByte = endByte = at;
    }
    void literal(uint8_t byte) {
        symbols.push_back(byte);
        ++literalCounts[byte];
    }
    void match(size_t length, size_t distance) {
        const SymbolTables& t = tables();
        symbols.push_back(kMatchFlag | uint32_t(length) << 16 | uint32_t(distance));
        const unsigned ls = t.lengthSymbol[length], ds = t.distanceSymbolOf(distance);
        ++literalCounts[257 + ls];
        ++distanceCounts[ds];
        extraBits += kLengthExtra[ls] + kDistanceExtra[ds];
    }
};

// The code-length alphabet's symbols that describe a block's two codes.
struct CodeLengthRun {
    uint8_t symbol;  // 0-15 a length, 16 repeat the last 3-6 times, 17/18 zeros 3-10/11-138
    uint8_t extra;   // the repeat count's extra bits
};

constexpr std::array<uint8_t, 19> kCodeLengthOrder = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
constexpr std::array<uint8_t, 19> kCodeLengthExtraBits = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 7};

std::vector<CodeLengthRun> runLengths(const uint8_t* lengths, size_t count) {
    std::vector<CodeLengthRun> runs;
    for (size_t i = 0; i < count;) {
        const uint8_t value = lengths[i];
        size_t run = 1;
        while (i + run < count && lengths[i + run] == value)
            ++run;
        i += run;
        if (value == 0) {
            while (run >= 11) {
                const size_t n = std::min<size_t>(run, 138);
                runs.push_back({18, uint8_t(n - 11)});
                run -= n;
            }
            if (run >= 3) {
                runs.push_back({17, uint8_t(run - 3)});
                run = 0;
            }
        } else {
            runs.push_back({value, 0});
            --run;
            while (run >= 3) {
                const size_t n = std::min<size_t>(run, 6);
                runs.push_back({16, uint8_t(n - 3)});
                run -= n;
            }
        }
        for (; run > 0; --run)
            runs.push_back({value, 0});
    }
    return runs;
}

// A dynamic block's codes and their description, ready to be written.
struct BlockCodes {
    HuffmanCode literals, distances, codeLengths;
    unsigned literalCount = 0, distanceCount = 0, codeLengthCount = 0;
    std::vector<CodeLengthRun> runs;
    size_t bits = 0;  // the whole block, header and end-of-block symbol included
};

BlockCodes codesFor(Block& block) {
    BlockCodes c;
    block.literalCounts[kEndOfBlock] = 1;
    c.literals = HuffmanCode::forCounts(block.literalCounts.data(), 286, 15);
    c.distances = HuffmanCode::forCounts(block.distanceCounts.data(), 30, 15);
    c.literalCount = 286;
    while (c.literalCount > 257 && c.literals.length(c.literalCount - 1) == 0)
        --c.literalCount;
    c.distanceCount = 30;
    while (c.distanceCount > 1 && c.distances.length(c.distanceCount - 1) == 0)
        --c.distanceCount;

    std::array<uint8_t, 286 + 30> lengths{};
    for (unsigned s = 0; s < c.literalCount; ++s)
        lengths[s] = c.literals.length(s);
    for (unsigned s = 0; s < c.distanceCount; ++s)
        lengths[c.literalCount + s] = c.distances.length(s);
    c.runs = runLengths(lengths.data(), c.literalCount + c.distanceCount);
    std::array<uint32_t, 19> runCounts{};
    for (const CodeLengthRun& r : c.runs)
        ++runCounts[r.symbol];
    c.codeLengths = HuffmanCode::forCounts(runCounts.data(), 19, 7);
    c.codeLengthCount = 19;
    while (c.codeLengthCount > 4 && c.codeLengths.length(kCodeLengthOrder[c.codeLengthCount - 1]) == 0)
        --c.codeLengthCount;

    size_t bits = 3 + 5 + 5 + 4 + 3 * size_t(c.codeLengthCount);
    for (unsigned s = 0; s < 19; ++s)
        bits += size_t(runCounts[s]) * (c.codeLengths.length(s) + kCodeLengthExtraBits[s]);
    for (unsigned s = 0; s < 286; ++s)
        bits += size_t(block.literalCounts[s]) * c.literals.length(s);
    for (unsigned s = 0; s < 30; ++s)
        bits += size_t(block.distanceCounts[s]) * c.distances.length(s);
    c.bits = bits + block.extraBits;
    return c;
}

void writeDynamicBlock(BitWriter& w, const Block& block, const BlockCodes& c, bool final) {
    w.put(final ? 1 : 0, 1);
    w.put(2, 2);
    w.put(c.literalCount - 257, 5);
    w.put(c.distanceCount - 1, 5);
    w.put(c.codeLengthCount - 4, 4);
    for (unsigned i = 0; i < c.codeLengthCount; ++i)
        w.put(c.codeLengths.length(kCodeLengthOrder[i]), 3);
    for (const CodeLengthRun& r : c.runs) {
        w.put(c.codeLengths.code(r.symbol), c.codeLengths.length(r.symbol));
        if (kCodeLengthExtraBits[r.symbol] > 0)
            w.put(r.extra, kCodeLengthExtraBits[r.symbol]);
    }
    const SymbolTables& t = tables();
    for (const uint32_t symbol : block.symbols) {
        if (!(symbol & kMatchFlag)) {
            w.put(c.literals.code(symbol), c.literals.length(symbol));
            continue;
        }
        const size_t length = (symbol >> 16) & 0x1FF, distance = symbol & 0xFFFF;
        const unsigned ls = t.lengthSymbol[length], ds = t.distanceSymbolOf(distance);
        w.put(c.literals.code(257 + ls), c.literals.length(257 + ls));
        w.put(uint32_t(length - kLengthBase[ls]), kLengthExtra[ls]);
        w.put(c.distances.code(ds), c.distances.length(ds));
        w.put(uint32_t(distance - kDistanceBase[ds]), kDistanceExtra[ds]);
    }
    w.put(c.literals.code(kEndOfBlock), c.literals.length(kEndOfBlock));
}

// Stored blocks of at most 65535 bytes each; the last of them final when `final`.
void writeStoredBlocks(BitWriter& w, const uint8_t* data, size_t size, bool final) {
    do {
        const size_t n = std::min<size_t>(size, 65535);
        w.put(final && n == size ? 1 : 0, 1);
        w.put(0, 2);
        w.alignToByte();
        const uint8_t header[4] = {uint8_t(n), uint8_t(n >> 8), uint8_t(~n), uint8_t(~n >> 8)};
        w.putAlignedBytes(header, 4);
        w.putAlignedBytes(data, n);
        data += n;
        size -= n;
    } while (size > 0);
}

// The most bits stored blocks for `size` bytes can take.
size_t storedBits(size_t size) {
    const size_t blocks = std::max<size_t>(1, (size + 65534) / 65535);
    return blocks * (3 + 7 + 32) + size * 8;
}

// Codes a block the cheaper way. False when it does not fit in the room.
bool writeBlock(BitWriter& w, Block& block, const uint8_t* data, bool final, size_t room) {
    BlockCodes codes = codesFor(block);
    const size_t size = block.endByte - block.firstByte;
    const bool stored = storedBits(size) < codes.bits;
    const size_t bits = stored ? storedBits(size) : codes.bits;
    // Whole bytes the block ends in, and the 4 a word write may touch beyond them.
    if ((w.bitsWritten() + bits + 7) / 8 + 4 > room)
        return false;
    if (stored)
        writeStoredBlocks(w, data + block.firstByte, size, final);
    else
        writeDynamicBlock(w, block, codes, final);
    return true;
}

}  // namespace

size_t longMatchDeflate(const uint8_t* data, size_t size, uint8_t* out, size_t room, bool last) {
    BitWriter w(out);
    Block block;
    block.symbols.reserve(kBlockSymbols);
    block.clear(0);
    // Positions + 1 of the last four bytes with each hash; 0: none yet.
    std::unique_ptr<uint32_t[]> head(new uint32_t[size_t(1) << kHashBits]());
    // Whether a filled block was left unwritten, to be the stream's final one.
    bool held = false;
    const auto writeHeld = [&](bool final) {
        held = false;
        return writeBlock(w, block, data, final, room);
    };

    size_t at = 0;
    while (at < size) {
        if (held) {
            if (!writeHeld(false))
                return 0;
            block.clear(at);
        }
        while (at < size && block.symbols.size() < kBlockSymbols) {
            if (at + kMinMatch <= size) {
                const unsigned h = hashOf(data + at);
                const size_t candidate = head[h];
                head[h] = uint32_t(at + 1);
                if (candidate != 0 && at + 1 - candidate <= kWindow) {
                    const size_t from = candidate - 1;
                    const size_t length = matchLength(data + at, data + from, std::min(kMaxMatch, size - at));
                    if (length >= kMinMatch) {
                        block.match(length, at - from);
                        // The match's last positions, so that a run goes on at a short distance.
                        const size_t end = at + length;
                        for (size_t p = std::max(at + 1, end - 3); p + 4 <= size && p < end; ++p)
                            head[hashOf(data + p)] = uint32_t(p + 1);
                        at = end;
                        continue;
                    }
                }
            }
            block.literal(data[at]);
            ++at;
        }
        block.endByte = at;
        held = true;
    }
    // The last block: final when the stream ends here; otherwise an empty
    // stored block follows it, as after zlib's sync flush (byte aligned,
    // the next strip's bytes continue the stream).
    if (!writeHeld(last))
        return 0;
    if (!last) {
        if (w.bitsWritten() / 8 + 5 + 4 > room)
            return 0;
        writeStoredBlocks(w, data, 0, false);
    }
    w.alignToByte();
    return w.bytesWritten();
}
