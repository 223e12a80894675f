// The real program on a wlroots desktop (headless sway, the window on
// XWayland): "Fotomaru --capture desktop" saves the desktop's own pixels
// through the screen-copy protocol, the same picture grim takes; with no
// instance it says so and fails; and a screen that cannot be read gives an
// error box and no file, never a black picture.
#include "wayland/RunningFotomaru.h"
#include "wayland/WaylandTestSupport.h"

#include <QImage>

#include <algorithm>

using namespace WaylandTest;

namespace {

// Waits until the region picker, a window of its own over the whole desktop,
// is shown: a key sent before then (a loaded machine takes a while to grab
// the screen) is not the picker's. The keyboard focus stays where sway keeps
// it for XWayland, on the main window: Escape must cancel all the same.
bool pickerShown(const QSize& desktop) {
    const QByteArray size = ' ' + QByteArray::number(desktop.width()) + 'x' + QByteArray::number(desktop.height()) + '+';
    return TestSupport::waitFor(
        [&] {
            // The picker's class is the program's own; the main window's is "TForm1".
            QByteArray windows;
            TestSupport::run(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")}, &windows, 5000);
            for (const QByteArray& line : windows.split('\n')) {
                if (!line.contains("(\"Fotomaru\" \"Fotomaru\")") || !line.contains(size))
                    continue;
                QByteArray state;
                TestSupport::run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::fromLatin1(line.trimmed().split(' ').first())},
                                 &state, 5000);
                if (state.contains("IsViewable"))
                    return true;
            }
            return false;
        },
        15000);
}

}  // namespace

