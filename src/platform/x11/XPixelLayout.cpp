/*
 * Describes how an X server lays out pixels and converts such rows to 32-bit words with full
 * alpha. copyRows takes a direct path when the layout already matches the host's, and otherwise
 * assembles each pixel from its bytes and scales its channels by their masks.
 */
#include "platform/x11/XPixelLayout.h"

#include <QSysInfo>

#include <bit>

namespace {

constexpr bool kHostMsbFirst = QSysInfo::ByteOrder == QSysInfo::BigEndian;

// One colour channel of a pixel value, widened to 8 bits.
struct Channel {
    // A zero mask gets a maximum of 1, which keeps the division below defined.
    explicit Channel(uint32_t mask)
        : mask(mask), shift(mask ? std::countr_zero(mask) : 0), max(mask ? mask >> shift : 1) {}
    // For mask 0xF800 the shift is 11 and the maximum 31, so a channel value of 16 becomes 16 *
    // 255 / 31 = 131.
    uint32_t operator()(uint32_t v) const { return ((v & mask) >> shift) * 255u / max; }
    uint32_t mask;
    int shift;
    uint32_t max;
};

uint32_t readPixel(const uint8_t* p, int bytes, bool msbFirst) {
    uint32_t v = 0;
    if (msbFirst) {
        for (int i = 0; i < bytes; ++i)
            v = (v << 8) | p[i];
    } else {
        for (int i = bytes - 1; i >= 0; --i)
            v = (v << 8) | p[i];
    }
    return v;
}

}  // namespace

qsizetype XPixelLayout::stride(int width) const {
    const qsizetype bits = qsizetype(width) * bitsPerPixel;
    const int pad = scanlinePad > 0 ? scanlinePad : 8;
    // Rounds up to whole pad units: 5 pixels of 24 bits are 120 bits, which a pad of 32 raises to
    // 128, or 16 bytes.
    return (bits + pad - 1) / pad * pad / 8;
}

bool XPixelLayout::supported() const {
    return (bitsPerPixel == 16 || bitsPerPixel == 24 || bitsPerPixel == 32) && redMask && greenMask &&
           blueMask;
}

bool XPixelLayout::isHostRgb32() const {
    return bitsPerPixel == 32 && msbFirst == kHostMsbFirst && redMask == 0xFF0000u && greenMask == 0x00FF00u &&
           blueMask == 0x0000FFu;
}

// The width comes from dst, so each source row must hold that many pixels, and dst needs 4 bytes
// per pixel and room for rows from dstY on.
void XPixelLayout::copyRows(const uint8_t* src, qsizetype srcStride, int rows, QImage& dst, int dstY) const {
    const int width = dst.width();
    if (isHostRgb32()) {
        // The usual case: the server's pixels are already 0x??RRGGBB words.
        for (int row = 0; row < rows; ++row) {
            auto* out = reinterpret_cast<uint32_t*>(dst.scanLine(dstY + row));
            auto* in = reinterpret_cast<const uint32_t*>(src + row * srcStride);
            // The top byte carries no colour and may hold anything, so it is forced to opaque.
            for (int x = 0; x < width; ++x)
                out[x] = in[x] | 0xFF000000u;
        }
        return;
    }
    const Channel r(redMask), g(greenMask), b(blueMask);
    const int bytes = bitsPerPixel / 8;
    for (int row = 0; row < rows; ++row) {
        auto* out = reinterpret_cast<uint32_t*>(dst.scanLine(dstY + row));
        const uint8_t* in = src + row * srcStride;
        for (int x = 0; x < width; ++x) {
            const uint32_t v = readPixel(in + qsizetype(x) * bytes, bytes, msbFirst);
            out[x] = 0xFF000000u | (r(v) << 16) | (g(v) << 8) | b(v);
        }
    }
}
