// The PNG encoder's strips: whatever the split, the file is one valid zlib
// stream that decodes to exactly the input, with libpng's row filters, and
// no larger than libpng's own file.
#include "capture/ImageDecode.h"
#include "capture/ImageEncoders.h"
#include "capture/LibpngReference.h"
#include "capture/PngRowFilter.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <zlib.h>

#include <algorithm>
#include <cmath>

namespace {

QImage noise(int w, int h) {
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
QImage screenLike(int w, int h) {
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
QImage photoLike(int w, int h) {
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

struct Chunk {
    QByteArray type, data;
    bool crcOk = false;
};

QList<Chunk> chunks(const QByteArray& png) {
    QList<Chunk> list;
    qsizetype at = 8;
    while (at + 12 <= png.size()) {
        const quint32 len = qFromBigEndian<quint32>(png.constData() + at);
        if (at + 12 + qsizetype(len) > png.size())
            break;
        Chunk c{png.mid(at + 4, 4), png.mid(at + 8, len)};
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.constData() + at + 4), len + 4);
        c.crcOk = crc == qFromBigEndian<quint32>(png.constData() + at + 8 + len);
        list.append(c);
        at += 12 + len;
    }
    return list;
}

// The IDAT chunks' data, joined; empty when the IDATs are not all next to each other.
QByteArray idatStream(const QList<Chunk>& list) {
    QByteArray stream;
    int runs = 0;
    QByteArray last;
    for (const Chunk& c : list) {
        if (c.type == "IDAT") {
            if (last != "IDAT")
                ++runs;
            stream += c.data;
        }
        last = c.type;
    }
    return runs == 1 ? stream : QByteArray();
}

// Inflates a zlib stream in one go. `consumedAll` tells whether the stream
// ended exactly at the end of the data (one stream, nothing after it).
QByteArray inflateAll(const QByteArray& stream, qsizetype expected, bool& ended, bool& consumedAll) {
    QByteArray out(expected + 1, '\0');
    z_stream z{};
    inflateInit(&z);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.constData()));
    z.avail_in = uInt(stream.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int rc = inflate(&z, Z_FINISH);
    ended = rc == Z_STREAM_END;
    consumedAll = z.avail_in == 0;
    out.truncate(qsizetype(z.total_out));
    inflateEnd(&z);
    return out;
}

// The filter type byte of every row of a decompressed image.
QList<int> filterTypes(const QByteArray& raw, int width, int height) {
    QList<int> types;
    const qsizetype row = qsizetype(width) * 3 + 1;
    for (int y = 0; y < height && (y + 1) * row <= raw.size(); ++y)
        types.append(uint8_t(raw[y * row]));
    return types;
}

}  // namespace

class TestPngStrips : public QObject {
    Q_OBJECT
private slots:
    void decodesToInput_data() {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<int>("strips");
        QTest::addColumn<int>("threads");
        QTest::newRow("one pixel, one strip") << noise(1, 1) << 1 << 1;
        QTest::newRow("one pixel, asked for eight strips") << noise(1, 1) << 8 << 2;
        QTest::newRow("one column") << noise(1, 40) << 5 << 2;
        QTest::newRow("odd width, three strips") << noise(37, 23) << 3 << 2;
        QTest::newRow("fewer rows than strips") << noise(53, 3) << 8 << 2;
        QTest::newRow("one row, four strips") << noise(301, 1) << 4 << 4;
        QTest::newRow("strips on one thread") << screenLike(211, 97) << 6 << 1;
        QTest::newRow("more threads than strips") << screenLike(211, 97) << 2 << 8;
        // Rows so short that the 32 KiB before a strip spans many rows.
        QTest::newRow("narrow and tall") << screenLike(5, 3000) << 7 << 2;
        // Rows longer than a 16 KiB window: the encoder keeps zlib's full window.
        QTest::newRow("rows wider than 16 KiB") << noise(6000, 4) << 2 << 2;
        QTest::newRow("chosen by the encoder") << screenLike(800, 600) << 0 << 0;
        // Nothing to compress: stored blocks, larger than zlib's bound for its default window.
        // Nothing to compress: stored blocks, which can take more room than
        // zlib's bound for its default window.
        const QImage incompressible = noise(3200, 1080);
        for (int strips : {1, 2, 16, 64})
            QTest::addRow("incompressible desktop, %d strips", strips) << incompressible << strips << 2;
    }
    // Exactly the pixels, a well-formed file, one zlib stream at the level's class.
    void decodesToInput() {
        QFETCH(QImage, image);
        QFETCH(int, strips);
        QFETCH(int, threads);
        PngEncodeOptions options;
        options.strips = strips;
        options.threads = threads;
        const QByteArray png = encodePng(image, options);

        const ImageDecode::Png decoded = ImageDecode::png(png);
        QVERIFY(decoded.ok);
        QCOMPARE(decoded.bitDepth, 8);
        QCOMPARE(decoded.colorType, int(PNG_COLOR_TYPE_RGB));
        QCOMPARE(decoded.interlace, int(PNG_INTERLACE_NONE));
        QCOMPARE(decoded.image.size(), image.size());
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                QCOMPARE(decoded.image.pixel(x, y), image.pixel(x, y));

        const QList<Chunk> list = chunks(png);
        QVERIFY(!list.isEmpty());
        QCOMPARE(list.first().type, QByteArray("IHDR"));
        QCOMPARE(list.last().type, QByteArray("IEND"));
        for (const Chunk& c : list)
            QVERIFY2(c.crcOk, c.type.constData());
        const QByteArray stream = idatStream(list);
        QVERIFY2(!stream.isEmpty(), "the IDAT chunks are not one run");
        QCOMPARE(uint8_t(stream[1]) >> 6, 3);  // level 7
        const qsizetype rawSize = qsizetype(image.height()) * (qsizetype(image.width()) * 3 + 1);
        bool ended = false, consumedAll = false;
        const QByteArray raw = inflateAll(stream, rawSize, ended, consumedAll);
        QVERIFY2(ended, "the stream does not end where the data ends (checksum or a final block early)");
        QVERIFY2(consumedAll, "bytes follow the end of the stream");
        QCOMPARE(raw.size(), rawSize);
    }

