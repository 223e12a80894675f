// Our key and modifier choices written as the portal's preferred trigger.
#include "hotkeys/HotkeyTables.h"
#include "platform/wayland/ShortcutTrigger.h"

#include <QtTest>

// Checks the text that preferredTrigger builds from modifier flags and a virtual key. The table
// rows start from list indexes, which Hotkeys turns into those two values first, so they pin the
// list order as well as the spelling. The other two tests cover the whole key list and several
// modifiers at once.
class TestShortcutTrigger : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs this with triggers() by name and runs that once per row.
    void triggers_data() {
        QTest::addColumn<int>("modifierIndex");
        QTest::addColumn<int>("keyIndex");
        QTest::addColumn<QString>("trigger");
        QTest::newRow("PrtSc") << 0 << 28 << "Print";
        QTest::newRow("Shift+F1") << 1 << 2 << "SHIFT+F1";
        QTest::newRow("Ctl+F12") << 2 << 13 << "CTRL+F12";
        QTest::newRow("Alt+Esc") << 3 << 1 << "ALT+Escape";
        QTest::newRow("Scroll Lock") << 0 << 14 << "Scroll_Lock";
        QTest::newRow("半角/全角") << 0 << 17 << "Zenkaku_Hankaku";
        QTest::newRow("Ctl+変換") << 2 << 19 << "CTRL+Henkan_Mode";
        QTest::newRow("カタカナ/ひらがな") << 0 << 20 << "Hiragana_Katakana";
        // The expected names are X keysym names, so Page Up is "Prior" and Page Down is "Next".
        QTest::newRow("Page Up") << 0 << 25 << "Prior";
        QTest::newRow("Shift+Page Down") << 1 << 26 << "SHIFT+Next";
        // Index 0 in both lists means nothing is chosen, and the trigger must then be empty.
        QTest::newRow("no hotkey") << 0 << 0 << "";
    }
    void triggers() {
        QFETCH(int, modifierIndex);
        QFETCH(int, keyIndex);
        QFETCH(QString, trigger);
        QCOMPARE(preferredTrigger(Hotkeys::modifierFlagsOf(modifierIndex), Hotkeys::virtualKeyOf(keyIndex)), trigger);
    }

    void everyKeyOfTheListHasATrigger() {
        // Starts at 1 because entry 0 is the "no hotkey" choice, whose trigger is empty.
        for (int key = 1; key < int(Hotkeys::keyList.size()); ++key)
            QVERIFY2(!preferredTrigger(0, Hotkeys::virtualKeyOf(key)).isEmpty(),
                     qPrintable(QString::fromUtf16(Hotkeys::keyList[size_t(key)].text)));
    }

    void combinedModifiersInAFixedOrder() {
        // Bitwise OR keeps no order, so the output order must come from preferredTrigger itself:
        // CTRL, ALT, SHIFT, then the key.
        QCOMPARE(preferredTrigger(Hotkeys::ModShift | Hotkeys::ModControl | Hotkeys::ModAlt, 0x2C),
                 QStringLiteral("CTRL+ALT+SHIFT+Print"));
    }
};

QTEST_GUILESS_MAIN(TestShortcutTrigger)
#include "test_shortcuttrigger.moc"
