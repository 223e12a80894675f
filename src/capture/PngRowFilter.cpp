#include "capture/PngRowFilter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

// The filters' loops are compiled twice: for processors with AVX2 (vectors
// twice as wide: Paeth's arithmetic needs more than a byte a lane) and for
// any x86-64; the loader picks one when the program starts.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_ADDRESS__)
#define FOTOMARU_WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define FOTOMARU_WIDE_VECTORS
#endif

namespace PngRowFilter {

namespace {

constexpr size_t bpp = kBytesPerPixel;

// A filtered byte read as a signed magnitude (0..127 as it is, 128..255 as 256 minus it).
inline uint32_t magnitude(uint8_t v) {
    const uint8_t negated = uint8_t(-v);
    return v < negated ? v : negated;
}

FOTOMARU_WIDE_VECTORS void sub(const uint8_t* __restrict row, size_t bytes, uint8_t* __restrict out) {
    for (size_t i = 0; i < bpp && i < bytes; ++i)
        out[i] = row[i];
    for (size_t i = bpp; i < bytes; ++i)
        out[i] = uint8_t(row[i] - row[i - bpp]);
}

FOTOMARU_WIDE_VECTORS void up(const uint8_t* __restrict row, const uint8_t* __restrict prev, size_t bytes, uint8_t* __restrict out) {
    for (size_t i = 0; i < bytes; ++i)
        out[i] = uint8_t(row[i] - prev[i]);
}

FOTOMARU_WIDE_VECTORS void average(const uint8_t* __restrict row, const uint8_t* __restrict prev, size_t bytes,
             uint8_t* __restrict out) {
    for (size_t i = 0; i < bpp && i < bytes; ++i)
        out[i] = uint8_t(row[i] - (prev[i] >> 1));
    for (size_t i = bpp; i < bytes; ++i)
        out[i] = uint8_t(row[i] - ((unsigned(row[i - bpp]) + prev[i]) >> 1));
}

FOTOMARU_WIDE_VECTORS void paeth(const uint8_t* __restrict row, const uint8_t* __restrict prev, size_t bytes, uint8_t* __restrict out) {
    // With nothing to the left (a = c = 0) the predictor is the byte above.
    for (size_t i = 0; i < bpp && i < bytes; ++i)
        out[i] = uint8_t(row[i] - prev[i]);
    for (size_t i = bpp; i < bytes; ++i) {
        const int a = row[i - bpp], b = prev[i], c = prev[i - bpp];
        const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
        const int predictor = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
        out[i] = uint8_t(row[i] - predictor);
    }
}

}  // namespace

FOTOMARU_WIDE_VECTORS void apply(Type type, const uint8_t* row, const uint8_t* prev, size_t bytes, uint8_t* out) {
    switch (type) {
    case None:
        std::memcpy(out, row, bytes);
        break;
    case Sub:
        sub(row, bytes, out);
        break;
    case Up:
        up(row, prev, bytes, out);
        break;
    case Average:
        average(row, prev, bytes, out);
        break;
    case Paeth:
        paeth(row, prev, bytes, out);
        break;
    }
}

FOTOMARU_WIDE_VECTORS uint64_t signedMagnitudeSum(const uint8_t* __restrict bytes, size_t count) {
    uint64_t total = 0;
    // Blocks small enough that a 32-bit sum cannot overflow, which keeps the
    // inner loop in vector registers.
    constexpr size_t kBlock = 1 << 20;
    for (size_t at = 0; at < count; at += kBlock) {
        const size_t end = std::min(count, at + kBlock);
        uint32_t sum = 0;
        for (size_t i = at; i < end; ++i)
            sum += magnitude(bytes[i]);
        total += sum;
    }
    return total;
}

namespace {

// The measure of a row filtered with `type`, without writing the filtered row:
// each filter's bytes computed and summed in one pass (one vectorised loop
// each), so that the choice reads the rows four times instead of writing and
// rereading four filtered copies. Sums of the same bytes as apply() makes.
FOTOMARU_WIDE_VECTORS uint64_t filteredSum(Type type, const uint8_t* __restrict row, const uint8_t* __restrict prev, size_t bytes) {
    const size_t head = std::min(bpp, bytes);
    uint64_t total = 0;
    // The first pixel has nothing to its left.
    for (size_t i = 0; i < head; ++i)
        total += magnitude(uint8_t(row[i] - (type == Sub ? 0 : type == Average ? prev[i] >> 1 : prev[i])));
    constexpr size_t kBlock = 1 << 20;  // as in signedMagnitudeSum
    for (size_t at = bpp; at < bytes; at += kBlock) {
        const size_t end = std::min(bytes, at + kBlock);
        uint32_t sum = 0;
        switch (type) {
        case Sub:
            for (size_t i = at; i < end; ++i)
                sum += magnitude(uint8_t(row[i] - row[i - bpp]));
            break;
        case Up:
            for (size_t i = at; i < end; ++i)
                sum += magnitude(uint8_t(row[i] - prev[i]));
            break;
        case Average:
            for (size_t i = at; i < end; ++i)
                sum += magnitude(uint8_t(row[i] - ((unsigned(row[i - bpp]) + prev[i]) >> 1)));
            break;
        case Paeth:
            for (size_t i = at; i < end; ++i) {
                const int a = row[i - bpp], b = prev[i], c = prev[i - bpp];
                const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
                const int predictor = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
                sum += magnitude(uint8_t(row[i] - predictor));
            }
            break;
        case None:
            for (size_t i = at; i < end; ++i)
                sum += magnitude(row[i]);
            break;
        }
        total += sum;
    }
    return total;
}

}  // namespace

FOTOMARU_WIDE_VECTORS Type filterRow(const uint8_t* row, const uint8_t* prev, size_t bytes, uint8_t* out) {
    Type bestType = None;
    uint64_t bestSum = signedMagnitudeSum(row, bytes);
    for (Type type : {Sub, Up, Average, Paeth}) {
        const uint64_t sum = filteredSum(type, row, prev, bytes);
        if (sum < bestSum) {
            bestSum = sum;
            bestType = type;
        }
    }
    out[0] = bestType;
    apply(bestType, row, prev, bytes, out + 1);
    return bestType;
}

FOTOMARU_WIDE_VECTORS void rgb32ToRgb(const uint32_t* __restrict pixels, int width, uint8_t* __restrict out) {
    for (int x = 0; x < width; ++x) {
        const uint32_t p = pixels[x];
        out[3 * x] = uint8_t(p >> 16);
        out[3 * x + 1] = uint8_t(p >> 8);
        out[3 * x + 2] = uint8_t(p);
    }
}

}  // namespace PngRowFilter
