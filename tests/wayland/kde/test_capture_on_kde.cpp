// The real program on KDE Plasma (headless KWin, the window on XWayland),
// where KWin lets it use org.kde.KWin.ScreenShot2: "Fotomaru --capture
// desktop" saves what KWin's own screenshot shows, and the fixed rectangle
// is that picture's part. Only the program's own window may differ (it shows
// the capture it has just made); every other pixel is KWin's.
#include "wayland/RunningFotomaru.h"
#include "wayland/kde/KdeSession.h"

#include <QImage>
#include <QProcess>

using namespace WaylandTest;

class TestCaptureOnKde : public QObject {
    Q_OBJECT
    QProcess backdrop_;

    // The program's window with KWin's frame around it (title bar above, a
    // thin border): the part of the screen that may change with a capture.
    static QRect programWindow(const RunningFotomaru& fotomaru) {
        const QRect window = KdeTest::windowOf(fotomaru.pid());
        return window.isNull() ? window : window.adjusted(-8, -40, 8, 8);
    }

private slots:
    void initTestCase() {
        QVERIFY2(KdeTest::insideSession(), "this test runs inside the KDE test session (scripts/kde-tests.sh)");
        QVERIFY2(!KdeTest::kwinChecksPermissions(), "the reference picture needs KWin without its permission check");
        // Something on the screen besides black and the program, so a black
        // or shifted picture cannot pass: a coloured X window with text.
        backdrop_.start(QStringLiteral("xterm"),
                        {QStringLiteral("-bg"), QStringLiteral("#3060a0"), QStringLiteral("-fg"),
                         QStringLiteral("#ffe080"), QStringLiteral("-geometry"), QStringLiteral("120x40+900+400"),
                         QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"),
                         QStringLiteral("echo KWin backdrop; ls /usr/bin | head -n 30; exec sleep 600")});
        QVERIFY(backdrop_.waitForStarted());
        QTest::qWait(2000);
    }
    void cleanupTestCase() {
        backdrop_.kill();  // by its own process id
        backdrop_.waitForFinished(5000);
    }

    void desktopIsKWinsPicture() {
        RunningFotomaru fotomaru;
        QVERIFY(fotomaru.waitUntilListening());
        QTest::qWait(1500);  // the window is placed and drawn
        const CommandResult answer = runFotomaru({QStringLiteral("--capture"), QStringLiteral("desktop")});
        QVERIFY2(answer.exitCode == 0, answer.errors.constData());
        const QString saved = fotomaru.waitForImage(kDesktopLabel);
        QVERIFY2(!saved.isEmpty(), "no picture was saved");
        const QImage reference = KdeTest::kwinPicture();
        QVERIFY2(!reference.isNull(), "KWin gave no picture");
        const QImage picture(saved);
        QCOMPARE(picture.size(), reference.size());
        const QRect window = programWindow(fotomaru);
        QVERIFY2(!window.isNull(), "the program's window was not found");
        const qint64 outside = TestSupport::differingPixels(picture, reference, window);
        qInfo("pixels that differ from KWin's picture: %lld outside the program's window, %lld in all",
              outside, TestSupport::differingPixels(picture, reference));
        QCOMPARE(outside, qint64(0));
        QVERIFY(fotomaru.messageBoxes().isEmpty());
    }

    void fixedRectangleIsKWinsPart_data() {
        QTest::addColumn<QRect>("area");
        QTest::newRow("over the backdrop") << QRect(950, 420, 320, 200);
        QTest::newRow("at the top left corner") << QRect(0, 0, 64, 48);
        QTest::newRow("at the bottom right corner") << QRect(1920 - 101, 1080 - 77, 101, 77);
    }
    void fixedRectangleIsKWinsPart() {
        QFETCH(QRect, area);
        RunningFotomaru fotomaru({QStringLiteral("X=%1").arg(area.x()), QStringLiteral("Y=%1").arg(area.y()),
                                  QStringLiteral("W=%1").arg(area.width()), QStringLiteral("H=%1").arg(area.height())});
        QVERIFY(fotomaru.waitUntilListening());
        QTest::qWait(1500);
        const CommandResult answer = runFotomaru({QStringLiteral("--capture"), QStringLiteral("rectangle")});
        QVERIFY2(answer.exitCode == 0, answer.errors.constData());
        const QString saved = fotomaru.waitForImage(kRectangleLabel);
        QVERIFY2(!saved.isEmpty(), "no picture was saved");
        const QImage reference = KdeTest::kwinPicture();
        QVERIFY(!reference.isNull());
        const QImage picture(saved);
        QCOMPARE(picture.size(), area.size());
        // The program's window, moved into the rectangle's coordinates.
        const QRect window = programWindow(fotomaru).translated(-area.topLeft());
        QCOMPARE(TestSupport::differingPixels(picture, reference.copy(area), window), qint64(0));
    }
};

KDE_SESSION_TEST_MAIN(TestCaptureOnKde)
#include "test_capture_on_kde.moc"
