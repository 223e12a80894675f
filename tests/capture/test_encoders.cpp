// The PNG and JPEG encoders, checked by decoding with libpng and libjpeg.
#include "platform/FotomaruError.h"
#include "capture/ImageDecode.h"
#include "capture/ImageEncoders.h"

#include <QRandomGenerator>
#include <QtTest>

namespace {
// Noise, so every pixel matters and the compressor has real work.
QImage noiseImage(int w, int h, QImage::Format format = QImage::Format_RGB32) {
    QImage img(w, h, format);
    QRandomGenerator rng(1234);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, 0xFF000000u | (rng.generate() & 0xFFFFFFu));
    return img;
}
// Flat 16 x 16 blocks of a few colours: what a JPEG keeps well.
QImage blockImage(int w, int h) {
    const QRgb colours[] = {qRgb(220, 30, 30), qRgb(30, 200, 40), qRgb(20, 40, 230), qRgb(250, 250, 250),
                            qRgb(10, 10, 10)};
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, colours[(x / 16 + y / 16 * 3) % 5]);
    return img;
}
// The bytes of the first chunk of a type, or empty.
QByteArray pngChunk(const QByteArray& png, const char* type) {
    qsizetype at = 8;
    while (at + 8 <= png.size()) {
        const quint32 len = qFromBigEndian<quint32>(png.constData() + at);
        if (png.mid(at + 4, 4) == type)
            return png.mid(at + 8, len);
        at += 12 + len;
    }
    return {};
}
QByteArray jpegSegment(const QByteArray& jpg, int marker) {
    int at = 2;
    while (at + 4 <= jpg.size() && uint8_t(jpg[at]) == 0xFF) {
        const int len = (uint8_t(jpg[at + 2]) << 8) | uint8_t(jpg[at + 3]);
        if (uint8_t(jpg[at + 1]) == marker)
            return jpg.mid(at + 4, len - 2);
        at += 2 + len;
    }
    return {};
}
}  // namespace

class TestEncoders : public QObject {
    Q_OBJECT
private slots:
    void png_data() {
        QTest::addColumn<QImage>("image");
        QTest::newRow("noise, odd size") << noiseImage(37, 23);
        QTest::newRow("one pixel") << noiseImage(1, 1);
        QTest::newRow("one row") << noiseImage(301, 1);
        QTest::newRow("with alpha in the input") << noiseImage(19, 7, QImage::Format_ARGB32);
    }
    // 8-bit RGB, not interlaced, no transparency, exactly the pixels.
    void png() {
        QFETCH(QImage, image);
        const QByteArray bytes = encodePng(image);
        const ImageDecode::Png decoded = ImageDecode::png(bytes);
        QVERIFY(decoded.ok);
        QCOMPARE(decoded.bitDepth, 8);
        QCOMPARE(decoded.colorType, int(PNG_COLOR_TYPE_RGB));
        QCOMPARE(decoded.interlace, int(PNG_INTERLACE_NONE));
        QVERIFY(!decoded.hasTransparency);
        const QImage want = image.convertToFormat(QImage::Format_RGB32);
        QCOMPARE(decoded.image.size(), want.size());
        for (int y = 0; y < want.height(); ++y)
            for (int x = 0; x < want.width(); ++x)
                QCOMPARE(decoded.image.pixel(x, y) | 0xFF000000u, want.pixel(x, y) | 0xFF000000u);
    }

    // zlib's header tells the level class in FLG's top two bits: 3 for levels 7
    // to 9, 2 for the default 6, 0 for level 1.
    void pngCompressionLevel() {
        const auto levelClass = [](int level) {
            const QByteArray idat = pngChunk(encodePng(noiseImage(64, 64), level), "IDAT");
            return idat.size() >= 2 && (uint8_t(idat[0]) & 0x0F) == 8 ? uint8_t(idat[1]) >> 6 : -1;
        };
        QCOMPARE(levelClass(7), 3);
        QCOMPARE(levelClass(6), 2);
        QCOMPARE(levelClass(1), 0);
    }

