// The long-match coder of grainy PNG strips, on its own: whatever the bytes,
// zlib inflates its stream back to exactly them, a strip that is not the
// last ends as a sync flush does (so the next one's bytes continue the
// stream), it never writes past its room, and its Huffman codes are
// complete and no longer than deflate allows.
#include "capture/GrainUnderWindows.h"
#include "capture/HuffmanCode.h"
#include "capture/PngStrips.h"
#include "capture/LandscapePicture.h"
#include "capture/ScenePictures.h"
#include "capture/PngFilteredRows.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QtTest>

#include <zlib.h>

#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using ScenePictures::grainUnderWindows;

Bytes randomBytes(size_t n, quint32 seed) {
    QRandomGenerator rng(seed);
    Bytes b(n);
    for (uint8_t& x : b)
        x = uint8_t(rng.generate());
    return b;
}

// Small values around zero with now and then a repeat of a few bytes: what
// filtered grain looks like.
Bytes grainBytes(size_t n, quint32 seed) {
    QRandomGenerator rng(seed);
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = uint8_t(int(rng.bounded(9)) - 4);
    return b;
}

// The filtered rows of a picture, as a strip hands them over.
Bytes filteredRows(const QImage& image) {
    const size_t size = pngFilteredSize(image, 0, image.height());
    Bytes b(size);
    PngFilteredRows(image).filterRows(0, image.height(), b.data());
    return b;
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Codes `data` as strips cut at `cuts` (each but the last not final) and
// inflates the joined stream. Sets `ended` when the stream ended exactly
// where the bytes end.
Bytes roundTrip(const Bytes& data, const std::vector<size_t>& cuts, bool& ended, QString& failure) {
    QByteArray stream;
    size_t from = 0;
    for (size_t k = 0; k <= cuts.size(); ++k) {
        const size_t to = k < cuts.size() ? cuts[k] : data.size();
        const size_t room = pngStripRoom(to - from);
        Bytes out(room);
        const size_t length = longMatchDeflate(data.data() + from, to - from, out.data(), room, k == cuts.size());
        if (length == 0) {
            failure = QStringLiteral("strip %1 did not fit %2 bytes of room").arg(k).arg(room);
            return {};
        }
        if (k < cuts.size() && (length < 4 || std::memcmp(out.data() + length - 4, "\x00\x00\xff\xff", 4) != 0)) {
            failure = QStringLiteral("strip %1 does not end as a sync flush").arg(k);
            return {};
        }
        stream.append(reinterpret_cast<const char*>(out.data()), qsizetype(length));
        from = to;
    }
    Bytes back(data.size() + 16);
    z_stream z{};
    inflateInit2(&z, -15);
    z.next_in = reinterpret_cast<Bytef*>(stream.data());
    z.avail_in = uInt(stream.size());
    z.next_out = back.data();
    z.avail_out = uInt(back.size());
    const int rc = inflate(&z, Z_FINISH);
    ended = rc == Z_STREAM_END && z.avail_in == 0;
    if (rc != Z_STREAM_END && z.msg)
        failure = QString::fromLatin1(z.msg);
    back.resize(z.total_out);
    inflateEnd(&z);
    return back;
}

}  // namespace

