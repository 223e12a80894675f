// The deflate block walker: where a stream's final block begins and ends, for
// streams written bit by bit (every block type, a final block at the very end,
// damaged streams) and for streams from zlib and libdeflate, read against
// zlib's own reading of them; and the sync-flush ending it writes, checked by
// inflating streams joined with it.
#include "capture/DeflateBlockWalker.h"

#include <QRandomGenerator>
#include <QtTest>

#include <libdeflate.h>
#include <zlib.h>

#include <functional>
#include <optional>

namespace {

// Bits lowest first, as deflate packs them; Huffman codes highest bit first.
class BitWriter {
public:
    void bits(unsigned value, int count) {
        for (int i = 0; i < count; ++i)
            bit(value >> i & 1);
    }
    void code(unsigned code, int length) {
        for (int i = length - 1; i >= 0; --i)
            bit(code >> i & 1);
    }
    void alignToByte() {
        while (count_ % 8)
            bit(0);
    }
    void byte(uint8_t b) { bits(b, 8); }
    qint64 position() const { return count_; }
    QByteArray bytes() const { return bytes_; }

private:
    void bit(unsigned b) {
        if (count_ % 8 == 0)
            bytes_.append('\0');
        if (b)
            bytes_[count_ / 8] = char(bytes_[count_ / 8] | (1 << (count_ % 8)));
        ++count_;
    }
    QByteArray bytes_;
    qint64 count_ = 0;
};

// A symbol of the fixed literal/length code.
void fixedSymbol(BitWriter& w, int symbol) {
    if (symbol < 144)
        w.code(0x30 + unsigned(symbol), 8);
    else if (symbol < 256)
        w.code(0x190 + unsigned(symbol - 144), 9);
    else if (symbol < 280)
        w.code(unsigned(symbol - 256), 7);
    else
        w.code(0xc0 + unsigned(symbol - 280), 8);
}

void blockHeader(BitWriter& w, bool final, int type) {
    w.bits(final, 1);
    w.bits(unsigned(type), 2);
}

void storedBlock(BitWriter& w, bool final, const QByteArray& data) {
    blockHeader(w, final, 0);
    w.alignToByte();
    w.bits(unsigned(data.size()), 16);
    w.bits(~unsigned(data.size()) & 0xffff, 16);
    for (char c : data)
        w.byte(uint8_t(c));
}

// A dynamic block that codes "aaa": 'a' and the end code one bit each, no
// distance code at all; the code lengths run-length coded with 18 (zeros).
void dynamicBlock(BitWriter& w, bool final) {
    blockHeader(w, final, 2);
    w.bits(0, 5);   // 257 literal/length codes
    w.bits(0, 5);   // 1 distance code
    w.bits(14, 4);  // 18 code-length code lengths, in the order 16 17 18 0 8 7 9 6 10 5 11 4 12 3 13 2 14 1
    const int order[18] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1};
    for (int symbol : order)
        w.bits(symbol == 18 ? 1 : (symbol == 0 || symbol == 1) ? 2 : 0, 3);
    // Code-length codes: 18 is "0", 0 is "10", 1 is "11".
    w.code(0, 1), w.bits(97 - 11, 7);   // lengths of 0..96: zero
    w.code(3, 2);                       // 'a' (97): one bit
    w.code(0, 1), w.bits(138 - 11, 7);  // 98..235: zero
    w.code(0, 1), w.bits(20 - 11, 7);   // 236..255: zero
    w.code(3, 2);                       // the end code (256): one bit
    w.code(2, 2);                       // distance 0: unused
    for (int k = 0; k < 3; ++k)
        w.code(0, 1);  // 'a'
    w.code(1, 1);      // end of block
}

struct Written {
    QByteArray stream;
    qint64 header = -1, end = -1;  // the final block's, -1: no final block to find
    QByteArray data;               // what the stream holds
};

Written written(const std::function<void(BitWriter&, Written&)>& write) {
    BitWriter w;
    Written result;
    write(w, result);
    result.stream = w.bytes();
    return result;
}

std::optional<DeflateBlockWalker::FinalBlock> walk(const QByteArray& stream) {
    return DeflateBlockWalker::findFinalBlock(reinterpret_cast<const uint8_t*>(stream.constData()),
                                              size_t(stream.size()));
}

