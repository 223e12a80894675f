// The three hotkeys of the main window: lists, settings, registration, release,
// duplicate warning and dispatch, pressed with xdotool while a terminal of
// another program has the focus.
#include "hotkeys/AtomTable.h"
#include "hotkeys/HotkeyService.h"
#include "support/FormFixture.h"

#include "KeyPressRig.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QRegularExpression>
#include <QTimer>
#include <QPainter>
#include <QtTest>

using namespace KeyRig;

namespace {

const QString Warning = QStringLiteral(
    "キーの組み合わせが同じです。\n\r\n\r特に理由が無ければ異なるキーにすることをオススメします。");
const QString Label1 = QStringLiteral("固定範囲(キー)");
const QString Label2 = QStringLiteral("毎回範囲指定(キー)");
const QString Label3 = QStringLiteral("全画面(キー)");

// Key list indices used below.
enum Key { None = 0, Esc = 1, F1 = 2, F3 = 4, F5 = 6, F6 = 7, F8 = 9, F9 = 10, F10 = 11, F11 = 12, F12 = 13 };
enum Modifier { NoModifier = 0, Shift = 1, Ctl = 2, Alt = 3 };

// What a user's choice in a drop-down list does: select, then the list's change event.
void choose(QComboBox* list, int index) {
    list->setCurrentIndex(index);
    emit list->activated(index);
}

QComboBox* keyList(FormFixture& f, int slot) {
    return slot == 1 ? controlOf<QComboBox>(f.form(), "cb_Key1") : slot == 2 ? controlOf<QComboBox>(f.form(), "cb_Key2") : controlOf<QComboBox>(f.form(), "cb_Key3");
}
QComboBox* modifierList(FormFixture& f, int slot) {
    return slot == 1 ? controlOf<QComboBox>(f.form(), "cb_KeyAdd1") : slot == 2 ? controlOf<QComboBox>(f.form(), "cb_KeyAdd2") : controlOf<QComboBox>(f.form(), "cb_KeyAdd3");
}
CaptureWay wayOf(int slot) {
    return slot == 1 ? CaptureWay::FixedRectangle : slot == 2 ? CaptureWay::MarkedRegion : CaptureWay::WholeDesktop;
}
int idOf(FormFixture& f, int slot) {
    return f.hotkeys().registrationId(wayOf(slot));
}

// The labels of the captures the hotkey presses started, while it lives.
class PressRecorder {
public:
    explicit PressRecorder(FormFixture& f)
        : connection_(QObject::connect(&f.hotkeys(), &HotkeyService::pressed, [this](CaptureWay way) {
              labels_ << captureLabel(way, CaptureTrigger::Key);
          })) {}
    ~PressRecorder() { QObject::disconnect(connection_); }
    const QStringList& labels() const { return labels_; }
    QString last() const { return labels_.isEmpty() ? QString() : labels_.last(); }

private:
    QStringList labels_;
    QMetaObject::Connection connection_;
};
// The modifier first, so that no combination between the two is registered.
void chooseCombination(FormFixture& f, int slot, int key, int modifier) {
    choose(modifierList(f, slot), modifier);
    choose(keyList(f, slot), key);
}

}  // namespace

class TestHotkeys : public QObject {
    Q_OBJECT

    std::unique_ptr<ForeignWindow> terminal;

    // Presses the keys; true when the dispatch set the label (and ran the capture).
    static bool pressFires(FormFixture& f, const QString& keys, const QString& label) {
        PressRecorder presses(f);
        press(keys);
        return TestSupport::waitFor([&] { return presses.last() == label; });
    }
    // Presses the keys and lets any hotkey message arrive; true when none did.
    static bool pressStaysQuiet(FormFixture& f, const QString& keys) {
        PressRecorder presses(f);
        press(keys);
        settle();
        return presses.labels().isEmpty();
    }

private slots:
    void initTestCase() {
        terminal = std::make_unique<ForeignWindow>();
    }
    void init() {
        setLocks(false, false);
    }
    void cleanupTestCase() {
        terminal.reset();
    }

