#pragma once
// The benchmark's photograph-like picture, which the encoder tests use too
// (the game scene and the text desktop are in ScenePictures.h). The same size
// always gives the same pixels: no random state, no library whose output
// could change between versions.
#include "capture/ScenePaint.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

namespace ScenePictures {
namespace detail {

using ScenePaint::hash;

inline float lattice(int32_t x, int32_t y, uint32_t seed) {
    return float(hash(x, y, seed) & 0xffffu) / 65535.0f;
}

inline float smooth(float t) {
    return t * t * (3.0f - 2.0f * t);
}

// Value noise in [0, 1].
inline float noise(float x, float y, uint32_t seed) {
    const float fx = std::floor(x), fy = std::floor(y);
    const auto ix = int32_t(fx), iy = int32_t(fy);
    const float tx = smooth(x - fx), ty = smooth(y - fy);
    const float a = lattice(ix, iy, seed), b = lattice(ix + 1, iy, seed);
    const float c = lattice(ix, iy + 1, seed), d = lattice(ix + 1, iy + 1, seed);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

inline float fbm(float x, float y, uint32_t seed, int octaves) {
    float sum = 0, amplitude = 0.5f, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amplitude * noise(x, y, seed + uint32_t(o));
        norm += amplitude;
        x *= 2.03f;
        y *= 2.03f;
        amplitude *= 0.5f;
    }
    return sum / norm;
}

inline int clamp8(float v) {
    return std::clamp(int(std::lround(v)), 0, 255);
}

inline void paintRows(QImage& image, int from, int to) {
    const int w = image.width(), h = image.height();
    const float scale = 2160.0f / float(h);  // the same landscape at every size
    for (int y = from; y < to; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const float sx = float(x) * scale, sy = float(y) * scale;
            const float horizon = 900.0f + 260.0f * (fbm(sx / 900.0f, 3.1f, 7, 4) - 0.5f) * 2.0f;
            const int grain = int(hash(x, y, 99) % 13u) - 6;
            float r, g, b;
            if (sy < horizon) {
                const float t = sy / horizon;
                r = 70 + 110 * t, g = 125 + 85 * t, b = 215 + 25 * t;
                const float cloud = std::clamp((fbm(sx / 420.0f, sy / 170.0f, 11, 5) - 0.5f) * 3.0f, 0.0f, 1.0f);
                r += (245 - r) * cloud, g += (245 - g) * cloud, b += (250 - b) * cloud;
                r += grain, g += grain, b += grain;
            } else {
                const float depth = (sy - horizon) / (2160.0f - horizon + 1.0f);
                const float rock = fbm(sx / 260.0f, sy / 180.0f, 23, 5);
                const float detail = fbm(sx / 9.0f, sy / 7.0f, 31, 3);
                const float light = 0.65f + 0.5f * detail + 0.25f * depth;
                if (rock > 0.58f) {
                    r = 120 * light, g = 112 * light, b = 104 * light;
                } else {
                    r = (60 + 40 * rock) * light, g = (110 + 50 * rock) * light, b = (40 + 20 * rock) * light;
                }
                r += grain, g += grain, b += grain;
            }
            row[x] = qRgb(clamp8(r), clamp8(g), clamp8(b));
        }
    }
}

// Soft fields of colour under a fine grain of its own in each channel, as a
// photograph's sensor noise or a 3D game's textured scene gives.
inline void paintGrainyRows(QImage& image, int from, int to) {
    const int w = image.width(), h = image.height();
    const float scale = 2160.0f / float(h);
    for (int y = from; y < to; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const float sx = float(x) * scale, sy = float(y) * scale;
            const float r = 40 + 180 * fbm(sx / 700.0f, sy / 500.0f, 41, 3);
            const float g = 40 + 170 * fbm(sx / 650.0f, sy / 550.0f, 43, 3);
            const float b = 50 + 160 * fbm(sx / 800.0f, sy / 450.0f, 47, 3);
            // A bell-shaped grain: two uniform draws added, about +-10 at most.
            const auto grain = [&](uint32_t seed) {
                const uint32_t n = hash(x, y, seed);
                return float(int(n % 11u) + int((n >> 8) % 11u) - 10);
            };
            row[x] = qRgb(clamp8(r + grain(101)), clamp8(g + grain(103)), clamp8(b + grain(107)));
        }
    }
}

inline QImage paintThreaded(int width, int height, void (*paint)(QImage&, int, int)) {
    QImage image(width, height, QImage::Format_RGB32);
    const int threads = int(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] { paint(image, height * t / threads, height * (t + 1) / threads); });
    for (auto& w : workers)
        w.join();
    return image;
}

}  // namespace detail

// A grainy photograph: fine noise in every channel over soft fields of colour.
inline QImage grainy(int width, int height) {
    return detail::paintThreaded(width, height, detail::paintGrainyRows);
}

// A landscape with sky, clouds, hills, rock and grass, with the fine grain of
// a photograph or a game's textures.
inline QImage landscape(int width, int height) {
    return detail::paintThreaded(width, height, detail::paintRows);
}

}  // namespace ScenePictures