// zlib's reading of a raw deflate stream, stepping block by block: its data,
// where each block before the final one ends, and where the final one ends
// (in bits: zlib says how many bits of the last byte it has not used).
struct ZlibReading {
    bool ok = false;
    QByteArray data;
    QList<qint64> blockEnds;
    qint64 end = -1;
    qint64 unusedBytes = -1;
    QString error;
};
ZlibReading readWithZlib(const QByteArray& stream) {
    ZlibReading reading;
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK)
        return reading;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.constData()));
    z.avail_in = uInt(stream.size());
    QByteArray out(1 << 16, '\0');
    for (int calls = 0; calls < 1 << 20; ++calls) {
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = uInt(out.size());
        const int rc = inflate(&z, Z_BLOCK);
        reading.data.append(out.constData(), out.size() - qsizetype(z.avail_out));
        if (rc == Z_STREAM_END) {
            reading.ok = reading.end >= 0;
            reading.unusedBytes = z.avail_in;
            break;
        }
        if (rc != Z_OK) {
            reading.error = QString::fromLatin1(z.msg ? z.msg : "no progress");
            break;
        }
        // Stopped at the end of a block (128), after the final one (64 too).
        const qint64 at = qint64(z.total_in) * 8 - (z.data_type & 63);
        if (z.data_type & 128) {
            if (z.data_type & 64)
                reading.end = at;
            else
                reading.blockEnds.append(at);
        }
    }
    inflateEnd(&z);
    return reading;
}

QByteArray zlibStream(const QByteArray& data, int level, int strategy, int flushEvery) {
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy);
    QByteArray out(int(deflateBound(&z, uLong(data.size()))) + 64 * (data.size() / std::max(1, flushEvery) + 1), '\0');
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    qsizetype at = 0;
    int k = 0;
    do {
        const qsizetype n = std::min<qsizetype>(data.size() - at, flushEvery);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData() + at));
        z.avail_in = uInt(n);
        at += n;
        // Every kind of flush in turn, each of which leaves blocks of its own.
        const int flushes[] = {Z_SYNC_FLUSH, Z_FULL_FLUSH, Z_PARTIAL_FLUSH, Z_BLOCK, Z_NO_FLUSH};
        deflate(&z, at == data.size() ? Z_FINISH : flushes[k++ % 5]);
    } while (at < data.size());
    out.truncate(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

QByteArray libdeflateStream(const QByteArray& data, int level) {
    libdeflate_compressor* c = libdeflate_alloc_compressor(level);
    QByteArray out(qsizetype(libdeflate_deflate_compress_bound(c, size_t(data.size()))), '\0');
    out.truncate(qsizetype(libdeflate_deflate_compress(c, data.constData(), size_t(data.size()), out.data(),
                                                       size_t(out.size()))));
    libdeflate_free_compressor(c);
    return out;
}

// Kinds of data that make the compressors choose every block type.
QByteArray sampleData(const QString& kind, int size) {
    QByteArray data(size, '\0');
    QRandomGenerator rng(uint32_t(qHash(kind)));
    for (int i = 0; i < size; ++i) {
        if (kind == QLatin1String("noise"))
            data[i] = char(rng.generate());
        else if (kind == QLatin1String("text"))
            data[i] = "the quick brown fox jumps over the lazy dog, "[(i * 7 + i / 45) % 45];
        else if (kind == QLatin1String("rows"))  // filtered image rows: small values, repeats a row apart
            data[i] = char((i % 301) * (i % 301 < 150 ? 1 : 3) % 11 + int(rng.bounded(3)));
        else
            data[i] = 'x';  // one long run
    }
    return data;
}

QByteArray inflateRaw(const QByteArray& stream, bool& ended, bool& consumedAll) {
    const ZlibReading r = readWithZlib(stream);
    ended = r.ok;
    consumedAll = r.unusedBytes == 0;
    return r.data;
}

// The walker's ending applied to a copy of `stream`; empty when refused.
QByteArray endedWithSyncFlush(const QByteArray& stream) {
    QByteArray copy = stream;
    copy.append(QByteArray(DeflateBlockWalker::kSyncFlushRoom, '\x5a'));  // room that is not zero
    const size_t size =
        DeflateBlockWalker::endWithSyncFlush(reinterpret_cast<uint8_t*>(copy.data()), size_t(stream.size()));
    copy.truncate(qsizetype(size));
    return copy;
}

}  // namespace