    void listsInAllThreeSlots() {
        FormFixture fx;
        const QStringList keys = {"キーで撮影しない", "Esc", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8",
                                  "F9", "F10", "F11", "F12", "Scroll Lock", "Pause", "Tab", "半角/全角",
                                  "無変換", "変換", "カタカナ/ひらがな", "Insert", "Delete", "Home", "End",
                                  "Page Up", "Page Down", "Num Lock", "PrtSc"};
        const QStringList modifiers = {"なし", "Shift", "Ctl", "Alt"};
        for (int slot = 1; slot <= 3; ++slot) {
            for (const auto& [list, expected] : {std::pair{keyList(fx, slot), keys},
                                                 std::pair{modifierList(fx, slot), modifiers}}) {
                QStringList shown;
                for (int i = 0; i < list->count(); ++i)
                    shown << list->itemText(i);
                QCOMPARE(shown, expected);
                QVERIFY(!list->isEditable());
            }
        }
    }

    // What the stored selections register at start-up, and how often they warn.
    void startUp_data() {
        QTest::addColumn<QStringList>("settings");
        QTest::addColumn<QList<int>>("fields");  // key1, mod1, key2, mod2, key3, mod3 as copied
        QTest::addColumn<QList<bool>>("registered");
        QTest::addColumn<int>("warnings");
        QTest::newRow("no settings file") << QStringList{} << QList<int>{0, 0, 0, 0, 0, 0}
                                          << QList<bool>{false, false, false} << 0;
        QTest::newRow("F1 and Shift+F1")
            << QStringList{"Key1Number=2", "Key2Number=2", "Key2AddNumber=1"} << QList<int>{2, 0, 2, 1, 0, 0}
            << QList<bool>{true, true, false} << 0;
        QTest::newRow("F1 on slots 1 and 3")
            << QStringList{"Key1Number=2", "Key3Number=2"} << QList<int>{2, 0, 0, 0, 2, 0}
            << QList<bool>{true, false, true} << 2;
        QTest::newRow("Ctl+F5 on all three")
            << QStringList{"Key1Number=6", "Key1AddNumber=2", "Key2Number=6", "Key2AddNumber=2", "Key3Number=6",
                           "Key3AddNumber=2"}
            << QList<int>{6, 2, 6, 2, 6, 2} << QList<bool>{true, true, true} << 3;
        QTest::newRow("keys outside the list clash, warned by slot 3")
            << QStringList{"Key1Number=29", "Key2Number=-3", "Key3Number=4"} << QList<int>{-1, 0, -1, 0, 4, 0}
            << QList<bool>{false, false, true} << 1;
        QTest::newRow("modifier without a key")
            << QStringList{"Key1AddNumber=1"} << QList<int>{0, 1, 0, 0, 0, 0} << QList<bool>{false, false, false}
            << 0;
        QTest::newRow("modifier outside the list vs none: no warning")
            << QStringList{"Key1Number=2", "Key1AddNumber=4", "Key3Number=2"} << QList<int>{2, -1, 0, 0, 2, 0}
            << QList<bool>{true, false, true} << 0;
    }
    void startUp() {
        QFETCH(QStringList, settings);
        QFETCH(QList<int>, fields);
        QFETCH(QList<bool>, registered);
        QFETCH(int, warnings);
        FormFixture fx(settings);
        FormFixture& f = fx;
        const auto selected = [&](CaptureWay way) { return f.hotkeys().selection(way); };
        QCOMPARE((QList<int>{selected(CaptureWay::FixedRectangle).key, selected(CaptureWay::FixedRectangle).modifier,
                             selected(CaptureWay::MarkedRegion).key, selected(CaptureWay::MarkedRegion).modifier,
                             selected(CaptureWay::WholeDesktop).key, selected(CaptureWay::WholeDesktop).modifier}),
                 fields);
        for (int slot = 1; slot <= 3; ++slot) {
            QCOMPARE(idOf(f, slot) != 0, registered[slot - 1]);
            if (registered[slot - 1])
                QCOMPARE(idOf(f, slot), int(f.hotkeys().atoms().find(QStringLiteral("Fotomaru%1").arg(slot))));
        }
        QCOMPARE(fx.dialogs().messages.count(Warning), warnings);
        QCOMPARE(fx.dialogs().all.count(), warnings);
    }

