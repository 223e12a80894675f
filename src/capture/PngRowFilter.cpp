#include "capture/PngRowFilter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace PngRowFilter {

namespace {

constexpr size_t bpp = kBytesPerPixel;

void sub(const uint8_t* __restrict row, size_t bytes, uint8_t* __restrict out) {
    for (size_t i = 0; i < bpp && i < bytes; ++i)
        out[i] = row[i];
    for (size_t i = bpp; i < bytes; ++i)
        out[i] = uint8_t(row[i] - row[i - bpp]);
}

void up(const uint8_t* __restrict row, const uint8_t* __restrict prev, size_t bytes, uint8_t* __restrict out) {
    for (size_t i = 0; i < bytes; ++i)
        out[i] = uint8_t(row[i] - prev[i]);
}

void average(const uint8_t* __restrict row, const uint8_t* __restrict prev, size_t bytes,
             uint8_t* __restrict out) {
    for (size_t i = 0; i < bpp && i < bytes; ++i)
        out[i] = uint8_t(row[i] - (prev[i] >> 1));
    for (size_t i = bpp; i < bytes; ++i)
        out[i] = uint8_t(row[i] - ((unsigned(row[i - bpp]) + prev[i]) >> 1));
}

void paeth(const uint8_t* __restrict row, const uint8_t* __restrict prev, size_t bytes, uint8_t* __restrict out) {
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

void apply(Type type, const uint8_t* row, const uint8_t* prev, size_t bytes, uint8_t* out) {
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

uint64_t signedMagnitudeSum(const uint8_t* __restrict bytes, size_t count) {
    uint64_t total = 0;
    // Blocks small enough that a 32-bit sum cannot overflow, which keeps the
    // inner loop in vector registers.
    constexpr size_t kBlock = 1 << 20;
    for (size_t at = 0; at < count; at += kBlock) {
        const size_t end = std::min(count, at + kBlock);
        uint32_t sum = 0;
        for (size_t i = at; i < end; ++i) {
            const uint8_t v = bytes[i];
            const uint8_t negated = uint8_t(-v);
            sum += v < negated ? v : negated;
        }
        total += sum;
    }
    return total;
}

Type filterRow(const uint8_t* row, const uint8_t* prev, size_t bytes, uint8_t* out, uint8_t* scratch) {
    uint8_t* best = scratch;
    uint8_t* trial = scratch + bytes;
    Type bestType = None;
    uint64_t bestSum = signedMagnitudeSum(row, bytes);
    for (Type type : {Sub, Up, Average, Paeth}) {
        apply(type, row, prev, bytes, trial);
        const uint64_t sum = signedMagnitudeSum(trial, bytes);
        if (sum < bestSum) {
            bestSum = sum;
            bestType = type;
            std::swap(best, trial);
        }
    }
    out[0] = bestType;
    std::memcpy(out + 1, bestType == None ? row : best, bytes);
    return bestType;
}

void rgb32ToRgb(const uint32_t* __restrict pixels, int width, uint8_t* __restrict out) {
    for (int x = 0; x < width; ++x) {
        const uint32_t p = pixels[x];
        out[3 * x] = uint8_t(p >> 16);
        out[3 * x + 1] = uint8_t(p >> 8);
        out[3 * x + 2] = uint8_t(p);
    }
}

}  // namespace PngRowFilter
