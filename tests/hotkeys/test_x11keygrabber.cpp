// The X11 key grab backend against a real X server: presses made with xdotool
// while a terminal of another program has the focus.
#include "hotkeys/HotkeyTables.h"
#include "platform/x11/X11KeyGrabber.h"

#include "KeyPressRig.h"

#include <QtTest>

using namespace KeyRig;
using Hotkeys::ModAlt;
using Hotkeys::ModControl;
using Hotkeys::ModShift;

namespace {
constexpr int Sentinel = 99;
constexpr unsigned VK_F1 = 0x70, VK_F2 = 0x71, VK_F3 = 0x72, VK_F4 = 0x73, VK_F6 = 0x75, VK_F7 = 0x76,
                   VK_F9 = 0x78, VK_PAUSE = 0x13, VK_SNAPSHOT = 0x2C, VK_NONCONVERT = 0x1D, VK_OEM_ENLW = 0xF4,
                   VK_END = 0x23;
}  // namespace

class TestX11KeyGrabber : public QObject {
    Q_OBJECT

    std::unique_ptr<ForeignWindow> terminal;
    std::unique_ptr<X11KeyGrabber> grabber;
    QList<int> fired;

    // Presses the keys and then the sentinel hotkey; the ids that fired before the sentinel.
    QList<int> pressAndCollect(const QString& keys) {
        fired.clear();
        press(keys + QStringLiteral(" ctrl+End"));
        const bool arrived = TestSupport::waitFor([&] {
            return fired.contains(Sentinel);
        });
        if (!arrived)
            return {-1};  // the sentinel itself did not fire
        return fired.mid(0, fired.indexOf(Sentinel));
    }

private slots:
    void initTestCase() {
        terminal = std::make_unique<ForeignWindow>();
        terminal->focus();
        // The tests need a map with Muhenkan and without Zenkaku_Hankaku.
        resetKeyboardMap();
        if (keycodesOf(XK_Muhenkan).empty())
            xmodmap({QStringLiteral("keycode %1 = Muhenkan").arg(spareKeycode())});
        QVERIFY(!keycodesOf(XK_Muhenkan).empty());
        QVERIFY(keycodesOf(XK_Zenkaku_Hankaku).empty());
    }
    void init() {
        terminal->focus();
        setLocks(false, false);
        grabber = std::make_unique<X11KeyGrabber>([this](int id) { fired.push_back(id); });
        QVERIFY(grabber->connected());
        QVERIFY(grabber->registerHotKey(Sentinel, ModControl, VK_END));
    }
    void cleanup() {
        grabber.reset();
    }
    void cleanupTestCase() {
        setLocks(false, false);
        resetKeyboardMap();
        terminal.reset();
    }

    void combinations_data() {
        QTest::addColumn<unsigned>("virtualKey");
        QTest::addColumn<unsigned>("modifiers");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("numLock");
        QTest::addColumn<bool>("capsLock");
        QTest::addColumn<bool>("fires");
        struct Combination {
            const char* name;
            unsigned virtualKey, modifiers;
            const char* keys;
            QStringList otherModifiers;  // the same key with these does not fire
        };
        const Combination combinations[] = {
            {"F1", VK_F1, 0, "F1", {"shift+F1", "ctrl+F1", "alt+F1"}},
            {"Shift+F9", VK_F9, ModShift, "shift+F9", {"F9", "ctrl+F9", "ctrl+shift+F9"}},
            {"Ctrl+Pause", VK_PAUSE, ModControl, "ctrl+Pause", {"Pause", "alt+Pause", "ctrl+alt+Pause"}},
            {"Alt+Print", VK_SNAPSHOT, ModAlt, "alt+Print", {"Print", "shift+Print", "ctrl+alt+Print"}},
            {"Muhenkan", VK_NONCONVERT, 0, "Muhenkan", {"shift+Muhenkan", "ctrl+Muhenkan"}},
        };
        const std::pair<const char*, std::pair<bool, bool>> lockStates[] = {
            {"", {false, false}},
            {" NumLock", {true, false}},
            {" CapsLock", {false, true}},
            {" NumLock CapsLock", {true, true}},
        };
        for (const Combination& c : combinations) {
            for (const auto& [lockName, locks] : lockStates)
                QTest::addRow("%s%s", c.name, lockName)
                    << c.virtualKey << c.modifiers << QString::fromLatin1(c.keys) << locks.first << locks.second
                    << true;
            for (const QString& other : c.otherModifiers)
                QTest::addRow("%s pressed as %s", c.name, qPrintable(other))
                    << c.virtualKey << c.modifiers << other << false << false << false;
            // The lock variants do not widen the match.
            QTest::addRow("%s pressed as %s NumLock CapsLock", c.name, qPrintable(c.otherModifiers.first()))
                << c.virtualKey << c.modifiers << c.otherModifiers.first() << true << true << false;
        }
    }
    void combinations() {
        QFETCH(unsigned, virtualKey);
        QFETCH(unsigned, modifiers);
        QFETCH(QString, keys);
        QFETCH(bool, numLock);
        QFETCH(bool, capsLock);
        QFETCH(bool, fires);
        QVERIFY(grabber->registerHotKey(7, modifiers, virtualKey));
        setLocks(numLock, capsLock);
        const QList<int> expected = fires ? QList<int>{7} : QList<int>{};
        QCOMPARE(pressAndCollect(keys), expected);
    }