    // A stored modifier outside the list registers the key alone.
    void modifierOutsideTheListRegistersTheKeyAlone() {
        FormFixture fx({"Key3Number=4", "Key3AddNumber=9"});
        terminal->focus();
        QVERIFY(pressFires(fx, QStringLiteral("F3"), Label3));
        QVERIFY(pressStaysQuiet(fx, QStringLiteral("alt+F3")));
    }

    // After a start-up with the same combination on slots 1 and 3, slot 1 has it.
    void firstRegisteredSlotKeepsASharedCombination() {
        FormFixture fx({"Key1Number=11", "Key3Number=11"});
        terminal->focus();
        QVERIFY(pressFires(fx, QStringLiteral("F10"), Label1));
        QVERIFY(pressFires(fx, QStringLiteral("F10"), Label1));
    }

    // Either list of a slot stores both selections, and the combination fires with the slot's label.
    void changingASlot_data() {
        QTest::addColumn<int>("slot");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifier");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("label");
        QTest::newRow("slot 1 Ctl+F5") << 1 << int(F5) << int(Ctl) << "ctrl+F5" << Label1;
        QTest::newRow("slot 1 F1") << 1 << int(F1) << int(NoModifier) << "F1" << Label1;
        QTest::newRow("slot 2 Shift+F6") << 2 << int(F6) << int(Shift) << "shift+F6" << Label2;
        QTest::newRow("slot 3 Alt+F8") << 3 << int(F8) << int(Alt) << "alt+F8" << Label3;
        QTest::newRow("slot 3 Shift+F9") << 3 << int(F9) << int(Shift) << "shift+F9" << Label3;
    }
    void changingASlot() {
        QFETCH(int, slot);
        QFETCH(int, key);
        QFETCH(int, modifier);
        QFETCH(QString, keys);
        QFETCH(QString, label);
        FormFixture fx;
        FormFixture& f = fx;
        const QString keySetting = QStringLiteral("Key%1Number").arg(slot);
        const QString modifierSetting = QStringLiteral("Key%1AddNumber").arg(slot);
        // The modifier first: stored, but with no key nothing is registered.
        choose(modifierList(f, slot), modifier);
        QCOMPARE(fx.setting(keySetting), QStringLiteral("0"));
        QCOMPARE(fx.setting(modifierSetting), QString::number(modifier));
        QCOMPARE(idOf(f, slot), 0);
        // Then the key: both stored again, registered.
        choose(keyList(f, slot), key);
        QCOMPARE(fx.setting(keySetting), QString::number(key));
        QCOMPARE(fx.setting(modifierSetting), QString::number(modifier));
        QCOMPARE(idOf(f, slot), int(f.hotkeys().atoms().find(QStringLiteral("Fotomaru%1").arg(slot))));
        QVERIFY(idOf(f, slot) != 0);
        QVERIFY(fx.dialogs().all.isEmpty());
        // The other slots stay unregistered.
        for (int other = 1; other <= 3; ++other)
            if (other != slot)
                QCOMPARE(idOf(f, other), 0);
        if (slot == 2) {
            // The each-time capture opens the region picker: only check that the key is held.
            QVERIFY(!isFree(XK_F6, XCB_MOD_MASK_SHIFT));
            return;
        }
        terminal->focus();
        QVERIFY(pressFires(f, keys, label));
        // Also while the main window is minimised.
        f.form().showMinimized();
        QVERIFY(TestSupport::waitFor([&] { return f.form().isMinimized(); }));
        terminal->focus();
        QVERIFY(pressFires(f, keys, label));
    }

