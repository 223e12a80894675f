// The typed settings store over a real file: each key type reads its own way
// with its default, a change rewrites the file once with every other line
// kept, and a refused file is never written.
#include "settings/SettingsStore.h"
#include "support/TestDialogs.h"
#include "support/TestSupport.h"

#include <QtTest>

#include <sys/stat.h>

namespace {
const QByteArray kBom = "\xEF\xBB\xBF";
}  // namespace

class TestSettingsStore : public QObject {
    Q_OBJECT
private slots:
    // Values as the file has them, or each key's default.
    void typedValues_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("timerOn");
        QTest::addColumn<int>("timerEntry");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<int>("top");  // default given: -7
        QTest::newRow("empty file: the table's defaults") << QStringList{} << false << 3 << "Windows" << -7;
        QTest::newRow("as written") << QStringList{"TimerEnabled=1", "TimerNumber=5", "sThemeName=Obsidian", "Top2=40"}
                                    << true << 5 << "Obsidian" << 40;
        QTest::newRow("2 reads as on, hexadecimal numbers")
            << QStringList{"TimerEnabled=2", "TimerNumber=$A", "Top2=0x10"} << true << 10 << "Windows" << 16;
        QTest::newRow("not numbers: defaults") << QStringList{"TimerEnabled=yes", "TimerNumber=five", "Top2="}
                                               << false << 3 << "Windows" << -7;
        QTest::newRow("key names in another case") << QStringList{"timerenabled=1", "STHEMENAME=Carbon"} << true << 3
                                                   << "Carbon" << -7;
    }
    void typedValues() {
        QFETCH(QStringList, lines);
        QFETCH(bool, timerOn);
        QFETCH(int, timerEntry);
        QFETCH(QString, theme);
        QFETCH(int, top);
        TestSupport::FakeInstall install;
        install.writeSettingsLines(lines);
        TestDialogs dialogs;
        SettingsStore store(install.settingsPath(), dialogs);
        store.load();
        QCOMPARE(store.value(Setting::timerOn), timerOn);
        QCOMPARE(store.value(Setting::timerEntry), timerEntry);
        QCOMPARE(store.value(Setting::themeName), theme);
        QCOMPARE(store.value(Setting::windowTop, -7), top);
        QVERIFY(dialogs.all.isEmpty());
    }

    // One change is one replacement of the whole file: the other keys, unknown
    // sections and the order stay; a new key goes to the end of its section.
    void changeKeepsTheRestOfTheFile() {
        TestSupport::FakeInstall install;
        install.writeSettings(kBom + "[Other]\r\nx=1\r\n\r\n[System]\r\nTimerNumber=5\r\nFolder=/a\r\n\r\n");
        TestDialogs dialogs;
        SettingsStore store(install.settingsPath(), dialogs);
        store.load();
        store.change([](SettingsChange& c) {
            c.set(Setting::imageFolder, QStringLiteral("/b"));
            c.set(Setting::timerOn, true);
            c.set(Setting::windowLeft, -3);
        });
        QCOMPARE(install.settingsBytes(),
                 kBom + "[Other]\r\nx=1\r\n\r\n[System]\r\nTimerNumber=5\r\nFolder=/b\r\nTimerEnabled=1\r\nLeft2=-3\r\n\r\n");
        // What the store reports follows what it wrote.
        QCOMPARE(store.value(Setting::imageFolder), QStringLiteral("/b"));
        QCOMPARE(store.value(Setting::windowLeft, 0), -3);
        store.set(Setting::timerOn, false);
        QVERIFY(install.settingsBytes().contains("TimerEnabled=0\r\n"));
        store.change([](SettingsChange& c) { c.remove(Setting::soundNumber); });
        QVERIFY(!store.contains(Setting::soundNumber));
    }

    // A file the user could not have written is read as empty, told once, and
    // never written, not even by a later change.
    void refusedFileIsNeverWritten() {
        TestSupport::FakeInstall install;
        install.writeSettingsLines({QStringLiteral("TimerEnabled=1")});
        const QByteArray before = install.settingsBytes();
        QCOMPARE(::chown(QFile::encodeName(install.settingsPath()).constData(), 65534, 65534), 0);
        TestDialogs dialogs;
        SettingsStore store(install.settingsPath(), dialogs);
        store.load();
        QCOMPARE(dialogs.messages.size(), 1);
        QVERIFY(dialogs.messages.first().contains(QStringLiteral("初期設定で起動します")));
        QCOMPARE(store.value(Setting::timerOn), false);
        store.set(Setting::timerOn, true);
        QCOMPARE(install.settingsBytes(), before);
    }
};

QTEST_MAIN(TestSettingsStore)
#include "test_settingsstore.moc"
