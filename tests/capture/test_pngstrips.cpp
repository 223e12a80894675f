// The PNG encoder's strips: whatever the split and whichever compressor
// (libdeflate, whose strip ends the block walker rewrites, or zlib), the file
// is one valid zlib stream that decodes to exactly the input, with libpng's
// row filters, and no larger than libpng's own file.
#include "platform/FotomaruError.h"
#include "capture/ImageDecode.h"
#include "capture/GrainUnderWindows.h"
#include "capture/ImageEncoders.h"
#include "capture/LandscapePicture.h"
#include "capture/LibpngReference.h"
#include "capture/PngRowFilter.h"
#include "capture/PngStrips.h"
#include "capture/ScenePictures.h"
#include "capture/TestPictures.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using ScenePictures::grainUnderWindows;
using TestPictures::noise;
using TestPictures::photoLike;
using TestPictures::screenLike;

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

QImage flat(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(qRgb(58, 110, 165));
    return img;
}

QImage stacked(const QImage& top, const QImage& bottom) {
    QImage img(top.width(), top.height() + bottom.height(), QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        std::memcpy(img.scanLine(y), y < top.height() ? top.constScanLine(y) : bottom.constScanLine(y - top.height()),
                    size_t(img.bytesPerLine()));
    return img;
}

QString firstDifference(const QImage& got, const QImage& want) {
    for (int y = 0; y < want.height(); ++y)
        for (int x = 0; x < want.width(); ++x)
            if (got.pixel(x, y) != want.pixel(x, y))
                return QStringLiteral("pixel %1,%2 is %3, not %4")
                    .arg(x)
                    .arg(y)
                    .arg(got.pixel(x, y), 8, 16)
                    .arg(want.pixel(x, y), 8, 16);
    return QStringLiteral("the pictures differ");
}

// What pngcheck, a decoder of its own that inflates the stream too, says
// against the file; empty when it has nothing to say.
QString pngcheckComplaint(const QByteArray& png) {
    const QString pngcheck = QStandardPaths::findExecutable(QStringLiteral("pngcheck"));
    if (pngcheck.isEmpty())
        return QStringLiteral("pngcheck is not installed (scripts/install-deps.sh test installs it)");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("strips.png"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(png) != png.size())
        return QStringLiteral("could not write the file for pngcheck");
    f.close();
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(pngcheck, {QStringLiteral("-v"), path});
    if (!p.waitForFinished(60000))
        return QStringLiteral("pngcheck did not finish");
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 ? QString()
                                                                       : QString::fromLocal8Bit(p.readAll());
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
        QTest::addColumn<int>("deflater");
        const int libdeflate = int(PngDeflater::Libdeflate), zlib = int(PngDeflater::Zlib);
        for (int deflater : {libdeflate, zlib}) {
            const char* by = deflater == libdeflate ? "libdeflate" : "zlib";
            QTest::addRow("%s: one pixel, one strip", by) << noise(1, 1) << 1 << 1 << deflater;
            QTest::addRow("%s: one pixel, asked for eight strips", by) << noise(1, 1) << 8 << 2 << deflater;
            QTest::addRow("%s: one column", by) << noise(1, 40) << 5 << 2 << deflater;
            QTest::addRow("%s: odd width, three strips", by) << noise(37, 23) << 3 << 2 << deflater;
            QTest::addRow("%s: fewer rows than strips", by) << noise(53, 3) << 8 << 2 << deflater;
            QTest::addRow("%s: one row, four strips", by) << noise(301, 1) << 4 << 4 << deflater;
            QTest::addRow("%s: strips on one thread", by) << screenLike(211, 97) << 6 << 1 << deflater;
            QTest::addRow("%s: more threads than strips", by) << screenLike(211, 97) << 2 << 8 << deflater;
            // Rows so short that the 32 KiB before a strip spans many rows.
            QTest::addRow("%s: narrow and tall", by) << screenLike(5, 3000) << 7 << 2 << deflater;
            // Rows longer than a 16 KiB window: zlib keeps its full window.
            QTest::addRow("%s: rows wider than 16 KiB", by) << noise(6000, 4) << 2 << 2 << deflater;
            QTest::addRow("%s: chosen by the encoder", by) << screenLike(800, 600) << 0 << 0 << deflater;
        }
        // Sizes around the strips: a strip of one row at each seam, the first
        // image large enough to be split, rows longer than the whole window.
        QTest::newRow("two strips of one row") << screenLike(640, 2) << 2 << 2 << libdeflate;
        QTest::newRow("every row a strip") << photoLike(97, 64) << 64 << 2 << libdeflate;
        QTest::newRow("just split by the encoder") << photoLike(1000, 175) << 0 << 2 << libdeflate;
        QTest::newRow("just not split by the encoder") << photoLike(1000, 174) << 0 << 2 << libdeflate;
        QTest::newRow("very wide") << screenLike(20000, 9) << 0 << 2 << libdeflate;
        QTest::newRow("very tall") << screenLike(3, 40000) << 0 << 2 << libdeflate;
        QTest::newRow("flat colour") << flat(3840, 2160) << 0 << 2 << libdeflate;
        // Noisy strips, coded with long matches only, between and after libdeflate's.
        QTest::newRow("noisy photograph") << photoLike(640, 480) << 4 << 2 << libdeflate;
        QTest::newRow("screen above a noisy photograph")
            << stacked(screenLike(640, 240), photoLike(640, 240)) << 4 << 2 << libdeflate;
        QTest::newRow("noisy photograph above a screen")
            << stacked(photoLike(640, 240), screenLike(640, 240)) << 4 << 2 << libdeflate;
        // Grain, whose strips are coded with long matches only (and end as
        // strips do without the walker): alone, first, last and between screen strips.
        QTest::newRow("grain, one strip") << ScenePictures::grainy(640, 480) << 1 << 1 << libdeflate;
        QTest::newRow("grain, four strips") << ScenePictures::grainy(640, 480) << 4 << 2 << libdeflate;
        QTest::newRow("screen above grain")
            << stacked(screenLike(640, 240), ScenePictures::grainy(640, 240)) << 4 << 2 << libdeflate;
        QTest::newRow("grain above a screen")
            << stacked(ScenePictures::grainy(640, 240), screenLike(640, 240)) << 4 << 2 << libdeflate;
        QTest::newRow("grain between screens")
            << stacked(stacked(screenLike(640, 160), ScenePictures::grainy(640, 160)), screenLike(640, 160)) << 6 << 2
            << libdeflate;
        QTest::newRow("grain, every row a strip") << ScenePictures::grainy(97, 64) << 64 << 2 << libdeflate;
        QTest::newRow("grain under windows of text") << grainUnderWindows(1280, 720) << 8 << 2 << libdeflate;
        // The benchmark's pictures.
        QTest::newRow("landscape") << ScenePictures::landscape(1280, 720) << 0 << 2 << libdeflate;
        QTest::newRow("game scene") << ScenePictures::game(1280, 720) << 0 << 2 << libdeflate;
        QTest::newRow("text desktop") << ScenePictures::text(1280, 720) << 0 << 2 << libdeflate;
        // Nothing to compress: stored blocks, which can take more room than
        // zlib's bound for its default window.
        const QImage incompressible = noise(3200, 1080);
        for (int deflater : {libdeflate, zlib})
            for (int strips : {1, 2, 16, 64})
                QTest::addRow("%s: incompressible desktop, %d strips", deflater == libdeflate ? "libdeflate" : "zlib",
                              strips)
                    << incompressible << strips << 2 << deflater;
    }
    // Exactly the pixels, a well-formed file (also to pngcheck), one zlib
    // stream at the level's class.
    void decodesToInput() {
        QFETCH(QImage, image);
        QFETCH(int, strips);
        QFETCH(int, threads);
        QFETCH(int, deflater);
        PngEncodeOptions options;
        options.strips = strips;
        options.threads = threads;
        QByteArray png;
        try {
            png = encodePngWith(image, options, PngDeflater(deflater));
        } catch (const FotomaruError& e) {
            QFAIL(qPrintable(e.message()));
        }

        const ImageDecode::Png decoded = ImageDecode::png(png);
        QVERIFY(decoded.ok);
        QCOMPARE(decoded.bitDepth, 8);
        QCOMPARE(decoded.colorType, int(PNG_COLOR_TYPE_RGB));
        QCOMPARE(decoded.interlace, int(PNG_INTERLACE_NONE));
        QCOMPARE(decoded.image.size(), image.size());
        QVERIFY2(decoded.image == image, qPrintable(firstDifference(decoded.image, image)));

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
        const QString complaint = pngcheckComplaint(png);
        QVERIFY2(complaint.isEmpty(), qPrintable(complaint));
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

    // The benchmark's pictures and the tests' own, split as on a machine of
    // two cores: never a file more than 1% larger than libpng's own at level
    // 7. Grain and noise are where libdeflate's short matches cost more than
    // they save (a few tenths of a percent); everywhere else ours is smaller.
    void noLargerThanLibpng_data() {
        QTest::addColumn<QImage>("image");
        QTest::newRow("landscape") << ScenePictures::landscape(1280, 720);
        QTest::newRow("grainy photograph") << ScenePictures::grainy(1280, 720);
        QTest::newRow("game scene") << ScenePictures::game(1280, 720);
        QTest::newRow("text desktop") << ScenePictures::text(1280, 720);
        QTest::newRow("screen") << screenLike(1280, 720);
        QTest::newRow("noisy photograph") << photoLike(1280, 720);
        QTest::newRow("noise") << noise(1280, 720);
    }
    void noLargerThanLibpng() {
        QFETCH(QImage, image);
        PngEncodeOptions options;
        options.threads = 2;
        const QByteArray ours = encodePng(image, options);
        const QByteArray reference = LibpngReference::encode(image, 7);
        QVERIFY(!reference.isEmpty());
        QVERIFY2(ours.size() <= reference.size() * 101 / 100,
                 qPrintable(QStringLiteral("%1 bytes, libpng %2").arg(ours.size()).arg(reference.size())));
    }

    // On grain (a photograph's noise, a 3D scene's textures) the file is no
    // larger than libpng's at all: its short matches cost there what they
    // save, and the strips coded with long matches only come out smaller. Split as on
    // two cores and as on one.
    void grainNoLargerThanLibpng_data() {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<int>("threads");
        QTest::newRow("grainy photograph, two cores") << ScenePictures::grainy(1280, 720) << 2;
        QTest::newRow("grainy photograph, one core") << ScenePictures::grainy(1280, 720) << 1;
        QTest::newRow("grain under a screen's windows")
            << stacked(ScenePictures::grainy(1280, 400), screenLike(1280, 320)) << 2;
        QTest::newRow("grain under windows of text") << grainUnderWindows(1280, 720) << 2;
    }
    void grainNoLargerThanLibpng() {
        QFETCH(QImage, image);
        QFETCH(int, threads);
        PngEncodeOptions options;
        options.threads = threads;
        const QByteArray ours = encodePng(image, options);
        const QByteArray reference = LibpngReference::encode(image, 7);
        QVERIFY(!reference.isEmpty());
        QVERIFY2(ours.size() <= reference.size(),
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
};

QTEST_GUILESS_MAIN(TestPngStrips)
#include "test_pngstrips.moc"
