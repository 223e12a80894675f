// Cutting the saved rectangle out of the desktop snapshot.
#include "platform/FotomaruError.h"
#include "capture/CaptureCut.h"

#include <QtTest>

namespace {
// A small snapshot whose every pixel tells where it came from.
QImage patternSnapshot(int w, int h) {
    // Red grows with x and green with y, so (2, 1) is (50, 30, 77). At 8 x 6 the largest values
    // are 150 and 110, so no pixel is white and padding cannot be mistaken for content. From x or
    // y 13 on the value would pass 255 and wrap.
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(10 + x * 20, 10 + y * 20, 77));
    return img;
}
// What the cut must hold wherever the rectangle lies outside the snapshot.
const QRgb kWhite = qRgb(255, 255, 255);
}  // namespace

// Tests cutCapture() alone on small made-up snapshots, with no form or screen. Because a pixel's
// colour gives its position, cut() can work out the right value for each output pixel and compare
// the two. The remaining tests cover rectangles with no area, one too large for memory, and a
// snapshot in another pixel format.
class TestCut : public QObject {
    Q_OBJECT
private slots:
    void cut_data() {
        // The columns are 64 bits wide so that a row can describe a rectangle whose right side
        // does not fit in an int.
        QTest::addColumn<qint64>("left");
        QTest::addColumn<qint64>("top");
        QTest::addColumn<qint64>("width");
        QTest::addColumn<qint64>("height");
        // The snapshot is 8 x 6.
        QTest::newRow("inside") << qint64(2) << qint64(1) << qint64(3) << qint64(2);
        QTest::newRow("whole snapshot") << qint64(0) << qint64(0) << qint64(8) << qint64(6);
        // 7 + 1 = 8 and 5 + 1 = 6 meet the snapshot's size exactly, so the last pixel is still
        // copied and nothing is padded.
        QTest::newRow("one pixel, right and bottom exclusive") << qint64(7) << qint64(5) << qint64(1) << qint64(1);
        // Columns 6 and 7 exist; the three after them must be white.
        QTest::newRow("past the right edge") << qint64(6) << qint64(0) << qint64(5) << qint64(2);
        QTest::newRow("past the bottom edge") << qint64(0) << qint64(4) << qint64(2) << qint64(5);
        // The first three columns and two rows are white, and snapshot pixel (0, 0) lands at (3,
        // 2).
        QTest::newRow("negative left and top") << qint64(-3) << qint64(-2) << qint64(5) << qint64(4);
        // Gives the whole snapshot with a white border one pixel wide.
        QTest::newRow("larger than the snapshot on all sides") << qint64(-1) << qint64(-1) << qint64(10)
                                                                << qint64(8);
        QTest::newRow("entirely right of it") << qint64(20) << qint64(0) << qint64(3) << qint64(3);
        QTest::newRow("entirely above it") << qint64(0) << qint64(-10) << qint64(3) << qint64(3);
        // 2147483600 + 100 is above 2147483647. Added as 32-bit numbers, the right side would turn
        // negative.
        QTest::newRow("past the 32-bit range") << qint64(2147483600) << qint64(0) << qint64(100) << qint64(1);
    }
    void cut() {
        QFETCH(qint64, left);
        QFETCH(qint64, top);
        QFETCH(qint64, width);
        QFETCH(qint64, height);
        const QImage snapshot = patternSnapshot(8, 6);
        const QImage image = cutCapture(snapshot, CaptureRect::fromLeftTopSize(left, top, width, height));
        QCOMPARE(image.size(), QSize(int(width), int(height)));
        QCOMPARE(image.format(), QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // Output pixel (x, y) comes from (left + x, top + y), summed in 64 bits for the
                // row past the 32-bit range.
                const qint64 sx = left + x, sy = top + y;
                // Also keeps the pixel() call below within the snapshot, which makes its casts to
                // int lossless.
                const bool on = sx >= 0 && sy >= 0 && sx < snapshot.width() && sy < snapshot.height();
                const QRgb want = on ? snapshot.pixel(int(sx), int(sy)) : kWhite;
                if (image.pixel(x, y) != want)
                    QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) is %3, want %4")
                                         .arg(x)
                                         .arg(y)
                                         .arg(image.pixel(x, y), 8, 16)
                                         .arg(want, 8, 16)));
            }
        }
    }

    // Nothing to save: a null image, whatever the snapshot.
    void empty_data() {
        QTest::addColumn<qint64>("width");
        QTest::addColumn<qint64>("height");
        QTest::newRow("zero width") << qint64(0) << qint64(10);
        QTest::newRow("zero height") << qint64(10) << qint64(0);
        QTest::newRow("negative width") << qint64(-5) << qint64(10);
        QTest::newRow("negative height") << qint64(4) << qint64(-1);
    }
    void empty() {
        QFETCH(qint64, width);
        QFETCH(qint64, height);
        // The corner (5, 5) is inside the snapshot, so a null image can come from the size alone
        // and not from the position.
        const QImage image = cutCapture(patternSnapshot(8, 6), CaptureRect::fromLeftTopSize(5, 5, width, height));
        QVERIFY(image.isNull());
        QCOMPARE(image.width() * image.height(), 0);
    }

    // A stored rectangle too large to hold in memory is refused with a message,
    // not a crash or a silent empty file.
    void tooLarge() {
        // Without the flag the test would pass if cutCapture() returned normally, since the checks
        // in the handler would not run.
        bool thrown = false;
        try {
            // 2000000 x 2000000 is 4 million million pixels, about 16 terabytes at 4 bytes each.
            cutCapture(patternSnapshot(8, 6), CaptureRect::fromLeftTopSize(0, 0, 2000000, 2000000));
        } catch (const FotomaruError& e) {
            thrown = true;
            // The message has to name the size that was refused.
            QVERIFY2(e.message().contains(QStringLiteral("2000000")), qPrintable(e.message()));
        }
        QVERIFY(thrown);
    }

    // Another pixel format in the snapshot still gives RGB32 with the same colours.
    void otherSnapshotFormat() {
        const QImage snapshot = patternSnapshot(8, 6).convertToFormat(QImage::Format_ARGB32);
        const QImage image = cutCapture(snapshot, CaptureRect::fromLeftTopSize(1, 1, 2, 2));
        QCOMPARE(image.format(), QImage::Format_RGB32);
        // The cut starts at (1, 1), so its pixel (1, 1) is snapshot pixel (2, 2), the colour (50,
        // 50, 77).
        QCOMPARE(image.pixel(1, 1), snapshot.pixel(2, 2));
    }
};

// QImage needs no screen, so this test runs without a GUI application or a display.
QTEST_GUILESS_MAIN(TestCut)
#include "test_cut.moc"