    // The same filter for every row as libpng, and a file no larger than 1.02
    // times libpng's at the same level, however the image is split.
    void matchesLibpng_data() {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<int>("strips");
        QTest::newRow("screen, one strip") << screenLike(640, 480) << 1;
        QTest::newRow("screen, eight strips") << screenLike(640, 480) << 8;
        QTest::newRow("noisy photograph, four strips") << photoLike(640, 480) << 4;
    }
    void matchesLibpng() {
        QFETCH(QImage, image);
        QFETCH(int, strips);
        PngEncodeOptions options;
        options.strips = strips;
        options.threads = 2;
        const QByteArray ours = encodePng(image, options);
        const QByteArray reference = LibpngReference::encode(image, 7);
        QVERIFY(!reference.isEmpty());
        const int w = image.width(), h = image.height();
        const qsizetype rawSize = h * (qsizetype(w) * 3 + 1);
        bool ended = false, all = false;
        const QList<int> ourTypes = filterTypes(inflateAll(idatStream(chunks(ours)), rawSize, ended, all), w, h);
        const QList<int> theirTypes = filterTypes(inflateAll(idatStream(chunks(reference)), rawSize, ended, all), w, h);
        QCOMPARE(ourTypes.size(), h);
        QCOMPARE(ourTypes, theirTypes);
        QVERIFY2(ours.size() <= reference.size() * 102 / 100,
                 qPrintable(QStringLiteral("%1 bytes, libpng %2").arg(ours.size()).arg(reference.size())));
    }

    // The screen-like picture makes every filter type win somewhere, so the
    // comparisons above cover them all.
    void everyFilterUsed() {
        const QByteArray png = encodePng(screenLike(640, 480));
        bool ended = false, all = false;
        const QList<int> types = filterTypes(inflateAll(idatStream(chunks(png)), 480 * (640 * 3 + 1), ended, all), 640, 480);
        QCOMPARE(QSet<int>(types.begin(), types.end()).size(), PngRowFilter::kTypes);
    }

    // Each filter undone by the decoder's rule gives the row back, at the edges too.
    void filtersInvert_data() {
        QTest::addColumn<int>("type");
        for (int t = 0; t < PngRowFilter::kTypes; ++t)
            QTest::newRow(qPrintable(QStringLiteral("type %1").arg(t))) << t;
    }
    void filtersInvert() {
        QFETCH(int, type);
        const size_t bytes = 3 * 11;
        QRandomGenerator rng(type + 1);
        std::vector<uint8_t> prev(bytes), row(bytes), out(bytes), back(bytes);
        for (size_t i = 0; i < bytes; ++i)
            prev[i] = uint8_t(rng.bounded(256)), row[i] = uint8_t(rng.bounded(256));
        PngRowFilter::apply(PngRowFilter::Type(type), row.data(), prev.data(), bytes, out.data());
        for (size_t i = 0; i < bytes; ++i) {
            const int a = i >= 3 ? back[i - 3] : 0, b = prev[i], c = i >= 3 ? prev[i - 3] : 0;
            int predictor = 0;
            switch (type) {
            case 1: predictor = a; break;
            case 2: predictor = b; break;
            case 3: predictor = (a + b) / 2; break;
            case 4: {
                const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                predictor = (pa <= pb && pa <= pc) ? a : pb <= pc ? b : c;
                break;
            }
            default: break;
            }
            back[i] = uint8_t(out[i] + predictor);
        }
        QCOMPARE(back, row);
    }

    // pngcheck, a decoder of its own, reads a file of many strips without a complaint.
    void pngcheckAccepts() {
        const QString pngcheck = QStandardPaths::findExecutable(QStringLiteral("pngcheck"));
        if (pngcheck.isEmpty())
            QSKIP("pngcheck is not installed");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("strips.png"));
        PngEncodeOptions options;
        options.strips = 9;
        options.threads = 3;
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(encodePng(screenLike(333, 250), options));
        f.close();
        QProcess p;
        p.start(pngcheck, {QStringLiteral("-v"), path});
        QVERIFY(p.waitForFinished(20000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardOutput().constData());
    }
};

QTEST_GUILESS_MAIN(TestPngStrips)
#include "test_pngstrips.moc"