    // Both lists of slot 3 have their own handler; they store the same two keys.
    void bothListsOfSlot3StoreBothKeys() {
        FormFixture fx({"Key3Number=13", "Key3AddNumber=1"});
        choose(controlOf<QComboBox>(fx.form(), "cb_KeyAdd3"), Ctl);
        QCOMPARE(fx.setting("Key3Number"), QStringLiteral("13"));
        QCOMPARE(fx.setting("Key3AddNumber"), QStringLiteral("2"));
        choose(controlOf<QComboBox>(fx.form(), "cb_Key3"), F12);
        QCOMPARE(fx.setting("Key3Number"), QStringLiteral("13"));
        QCOMPARE(fx.setting("Key3AddNumber"), QStringLiteral("2"));
        terminal->focus();
        QVERIFY(pressStaysQuiet(fx, QStringLiteral("shift+F12")));
        QVERIFY(pressFires(fx, QStringLiteral("ctrl+F12"), Label3));
    }

    // One warning per registration that reaches the system while a pair clashes.
    void duplicateWarningOnChange() {
        FormFixture fx;
        FormFixture& f = fx;
        auto warningsAfter = [&](auto&& step) {
            fx.dialogs().clear();
            step();
            return fx.dialogs().messages.count(Warning);
        };
        QCOMPARE(warningsAfter([&] { choose(controlOf<QComboBox>(f.form(), "cb_Key1"), F1); }), 0);
        QCOMPARE(warningsAfter([&] { chooseCombination(f, 2, F1, Shift); }), 0);
        QCOMPARE(warningsAfter([&] { choose(controlOf<QComboBox>(f.form(), "cb_Key3"), F1); }), 1);
        // Shift on slot 3 now clashes with slot 2 instead.
        QCOMPARE(warningsAfter([&] { choose(controlOf<QComboBox>(f.form(), "cb_KeyAdd3"), Shift); }), 1);
        // Nothing changes: both slots keep selections, settings and ids.
        QCOMPARE(controlOf<QComboBox>(f.form(), "cb_Key3")->currentIndex(), int(F1));
        QCOMPARE(fx.setting("Key3AddNumber"), QStringLiteral("1"));
        QVERIFY(idOf(f, 2) != 0 && idOf(f, 3) != 0);
        // Releasing slot 3 registers nothing, so nothing is checked.
        QCOMPARE(warningsAfter([&] { choose(controlOf<QComboBox>(f.form(), "cb_Key3"), None); }), 0);
        QCOMPARE(warningsAfter([&] { choose(controlOf<QComboBox>(f.form(), "cb_Key2"), F3); }), 0);
    }

    void backToNoKeyReleasesTheSlot() {
        FormFixture fx;
        FormFixture& f = fx;
        choose(controlOf<QComboBox>(f.form(), "cb_Key1"), F9);
        const int id = idOf(f, 1);
        QVERIFY(id != 0);
        terminal->focus();
        QVERIFY(pressFires(f, QStringLiteral("F9"), Label1));

        choose(controlOf<QComboBox>(f.form(), "cb_Key1"), None);
        QCOMPARE(idOf(f, 1), 0);
        QCOMPARE(f.hotkeys().atoms().find(QStringLiteral("Fotomaru1")), uint16_t(0));
        QVERIFY(isFree(XK_F9, 0));
        QVERIFY(pressStaysQuiet(f, QStringLiteral("F9")));
        QCOMPARE(fx.setting("Key1Number"), QStringLiteral("0"));

        choose(controlOf<QComboBox>(f.form(), "cb_Key1"), F9);
        QVERIFY(idOf(f, 1) != 0);
        QCOMPARE(idOf(f, 1), int(f.hotkeys().atoms().find(QStringLiteral("Fotomaru1"))));
        QVERIFY(pressFires(f, QStringLiteral("F9"), Label1));
    }

