// CapSave on the two-monitor test display: whole desktop and fixed rectangle,
// PNG and JPEG, and the clipboard rule of each capture way.
#include "capture/CaptureHelpers.h"
#include "capture/ImageDecode.h"
#include "platform/ColourWindow.h"
#include "support/CaptureByLabel.h"
#include "support/FormFixture.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QtTest>

using namespace CaptureHelpers;

namespace {
// The rectangles and sample points below are laid out for this size. A rectangle at x 3150 that is
// 100 wide, for example, ends at 3250 and so leaves the desktop by 50 columns.
const QSize kRoot(3200, 1080);
// A label both picks the capture way and is expected again in the name of the saved file, so one
// constant serves the call and the name check.
const QString kWholeKey = QStringLiteral("全画面(キー)");
const QString kFixedKey = QStringLiteral("固定範囲(キー)");
const QString kFixedTimer = QStringLiteral("固定範囲(タイマー)");

// Reads the clipboard through a separate process, so the test gets the PNG that another program
// would be given and not this process's own copy. A non-zero exit code gives an empty array.
QByteArray xclipPng() {
    QProcess p;
    p.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                                      QStringLiteral("image/png"), QStringLiteral("-o")});
    // The test process itself set the clipboard, and under X11 the owner has to answer while xclip
    // waits for the data. Waiting in steps of 10 ms gives control back in between, where one long
    // wait would block. The state is looked at first because waitForFinished returns false for a
    // process that has already ended.
    TestSupport::waitFor([&] { return p.state() == QProcess::NotRunning || p.waitForFinished(10); }, 15000);
    return p.exitCode() == 0 ? p.readAllStandardOutput() : QByteArray();
}
}  // namespace

// Runs real captures through the controller and compares the result with a direct grab of the root
// window. The coloured windows are put up once, stay unchanged for the whole run and give the
// pictures known content. Each test builds its own form, points the image library at a fresh
// folder, captures through capture() and then takes the reference grab. Pixels are compared
// exactly for PNG files and the clipboard, and at a few points within a tolerance for JPEG.
class TestCapSave : public QObject {
    Q_OBJECT
    ColourWindows windows;

    // Runs one capture with the given settings; returns the one file it wrote.
    QString capture(FormFixture& f, const QString& folder, const QString& label) {
        const QString captureAs = label;
        captureLabelled(f.captureController(), captureAs);
        // The folder must be empty beforehand. No file, or a second one such as a leftover, gives
        // an empty path, which the callers treat as a failure.
        const QStringList files = entries(folder);
        return files.size() == 1 ? folder + QLatin1Char('/') + files.first() : QString();
    }

private slots:
    void initTestCase() {
        windows.add(QRect(30, 40, 200, 100), QColor(250, 20, 20));    // left monitor
        windows.add(QRect(1850, 600, 150, 80), QColor(20, 230, 40));   // across both monitors
        windows.add(QRect(3120, 20, 80, 60), QColor(240, 0, 240));     // at the right edge of the right monitor
        // The windows must be on screen before the first capture, or one could appear between a
        // capture and its reference grab and make the two differ.
        QVERIFY(windows.waitShown());
    }
    void cleanupTestCase() { windows.clear(); }

