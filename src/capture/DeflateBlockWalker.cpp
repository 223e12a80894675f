#include "capture/DeflateBlockWalker.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace DeflateBlockWalker {
namespace {

constexpr int kMaxCodeLength = 15;
constexpr int kLiteralCodes = 288, kDistanceCodes = 32, kLengthCodes = 19;
constexpr int kEndOfBlock = 256, kLastLength = 285, kLastDistance = 29;

// Extra bits after each length code (257..285) and distance code (0..29).
constexpr std::array<uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<uint8_t, 30> kDistanceExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which a dynamic block gives the code lengths of its code-length code.
constexpr std::array<uint8_t, kLengthCodes> kLengthOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                            11, 4,  12, 3, 13, 2, 14, 1, 15};

// The stream's bits, lowest first. Past the end it reads zeros; position()
// then passes the end, which the walker checks.
class BitReader {
public:
    BitReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    // At least 56 bits in hand: enough for a length and a distance with their
    // extra bits. False once the bits taken pass the end of the stream.
    bool refill() {
        if (pos_ + 8 <= size_) {
            // Eight bytes at once (little-endian hosts). The bits above count_
            // are those of the bytes after the ones counted: the next refill
            // puts the same bits there again.
            uint64_t word;
            std::memcpy(&word, data_ + pos_, 8);
            bits_ |= word << count_;
            pos_ += (63 - count_) / 8;
            count_ |= 56;
            return true;
        }
        for (; count_ <= 56; count_ += 8, ++pos_)
            bits_ |= uint64_t(pos_ < size_ ? data_[pos_] : 0) << count_;
        return !overran();
    }
    unsigned available() const { return count_; }
    uint64_t peek() const { return bits_; }
    void skip(unsigned n) {
        bits_ >>= n;
        count_ -= n;
    }
    unsigned take(unsigned n) {
        const auto v = unsigned(bits_ & ((uint64_t(1) << n) - 1));
        skip(n);
        return v;
    }
    size_t position() const { return pos_ * 8 - count_; }
    bool overran() const { return position() > size_ * 8; }
    void alignToByte() { skip(count_ % 8); }
    // Skips `bytes` bytes from a byte boundary; false when they pass the end.
    bool skipBytes(size_t bytes) {
        const size_t at = position() / 8;
        if (bytes > size_ || at > size_ - bytes)
            return false;
        pos_ = at + bytes;
        bits_ = 0;
        count_ = 0;
        return true;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;      // bytes taken into bits_
    uint64_t bits_ = 0;   // the next count_ bits of the stream
    unsigned count_ = 0;
};

// A canonical Huffman code of deflate. Codes up to kFastBits long are looked
// up in one table (the stream's next bits as the index); the rare longer ones
// are decoded a bit at a time. A table is made for every block, so it is only
// as large as the block's longest code needs.
class HuffmanCode {
public:
    struct Symbol {
        int value = -1;  // -1: no code of this code matches
        unsigned length = 0;
    };

    // False when the lengths over-subscribe the code. An incomplete code is
    // accepted: its unused bit patterns decode as no symbol.
    bool build(const uint8_t* lengths, int count) {
        std::array<int, kMaxCodeLength + 1> perLength{};
        for (int s = 0; s < count; ++s)
            ++perLength[lengths[s]];
        perLength[0] = 0;
        int left = 1, longest = 0;
        for (int len = 1; len <= kMaxCodeLength; ++len) {
            left = left * 2 - perLength[len];
            if (left < 0)
                return false;
            if (perLength[len])
                longest = len;
        }
        // Symbols in code order.
        std::array<int, kMaxCodeLength + 2> offset{};
        for (int len = 1; len <= kMaxCodeLength; ++len)
            offset[len + 1] = offset[len] + perLength[len];
        for (int s = 0; s < count; ++s)
            if (lengths[s])
                sorted_[size_t(offset[lengths[s]]++)] = uint16_t(s);
        perLength_ = perLength;
        tableBits_ = unsigned(std::clamp(longest, 1, kFastBits));
        const unsigned tableSize = 1u << tableBits_;
        std::fill_n(fast_.begin(), tableSize, uint16_t(0));
        unsigned code = 0;
        int index = 0;
        for (unsigned len = 1; len <= unsigned(longest); ++len) {
            for (int k = 0; k < perLength[len]; ++k, ++code, ++index) {
                if (len > tableBits_)
                    continue;
                for (unsigned r = reverse(code, len); r < tableSize; r += 1u << len)
                    fast_[r] = uint16_t(sorted_[size_t(index)] << 4 | len);
            }
            code <<= 1;
        }
        return true;
    }

