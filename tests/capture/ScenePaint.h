#pragma once
// Small drawing helpers of the benchmark's pictures: pixels are written
// straight into a Format_RGB32 image, so the same size always gives the same
// pixels (no fonts or painting library whose output could change).
#include <QImage>

#include <algorithm>
#include <cstdint>

namespace ScenePaint {

inline uint32_t hash(int32_t x, int32_t y, uint32_t seed) {
    uint32_t h = uint32_t(x) * 0x27d4eb2du ^ uint32_t(y) * 0x165667b1u ^ seed * 0x9e3779b9u;
    h ^= h >> 15;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return h;
}

inline QRgb shade(QRgb c, int delta) {
    const auto ch = [&](int v) { return std::clamp(v + delta, 0, 255); };
    return qRgb(ch(qRed(c)), ch(qGreen(c)), ch(qBlue(c)));
}

// `a` over `b`, `alpha` of 256.
inline QRgb blend(QRgb a, QRgb b, int alpha) {
    const auto ch = [&](int x, int y) { return (x * alpha + y * (256 - alpha)) >> 8; };
    return qRgb(ch(qRed(a), qRed(b)), ch(qGreen(a), qGreen(b)), ch(qBlue(a), qBlue(b)));
}

inline void put(QImage& image, int x, int y, QRgb c) {
    if (x >= 0 && y >= 0 && x < image.width() && y < image.height())
        reinterpret_cast<QRgb*>(image.scanLine(y))[x] = c;
}

inline QRgb get(const QImage& image, int x, int y) {
    return reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
}

inline void fill(QImage& image, int x0, int y0, int w, int h, QRgb c) {
    const int left = std::max(0, x0), right = std::min(image.width(), x0 + w);
    for (int y = std::max(0, y0); y < std::min(image.height(), y0 + h) && left < right; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        std::fill(row + left, row + right, c);
    }
}

// A framed panel with a one-pixel light edge at the top left and a dark one
// at the bottom right, as window frames and game panels are drawn.
inline void panel(QImage& image, int x, int y, int w, int h, QRgb face) {
    fill(image, x, y, w, h, face);
    fill(image, x, y, w, 1, shade(face, 40));
    fill(image, x, y, 1, h, shade(face, 40));
    fill(image, x, y + h - 1, w, 1, shade(face, -50));
    fill(image, x + w - 1, y, 1, h, shade(face, -50));
}

// Text in a made-up alphabet: every letter is a few strokes in a cell of
// 8 x 16 pixels, its edges smoothed as a font renderer smooths them. Words
// come from a fixed vocabulary, so they repeat as words in real text do.
class Text {
public:
    static constexpr int kCellWidth = 8, kCellHeight = 16;

    // Writes one line of `columns` cells at (x, y), line number `line` of the
    // text named by `seed`; `colourOf(word)` gives each word's colour.
    template <typename ColourOf>
    static void line(QImage& image, int x, int y, int columns, int line, uint32_t seed, ColourOf colourOf) {
        const int length = columns * int(40 + hash(line, 0, seed) % 61) / 100;
        int column = int(hash(line, 1, seed) % 4) * 2;  // indentation
        for (int w = 0; column < length; ++w) {
            const uint32_t word = hash(line, w + 2, seed) % 240;  // index into the vocabulary
            const int letters = 2 + int(hash(int(word), 0, 17) % 8);
            const QRgb colour = colourOf(word);
            for (int k = 0; k < letters && column < length; ++k, ++column)
                glyph(image, x + column * kCellWidth, y, int(hash(int(word), k + 1, 17) % 52), colour);
            ++column;  // the space
        }
    }

    static void glyph(QImage& image, int x, int y, int letter, QRgb colour) {
        const uint32_t shape = hash(letter, 7, 1234);
        const bool tall = shape & 1, descends = (shape >> 1 & 7) == 0;
        const int top = tall ? 2 : 5, bottom = descends ? 15 : 12;
        bool on[kCellHeight][kCellWidth] = {};
        const auto vertical = [&](int cx, int from, int to) {
            for (int cy = from; cy <= to; ++cy)
                on[cy][cx] = true;
        };
        const auto horizontal = [&](int cy, int from, int to) {
            for (int cx = from; cx <= to; ++cx)
                on[cy][cx] = true;
        };
        vertical(1 + int(shape >> 4 & 1), top, descends ? bottom : 12);
        if (shape >> 5 & 1)
            vertical(5, 5, 12);
        if (shape >> 6 & 1)
            horizontal(5, 1, 5);
        if (shape >> 7 & 1)
            horizontal(12, 1, 5);
        if (shape >> 8 & 1)
            horizontal(8 + int(shape >> 9 & 1), 2, 5);
        if (shape >> 10 & 1)
            for (int k = 0; k < 5; ++k)
                on[6 + k][1 + k] = true;
        for (int cy = 0; cy < kCellHeight; ++cy)
            for (int cx = 0; cx < kCellWidth; ++cx) {
                if (on[cy][cx]) {
                    put(image, x + cx, y + cy, colour);
                } else {
                    // Coverage of the neighbours: the smoothed edge.
                    int near = 0;
                    for (auto [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}})
                        near += (cx + dx >= 0 && cx + dx < kCellWidth && cy + dy >= 0 && cy + dy < kCellHeight &&
                                 on[cy + dy][cx + dx]);
                    if (near > 0 && x + cx < image.width() && y + cy < image.height() && x + cx >= 0 && y + cy >= 0)
                        put(image, x + cx, y + cy, blend(colour, get(image, x + cx, y + cy), 40 * near));
                }
            }
    }
};

}  // namespace ScenePaint