    // One image as large as both monitors together, in the chosen format; a
    // stored rectangle does not matter for the whole desktop.
    void wholeDesktop_data() {
        QTest::addColumn<int>("formatIndex");
        QTest::addColumn<QString>("ext");
        QTest::newRow("PNG") << 0 << ".png";
        QTest::newRow("JPG") << 1 << ".jpg";
        // Index -1 clears the combo box's selection, so of the three rows just index 0 gives a
        // PNG.
        QTest::newRow("no selection is JPG") << -1 << ".jpg";
    }
    void wholeDesktop() {
        QFETCH(int, formatIndex);
        QFETCH(QString, ext);
        FormFixture f(QStringList(), {}, false);
        const QString folder = f.install().makeFolder(QStringLiteral("images"));
        f.imageLibrary().useFolder(folder);
        // If this 5 x 5 rectangle had any effect on the whole-desktop capture, the size check
        // against kRoot would fail.
        setFixedRectangle(f.captureController(), QRect(10, 10, 5, 5));
        controlOf<QComboBox>(f.form(), "cb_PNGorJPG")->setCurrentIndex(formatIndex);

        // The two times enclose the capture, and the time in the file name must lie between them,
        // ends included.
        const QDateTime before = QDateTime::currentDateTime();
        const QString path = capture(f, folder, kWholeKey);
        const QDateTime after = QDateTime::currentDateTime();
        // Taken after the capture while the same windows are still up, so it shows what the
        // capture should have seen.
        const QImage root = TestSupport::grabRootDirect();
        QVERIFY2(!path.isEmpty(), qPrintable(entries(folder).join(QLatin1Char(' '))));
        const QString name = QFileInfo(path).fileName();
        QVERIFY2(namePattern(kWholeKey, ext).match(name).hasMatch(), qPrintable(name));
        QVERIFY(nameTime(name) >= before && nameTime(name) <= after);
        QVERIFY(f.dialogs().all.isEmpty());

        const QByteArray bytes = TestSupport::readFile(path);
        if (ext == ".png") {
            const ImageDecode::Png png = ImageDecode::png(bytes);
            QVERIFY(png.ok);
            QCOMPARE(png.bitDepth, 8);
            QCOMPARE(png.colorType, int(PNG_COLOR_TYPE_RGB));
            QCOMPARE(png.interlace, int(PNG_INTERLACE_NONE));
            QVERIFY(!png.hasTransparency);
            QCOMPARE(png.image.size(), kRoot);
            const QString diff = firstDifference(png.image, root);
            QVERIFY2(diff.isEmpty(), qPrintable(diff));
        } else {
            const ImageDecode::Jpeg jpg = ImageDecode::jpeg(bytes);
            QVERIFY(jpg.ok);
            // 0xC0 is the JPEG start-of-frame marker for baseline coding; a progressive file would
            // carry 0xC2.
            QCOMPARE(jpg.sofMarker, 0xC0);
            QCOMPARE(jpg.image.size(), kRoot);
            // JPEG is lossy, so a few points are compared with a tolerance of 8. The first three
            // are the centres of the coloured windows, away from edges where compression smears
            // colours: 30 + 200 / 2 = 130 and 40 + 100 / 2 = 90 for the first. The last lies
            // outside all three windows.
            for (const QPoint p : {QPoint(130, 90), QPoint(1925, 640), QPoint(3160, 50), QPoint(1000, 1000)})
                QVERIFY2(ImageDecode::channelDistance(jpg.image.pixel(p), root.pixel(p)) <= 8,
                         qPrintable(QStringLiteral("at %1,%2").arg(p.x()).arg(p.y())));
        }
    }