    // Baseline colour JPEG at quality 90, close to the pixels.
    void jpeg_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("blocks") << QSize(160, 96);
        QTest::newRow("odd size") << QSize(75, 41);
        QTest::newRow("one pixel") << QSize(1, 1);
    }
    void jpeg() {
        QFETCH(QSize, size);
        const QImage image = blockImage(size.width(), size.height());
        const QByteArray bytes = encodeJpeg(image);
        const ImageDecode::Jpeg decoded = ImageDecode::jpeg(bytes);
        QVERIFY(decoded.ok);
        QCOMPARE(decoded.sofMarker, 0xC0);
        QCOMPARE(decoded.components, 3);
        QCOMPARE(decoded.image.size(), image.size());
        // Away from block edges the colours come back nearly unchanged.
        for (int y = 4; y < image.height(); y += 16)
            for (int x = 4; x < image.width(); x += 16)
                QVERIFY2(ImageDecode::channelDistance(decoded.image.pixel(x, y), image.pixel(x, y)) <= 12,
                         qPrintable(QStringLiteral("at %1,%2").arg(x).arg(y)));
        // Quality 90 scales the standard luminance table's first entry 16 to 3.
        const QByteArray dqt = jpegSegment(bytes, 0xDB);
        QVERIFY(dqt.size() >= 2);
        QCOMPARE(int(uint8_t(dqt[1])), 3);
    }

    // Strips coded apart and joined by restart markers: a clean baseline file
    // whose pixels are exactly those of the file coded in one piece.
    void jpegStrips_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("strips");
        QTest::newRow("two strips") << QSize(160, 96) << 2;
        QTest::newRow("odd size, three strips") << QSize(75, 41) << 3;
        QTest::newRow("more strips than block rows") << QSize(50, 20) << 6;
        QTest::newRow("one pixel") << QSize(1, 1) << 4;
        // 16 rows of blocks: the markers' numbers wrap past 7 across the seams.
        QTest::newRow("nine strips, numbers wrapping") << QSize(333, 250) << 9;
        QTest::newRow("chosen by the encoder") << QSize(1400, 900) << 0;
    }
    void jpegStrips() {
        QFETCH(QSize, size);
        QFETCH(int, strips);
        const QImage image = noiseImage(size.width(), size.height());
        JpegEncodeOptions split;
        split.strips = strips;
        split.threads = 2;
        JpegEncodeOptions whole;
        whole.strips = 1;
        const ImageDecode::Jpeg a = ImageDecode::jpeg(encodeJpeg(image, split));
        const ImageDecode::Jpeg b = ImageDecode::jpeg(encodeJpeg(image, whole));
        QVERIFY(a.ok);
        QVERIFY(b.ok);
        QCOMPARE(a.warnings, 0);
        QCOMPARE(a.sofMarker, 0xC0);
        QCOMPARE(a.image.size(), size);
        QCOMPARE(a.image, b.image);
    }

    // Failures are errors with the library's reason, not a crash or an exit.
    void jpegTooWide() {
        bool thrown = false;
        try {
            encodeJpeg(QImage(65501, 1, QImage::Format_RGB32));
        } catch (const FotomaruError& e) {
            thrown = true;
            QVERIFY2(e.message().contains(QStringLiteral("65500")), qPrintable(e.message()));
        }
        QVERIFY(thrown);
    }

    void fileFormat() {
        const QImage image = blockImage(32, 32);
        QVERIFY(encodeImageFile(image, ImageFormat::Png).startsWith("\x89PNG"));
        QVERIFY(encodeImageFile(image, ImageFormat::Jpeg).startsWith("\xFF\xD8"));
    }
};

QTEST_GUILESS_MAIN(TestEncoders)
#include "test_encoders.moc"
