#pragma once
// The benchmark's game scene and desktop of text, which the encoder tests use
// too (the photograph-like landscape is in LandscapePicture.h). Pixels are
// written straight into the image, so the same size always gives the same
// pixels (no fonts or painting library whose output could change).
#include "capture/ScenePaint.h"

#include <QImage>

#include <cmath>

namespace ScenePictures {
namespace detail {

using namespace ScenePaint;

// ---------------------------------------------------------------- game scene

inline constexpr int kTile = 44;  // the diamond tiles of an isometric game map

enum Ground { Grass, Dirt, Stone, Water, kGrounds };

// A tile's texture: the same pixels wherever that ground lies, as game art is.
inline QRgb groundTexel(int ground, int u, int v) {
    static constexpr QRgb kBase[kGrounds] = {qRgb(64, 118, 44), qRgb(120, 92, 60), qRgb(128, 126, 120),
                                             qRgb(34, 72, 128)};
    const int grain = int(hash(u, v, uint32_t(ground) + 50) % 29) - 14;
    const int streak = ground == Water ? int(12 * std::sin((u + 2 * v) / 5.0)) : 0;
    return shade(kBase[ground], grain + streak);
}

inline int groundAt(int col, int row) {
    const uint32_t h = hash(col / 5, row / 5, 3);
    const int region = int(h % 10);
    if ((col + row) % 23 == 0 || (col - row) % 31 == 0)
        return Stone;  // roads
    return region < 5 ? Grass : region < 7 ? Dirt : region < 9 ? Grass : Water;
}

inline void drawGround(QImage& image) {
    const int w = image.width(), h = image.height();
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // The diamond grid: rotate by 45 degrees into tile coordinates.
            const int a = x + 2 * y, b = 2 * y - x + 4 * w;
            const int col = a / (2 * kTile), row = b / (2 * kTile);
            const int u = (a % (2 * kTile)) / 2, v = (b % (2 * kTile)) / 2;
            line[x] = groundTexel(groundAt(col, row), u, v);
        }
    }
}

// A sprite drawn from a function of its own coordinates, so every copy of it
// has the same pixels; its dark outline and shadow as game sprites have.
template <typename Texel>
inline void sprite(QImage& image, int x0, int y0, int w, int h, Texel texel) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QRgb c = texel(x, y);
            if (qAlpha(c) == 0)
                continue;
            put(image, x0 + x, y0 + y, c);
        }
}

inline void drawTree(QImage& image, int x, int y) {
    sprite(image, x, y, 60, 110, [](int u, int v) -> QRgb {
        const int du = u - 30, dv = v - 38;
        const int r2 = du * du + dv * dv;
        if (r2 < 28 * 28) {
            const int light = -du / 2 - dv / 2 + int(hash(u / 3, v / 3, 8) % 36) - 18;
            return r2 > 26 * 26 ? qRgb(10, 30, 8) : shade(qRgb(40, 100, 34), light);
        }
        if (v >= 60 && std::abs(du) < 6)
            return shade(qRgb(96, 64, 36), int(hash(u, v / 4, 9) % 20) - 10 + du * 3);
        return qRgba(0, 0, 0, 0);
    });
}

inline void drawCharacter(QImage& image, int x, int y, QRgb cloth) {
    sprite(image, x, y, 22, 56, [cloth](int u, int v) -> QRgb {
        const int du = u - 11;
        if (v < 12 && du * du + (v - 6) * (v - 6) < 30)
            return qRgb(222, 178, 140);  // head
        if (v >= 12 && v < 38 && std::abs(du) < 8 - (v < 16 ? 16 - v : 0))
            return shade(cloth, (v % 6 == 0) ? -30 : -du * 2);
        if (v >= 38 && (std::abs(du - 4) < 3 || std::abs(du + 4) < 3))
            return qRgb(50, 40, 36);  // legs
        return qRgba(0, 0, 0, 0);
    });
}

// A game's panel: stone texture, a frame, a title and lines of text.
inline void gamePanel(QImage& image, int x, int y, int w, int h, int lines, uint32_t seed) {
    for (int v = 0; v < h; ++v)
        for (int u = 0; u < w; ++u)
            put(image, x + u, y + v, shade(qRgb(92, 84, 72), int(hash(u / 2, v / 2, 44) % 25) - 12));
    for (int k = 0; k < 4; ++k) {
        fill(image, x + k, y + k, w - 2 * k, 1, shade(qRgb(150, 128, 80), -k * 20));
        fill(image, x + k, y + h - 1 - k, w - 2 * k, 1, shade(qRgb(150, 128, 80), -k * 20));
        fill(image, x + k, y + k, 1, h - 2 * k, shade(qRgb(150, 128, 80), -k * 20));
        fill(image, x + w - 1 - k, y + k, 1, h - 2 * k, shade(qRgb(150, 128, 80), -k * 20));
    }
    const int columns = (w - 24) / Text::kCellWidth;
    for (int l = 0; l < lines && 12 + (l + 1) * 18 < h; ++l)
        Text::line(image, x + 12, y + 12 + l * 18, columns, l, seed,
                   [](uint32_t word) { return word % 7 == 0 ? qRgb(240, 210, 90) : qRgb(236, 228, 210); });
}

// ---------------------------------------------------------------- text desktop

