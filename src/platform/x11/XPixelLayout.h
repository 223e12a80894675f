#pragma once
#include <QImage>

#include <cstdint>

// How the X server lays out the pixels of a ZPixmap image of the root window,
// and the copy of such rows into a QImage::Format_RGB32 image.
struct XPixelLayout {
    int bitsPerPixel = 32;  // 16, 24 or 32
    int scanlinePad = 32;   // bits
    uint32_t redMask = 0xFF0000u, greenMask = 0x00FF00u, blueMask = 0x0000FFu;
    bool msbFirst = false;  // the server's image byte order

    // Bytes from one row to the next for an image `width` pixels wide.
    qsizetype stride(int width) const;
    // True when the layout can be copied (a supported depth with three colour masks).
    bool supported() const;
    // True when rows are already QImage::Format_RGB32 words on this host
    // (but for the fourth byte).
    bool isHostRgb32() const;
    // Copies `rows` rows starting at `src` into `dst` from row `dstY` on. The
    // fourth byte is forced to 0xFF: the root has 0x00 there on the bare background.
    void copyRows(const uint8_t* src, qsizetype srcStride, int rows, QImage& dst, int dstY) const;
};