    // The theme change registers all three again without releasing them first.
    void registeringAgainWithoutRelease() {
        FormFixture fx({"Key1Number=12", "Key3Number=12", "Key2Number=5", "Key2AddNumber=3"});
        FormFixture& f = fx;
        const QList<int> ids = {idOf(f, 1), idOf(f, 2), idOf(f, 3)};
        fx.dialogs().clear();
        f.hotkeys().registerAll();
        QCOMPARE((QList<int>{idOf(f, 1), idOf(f, 2), idOf(f, 3)}), ids);
        QCOMPARE(fx.dialogs().messages.count(Warning), 3);  // the (1,3) clash, once per registration
        terminal->focus();
        QVERIFY(pressFires(f, QStringLiteral("F11"), Label1));
        // One release ends the registration although the name is still in the table.
        choose(controlOf<QComboBox>(f.form(), "cb_Key1"), None);
        QVERIFY(isFree(XK_F11, 0));
        QVERIFY(pressStaysQuiet(f, QStringLiteral("F11")));
        QVERIFY(f.hotkeys().atoms().find(QStringLiteral("Fotomaru1")) != 0);
        choose(controlOf<QComboBox>(f.form(), "cb_Key1"), F11);
        QCOMPARE(idOf(f, 1), ids[0]);
        QVERIFY(pressFires(f, QStringLiteral("F11"), Label1));
    }

    // A combination held elsewhere: the slot keeps its id, never fires, and another choice works.
    void combinationHeldElsewhere_data() {
        QTest::addColumn<bool>("byWindowManager");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifier");
        QTest::addColumn<QString>("keys");
        QTest::newRow("another client holds Ctl+F11") << false << int(F11) << int(Ctl) << "ctrl+F11";
        QTest::newRow("openbox holds Alt+Esc") << true << int(Esc) << int(Alt) << "alt+Escape";
    }
    void combinationHeldElsewhere() {
        QFETCH(bool, byWindowManager);
        QFETCH(int, key);
        QFETCH(int, modifier);
        QFETCH(QString, keys);
        OtherClient other;
        if (byWindowManager)
            QVERIFY(!isFree(XK_Escape, XCB_MOD_MASK_1));
        else
            QVERIFY(other.grab(XK_F11, XCB_MOD_MASK_CONTROL));
        FormFixture fx;
        FormFixture& f = fx;
        chooseCombination(f, 3, key, modifier);
        QVERIFY(idOf(f, 3) != 0);
        QVERIFY(fx.dialogs().all.isEmpty());
        terminal->focus();
        QVERIFY(pressStaysQuiet(f, keys));
        if (!byWindowManager)
            QCOMPARE(other.presses(), 1);
        choose(controlOf<QComboBox>(f.form(), "cb_KeyAdd3"), Shift);
        terminal->focus();
        QVERIFY(pressFires(f, QStringLiteral("shift+") + keys.section(QLatin1Char('+'), -1), Label3));
    }

    void destructionReleasesAllThree() {
        QList<uint16_t> atoms;
        QList<int> references;
        {
            FormFixture fx({"Key1Number=4", "Key2Number=4", "Key2AddNumber=1", "Key3Number=4", "Key3AddNumber=2"});
            QVERIFY(!isFree(XK_F3, 0));
            QVERIFY(!isFree(XK_F3, XCB_MOD_MASK_SHIFT));
            QVERIFY(!isFree(XK_F3, XCB_MOD_MASK_CONTROL));
            for (int slot = 1; slot <= 3; ++slot) {
                atoms << uint16_t(idOf(fx, slot));
                references << fx.hotkeys().atoms().referenceCount(atoms.last());
            }
            // What the destruction runs; the table goes with the window, so it is read here.
            fx.program().releaseHotkeys();
            // Each atom deleted once (a name added again earlier stays with one reference less).
            for (int i = 0; i < 3; ++i)
                QCOMPARE(fx.hotkeys().atoms().referenceCount(atoms[i]), references[i] - 1);
        }
        QVERIFY(isFree(XK_F3, 0));
        QVERIFY(isFree(XK_F3, XCB_MOD_MASK_SHIFT));
        QVERIFY(isFree(XK_F3, XCB_MOD_MASK_CONTROL));
    }

