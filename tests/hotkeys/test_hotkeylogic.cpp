// The hotkey rules that need no display: the atom table, the index look-ups
// and the duplicate-combination rule.
#include "hotkeys/AtomTable.h"
#include "hotkeys/HotkeyTables.h"

#include <QtTest>

using Hotkeys::Selection;

class TestHotkeyLogic : public QObject {
    Q_OBJECT
private slots:
    void atomsKeepTheirIdWhileTheNameExists() {
        AtomTable atoms;
        const uint16_t one = atoms.add(QStringLiteral("Fotomaru1"));
        const uint16_t three = atoms.add(QStringLiteral("Fotomaru3"));
        QVERIFY(one >= AtomTable::FirstAtom);
        QVERIFY(three >= AtomTable::FirstAtom);
        QVERIFY(one != three);
        // Added again (as a re-registration without release does): same id, two references.
        QCOMPARE(atoms.add(QStringLiteral("Fotomaru1")), one);
        QCOMPARE(atoms.referenceCount(one), 2);
        atoms.remove(one);
        QCOMPARE(atoms.find(QStringLiteral("Fotomaru1")), one);
        atoms.remove(one);
        QCOMPARE(atoms.find(QStringLiteral("Fotomaru1")), uint16_t(0));
        QCOMPARE(atoms.referenceCount(one), 0);
        // Deleting what is gone, or was never there, changes nothing.
        atoms.remove(one);
        atoms.remove(0);
        QCOMPARE(atoms.find(QStringLiteral("Fotomaru3")), three);
        QCOMPARE(atoms.referenceCount(three), 1);
        // The name comes back under a valid id that no other name holds.
        const uint16_t again = atoms.add(QStringLiteral("Fotomaru1"));
        QVERIFY(again >= AtomTable::FirstAtom);
        QVERIFY(again != three);
        QCOMPARE(atoms.add(QString()), uint16_t(0));
    }

    void indicesOutsideTheLists() {
        QCOMPARE(Hotkeys::virtualKeyOf(-1), 0u);
        QCOMPARE(Hotkeys::virtualKeyOf(0), 0u);
        QCOMPARE(Hotkeys::virtualKeyOf(28), 0x2Cu);
        QCOMPARE(Hotkeys::virtualKeyOf(29), 0u);
        QCOMPARE(Hotkeys::modifierFlagsOf(-1), 0u);
        QCOMPARE(Hotkeys::modifierFlagsOf(3), unsigned(Hotkeys::ModAlt));
        QCOMPARE(Hotkeys::modifierFlagsOf(4), 0u);
    }

    void clashes_data() {
        QTest::addColumn<QList<int>>("fields");  // key1, mod1, key2, mod2, key3, mod3
        QTest::addColumn<int>("first");          // zero-based slots of the first clashing pair
        QTest::addColumn<int>("second");
        QTest::newRow("nothing chosen") << QList<int>{0, 0, 0, 0, 0, 0} << -1 << -1;
        QTest::newRow("F1 and Shift+F1") << QList<int>{2, 0, 2, 1, 0, 0} << -1 << -1;
        QTest::newRow("same on 1 and 3") << QList<int>{2, 0, 0, 0, 2, 0} << 0 << 2;
        QTest::newRow("same on 2 and 3") << QList<int>{0, 0, 5, 2, 5, 2} << 1 << 2;
        QTest::newRow("all three: the first pair") << QList<int>{5, 2, 5, 2, 5, 2} << 0 << 1;
        QTest::newRow("same modifier, no key") << QList<int>{0, 3, 0, 3, 0, 0} << -1 << -1;
        QTest::newRow("no selection counts as a key") << QList<int>{-1, 0, -1, 0, 2, 0} << 0 << 1;
        QTest::newRow("no selection, other modifier") << QList<int>{-1, 0, -1, 1, 0, 0} << -1 << -1;
        QTest::newRow("modifier without selection vs none") << QList<int>{2, -1, 0, 0, 2, 0} << -1 << -1;
        QTest::newRow("both modifiers without selection") << QList<int>{2, -1, 0, 0, 2, -1} << 0 << 2;
    }
    void clashes() {
        QFETCH(QList<int>, fields);
        QFETCH(int, first);
        QFETCH(int, second);
        const auto clash = Hotkeys::firstClash(
            {{Selection{fields[0], fields[1]}, Selection{fields[2], fields[3]}, Selection{fields[4], fields[5]}}});
        QCOMPARE(clash.first, first);
        QCOMPARE(clash.second, second);
    }
};

QTEST_GUILESS_MAIN(TestHotkeyLogic)
#include "test_hotkeylogic.moc"
