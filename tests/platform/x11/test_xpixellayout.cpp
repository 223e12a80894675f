// Copying the X server's root pixels into RGB32 images, for each pixel layout.
#include "platform/x11/XPixelLayout.h"

#include <QtTest>

#include <bit>

namespace {
// bpp and pad count bits, not bytes. Each mask must be one unbroken run of 1 to 8 set bits,
// because the helpers below shift by 8 minus its bit count.
struct Layout {
    int bpp, pad;
    uint32_t r, g, b;
    bool msb;
};
// Packs one colour into the layout's pixel value, keeping each channel's top bits.
uint32_t pack(const Layout& l, QRgb c) {
    auto put = [](uint32_t mask, int value) {
        const int bits = std::popcount(mask);
        // With green 200 and mask 0x07E0 there are 6 bits: 200 >> 2 is 50, and 50 << 5 gives
        // 0x0640.
        return (uint32_t(value) >> (8 - bits)) << std::countr_zero(mask);
    };
    return put(l.r, qRed(c)) | put(l.g, qGreen(c)) | put(l.b, qBlue(c));
}
// What the copy must give for that pixel value: each channel widened to 8 bits.
QRgb widened(const Layout& l, QRgb c) {
    auto widen = [](uint32_t mask, int value) {
        const int bits = std::popcount(mask);
        // Scaling by 255 over the channel's maximum keeps full intensity at 255, which a plain
        // left shift would not. The division truncates: green 200 in 6 bits becomes 50 * 255 / 63
        // = 202.
        return int((uint32_t(value) >> (8 - bits)) * 255u / ((1u << bits) - 1));
    };
    return qRgb(widen(l.r, qRed(c)), widen(l.g, qGreen(c)), widen(l.b, qBlue(c)));
}
}  // namespace

// Lets QTest carry a Layout in a data column and QFETCH read it back; it has to stand outside any
// namespace.
Q_DECLARE_METATYPE(Layout)

class TestXPixelLayout : public QObject {
    Q_OBJECT
private slots:
    void copy_data() {
        QTest::addColumn<Layout>("layout");
        QTest::addColumn<int>("stride");  // for 3 pixels
        QTest::newRow("32 bpp, LSB first (usual)") << Layout{32, 32, 0xFF0000, 0xFF00, 0xFF, false} << 12;
        QTest::newRow("32 bpp, MSB first") << Layout{32, 32, 0xFF0000, 0xFF00, 0xFF, true} << 12;
        QTest::newRow("32 bpp, BGR visual") << Layout{32, 32, 0xFF, 0xFF00, 0xFF0000, false} << 12;
        // Strides are rounded up to the pad: 3 * 24 = 72 bits become 96, so 12 bytes. At 16 bpp,
        // 48 bits become 64 (8 bytes), or stay 48 (6 bytes) when the pad is 8.
        QTest::newRow("24 bpp, padded rows") << Layout{24, 32, 0xFF0000, 0xFF00, 0xFF, false} << 12;
        QTest::newRow("16 bpp 565") << Layout{16, 32, 0xF800, 0x07E0, 0x001F, false} << 8;
        QTest::newRow("16 bpp 565, MSB first") << Layout{16, 32, 0xF800, 0x07E0, 0x001F, true} << 8;
        QTest::newRow("16 bpp 555, byte padding") << Layout{16, 8, 0x7C00, 0x03E0, 0x001F, false} << 6;
    }
    void copy() {
        QFETCH(Layout, layout);
        QFETCH(int, stride);
        XPixelLayout x;
        x.bitsPerPixel = layout.bpp;
        x.scanlinePad = layout.pad;
        x.redMask = layout.r;
        x.greenMask = layout.g;
        x.blueMask = layout.b;
        x.msbFirst = layout.msb;
        QVERIFY(x.supported());
        QCOMPARE(x.stride(3), qsizetype(stride));

        const QRgb colours[2][3] = {{qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)},
                                    {qRgb(10, 200, 30), qRgb(255, 255, 255), qRgb(0, 0, 0)}};
        // Two rows of server pixels, the unused top byte left 0 as on the bare root.
        QByteArray raw(stride * 2, char(0));
        const int bytes = layout.bpp / 8;
        for (int y = 0; y < 2; ++y) {
            for (int i = 0; i < 3; ++i) {
                const uint32_t v = pack(layout, colours[y][i]);
                for (int k = 0; k < bytes; ++k) {
                    // For 4 bytes the shifts run 24, 16, 8, 0 when the most significant byte comes
                    // first, and 0, 8, 16, 24 otherwise.
                    const int shift = layout.msb ? 8 * (bytes - 1 - k) : 8 * k;
                    raw[y * stride + i * bytes + k] = char((v >> shift) & 0xFF);
                }
            }
        }
        // One row more than is copied: the copy starts at row 1, so row 0 must stay magenta.
        QImage out(3, 3, QImage::Format_RGB32);
        out.fill(Qt::magenta);
        x.copyRows(reinterpret_cast<const uint8_t*>(raw.constData()), stride, 2, out, 1);
        for (int y = 0; y < 2; ++y)
            for (int i = 0; i < 3; ++i) {
                // Reads the stored word itself, since QImage::pixel() reports RGB32 as opaque
                // whatever the top byte holds.
                const QRgb got = reinterpret_cast<const uint32_t*>(out.constScanLine(y + 1))[i];
                QCOMPARE(got, widened(layout, colours[y][i]) | 0xFF000000u);
            }
        // The rows before dstY are left alone.
        QCOMPARE(out.pixel(0, 0), QColor(Qt::magenta).rgb());
    }

    void unsupported() {
        XPixelLayout x;
        x.bitsPerPixel = 8;  // a palette screen
        QVERIFY(!x.supported());
        // Back to a supported depth, so the second refusal does not come from the 8.
        x.bitsPerPixel = 32;
        x.redMask = 0;
        QVERIFY(!x.supported());
    }
};

QTEST_GUILESS_MAIN(TestXPixelLayout)
#include "test_xpixellayout.moc"
