// Code lengths by Moffat and Katajainen's in-place method on the symbols in
// order of count, then limited to the most bits allowed by moving codes down
// from the longest lengths until the lengths form a complete code again.
#include "capture/HuffmanCode.h"

#include <algorithm>

namespace {

// The lengths of a minimum-redundancy code for `a` (n >= 2 counts, ascending),
// written over it: a[i] becomes the length for the i-th count.
void minimumRedundancyLengths(uint32_t* a, int n) {
    a[0] += a[1];
    int root = 0, leaf = 2;
    for (int next = 1; next < n - 1; ++next) {
        if (leaf >= n || a[root] < a[leaf]) {
            a[next] = a[root];
            a[root++] = uint32_t(next);
        } else {
            a[next] = a[leaf++];
        }
        if (leaf >= n || (root < next && a[root] < a[leaf])) {
            a[next] += a[root];
            a[root++] = uint32_t(next);
        } else {
            a[next] += a[leaf++];
        }
    }
    a[n - 2] = 0;
    for (int next = n - 3; next >= 0; --next)
        a[next] = a[a[next]] + 1;
    int available = 1, used = 0, depth = 0;
    root = n - 2;
    int next = n - 1;
    while (available > 0) {
        while (root >= 0 && int(a[root]) == depth) {
            ++used;
            --root;
        }
        while (available > used) {
            a[next--] = uint32_t(depth);
            --available;
        }
        available = 2 * used;
        ++depth;
        used = 0;
    }
}

}  // namespace

HuffmanCode HuffmanCode::forCounts(const uint32_t* counts, size_t count, unsigned maxBits) {
    HuffmanCode code;
    struct Seen {
        uint32_t count;
        uint16_t symbol;
    };
    std::array<Seen, kMaxSymbols> seen;
    int n = 0;
    for (size_t s = 0; s < count; ++s)
        if (counts[s] > 0)
            seen[size_t(n++)] = {counts[s], uint16_t(s)};
    for (uint16_t standIn = 0; n < 2; ++standIn)
        if (counts[standIn] == 0)
            seen[size_t(n++)] = {0, standIn};
    std::sort(seen.begin(), seen.begin() + n, [](const Seen& a, const Seen& b) {
        return a.count != b.count ? a.count < b.count : a.symbol < b.symbol;
    });

    std::array<uint32_t, kMaxSymbols> lengths;
    for (int i = 0; i < n; ++i)
        lengths[size_t(i)] = seen[size_t(i)].count;
    minimumRedundancyLengths(lengths.data(), n);

    // How many codes of each length, the too long ones cut to maxBits; then
    // while the code is over-full, one code at maxBits goes and one shorter
    // code moves a length down, making room for two.
    std::array<uint32_t, 33> perLength{};
    for (int i = 0; i < n; ++i)
        ++perLength[std::min<uint32_t>(lengths[size_t(i)], maxBits)];
    uint32_t kraft = 0;
    for (unsigned len = 1; len <= maxBits; ++len)
        kraft += perLength[len] << (maxBits - len);
    while (kraft > (1u << maxBits)) {
        --perLength[maxBits];
        for (unsigned len = maxBits - 1; len > 0; --len) {
            if (perLength[len] > 0) {
                --perLength[len];
                perLength[len + 1] += 2;
                break;
            }
        }
        --kraft;
    }
    // The most frequent symbols take the shortest lengths.
    int i = n;
    for (unsigned len = 1; len <= maxBits; ++len)
        for (uint32_t k = perLength[len]; k > 0; --k)
            code.lengths_[seen[size_t(--i)].symbol] = uint8_t(len);

    // Canonical codes, bits reversed.
    std::array<uint32_t, 33> next{};
    std::array<uint32_t, 33> ofLength{};
    for (size_t s = 0; s < count; ++s)
        ++ofLength[code.lengths_[s]];
    ofLength[0] = 0;
    for (unsigned len = 1, c = 0; len <= maxBits; ++len) {
        c = (c + ofLength[len - 1]) << 1;
        next[len] = c;
    }
    for (size_t s = 0; s < count; ++s) {
        const unsigned len = code.lengths_[s];
        if (len == 0)
            continue;
        uint32_t c = next[len]++, reversed = 0;
        for (unsigned b = 0; b < len; ++b, c >>= 1)
            reversed = reversed << 1 | (c & 1);
        code.codes_[s] = uint16_t(reversed);
    }
    return code;
}