class TestDeflateWalker : public QObject {
    Q_OBJECT
private slots:
    // Streams written bit by bit: the final block's header and end where they were written.
    void writtenStreams_data() {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<qint64>("header");
        QTest::addColumn<qint64>("end");
        QTest::addColumn<QByteArray>("data");
        const auto row = [](const char* name, const Written& w) {
            QTest::newRow(name) << w.stream << w.header << w.end << w.data;
        };
        row("stored", written([](BitWriter& w, Written& r) {
                r.header = w.position();
                storedBlock(w, true, "hello");
                r.end = w.position();
                r.data = "hello";
            }));
        row("fixed, only the end code", written([](BitWriter& w, Written& r) {
                r.header = w.position();
                blockHeader(w, true, 1);
                fixedSymbol(w, 256);
                r.end = w.position();
            }));
        // Literals, then length 3 at distance 3, then length 11 (code 265, one
        // extra bit) at distance 5 (code 4, one extra bit).
        row("fixed, with matches and extra bits", written([](BitWriter& w, Written& r) {
                r.header = w.position();
                blockHeader(w, true, 1);
                for (char c : QByteArray("abc"))
                    fixedSymbol(w, uint8_t(c));
                fixedSymbol(w, 257), w.code(2, 5);
                fixedSymbol(w, 265), w.bits(0, 1), w.code(4, 5), w.bits(0, 1);
                fixedSymbol(w, 256);
                r.end = w.position();
                r.data = "abcabc" "bcabcbcabcb";
            }));
        row("dynamic", written([](BitWriter& w, Written& r) {
                r.header = w.position();
                dynamicBlock(w, true);
                r.end = w.position();
                r.data = "aaa";
            }));
        row("every type in turn, the dynamic one final", written([](BitWriter& w, Written& r) {
                storedBlock(w, false, "xy");
                blockHeader(w, false, 1);
                fixedSymbol(w, 'z');
                fixedSymbol(w, 256);
                r.header = w.position();
                dynamicBlock(w, true);
                r.end = w.position();
                r.data = "xyzaaa";
            }));
        // A stored block's five bytes, then a fixed block of six 9-bit
        // literals: 3 + 54 + 7 bits, so the final block's last bit is the
        // stream's last.
        row("final block ending on the last bit", written([](BitWriter& w, Written& r) {
                storedBlock(w, false, "");
                r.header = w.position();
                blockHeader(w, true, 1);
                for (int k = 0; k < 6; ++k)
                    fixedSymbol(w, 200 + k);
                fixedSymbol(w, 256);
                r.end = w.position();
                for (int k = 0; k < 6; ++k)
                    r.data += char(200 + k);
            }));
        row("stored, final and empty", written([](BitWriter& w, Written& r) {
                blockHeader(w, false, 1);
                fixedSymbol(w, 256);
                r.header = w.position();
                storedBlock(w, true, "");
                r.end = w.position();
            }));
    }
    void writtenStreams() {
        QFETCH(QByteArray, stream);
        QFETCH(qint64, header);
        QFETCH(qint64, end);
        QFETCH(QByteArray, data);
        // The fixture is a real stream: zlib reads it the same way.
        const ZlibReading zlib = readWithZlib(stream);
        QVERIFY2(zlib.ok, qPrintable(zlib.error));
        QCOMPARE(zlib.data, data);
        QCOMPARE(zlib.end, end);

        const auto found = walk(stream);
        QVERIFY(found.has_value());
        QCOMPARE(qint64(found->headerBit), header);
        QCOMPARE(qint64(found->endBit), end);
    }