class TestLongMatchDeflate : public QObject {
    Q_OBJECT
private slots:
    void inflatesToInput_data() {
        QTest::addColumn<QByteArray>("data");  // the bytes, carried as a QByteArray
        QTest::addColumn<QList<int>>("cuts");
        const auto row = [](const Bytes& b) { return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size())); };
        QTest::newRow("nothing") << QByteArray() << QList<int>{};
        QTest::newRow("one byte") << QByteArray("x") << QList<int>{};
        QTest::newRow("shorter than a match") << QByteArray("abcab") << QList<int>{};
        // Runs: matches of the longest length, at a distance of one.
        QTest::newRow("zeros") << QByteArray(100000, '\0') << QList<int>{};
        QTest::newRow("a match up to the last byte") << QByteArray("abcdefgh-abcdefgh") << QList<int>{};
        // Nothing repeats: stored blocks, more than one of 65535 bytes.
        QTest::newRow("random") << row(randomBytes(200000, 1)) << QList<int>{};
        QTest::newRow("random, three strips") << row(randomBytes(200000, 2)) << QList<int>{70000, 140001};
        // Many blocks of symbols, their codes each made for the block.
        QTest::newRow("grain") << row(grainBytes(300000, 3)) << QList<int>{};
        QTest::newRow("grain, strips of one byte and of none")
            << row(grainBytes(5000, 4)) << QList<int>{1, 1, 2, 4000};
        // The same bytes again at the window's edge and just beyond it.
        const Bytes block = randomBytes(64, 5);
        for (size_t gap : {32768 - 64, 32768 - 63, 32768}) {
            const Bytes data = concat({block, randomBytes(gap, 6), block});
            QTest::addRow("a repeat %zu bytes back", gap + 64) << row(data) << QList<int>{};
        }
        QTest::newRow("grain under windows of text")
            << row(filteredRows(grainUnderWindows(900, 200))) << QList<int>{100 * (900 * 3 + 1)};
        QTest::newRow("text") << row(filteredRows(ScenePictures::text(640, 200))) << QList<int>{};
    }
    void inflatesToInput() {
        QFETCH(QByteArray, data);
        QFETCH(QList<int>, cuts);
        const Bytes bytes(data.begin(), data.end());
        std::vector<size_t> at(cuts.begin(), cuts.end());
        bool ended = false;
        QString failure;
        const Bytes back = roundTrip(bytes, at, ended, failure);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY2(ended, "the stream does not end where the data ends");
        QCOMPARE(back.size(), bytes.size());
        QVERIFY(back == bytes);
    }

    // On grain, alone and under windows of text, it comes within half a
    // percent of zlib at libpng's settings (level 7, short matches dropped,
    // a chain of candidates followed at every byte), in a fraction of the time.
    void noLargerThanZlibFiltered_data() {
        QTest::addColumn<QImage>("image");
        QTest::newRow("grain") << ScenePictures::grainy(1280, 240);
        QTest::newRow("grain under windows of text") << grainUnderWindows(1280, 480);
    }
    void noLargerThanZlibFiltered() {
        QFETCH(QImage, image);
        const Bytes data = filteredRows(image);
        std::vector<uint8_t> out(pngStripRoom(data.size()));
        const size_t ours = longMatchDeflate(data.data(), data.size(), out.data(), out.size(), true);
        const size_t zlibs = zlibCompressedSize(data.data(), data.size(), 7, 15, Z_FILTERED);
        QVERIFY(ours > 0);
        QVERIFY2(ours * 1000 <= zlibs * 1005, qPrintable(QStringLiteral("%1 bytes, zlib %2").arg(ours).arg(zlibs)));
    }

    // Too little room: 0, and nothing written past the room.
    void tooLittleRoom() {
        const Bytes data = randomBytes(10000, 7);
        for (size_t room : {size_t(0), size_t(1), size_t(100), size_t(9000)}) {
            std::vector<uint8_t> out(room + 64, 0xA5);
            QCOMPARE(longMatchDeflate(data.data(), data.size(), out.data(), room, true), size_t(0));
            for (size_t i = room; i < out.size(); ++i)
                QCOMPARE(out[i], uint8_t(0xA5));
        }
    }

    // Counts so skewed that an unlimited code would need more than 15 bits
    // (Fibonacci counts), a single symbol, none at all: every code is
    // complete (Kraft's sum exactly one), no longer than the limit, and has
    // at least two symbols.
    void huffmanCodesComplete_data() {
        QTest::addColumn<QList<uint>>("counts");
        QTest::addColumn<uint>("maxBits");
        QList<uint> fibonacci{1, 1};
        while (fibonacci.size() < 30)
            fibonacci.append(fibonacci[fibonacci.size() - 1] + fibonacci[fibonacci.size() - 2]);
        QTest::newRow("Fibonacci, 15 bits") << fibonacci << 15u;
        QTest::newRow("Fibonacci, 7 bits") << fibonacci.mid(0, 19) << 7u;
        QTest::newRow("one symbol") << QList<uint>{0, 0, 5, 0} << 15u;
        QTest::newRow("none") << QList<uint>{0, 0, 0} << 15u;
        QList<uint> even(286, 1000);
        QTest::newRow("all equal") << even << 15u;
    }
    void huffmanCodesComplete() {
        QFETCH(QList<uint>, counts);
        QFETCH(uint, maxBits);
        std::vector<uint32_t> c(counts.begin(), counts.end());
        const HuffmanCode code = HuffmanCode::forCounts(c.data(), c.size(), maxBits);
        double kraft = 0;
        int coded = 0;
        for (size_t s = 0; s < c.size(); ++s) {
            const unsigned len = code.length(s);
            QVERIFY(len <= maxBits);
            if (c[s] > 0)
                QVERIFY2(len > 0, "a symbol seen has no code");
            if (len > 0) {
                kraft += 1.0 / double(1u << len);
                ++coded;
            }
        }
        QVERIFY(coded >= 2);
        QCOMPARE(kraft, 1.0);
    }
};

QTEST_GUILESS_MAIN(TestLongMatchDeflate)
#include "test_longmatchdeflate.moc"