    // The stored rectangle, right and bottom exclusive, white where it leaves
    // the desktop, the stored size always.
    void fixedRectangle_data() {
        QTest::addColumn<QRect>("rect");
        QTest::newRow("on the left monitor") << QRect(20, 30, 100, 50);
        QTest::newRow("across both monitors") << QRect(1900, 610, 60, 30);
        // Columns 3150 to 3199 are on the desktop; the other 50 of the 100 must come out white.
        QTest::newRow("past the right edge") << QRect(3150, 20, 100, 40);
        QTest::newRow("past the bottom edge") << QRect(100, 1060, 30, 50);
        QTest::newRow("left of the desktop") << QRect(-20, 50, 60, 30);
        QTest::newRow("over the top left corner") << QRect(-10, -10, 50, 60);
        // The left side, 3300, is already past the width of 3200, so a white 20 x 20 picture is
        // expected, not a refusal.
        QTest::newRow("wholly off the desktop") << QRect(3300, 10, 20, 20);
        QTest::newRow("the whole desktop") << QRect(0, 0, 3200, 1080);
    }
    void fixedRectangle() {
        QFETCH(QRect, rect);
        // The rectangle comes in through the settings, so reading it, negative positions included,
        // is tested along with the cut.
        FormFixture f({QStringLiteral("X=%1").arg(rect.x()), QStringLiteral("Y=%1").arg(rect.y()),
                       QStringLiteral("W=%1").arg(rect.width()), QStringLiteral("H=%1").arg(rect.height())},
                      {}, false);
        const QString folder = f.install().makeFolder(QStringLiteral("images"));
        f.imageLibrary().useFolder(folder);
        // Shows that the settings arrived before anything is captured; otherwise a wrong rectangle
        // would look like a fault in the cut.
        QCOMPARE(fixedRectangleOf(f.captureController()).width(), rect.width());
        const QString path = capture(f, folder, kFixedTimer);
        QVERIFY(!path.isEmpty());
        // These settings name no format, and PNG is expected then.
        QVERIFY(namePattern(kFixedTimer, QStringLiteral(".png")).match(QFileInfo(path).fileName()).hasMatch());
        const ImageDecode::Png png = ImageDecode::png(TestSupport::readFile(path));
        QVERIFY(png.ok);
        // The size is that of the stored rectangle even where part of it is off the desktop: it is
        // padded, not clipped.
        QCOMPARE(png.image.size(), rect.size());
        const QString diff = firstDifference(png.image, expectedCut(TestSupport::grabRootDirect(), rect));
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    // Which check box copies which capture way; the clipboard always gets the
    // exact pixels, also when the file is a JPEG.
    void clipboardRule_data() {
        // The rows pin this rule: the first box copies both capture ways, the third copies the
        // whole desktop alone, and the second copies neither of them.
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("key1");
        QTest::addColumn<bool>("key2");
        QTest::addColumn<bool>("key3");
        QTest::addColumn<int>("formatIndex");
        QTest::addColumn<bool>("copied");
        QTest::newRow("whole desktop, fixed box only") << kWholeKey << true << false << false << 0 << true;
        QTest::newRow("whole desktop, its own box, JPG") << kWholeKey << false << false << true << 1 << true;
        QTest::newRow("whole desktop, both boxes") << kWholeKey << true << false << true << 0 << true;
        QTest::newRow("whole desktop, each-time box only") << kWholeKey << false << true << false << 0 << false;
        QTest::newRow("fixed, its own box, JPG") << kFixedKey << true << false << false << 1 << true;
        QTest::newRow("fixed, whole-desktop box only") << kFixedKey << false << false << true << 0 << false;
        QTest::newRow("fixed, each-time box only") << kFixedKey << false << true << false << 1 << false;
    }
    void clipboardRule() {
        QFETCH(QString, label);
        QFETCH(bool, key1);
        QFETCH(bool, key2);
        QFETCH(bool, key3);
        QFETCH(int, formatIndex);
        QFETCH(bool, copied);
        // Must match the X, Y, W and H lines below, because the expected picture is cut with it.
        // It starts 20 columns left of the window at x 3120 and 10 rows above it, so a shifted cut
        // shows as a difference.
        const QRect rect(3100, 10, 90, 70);
        FormFixture f({QStringLiteral("X=3100"), QStringLiteral("Y=10"), QStringLiteral("W=90"), QStringLiteral("H=70"),
                       QStringLiteral("PNGorJPGNumber=%1").arg(formatIndex),
                       QStringLiteral("ToClipboard1Enabled=%1").arg(int(key1)),
                       QStringLiteral("ToClipboard2Enabled=%1").arg(int(key2)),
                       QStringLiteral("ToClipboard3Enabled=%1").arg(int(key3))},
                      {}, false);
        // Makes sure the stored value reached the check box, so that a row expecting no copy
        // cannot pass merely because the setting was not read.
        QCOMPARE(controlOf<QCheckBox>(f.form(), "cb_Key3_ToClipboard")->isChecked(), key3);
        const QString folder = f.install().makeFolder(QStringLiteral("images"));
        f.imageLibrary().useFolder(folder);
        // A known text makes "not copied" testable: it must still be there after the capture.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));

        QVERIFY(!capture(f, folder, label).isEmpty());
        const QImage root = TestSupport::grabRootDirect();
        if (!copied) {
            QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
            return;
        }
        // Brought to RGB32 because the decoder may choose another pixel format for the same
        // colours.
        const QImage fromClipboard = QImage::fromData(xclipPng(), "PNG").convertToFormat(QImage::Format_RGB32);
        const QImage want = label == kWholeKey ? root : expectedCut(root, rect);
        const QString diff = firstDifference(fromClipboard, want);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }
};

QTEST_MAIN(TestCapSave)
#include "test_capsave.moc"
