// The main window made from a damaged settings file: another encoding, NUL
// bytes, lone CRs, a very long line, a huge file (up to the 1 MiB a settings
// file may have), random bytes, a file cut off mid-line. It opens without an
// error, takes every value it can read and the default for the rest, and its
// next write leaves a file that reads back.
#include "FaultFixtures.h"

#include "settings/IniFile.h"
#include "app/widgets/ReportingLineEdit.h"
#include "support/FormFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRandomGenerator>
#include <QtTest>

using namespace Faults;

namespace {

const QByteArray kBom = "\xEF\xBB\xBF";

QByteArray randomBytes(int n, quint32 seed) {
    QByteArray bytes(n, Qt::Uninitialized);
    QRandomGenerator rng(seed);
    for (char& c : bytes)
        c = char(rng.generate() & 0xFF);
    return bytes;
}

}  // namespace

class TestDamagedSettings : public QObject {
    Q_OBJECT
private slots:
    void damagedFileOpens_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("timer");      // the interval list's text (TimerNumber, default "4")
        QTest::addColumn<QString>("capacity");   // the size cap field (FolderCapacitySize, default "100")
        QTest::addColumn<bool>("clipboard");     // ToClipboard1Enabled (default off)
        const QByteArray good = "[System]\r\nTimerNumber=5\r\nFolderCapacitySize=7\r\nToClipboard1Enabled=1\r\n";
        QTest::newRow("intact") << kBom + good << "10" << "7" << true;
        QByteArray utf16("\xFF\xFE");
        for (QChar c : QString::fromLatin1(good))
            utf16 += char(c.unicode()), utf16 += '\0';
        QTest::newRow("UTF-16 file") << utf16 << "4" << "100" << false;
        QTest::newRow("Latin-1 value") << QByteArray("[System]\r\nFolder=C:\\Bilder\\Gr\xfc\xdf" "e\r\nTimerNumber=5\r\n")
                                       << "10" << "100" << false;
        QTest::newRow("NUL inside a value") << QByteArray("[System]\r\nTimerNumber=\0" "5\r\nFolderCapacitySize=7\r\n", 48)
                                            << "4" << "7" << false;
        QTest::newRow("NUL bytes between lines") << kBom + QByteArray("[System]\r\n\0\0\0\r\nTimerNumber=5\r\n", 30)
                                                 << "10" << "100" << false;
        QTest::newRow("lone CRs") << QByteArray("[System]\rTimerNumber=5\rFolderCapacitySize=7\r") << "10" << "7"
                                  << false;
        // Large files, up to the 1 MiB a settings file may have (a larger one is
        // not used at all; see the settings file's trust test).
        QTest::newRow("very long line") << kBom + "[System]\r\nFolder=" + QByteArray((1 << 20) - 64, 'a') +
                                               "\r\nTimerNumber=5\r\n"
                                        << "10" << "100" << false;
        QByteArray huge = kBom + "[Other]\r\n";
        huge.reserve(1 << 20);
        for (int i = 0; huge.size() + 100 + good.size() < (1 << 20); ++i)
            huge += "key" + QByteArray::number(i) + "=some value of the other section\r\n";
        QTest::newRow("huge file") << huge + good << "10" << "7" << true;
        QByteArray headers = kBom;
        for (int i = 0; i < 80000; ++i)  // room for the empty line written after each
            headers += "[s" + QByteArray::number(i) + "]\r\n";
        QTest::newRow("a great many sections") << headers + good << "10" << "7" << true;
        QTest::newRow("random bytes") << randomBytes(65536, 1) << "4" << "100" << false;
        QTest::newRow("random bytes before the section") << randomBytes(4096, 2) + "\r\n" + good << "10" << "7" << true;
        QTest::newRow("cut off mid-line") << kBom + "[System]\r\nTimerNumber=5\r\nFolderCapa" << "10" << "100"
                                          << false;
        QTest::newRow("cut off in a value") << kBom + "[System]\r\nTimerNumber=1" << "2" << "100" << false;
        QTest::newRow("only a byte-order mark") << kBom << "4" << "100" << false;
        QTest::newRow("empty") << QByteArray() << "4" << "100" << false;
        QTest::newRow("out-of-range numbers") << QByteArray("[System]\r\nTimerNumber=99999999999\r\n"
                                                            "FolderCapacitySize=-99999999999\r\n")
                                              << "4" << "100" << false;
    }
    void damagedFileOpens() {
        QFETCH(QByteArray, file);
        QFETCH(QString, timer);
        QFETCH(QString, capacity);
        QFETCH(bool, clipboard);
        FormFixture f([&](TestSupport::FakeInstall& install) { install.writeSettings(file); }, {}, false);
        QCOMPARE(f.dialogs().errors, QStringList());
        QCOMPARE(controlOf<QComboBox>(f.form(), "cb_Timer")->currentText(), timer);
        QCOMPARE(controlOf<ReportingLineEdit>(f.form(), "edt_Capa")->text(), capacity);
        QCOMPARE(controlOf<QCheckBox>(f.form(), "cb_Key1_ToClipboard")->isChecked(), clipboard);

        // The next write leaves a whole file that reads back the same values.
        controlOf<QCheckBox>(f.form(), "cb_Key2_ToClipboard")->setChecked(true);
        QCOMPARE(f.dialogs().errors, QStringList());
        const QByteArray written = f.install().settingsBytes();
        QVERIFY(written.startsWith(kBom));
        QVERIFY(written.endsWith("\r\n\r\n"));
        const IniFile back(f.install().settingsPath());
        QVERIFY(back.readBool(QStringLiteral("System"), QStringLiteral("ToClipboard2Enabled"), false));
        QCOMPARE(back.readBool(QStringLiteral("System"), QStringLiteral("ToClipboard1Enabled"), false), clipboard);
        QCOMPARE(IniFile::fromBytes(written).toBytes(), written);
    }
};

QTEST_MAIN(TestDamagedSettings)
#include "test_damagedsettings.moc"
