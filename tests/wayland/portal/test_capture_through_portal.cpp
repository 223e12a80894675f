// The real program on a desktop served by portals (the stand-in desktop
// behind the real xdg-desktop-portal front end and the real PipeWire):
// "Fotomaru --capture desktop" saves the ScreenCast streams' pictures, each
// monitor at its place; a GlobalShortcuts activation fires its hotkey's
// capture; the desktop's refusal of a hotkey is shown.
#include "wayland/RunningFotomaru.h"
#include "wayland/WaylandTestSupport.h"
#include "wayland/portal/StandInPortal.h"

using namespace WaylandTest;

namespace {

// Whole desktop on Alt+F12 (key list entry 13, modifier entry 3).
const QStringList kDesktopHotkey{QStringLiteral("Key3Number=13"), QStringLiteral("Key3AddNumber=3")};
const QMap<QString, QString> kThroughScreenCast{{QStringLiteral("FOTOMARU_SCREEN_SOURCE"), QStringLiteral("screencast")}};

}  // namespace

class TestCaptureThroughPortal : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { REQUIRE_WAYLAND_SESSION(); }
    void init() { StandIn::call(QStringLiteral("Reset")); }

    void desktopIsTheStreamsPictures() {
        const QList<StandIn::Monitor> monitors = StandIn::monitors();
        QVERIFY(!monitors.isEmpty());
        RunningFotomaru fotomaru({}, kThroughScreenCast);
        QVERIFY(fotomaru.waitUntilListening());
        QCOMPARE(runFotomaru({QStringLiteral("--capture"), QStringLiteral("desktop")}).exitCode, 0);
        const QString saved = fotomaru.waitForImage(kDesktopLabel, 30000);
        QVERIFY2(!saved.isEmpty(), "no picture was saved");
        const QImage picture(saved);
        QRect desktop;
        for (const StandIn::Monitor& m : monitors)
            desktop |= m.place;
        QCOMPARE(picture.size(), desktop.size());
        for (const StandIn::Monitor& m : monitors) {
            const QImage expected = StandIn::referencePicture(m);
            QVERIFY(!expected.isNull());
            QVERIFY2(differingShare(picture.copy(m.place), expected) <= 0.02, qPrintable(m.pattern));
        }
        QVERIFY(fotomaru.messageBoxes().isEmpty());
    }

    void refusedSharingSavesNothing() {
        StandIn::call(QStringLiteral("RefuseScreenCast"), {true});
        RunningFotomaru fotomaru({}, kThroughScreenCast);
        QVERIFY(fotomaru.waitUntilListening());
        // The command says so too: exit 1 with the reason.
        const CommandResult answer = runFotomaru({QStringLiteral("--capture"), QStringLiteral("desktop")});
        QCOMPARE(answer.exitCode, 1);
        QVERIFY(!answer.errors.trimmed().isEmpty());
        QVERIFY2(TestSupport::waitFor([&] { return !fotomaru.messageBoxes().isEmpty(); }, 30000),
                 "no message said that the screen was not shared");
        QVERIFY2(fotomaru.imagesLabelled(kDesktopLabel).isEmpty(), "a picture was saved");
    }

    void shortcutActivationCaptures() {
        RunningFotomaru fotomaru(kDesktopHotkey, kThroughScreenCast);
        QVERIFY(fotomaru.waitUntilListening());
        // Pressed in the desktop once the program's shortcut is bound there.
        QVERIFY2(TestSupport::waitFor(
                     [] { return StandIn::call(QStringLiteral("Activate"), {QStringLiteral("whole-desktop")}).toUInt() > 0; },
                     20000),
                 "the whole-desktop shortcut was never bound");
        QVERIFY2(!fotomaru.waitForImage(kDesktopLabel, 30000).isEmpty(), "the activation captured nothing");
        QVERIFY(fotomaru.messageBoxes().isEmpty());
    }

    // The X11 grab (a press in an X window, as a game under Wine) and the
    // desktop's shortcut both report one press: it captures once.
    void pressSeenByBothCapturesOnce() {
        RunningFotomaru fotomaru(kDesktopHotkey, kThroughScreenCast);
        QVERIFY(fotomaru.waitUntilListening());
        QVERIFY(TestSupport::waitFor(
            [] { return StandIn::call(QStringLiteral("Activate"), {QStringLiteral("whole-desktop")}).toUInt() > 0; },
            20000));
        QVERIFY(TestSupport::waitFor([&] { return fotomaru.imagesLabelled(kDesktopLabel).size() == 1; }, 30000));

        // The key through XWayland alone reaches the X11 grab while an X
        // window has the keyboard (here the program's own; a game under Wine
        // is one too).
        QVERIFY2(TestSupport::waitFor(
                     [&] { return swaymsg(QStringLiteral("[pid=%1] focus").arg(fotomaru.pid())); }, 20000),
                 "the program's window never came to take the focus");
        // XWayland hands the focus on a moment after the compositor: pressed
        // again until the grab has seen one.
        const auto count = [&] { return fotomaru.imagesLabelled(kDesktopLabel).size(); };
        bool grabbed = false;
        for (int attempt = 0; attempt < 5 && !grabbed; ++attempt) {
            QCOMPARE(TestSupport::xdotool({QStringLiteral("key"), QStringLiteral("alt+F12")}), 0);
            grabbed = TestSupport::waitFor([&] { return count() >= 2; }, 5000);
        }
        QVERIFY2(grabbed, "the X11 grab did not capture");
        QTest::qWait(1000);
        const qsizetype before = count();

        // Both at once: one more picture, not two.
        QCOMPARE(TestSupport::xdotool({QStringLiteral("key"), QStringLiteral("alt+F12")}), 0);
        StandIn::call(QStringLiteral("Activate"), {QStringLiteral("whole-desktop")});
        QVERIFY(TestSupport::waitFor([&] { return count() > before; }, 30000));
        QTest::qWait(3000);
        QCOMPARE(count(), before + 1);
    }

    void refusedShortcutIsShown() {
        StandIn::call(QStringLiteral("RefuseShortcut"), {QStringLiteral("whole-desktop")});
        RunningFotomaru fotomaru(kDesktopHotkey, kThroughScreenCast);
        QVERIFY(fotomaru.waitUntilListening());
        QVERIFY2(TestSupport::waitFor([&] { return !fotomaru.messageBoxes().isEmpty(); }, 20000),
                 "the desktop's refusal was not shown");
    }
};

WAYLAND_SESSION_TEST_MAIN(TestCaptureThroughPortal)
#include "test_capture_through_portal.moc"