    Symbol decode(uint64_t bits) const {
        const uint16_t entry = fast_[bits & ((1u << tableBits_) - 1)];
        if (entry != 0)
            return {entry >> 4, entry & 15u};
        return decodeLong(bits);
    }

private:
    static constexpr int kFastBits = 11;

    static unsigned reverse(unsigned code, unsigned length) {
        unsigned r = 0;
        for (unsigned i = 0; i < length; ++i, code >>= 1)
            r = r << 1 | (code & 1);
        return r;
    }
    // Canonical decoding, one bit at a time (the first bit is the code's highest).
    Symbol decodeLong(uint64_t bits) const {
        int code = 0, first = 0, index = 0;
        for (unsigned len = 1; len <= kMaxCodeLength; ++len) {
            code |= int(bits >> (len - 1) & 1);
            const int count = perLength_[len];
            if (code - first < count)
                return {sorted_[size_t(index + code - first)], len};
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        return {};
    }

    unsigned tableBits_ = 1;
    // Only the first 2^tableBits_ entries are in use.
    std::array<uint16_t, 1u << kFastBits> fast_;  // symbol << 4 | length; 0: longer or no code
    std::array<int, kMaxCodeLength + 1> perLength_{};
    std::array<uint16_t, kLiteralCodes> sorted_;
};

const HuffmanCode& fixedLiteralCode() {
    static const HuffmanCode code = [] {
        std::array<uint8_t, kLiteralCodes> lengths{};
        std::fill(lengths.begin(), lengths.begin() + 144, 8);
        std::fill(lengths.begin() + 144, lengths.begin() + 256, 9);
        std::fill(lengths.begin() + 256, lengths.begin() + 280, 7);
        std::fill(lengths.begin() + 280, lengths.end(), 8);
        HuffmanCode c;
        c.build(lengths.data(), kLiteralCodes);
        return c;
    }();
    return code;
}

const HuffmanCode& fixedDistanceCode() {
    static const HuffmanCode code = [] {
        std::array<uint8_t, kDistanceCodes> lengths;
        lengths.fill(5);
        HuffmanCode c;
        c.build(lengths.data(), kDistanceCodes);
        return c;
    }();
    return code;
}

// Reads a dynamic block's header: the code-length code, then the lengths of
// the literal/length and distance codes, run-length coded.
bool readDynamicCodes(BitReader& in, HuffmanCode& literals, HuffmanCode& distances) {
    in.refill();
    const unsigned literalCount = in.take(5) + 257, distanceCount = in.take(5) + 1, lengthCount = in.take(4) + 4;
    if (literalCount > 286 || distanceCount > 30)
        return false;
    std::array<uint8_t, kLengthCodes> codeLengthLengths{};
    for (unsigned k = 0; k < lengthCount; ++k) {
        in.refill();
        codeLengthLengths[kLengthOrder[k]] = uint8_t(in.take(3));
    }
    HuffmanCode lengthCode;
    if (!lengthCode.build(codeLengthLengths.data(), kLengthCodes))
        return false;
    std::array<uint8_t, 286 + 30> lengths{};
    const unsigned total = literalCount + distanceCount;
    for (unsigned k = 0; k < total;) {
        in.refill();
        const HuffmanCode::Symbol s = lengthCode.decode(in.peek());
        if (s.value < 0)
            return false;
        in.skip(s.length);
        if (s.value < 16) {
            lengths[k++] = uint8_t(s.value);
            continue;
        }
        uint8_t value = 0;
        unsigned repeat;
        if (s.value == 16) {
            if (k == 0)
                return false;  // nothing to repeat
            value = lengths[k - 1];
            repeat = 3 + in.take(2);
        } else {
            repeat = s.value == 17 ? 3 + in.take(3) : 11 + in.take(7);
        }
        if (repeat > total - k)
            return false;
        std::fill_n(lengths.begin() + k, repeat, value);
        k += repeat;
    }
    if (lengths[kEndOfBlock] == 0)
        return false;  // the block could never end
    return literals.build(lengths.data(), int(literalCount)) &&
           distances.build(lengths.data() + literalCount, int(distanceCount));
}

// Skips a Huffman-coded block's codes up to and including its end-of-block code.
bool skipCodes(BitReader& in, const HuffmanCode& literals, const HuffmanCode& distances) {
    // Bits a code may need: a literal/length code and a length's extra bits;
    // then a distance code and its extra bits.
    constexpr unsigned kLengthBits = kMaxCodeLength + 5, kDistanceBits = kMaxCodeLength + 13;
    for (;;) {
        if (in.available() < kLengthBits && !in.refill())
            return false;
        const HuffmanCode::Symbol s = literals.decode(in.peek());
        if (s.value < 0)
            return false;
        in.skip(s.length);
        if (s.value < kEndOfBlock)
            continue;
        if (s.value == kEndOfBlock)
            return !in.overran();
        if (s.value > kLastLength)
            return false;
        in.skip(kLengthExtra[size_t(s.value - 257)]);
        if (in.available() < kDistanceBits && !in.refill())
            return false;
        const HuffmanCode::Symbol d = distances.decode(in.peek());
        if (d.value < 0 || d.value > kLastDistance)
            return false;
        in.skip(d.length + kDistanceExtra[size_t(d.value)]);
    }
}

bool skipStored(BitReader& in) {
    in.alignToByte();
    in.refill();
    const unsigned length = in.take(16), check = in.take(16);
    if ((length ^ 0xffffu) != check || in.overran())
        return false;
    return in.skipBytes(length);
}

}  // namespace

std::optional<FinalBlock> findFinalBlock(const uint8_t* data, size_t size) {
    BitReader in(data, size);
    HuffmanCode literals, distances;
    for (;;) {
        in.refill();
        const size_t header = in.position();
        const bool final = in.take(1);
        bool ok = false;
        switch (in.take(2)) {
        case 0: ok = skipStored(in); break;
        case 1: ok = skipCodes(in, fixedLiteralCode(), fixedDistanceCode()); break;
        case 2: ok = readDynamicCodes(in, literals, distances) && skipCodes(in, literals, distances); break;
        default: break;  // reserved
        }
        if (!ok || in.overran())
            return std::nullopt;
        if (final)
            return FinalBlock{header, in.position()};
    }
}

size_t endWithSyncFlush(uint8_t* data, size_t size) {
    const std::optional<FinalBlock> last = findFinalBlock(data, size);
    if (!last || (last->endBit + 7) / 8 != size)
        return 0;
    data[last->headerBit / 8] &= uint8_t(~(1u << (last->headerBit % 8)));
    // The empty stored block: three header bits (not final, stored), zeros up
    // to the byte boundary, then its length 0 and the length's complement.
    const size_t at = last->endBit / 8;
    const unsigned used = unsigned(last->endBit % 8);
    data[at] = used ? uint8_t(data[at] & ((1u << used) - 1)) : 0;
    const size_t aligned = (last->endBit + 3 + 7) / 8;
    for (size_t i = at + 1; i < aligned; ++i)
        data[i] = 0;
    static constexpr uint8_t kEmptyStored[4] = {0x00, 0x00, 0xff, 0xff};
    std::memcpy(data + aligned, kEmptyStored, 4);
    return aligned + 4;
}

}  // namespace DeflateBlockWalker