    // Hotkey 3 saves the whole desktop, named as taken by key.
    void wholeDesktopHotkeySavesTheDesktop() {
        QString folder;
        FormFixture fx([&](TestSupport::FakeInstall& install) {
            folder = install.makeFolder(QStringLiteral("images"));
            install.writeSettingsLines({QStringLiteral("Folder=") + folder, QStringLiteral("Key3Number=5")});
        });
        terminal->focus();
        press(QStringLiteral("F4"));
        QStringList files;
        QVERIFY(TestSupport::waitFor([&] {
            files = QDir(folder).entryList(QDir::Files);
            return !files.isEmpty();
        }));
        QCOMPARE(files.size(), 1);
        static const QRegularExpression name(
            QStringLiteral("^\\d{4}-\\d{2}-\\d{2}_\\d{2}-\\d{2}-\\d{2}_\\d{3}_全画面\\(キー\\)\\.png$"));
        QVERIFY2(name.match(files[0]).hasMatch(), qPrintable(files[0]));
        QVERIFY(fx.dialogs().all.isEmpty());
        // The whole root window as it is on the screen. The main window itself
        // repaints after the capture (its image list gains the new file), so
        // its frame is left out of the comparison.
        QImage saved = QImage(folder + QLatin1Char('/') + files[0]).convertToFormat(QImage::Format_RGB32);
        QImage screen = TestSupport::grabRootDirect();
        QCOMPARE(saved.size(), screen.size());
        const QRect mainWindow = fx.form().frameGeometry();
        for (QImage* img : {&saved, &screen}) {
            QPainter p(img);
            p.fillRect(mainWindow, Qt::black);
        }
        QVERIFY(saved == screen);
    }

    // Hotkey 1 without a fixed rectangle: the message, and the interval timer goes off.
    void fixedRectangleHotkeyWithoutRectangle() {
        QString folder;
        FormFixture fx([&](TestSupport::FakeInstall& install) {
            folder = install.makeFolder(QStringLiteral("images"));
            install.writeSettingsLines({QStringLiteral("Folder=") + folder, QStringLiteral("Key1Number=5"),
                                        QStringLiteral("TimerEnabled=1")});
        });
        FormFixture& f = fx;
        QVERIFY(controlOf<QCheckBox>(f.form(), "chk_Timer")->isChecked());
        QVERIFY(fx.intervalTimer()->isActive());
        terminal->focus();
        QVERIFY(pressFires(f, QStringLiteral("F4"), Label1));
        QVERIFY(TestSupport::waitFor([&] { return !fx.dialogs().messages.isEmpty(); }));
        QCOMPARE(fx.dialogs().messages,
                 QStringList{QStringLiteral("撮影範囲が未指定です。\n\r[スクショ範囲指定]を行ってください。")});
        QVERIFY(!controlOf<QCheckBox>(f.form(), "chk_Timer")->isChecked());
        QVERIFY(!fx.intervalTimer()->isActive());
        QCOMPARE(fx.setting(QStringLiteral("TimerEnabled")), QStringLiteral("0"));
        QVERIFY(QDir(folder).entryList(QDir::Files).isEmpty());
    }

    // The dispatch compares the id with slot 1, 2, 3 in turn; other ids do nothing.
    void dispatchById() {
        FormFixture fx({"Key1Number=2", "Key3Number=3"});
        FormFixture& f = fx;
        PressRecorder presses(f);
        f.hotkeys().dispatchPress(0x1234);
        QCOMPARE(presses.labels(), QStringList());
        f.hotkeys().dispatchPress(idOf(f, 3));
        QCOMPARE(presses.last(), Label3);
        f.hotkeys().dispatchPress(idOf(f, 1));
        QCOMPARE(presses.last(), Label1);
    }
};

QTEST_MAIN(TestHotkeys)
#include "test_hotkeys.moc"
