#pragma once
// Pictures for the PNG encoder's tests and the benchmark: each made from a
// fixed seed, so the same size always gives the same pixels.
#include <QImage>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace TestPictures {

// Random colours: nothing for deflate to find.
inline QImage noise(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    QRandomGenerator rng(77);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, 0xFF000000u | (rng.generate() & 0xFFFFFFu));
    return img;
}

// Bands that each favour another filter: flat colour, a horizontal ramp, a
// vertical ramp, a diagonal blend, grain; then "text": dark glyph-like marks
// on a light panel.
inline QImage screenLike(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    QRandomGenerator rng(5);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int band = y * 6 / h;
            QRgb c;
            switch (band) {
            case 0: c = qRgb(30, 60, 90); break;
            case 1: c = qRgb(x * 255 / w, 100, 255 - x * 255 / w); break;
            case 2: c = qRgb(y * 7 % 256, y * 3 % 256, 40); break;
            case 3: c = qRgb((x + y) % 256, (x * 2 + y) % 256, (x + 3 * y) / 2 % 256); break;
            case 4: c = qRgb(int(rng.bounded(256)), int(rng.bounded(256)), int(rng.bounded(256))); break;
            default: c = ((x / 3 + y / 5) % 7 == 0 && x % 9 < 6) ? qRgb(20, 20, 24) : qRgb(236, 236, 230); break;
            }
            img.setPixel(x, y, c);
        }
    }
    return img;
}

// A noisy photograph: smooth shapes under sensor grain that differs from
// channel to channel.
inline QImage photoLike(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    QRandomGenerator rng(9);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double base = 110 + 50 * std::sin(x / 37.0) * std::cos(y / 23.0);
            const auto ch = [&](double shift) {
                return std::clamp(int(base + shift) + int(rng.bounded(13)) - 6, 0, 255);
            };
            img.setPixel(x, y, qRgb(ch(0), ch(40), ch(-40)));
        }
    return img;
}

}  // namespace TestPictures