    // Presses in quick succession are one hotkey message each, in order.
    void eachPressIsOneMessage() {
        QVERIFY(grabber->registerHotKey(1, ModShift, VK_F1));
        QVERIFY(grabber->registerHotKey(2, 0, VK_F1));
        QCOMPARE(pressAndCollect(QStringLiteral("F1 shift+F1 F1 F1 shift+F1")), (QList<int>{2, 1, 2, 2, 1}));
    }

    // Every key of the list is found under its own name in the keyboard map.
    void everyKeyOfTheList_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("keysymName");
        const char* names[] = {nullptr,       "Escape",     "F1",      "F2",       "F3",
                               "F4",          "F5",         "F6",      "F7",       "F8",
                               "F9",          "F10",        "F11",     "F12",      "Scroll_Lock",
                               "Pause",       "Tab",        nullptr /* Zenkaku_Hankaku: not in this map */,
                               "Muhenkan",    "Henkan_Mode", "Hiragana_Katakana", "Insert", "Delete",
                               "Home",        "End",        "Prior",   "Next",     "Num_Lock",
                               "Print"};
        static_assert(std::size(names) == Hotkeys::keyList.size());
        for (int i = 1; i < int(std::size(names)); ++i)
            if (names[i])
                QTest::addRow("%d %s", i, names[i]) << i << QString::fromLatin1(names[i]);
    }
    void everyKeyOfTheList() {
        QFETCH(int, index);
        QFETCH(QString, keysymName);
        QVERIFY(grabber->registerHotKey(7, Hotkeys::ModShift, Hotkeys::virtualKeyOf(index)));
        QCOMPARE(pressAndCollect(QStringLiteral("shift+") + keysymName), QList<int>{7});
    }

    // With NumLock off, the keypad's navigation keys are the same keys as their
    // main-block twins; with NumLock on they are digits and fire nothing.
    void keypadTwins_data() {
        QTest::addColumn<int>("index");  // in the key list
        QTest::addColumn<QString>("modifier");  // "" or "alt+": the hotkey's, and pressed
        QTest::addColumn<QString>("keypad");
        QTest::addColumn<QString>("mainKey");
        QTest::addColumn<bool>("numLock");
        QTest::addColumn<bool>("capsLock");
        QTest::addColumn<bool>("fires");  // the keypad key; the main-block key always fires
        const struct {
            int index;
            const char *main, *keypad;
        } twins[] = {{21, "Insert", "KP_Insert"}, {22, "Delete", "KP_Delete"}, {23, "Home", "KP_Home"},
                     {24, "End", "KP_End"},       {25, "Prior", "KP_Prior"},   {26, "Next", "KP_Next"}};
        for (const auto& t : twins) {
            const QString main = QString::fromLatin1(t.main), keypad = QString::fromLatin1(t.keypad);
            QTest::addRow("%s", t.keypad) << t.index << QString() << keypad << main << false << false << true;
            QTest::addRow("%s, CapsLock", t.keypad) << t.index << QString() << keypad << main << false << true << true;
            QTest::addRow("%s with NumLock on is a digit", t.keypad)
                << t.index << QString() << keypad << main << true << false << false;
            QTest::addRow("Alt+%s", t.keypad) << t.index << QStringLiteral("alt+") << keypad << main << false << false
                                              << true;
        }
    }
    void keypadTwins() {
        QFETCH(int, index);
        QFETCH(QString, modifier);
        QFETCH(QString, keypad);
        QFETCH(QString, mainKey);
        QFETCH(bool, numLock);
        QFETCH(bool, capsLock);
        QFETCH(bool, fires);
        QVERIFY(grabber->registerHotKey(7, modifier.isEmpty() ? 0 : ModAlt, Hotkeys::virtualKeyOf(index)));
        setLocks(numLock, capsLock);
        QCOMPARE(pressAndCollect(modifier + keypad), fires ? QList<int>{7} : QList<int>{});
        QCOMPARE(pressAndCollect(modifier + mainKey), QList<int>{7});
        // Without the hotkey's modifier the twin is another combination.
        if (!modifier.isEmpty())
            QCOMPARE(pressAndCollect(keypad), QList<int>{});
    }

    // A keysym on two keycodes (Print is on two in this map) fires from either.
    void everyKeycodeOfTheKeysym() {
        const std::vector<xcb_keycode_t> codes = keycodesOf(XK_Print);
        QVERIFY(codes.size() >= 2);
        QVERIFY(grabber->registerHotKey(7, 0, VK_SNAPSHOT));
        for (xcb_keycode_t kc : codes)
            QCOMPARE(pressAndCollect(QString::number(kc)), QList<int>{7});
    }

    void refusedWhileAnotherClientHoldsIt() {
        OtherClient other;
        QVERIFY(other.grab(XK_F3, XCB_MOD_MASK_SHIFT));
        QVERIFY(!grabber->registerHotKey(7, ModShift, VK_F3));
        QCOMPARE(pressAndCollect(QStringLiteral("shift+F3")), QList<int>{});
        QCOMPARE(other.presses(), 1);
        // Once the other client lets it go, registering again takes it.
        other.releaseAll();
        QVERIFY(grabber->registerHotKey(7, ModShift, VK_F3));
        QCOMPARE(pressAndCollect(QStringLiteral("shift+F3")), QList<int>{7});
        QCOMPARE(other.presses(), 1);
    }

    // The other client holds only the NumLock variant: the grabs made before the
    // refusal are taken back, so the plain key stays with its current owner.
    void refusalLeavesNoHalfMadeGrabs() {
        const uint16_t numLock = modifierOfKey(XK_Num_Lock);
        QVERIFY(numLock != 0);
        OtherClient other;
        QVERIFY(other.grab(XK_F2, numLock));
        QVERIFY(!grabber->registerHotKey(7, 0, VK_F2));
        QVERIFY(isFree(XK_F2, 0));
        QVERIFY(isFree(XK_F2, XCB_MOD_MASK_LOCK));
        QCOMPARE(pressAndCollect(QStringLiteral("F2")), QList<int>{});
    }

    // Within the program, the first registration of a combination keeps it.
    void firstRegistrationKeepsACombination() {
        QVERIFY(grabber->registerHotKey(1, 0, VK_F4));
        QVERIFY(!grabber->registerHotKey(3, 0, VK_F4));
        QVERIFY(!grabber->registerHotKey(1, 0, VK_F4));  // again under the same id: still one grab
        QCOMPARE(pressAndCollect(QStringLiteral("F4")), QList<int>{1});
        // Another modifier is another combination.
        QVERIFY(grabber->registerHotKey(3, ModShift, VK_F4));
        QCOMPARE(pressAndCollect(QStringLiteral("shift+F4")), QList<int>{3});
        // Ending id 1 frees the key for everybody; id 3 was refused and does not take it over.
        grabber->unregisterHotKey(1);
        QVERIFY(isFree(XK_F4, 0));
        QVERIFY(!isFree(XK_F4, XCB_MOD_MASK_SHIFT));
        QCOMPARE(pressAndCollect(QStringLiteral("F4")), QList<int>{});
        QCOMPARE(pressAndCollect(QStringLiteral("shift+F4")), QList<int>{3});
    }

    void endingTheGrabberReleasesEverything() {
        QVERIFY(grabber->registerHotKey(1, ModAlt, VK_F7));
        QVERIFY(!isFree(XK_F7, XCB_MOD_MASK_1));
        grabber.reset();
        QVERIFY(isFree(XK_F7, XCB_MOD_MASK_1));
        QVERIFY(isFree(XK_End, XCB_MOD_MASK_CONTROL));
    }

    // xmodmap moves F6 to another keycode: the grab follows it.
    void keyMovedByXmodmap() {
        const std::vector<xcb_keycode_t> old = keycodesOf(XK_F6);
        QCOMPARE(old.size(), size_t(1));
        const xcb_keycode_t spare = spareKeycode();
        QVERIFY(spare != 0);
        QVERIFY(grabber->registerHotKey(7, 0, VK_F6));
        xmodmap({QStringLiteral("keycode %1 = NoSymbol").arg(old[0]), QStringLiteral("keycode %1 = F6").arg(spare)});
        QVERIFY(TestSupport::waitFor([&] { return !isFree(XK_F6, 0); }));
        QCOMPARE(pressAndCollect(QStringLiteral("F6")), QList<int>{7});
        QCOMPARE(pressAndCollect(QString::number(old[0])), QList<int>{});
        resetKeyboardMap();
        QVERIFY(TestSupport::waitFor([&] { return !isFree(XK_F6, 0); }));
        QCOMPARE(pressAndCollect(QStringLiteral("F6")), QList<int>{7});
    }

    // A key the map lacks does not fire; a layout that has it makes it fire.
    void keyArrivesWithSetxkbmap() {
        QVERIFY(grabber->registerHotKey(7, 0, VK_OEM_ENLW));  // Zenkaku_Hankaku
        QCOMPARE(TestSupport::run(QStringLiteral("setxkbmap"), {QStringLiteral("-layout"), QStringLiteral("jp")}), 0);
        QVERIFY(!keycodesOf(XK_Zenkaku_Hankaku).empty());
        QVERIFY(TestSupport::waitFor([&] { return !isFree(XK_Zenkaku_Hankaku, 0); }));
        QCOMPARE(pressAndCollect(QStringLiteral("Zenkaku_Hankaku")), QList<int>{7});
        // Back on the US layout that keycode is the grave key again, and not ours.
        resetKeyboardMap();
        QVERIFY(TestSupport::waitFor([&] { return isFree(XK_grave, 0); }));
        QCOMPARE(pressAndCollect(QStringLiteral("grave")), QList<int>{});
    }

    // The lock modifiers are looked up again when the modifier map changes.
    void lockOnAnotherModifier_data() {
        QTest::addColumn<QStringList>("change");
        QTest::addColumn<bool>("numLock");
        QTest::addColumn<bool>("scrollLock");
        QTest::newRow("NumLock moved to Mod3") << QStringList{"clear mod2", "add mod3 = Num_Lock"} << true << false;
        QTest::newRow("ScrollLock put on Mod3") << QStringList{"add mod3 = Scroll_Lock"} << false << true;
    }
    void lockOnAnotherModifier() {
        QFETCH(QStringList, change);
        QFETCH(bool, numLock);
        QFETCH(bool, scrollLock);
        QVERIFY(grabber->registerHotKey(7, ModControl, VK_F7));
        xmodmap(change);
        QCOMPARE(modifierOfKey(numLock ? XK_Num_Lock : XK_Scroll_Lock), uint16_t(XCB_MOD_MASK_3));
        QVERIFY(TestSupport::waitFor([&] { return !isFree(XK_F7, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_3); }));
        setLocks(numLock, false, scrollLock);
        QVERIFY(modifierState() & XCB_MOD_MASK_3);
        QCOMPARE(pressAndCollect(QStringLiteral("ctrl+F7")), QList<int>{7});
        setLocks(false, false, false);
        resetKeyboardMap();
    }

    void withoutAnXServerEverythingIsRefused() {
        const QByteArray display = qgetenv("DISPLAY");
        qunsetenv("DISPLAY");
        X11KeyGrabber offline([](int) {});
        qputenv("DISPLAY", display);
        QVERIFY(!offline.connected());
        QVERIFY(!offline.registerHotKey(1, 0, VK_F1));
        offline.unregisterHotKey(1);
    }
};

QTEST_MAIN(TestX11KeyGrabber)
#include "test_x11keygrabber.moc"