    // What is not a whole stream is refused, never read past its end.
    void refused_data() {
        QTest::addColumn<QByteArray>("stream");
        QTest::newRow("empty input") << QByteArray();
        QTest::newRow("reserved block type") << written([](BitWriter& w, Written&) {
            blockHeader(w, true, 3);
            w.bits(0, 13);
        }).stream;
        QTest::newRow("no final block") << written([](BitWriter& w, Written&) {
            blockHeader(w, false, 1);
            fixedSymbol(w, 256);
        }).stream;
        QTest::newRow("stored bytes cut short") << written([](BitWriter& w, Written&) {
            storedBlock(w, true, "hello");
        }).stream.chopped(1);
        QTest::newRow("stored length without its complement") << QByteArray("\x01\x05\x00\x05\x00hello", 10);
        QTest::newRow("fixed block cut before its end code") << written([](BitWriter& w, Written&) {
            blockHeader(w, true, 1);
            for (int k = 0; k < 40; ++k)
                fixedSymbol(w, 'a');
        }).stream;
        QTest::newRow("distance code 30") << written([](BitWriter& w, Written&) {
            blockHeader(w, true, 1);
            fixedSymbol(w, 'a');
            fixedSymbol(w, 257);
            w.code(30, 5);
            fixedSymbol(w, 256);
        }).stream;
        QTest::newRow("length code 286") << written([](BitWriter& w, Written&) {
            blockHeader(w, true, 1);
            fixedSymbol(w, 286);
            fixedSymbol(w, 256);
        }).stream;
        QTest::newRow("over-subscribed code-length code") << written([](BitWriter& w, Written&) {
            blockHeader(w, true, 2);
            w.bits(0, 5), w.bits(0, 5), w.bits(0, 4);
            for (int k = 0; k < 4; ++k)
                w.bits(1, 3);  // four codes of one bit
            w.bits(0, 40);
        }).stream;
        QTest::newRow("repeat with nothing before it") << written([](BitWriter& w, Written&) {
            blockHeader(w, true, 2);
            w.bits(0, 5), w.bits(0, 5), w.bits(0, 4);
            for (int k = 0; k < 4; ++k)
                w.bits(k == 0 ? 1 : k == 3 ? 1 : 0, 3);  // 16 and 0: one bit each, 0 is "0", 16 is "1"
            w.code(1, 1), w.bits(0, 2);                    // 16 first
            w.bits(0, 40);
        }).stream;
        QTest::newRow("no end code") << written([](BitWriter& w, Written&) {
            blockHeader(w, true, 2);
            w.bits(0, 5), w.bits(0, 5), w.bits(14, 4);
            const int order[18] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1};
            for (int symbol : order)
                w.bits(symbol == 18 ? 1 : (symbol == 0 || symbol == 1) ? 2 : 0, 3);
            w.code(0, 1), w.bits(97 - 11, 7);
            w.code(3, 2), w.code(3, 2);         // 'a' and 'b'
            w.code(0, 1), w.bits(138 - 11, 7);  // 99..236
            w.code(0, 1), w.bits(20 - 11, 7);   // 237..256: the end code has no length
            w.code(2, 2);
            w.bits(0, 16);
        }).stream;
    }
    void refused() {
        QFETCH(QByteArray, stream);
        QVERIFY(!walk(stream).has_value());
        // Nor is it changed by the ending.
        QByteArray copy = stream;
        copy.append(QByteArray(DeflateBlockWalker::kSyncFlushRoom, '\0'));
        QCOMPARE(DeflateBlockWalker::endWithSyncFlush(reinterpret_cast<uint8_t*>(copy.data()), size_t(stream.size())),
                 size_t(0));
        QCOMPARE(copy.left(stream.size()), stream);
    }

    // Streams of both compressors, with every block type and flush: the
    // walker finds the final block where zlib's own reading says it begins
    // (the end of the block before it) and ends.
    void compressorStreams_data() {
        QTest::addColumn<QByteArray>("stream");
        for (const char* kind : {"noise", "text", "rows", "run"}) {
            for (int size : {0, 1, 1000, 200000}) {
                const QByteArray data = sampleData(QLatin1String(kind), size);
                for (int level : {0, 1, 6, 12})
                    QTest::addRow("libdeflate %d, %s, %d bytes", level, kind, size) << libdeflateStream(data, level);
                const std::pair<const char*, int> strategies[] = {
                    {"default", Z_DEFAULT_STRATEGY}, {"fixed codes", Z_FIXED}, {"Huffman only", Z_HUFFMAN_ONLY}};
                for (const auto& [name, strategy] : strategies)
                    QTest::addRow("zlib %s, %s, %d bytes", name, kind, size) << zlibStream(data, 6, strategy, size);
                QTest::addRow("zlib stored, %s, %d bytes", kind, size) << zlibStream(data, 0, Z_DEFAULT_STRATEGY, size);
                QTest::addRow("zlib with flushes, %s, %d bytes", kind, size)
                    << zlibStream(data, 6, Z_DEFAULT_STRATEGY, 3001);
            }
        }
    }
    void compressorStreams() {
        QFETCH(QByteArray, stream);
        const ZlibReading zlib = readWithZlib(stream);
        QVERIFY2(zlib.ok, qPrintable(zlib.error));
        const auto found = walk(stream);
        QVERIFY(found.has_value());
        QCOMPARE(qint64(found->endBit), zlib.end);
        // The final block begins where the block before it ends.
        QCOMPARE(qint64(found->headerBit), zlib.blockEnds.isEmpty() ? 0 : zlib.blockEnds.last());
    }

    // Parts compressed apart and joined by the ending: one stream that
    // inflates to the parts one after the other, and ends where the data ends.
    void joinedParts_data() {
        QTest::addColumn<QByteArrayList>("parts");
        QTest::addColumn<int>("level");
        const QByteArray rows = sampleData(QStringLiteral("rows"), 300000);
        const QByteArray noise = sampleData(QStringLiteral("noise"), 70000);
        QTest::newRow("filtered rows in three parts") << QByteArrayList{rows.left(100000), rows.mid(100000, 100000),
                                                                        rows.mid(200000)}
                                                      << 7;
        QTest::newRow("noise: stored blocks") << QByteArrayList{noise, noise.left(5), noise} << 7;
        QTest::newRow("no compression at all") << QByteArrayList{rows.left(5000), noise.left(3)} << 0;
        QTest::newRow("an empty part between") << QByteArrayList{rows.left(77), QByteArray(), rows.left(3)} << 1;
        QTest::newRow("one byte parts") << QByteArrayList{"a", "b", "c", "d", "e", "f", "g", "h", "i"} << 12;
        QByteArrayList many;
        for (int k = 0; k < 40; ++k)
            many << rows.mid(k * 997, 500 + k * 13);
        QTest::newRow("forty parts: every bit offset of the end") << many << 6;
    }
    void joinedParts() {
        QFETCH(QByteArrayList, parts);
        QFETCH(int, level);
        QByteArray joined, expected;
        for (qsizetype k = 0; k < parts.size(); ++k) {
            const QByteArray whole = libdeflateStream(parts[k], level);
            QVERIFY(!whole.isEmpty());
            expected += parts[k];
            if (k + 1 == parts.size()) {
                joined += whole;
                break;
            }
            const QByteArray ended = endedWithSyncFlush(whole);
            QVERIFY2(!ended.isEmpty(), "a whole stream was refused");
            QVERIFY(ended.endsWith(QByteArray("\x00\x00\xff\xff", 4)));
            QVERIFY(ended.size() <= whole.size() + qsizetype(DeflateBlockWalker::kSyncFlushRoom));
            QVERIFY2(!walk(ended).has_value(), "a final block is left");
            joined += ended;
        }
        bool ended = false, consumedAll = false;
        const QByteArray data = inflateRaw(joined, ended, consumedAll);
        QVERIFY2(ended, "the joined stream does not end");
        QVERIFY2(consumedAll, "the joined stream ends early");
        QCOMPARE(data, expected);
    }

    // Bytes after the final block are not the walker's to drop.
    void bytesAfterTheEnd() {
        QByteArray stream = libdeflateStream("some bytes, some bytes", 6);
        stream.append('\0');
        QVERIFY(walk(stream).has_value());
        QByteArray copy = stream + QByteArray(DeflateBlockWalker::kSyncFlushRoom, '\0');
        QCOMPARE(DeflateBlockWalker::endWithSyncFlush(reinterpret_cast<uint8_t*>(copy.data()), size_t(stream.size())),
                 size_t(0));
        QCOMPARE(copy.left(stream.size()), stream);
    }
};

QTEST_GUILESS_MAIN(TestDeflateWalker)
#include "test_deflatewalker.moc"
