#include "Scene.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

uint32_t hash(int32_t x, int32_t y, uint32_t seed) {
    uint32_t h = uint32_t(x) * 0x27d4eb2du ^ uint32_t(y) * 0x165667b1u ^ seed * 0x9e3779b9u;
    h ^= h >> 15;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return h;
}

float lattice(int32_t x, int32_t y, uint32_t seed) {
    return float(hash(x, y, seed) & 0xffffu) / 65535.0f;
}

float smooth(float t) {
    return t * t * (3.0f - 2.0f * t);
}

// Value noise in [0, 1].
float noise(float x, float y, uint32_t seed) {
    const float fx = std::floor(x), fy = std::floor(y);
    const auto ix = int32_t(fx), iy = int32_t(fy);
    const float tx = smooth(x - fx), ty = smooth(y - fy);
    const float a = lattice(ix, iy, seed), b = lattice(ix + 1, iy, seed);
    const float c = lattice(ix, iy + 1, seed), d = lattice(ix + 1, iy + 1, seed);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

float fbm(float x, float y, uint32_t seed, int octaves) {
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

int clamp8(float v) {
    return std::clamp(int(std::lround(v)), 0, 255);
}

void paintRows(QImage& image, int from, int to) {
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

}  // namespace

QImage makeBackground(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    const int threads = int(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] { paintRows(image, height * t / threads, height * (t + 1) / threads); });
    for (auto& w : workers)
        w.join();
    return image;
}

bool setRootBackground(const QImage& image) {
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c))
        return false;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&it);
    xcb_screen_t* screen = it.data;
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, screen->root_depth, pixmap, screen->root, uint16_t(image.width()), uint16_t(image.height()));
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, pixmap, 0, nullptr);
    const int rowsPerRequest = std::max(1, (256 * 1024) / int(image.bytesPerLine()));
    for (int y = 0; y < image.height(); y += rowsPerRequest) {
        const int rows = std::min(rowsPerRequest, image.height() - y);
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, uint16_t(image.width()), uint16_t(rows), 0, int16_t(y),
                      0, screen->root_depth, uint32_t(image.bytesPerLine() * rows), image.constScanLine(y));
    }
    const uint32_t value = pixmap;
    xcb_change_window_attributes(c, screen->root, XCB_CW_BACK_PIXMAP, &value);
    xcb_clear_area(c, 0, screen->root, 0, 0, 0, 0);
    xcb_set_close_down_mode(c, XCB_CLOSE_DOWN_RETAIN_PERMANENT);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // everything above has been handled
    const bool ok = !xcb_connection_has_error(c);
    xcb_disconnect(c);
    return ok;
}