inline void window(QImage& image, int x, int y, int w, int h, QRgb background, int lines, uint32_t seed, bool code) {
    // A soft shadow, the frame, the title bar with its text and buttons.
    for (int k = 1; k <= 8; ++k) {
        for (int u = x + k; u < x + w + k; ++u)
            put(image, u, y + h + k - 1, blend(qRgb(0, 0, 0), get(image, std::min(u, image.width() - 1),
                                                                  std::min(y + h + k - 1, image.height() - 1)),
                                               90 - k * 10));
        for (int v = y + k; v < y + h + k; ++v)
            put(image, x + w + k - 1, v, blend(qRgb(0, 0, 0), get(image, std::min(x + w + k - 1, image.width() - 1),
                                                                  std::min(v, image.height() - 1)),
                                               90 - k * 10));
    }
    panel(image, x, y, w, h, qRgb(214, 214, 218));
    for (int v = 0; v < 30; ++v)
        fill(image, x + 1, y + 1 + v, w - 2, 1, blend(qRgb(60, 90, 160), qRgb(110, 150, 220), v * 8));
    Text::line(image, x + 10, y + 8, 30, 0, seed + 1, [](uint32_t) { return qRgb(255, 255, 255); });
    for (int b = 0; b < 3; ++b)
        panel(image, x + w - 30 - b * 26, y + 6, 20, 18, b == 0 ? qRgb(200, 70, 60) : qRgb(190, 190, 196));
    fill(image, x + 4, y + 34, w - 8, h - 38, background);
    const bool dark = qGray(background) < 100;
    const int columns = (w - 24) / Text::kCellWidth;
    for (int l = 0; l < lines && 40 + (l + 1) * 18 < h; ++l) {
        if (!code && !dark && l % 2)
            fill(image, x + 4, y + 38 + l * 18, w - 8, 18, shade(background, -10));  // list rows
        Text::line(image, x + 12, y + 40 + l * 18, columns, l, seed, [dark, code](uint32_t word) {
            if (code && word % 5 == 0)
                return qRgb(198, 120, 221);
            if (code && word % 7 == 1)
                return qRgb(152, 195, 121);
            if (!code && word % 11 == 0)
                return qRgb(30, 80, 200);  // links
            return dark ? qRgb(216, 222, 233) : qRgb(28, 28, 32);
        });
    }
}

}  // namespace detail

// An isometric map of textured ground tiles with trees and characters (every
// copy of a tile or sprite the same pixels, as game art is), the game's panels
// with text, and the journal's text straight on the map.
inline QImage game(int width, int height) {
    using namespace detail;
    QImage image(width, height, QImage::Format_RGB32);
    drawGround(image);
    for (int k = 0; k < width * height / 90000; ++k) {
        const uint32_t h = hash(k, 0, 61);
        const int x = int(h % uint32_t(width)), y = int(hash(k, 1, 61) % uint32_t(height));
        if (h % 5 == 0)
            drawCharacter(image, x, y, h % 3 == 0 ? qRgb(150, 30, 30) : qRgb(40, 60, 150));
        else
            drawTree(image, x, y);
    }
    // The game's windows over the world: a menu bar, status, backpack, journal.
    fill(image, 0, 0, width, 24, qRgb(40, 34, 28));
    Text::line(image, 8, 4, width / 16, 0, 70, [](uint32_t) { return qRgb(220, 200, 150); });
    gamePanel(image, 20, 40, 380, 170, 6, 71);
    gamePanel(image, width - 520, height / 3, 480, 380, 0, 72);
    for (int k = 0; k < 18; ++k)  // items in the backpack
        drawCharacter(image, width - 490 + (k % 6) * 72, height / 3 + 40 + (k / 6) * 100, qRgb(120 + k * 7, 90, 60));
    // The journal: text straight on the world, as the game writes it.
    for (int l = 0; l < 14; ++l)
        Text::line(image, 30, height - 300 + l * 18, 90, l, 73,
                   [](uint32_t word) { return word % 4 ? qRgb(250, 250, 250) : qRgb(120, 200, 255); });
    return image;
}

// A gradient wallpaper under windows of source code, a web page, a terminal
// and a file list, and the task bar.
inline QImage text(int width, int height) {
    using namespace detail;
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)  // a plain gradient wallpaper
        fill(image, 0, y, width, 1, blend(qRgb(24, 60, 96), qRgb(70, 120, 150), y * 256 / height));
    const int w = width, h = height;
    window(image, w / 40, h / 30, w * 45 / 100, h * 60 / 100, qRgb(40, 44, 52), 200, 81, true);  // editor
    window(image, w / 2, h / 20, w * 46 / 100, h * 42 / 100, qRgb(255, 255, 255), 200, 82, false);  // web page
    window(image, w / 12, h * 2 / 3, w * 40 / 100, h * 28 / 100, qRgb(16, 20, 24), 200, 83, false);  // terminal
    window(image, w * 53 / 100, h / 2, w * 44 / 100, h * 44 / 100, qRgb(246, 246, 248), 200, 84, false);  // files
    // The task bar with its buttons.
    panel(image, 0, h - 44, w, 44, qRgb(48, 52, 60));
    for (int k = 0; k < 8; ++k) {
        panel(image, 60 + k * 210, h - 38, 200, 32, qRgb(70, 76, 88));
        Text::line(image, 72 + k * 210, h - 30, 22, k, 85, [](uint32_t) { return qRgb(235, 235, 235); });
    }
    return image;
}

}  // namespace ScenePictures
