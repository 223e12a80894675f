#pragma once
// A canonical Huffman code as deflate describes one: code lengths limited to
// a most, codes assigned in order of length and then of symbol, each code's
// bits reversed so that it can be written lowest bit first.
#include <array>
#include <cstddef>
#include <cstdint>

class HuffmanCode {
public:
    static constexpr size_t kMaxSymbols = 286;

    // The code for symbols [0, count) seen counts[s] times, no code longer
    // than maxBits. Symbols never seen get no code, but at least two symbols
    // always have one (0 and 1 stand in when needed), which every inflater
    // accepts as a complete code.
    static HuffmanCode forCounts(const uint32_t* counts, size_t count, unsigned maxBits);

    unsigned length(size_t symbol) const { return lengths_[symbol]; }
    uint32_t code(size_t symbol) const { return codes_[symbol]; }

private:
    std::array<uint8_t, kMaxSymbols> lengths_{};
    std::array<uint16_t, kMaxSymbols> codes_{};
};