class TestCaptureOnSway : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        REQUIRE_WAYLAND_SESSION();
        // Something on the screen besides black, so a black picture cannot pass.
        QVERIFY(swaymsg(QStringLiteral("output HEADLESS-1 bg #3060a0 solid_color")));
    }

    void noInstanceRunning() {
        const CommandResult result = runFotomaru({QStringLiteral("--capture"), QStringLiteral("desktop")});
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(result.errors.contains("no instance running"), result.errors.constData());
    }

    void desktopIsGrimsPicture() {
        RunningFotomaru fotomaru;
        QVERIFY(fotomaru.waitUntilListening());
        QTest::qWait(1000);  // the window settles in its tile
        QCOMPARE(runFotomaru({QStringLiteral("--capture"), QStringLiteral("desktop")}).exitCode, 0);
        const QString saved = fotomaru.waitForImage(kDesktopLabel);
        QVERIFY2(!saved.isEmpty(), "no picture was saved");
        const QImage reference = grim();
        QVERIFY(!reference.isNull());
        const QImage picture(saved);
        QCOMPARE(picture.size(), reference.size());
        QVERIFY2(differingShare(picture, reference) <= 0.02,
                 qPrintable(QStringLiteral("%1 of the pixels differ from grim's").arg(differingShare(picture, reference))));
        QVERIFY(fotomaru.messageBoxes().isEmpty());
    }

    void fixedRectangleIsGrimsPart() {
        RunningFotomaru fotomaru({QStringLiteral("X=100"), QStringLiteral("Y=50"), QStringLiteral("W=320"),
                                  QStringLiteral("H=200")});
        QVERIFY(fotomaru.waitUntilListening());
        QTest::qWait(1000);
        // The rectangle lies in the program's own window, which sway tiles over
        // the whole output and which lists the new picture once it is saved:
        // the screen at the capture is the one before the command, or, at the
        // latest, the one after.
        const QRect part(100, 50, 320, 200);
        const QImage before = grim(part);
        QCOMPARE(runFotomaru({QStringLiteral("--capture"), QStringLiteral("rectangle")}).exitCode, 0);
        const QString saved = fotomaru.waitForImage(kRectangleLabel);
        QVERIFY2(!saved.isEmpty(), "no picture was saved");
        const QImage picture(saved);
        QCOMPARE(picture.size(), part.size());
        const double differing = std::min(differingShare(picture, before), differingShare(picture, grim(part)));
        QVERIFY2(differing <= 0.02, qPrintable(QStringLiteral("%1 of the pixels differ from grim's").arg(differing)));
    }

    // The region picker on XWayland: it takes the keyboard (Escape ends it
    // with no file) and marks in the frozen picture's own pixels.
    void regionPickerOnXWayland() {
        const QSize desktop = grim().size();
        QVERIFY(!desktop.isEmpty());
        RunningFotomaru fotomaru;
        QVERIFY(fotomaru.waitUntilListening());
        QTest::qWait(1000);
        {
            // The command answers once the picker has ended: cancelled, exit 1.
            PendingCommand cancelled({QStringLiteral("--capture"), QStringLiteral("region")});
            QVERIFY2(pickerShown(desktop), "the picker did not show");
            QCOMPARE(TestSupport::xdotool({QStringLiteral("key"), QStringLiteral("Escape")}), 0);
            const CommandResult answer = cancelled.answer();
            QVERIFY2(answer.exitCode == 1 && answer.errors.contains("cancelled"),
                     qPrintable(QStringLiteral("exit %1: %2").arg(answer.exitCode).arg(QString::fromUtf8(answer.errors))));
            QTest::qWait(1500);
            QVERIFY2(fotomaru.imagesLabelled(kRegionLabel).isEmpty(), "Escape did not end the picker");
        }

        PendingCommand marked({QStringLiteral("--capture"), QStringLiteral("region")});
        QVERIFY2(pickerShown(desktop), "the picker did not show");
        const QImage before = grim(QRect(200, 150, 320, 200));
        QCOMPARE(TestSupport::xdotool({QStringLiteral("mousemove"), QStringLiteral("200"), QStringLiteral("150"),
                                       QStringLiteral("click"), QStringLiteral("1"), QStringLiteral("mousemove"),
                                       QStringLiteral("520"), QStringLiteral("350"), QStringLiteral("click"),
                                       QStringLiteral("1")}),
                 0);
        const QString saved = fotomaru.waitForImage(kRegionLabel);
        QVERIFY2(!saved.isEmpty(), "the marked region was not saved");
        // Marked: exit 0 (the command may have ended while the file was awaited).
        const CommandResult answer = marked.answer();
        QVERIFY2(answer.exitCode == 0, answer.errors.constData());
        const QImage picture(saved);
        QCOMPARE(picture.size(), QSize(320, 200));
        // The picker shows the frozen picture over the screen: what grim saw
        // while it was shown is what was marked.
        QVERIFY(differingShare(picture, before) <= 0.02);
    }

    // A copy on the clipboard still pastes in X programs after the program
    // has ended.
    void clipboardAfterExit() {
        QByteArray pasted;
        {
            RunningFotomaru fotomaru({QStringLiteral("ToClipboard3Enabled=1")});
            QVERIFY(fotomaru.waitUntilListening());
            QCOMPARE(runFotomaru({QStringLiteral("--capture"), QStringLiteral("desktop")}).exitCode, 0);
            QVERIFY(!fotomaru.waitForImage(kDesktopLabel).isEmpty());
            QTest::qWait(1000);
        }
        // sway's XWayland owns CLIPBOARD_MANAGER but keeps nothing it is
        // handed: our holder keeps the copy.
        QCOMPARE(TestSupport::run(QStringLiteral("xclip"),
                                  {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                   QStringLiteral("-t"), QStringLiteral("image/png")},
                                  &pasted, 15000),
                 0);
        QCOMPARE(QImage::fromData(pasted, "PNG").size(), grim().size());
        // Another program's copy ends the holder.
        QVERIFY(TestSupport::copyTextElsewhere());
    }

    // Screens that cannot be read: the capture shows why and saves nothing.
    void unreadableScreenSavesNothing_data() {
        QTest::addColumn<QString>("source");
        // This rig's wlroots portal backend accepts a ScreenCast session but
        // fails at its start (software rendering): a real refusal.
        QTest::newRow("ScreenCast that fails at its start") << QStringLiteral("screencast");
        QTest::newRow("a source the desktop does not offer") << QStringLiteral("pipewire-direct");
    }
    void unreadableScreenSavesNothing() {
        QFETCH(QString, source);
        RunningFotomaru fotomaru({}, {{QStringLiteral("FOTOMARU_SCREEN_SOURCE"), source}});
        QVERIFY(fotomaru.waitUntilListening());
        // The command says so too: exit 1 with the reason.
        const CommandResult answer = runFotomaru({QStringLiteral("--capture"), QStringLiteral("desktop")});
        QCOMPARE(answer.exitCode, 1);
        QVERIFY(!answer.errors.trimmed().isEmpty());
        QVERIFY2(TestSupport::waitFor([&] { return !fotomaru.messageBoxes().isEmpty(); }, 30000),
                 "no message said that the screen could not be read");
        QTest::qWait(500);
        QVERIFY2(fotomaru.imagesLabelled(kDesktopLabel).isEmpty(), "a picture was saved");
    }
};

WAYLAND_SESSION_TEST_MAIN(TestCaptureOnSway)
#include "test_capture_on_sway.moc"
