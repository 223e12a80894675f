// The settings file format, byte for byte.
#include "platform/FotomaruError.h"
#include "settings/IniFile.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// Output starts with these three bytes even when the input had none, so the expected bytes below
// are built as BOM plus text.
const QByteArray BOM("\xEF\xBB\xBF");
// The file is closed on return, so a test can change its mode or read it straight away.
void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}
}  // namespace

// Most tests work in memory, from fromBytes through reads and writes to toBytes; the last ones use
// a real path, where changes reach the disk only with updateFile.
class TestIniFile : public QObject {
    Q_OBJECT
private slots:
    // No valid row expects 77, so a result of 77 can only mean that the text was rejected and the
    // default returned.
    void integers_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");  // 77 = the default
        QTest::newRow("decimal") << "946" << 946;
        QTest::newRow("negative") << "-5" << -5;
        QTest::newRow("plus") << "+12" << 12;
        QTest::newRow("hex 0x") << "0x1F" << 31;
        QTest::newRow("hex 0X") << "0X10" << 16;
        QTest::newRow("hex $") << "$FF" << 255;
        // Hex digits fill the 32 bits as they are, so $FFFFFFFF is -1. Decimal text does not wrap:
        // 2147483648, one above the largest int, gives the default.
        QTest::newRow("hex all ones") << "$FFFFFFFF" << -1;
        QTest::newRow("int max") << "2147483647" << 2147483647;
        // 2147483648 does not fit an int, so the literal is a long long, negated and then
        // narrowed.
        QTest::newRow("int min") << "-2147483648" << int(-2147483648LL);
        QTest::newRow("overflow") << "2147483648" << 77;
        QTest::newRow("text") << "abc" << 77;
        QTest::newRow("empty") << "" << 77;
        QTest::newRow("trailing junk") << "12a" << 77;
        QTest::newRow("decimal point") << "1.5" << 77;
        QTest::newRow("bare prefix") << "0x" << 77;
        // Only ASCII digits count as a number, even though these characters are digits in Unicode.
        QTest::newRow("full-width digits") << "１２" << 77;
    }
    void integers() {
        QFETCH(QString, text);
        QFETCH(int, expected);
        // The value passes through the whole parser as UTF-8 bytes, not just through the number
        // conversion. The empty row becomes the line "K=", a key that exists but has no number.
        const IniFile ini = IniFile::fromBytes(("[System]\r\nK=" + text + "\r\n").toUtf8());
        QCOMPARE(ini.readInteger("System", "K", 77), expected);
    }

    // A boolean is read as a number: anything but 0 is true, and text that is no number gives the
    // default. That is why abc appears with both defaults.
    void booleans_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("def");
        QTest::addColumn<bool>("expected");
        QTest::newRow("1") << "1" << false << true;
        QTest::newRow("0") << "0" << true << false;
        QTest::newRow("2 is true") << "2" << false << true;
        QTest::newRow("-1 is true") << "-1" << false << true;
        QTest::newRow("abc -> default true") << "abc" << true << true;
        QTest::newRow("abc -> default false") << "abc" << false << false;
        QTest::newRow("true text is not a number") << "true" << false << false;
    }
    void booleans() {
        QFETCH(QString, text);
        QFETCH(bool, def);
        QFETCH(bool, expected);
        const IniFile ini = IniFile::fromBytes(("[System]\r\nB=" + text + "\r\n").toUtf8());
        QCOMPARE(ini.readBool("System", "B", def), expected);
    }

    void readingRules() {
        // No BOM, LF endings, blanks around names and values, a comment,
        // names in another case, an unknown section, a lone CR.
        const QByteArray text =
            "; a comment\n"
            "[system]\n"
            "  Folder =  /home/user/スクショ  \n"
            "top2=12\r"
            "Unknown=keep me\n"
            "[Other]\n"
            "x=1\n";
        const IniFile ini = IniFile::fromBytes(text);
        // The section is [system] in the text and the key is Folder, so both lookups ignore case.
        // The blanks around the value are gone.
        QCOMPARE(ini.readString("System", "folder", "?"), QStringLiteral("/home/user/スクショ"));
        // The lone CR has to end the line. Otherwise the value would run on into "Unknown=keep me"
        // and the read would return the default 0.
        QCOMPARE(ini.readInteger("SYSTEM", "Top2", 0), 12);
        QCOMPARE(ini.readString("System", "Missing", "def"), QStringLiteral("def"));
        QVERIFY(!ini.valueExists("System", "; a comment"));
    }

    void writeKeepsUnknownAndDropsComments() {
        const QByteArray in =
            "; comment\r\n"
            "[System]\r\n"
            "Folder=/a\r\n"
            "Unknown=stays\r\n"
            "\r\n"
            "[Other]\r\n"
            "k=v\r\n";
        // The four writes cover a key that exists, two new keys in a section that exists, and a
        // new section. New keys follow in the order of the calls, so Top2 comes before
        // TimerEnabled.
        IniFile ini = IniFile::fromBytes(in);
        ini.writeString("System", "FOLDER", "/b");    // replaced in place, original name kept
        ini.writeInteger("System", "Top2", -5);       // new key at the end of its section
        ini.writeBool("System", "TimerEnabled", true);
        ini.writeString("Third", "n", "1");           // new section at the end
        // Each section is followed by one blank line, the last one too, although the input had
        // none after k=v.
        const QByteArray expected = BOM +
                                    "[System]\r\n"
                                    "Folder=/b\r\n"
                                    "Unknown=stays\r\n"
                                    "Top2=-5\r\n"
                                    "TimerEnabled=1\r\n"
                                    "\r\n"
                                    "[Other]\r\n"
                                    "k=v\r\n"
                                    "\r\n"
                                    "[Third]\r\n"
                                    "n=1\r\n"
                                    "\r\n";
        QCOMPARE(ini.toBytes(), expected);
    }

    void keysDifferingInCaseAreOneKey() {
        IniFile ini = IniFile::fromBytes("[System]\r\nsoundname=a\r\n");
        ini.writeString("System", "SoundName", "b");
        QCOMPARE(ini.toBytes(), BOM + "[System]\r\nsoundname=b\r\n\r\n");
        // Deleting the last key leaves the section header in place.
        ini.deleteKey("System", "SOUNDNAME");
        QCOMPARE(ini.toBytes(), BOM + "[System]\r\n\r\n");
    }

    void booleanTwoIsWrittenBackAsOne() {
        IniFile ini = IniFile::fromBytes("[System]\r\nSoundEnabled=2\r\n");
        QVERIFY(ini.readBool("System", "SoundEnabled", false));
        // The number itself is lost on the way through bool: 2 reads as true, and true is written
        // as 1.
        ini.writeBool("System", "SoundEnabled", ini.readBool("System", "SoundEnabled", false));
        QCOMPARE(ini.toBytes(), BOM + "[System]\r\nSoundEnabled=1\r\n\r\n");
    }

    void valueWithALineBreakIsRefused() {
        // A folder name may hold a line break on Linux; written as it is, the
        // rest of the name would become keys of the file.
        IniFile ini = IniFile::fromBytes("[System]\r\nX=1\r\n");
        // Both LF and CR end a line when the file is read, so either must be refused. The first
        // value would otherwise add a second X line holding 99.
        for (const char* value : {"/tmp/a\nX=99", "/tmp/a\rb"})
            QVERIFY_THROWS_EXCEPTION(FotomaruError, ini.writeString("System", "Folder", QString::fromUtf8(value)));
        // The refusal comes before any change: no Folder key was added and X is still 1.
        QCOMPARE(ini.toBytes(), BOM + "[System]\r\nX=1\r\n\r\n");
    }

    void fuzzFindings() {
        // Inputs found by fuzzing: each must read, write and read back unchanged.
        // (Lengths written out: the NUL bytes are part of the inputs.)
        const QByteArray cases[] = {
            QByteArray("x\r[System]\nX=$FF\n=\nnokey\n"),
            QByteArray("[System]\n=\n==\n[\n]\n[]\n\0\0\0", 24),
            QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF[System]\nA=\0b\n", 20),
            QByteArray("\n\xEF\xBB\xBF;[Other]\r\nk=v\r\r\n[Oth\n\n; \r\nj\n"),
        };
        // The first pass may tidy the input, for example by dropping comments, so its output is
        // compared with a second pass and not with the input. Once written, the form must be
        // stable.
        for (const QByteArray& input : cases) {
            const QByteArray once = IniFile::fromBytes(input).toBytes();
            QCOMPARE(IniFile::fromBytes(once).toBytes(), once);
        }
    }

    void invalidUtf8ReadsWithoutLosingTheRest() {
        // The bytes FF and FE never occur in valid UTF-8. The key on the next line must still be
        // found.
        const QByteArray text = "[System]\r\nFolder=\xFF\xFE bad\r\nX=7\r\n";
        const IniFile ini = IniFile::fromBytes(text);
        QCOMPARE(ini.readInteger("System", "X", 0), 7);
    }

    void writeIntoAVanishedFolderFails() {
        QTemporaryDir dir;
        const QString path = dir.filePath("gone/s.ini");
        // The folder gone is never created. Opening and changing the settings still work, since
        // both stay in memory; only updateFile meets the missing folder and throws.
        IniFile ini(path);
        ini.writeInteger("System", "X", 2);
        QVERIFY_THROWS_EXCEPTION(FotomaruError, ini.updateFile());
        QVERIFY(!QFile::exists(path));
    }

    void updateFileCreatesAndReplaces() {
        QTemporaryDir dir;
        const QString path = dir.filePath("Fotomaru_ユーザー設定.ini");
        {
            IniFile ini(path);  // missing: empty
            // Reading a missing key returns the default and does not store it: the file written
            // below holds only X=10.
            QCOMPARE(ini.readInteger("System", "X", 3), 3);
            ini.writeInteger("System", "X", 10);
            ini.updateFile();
        }
        QCOMPARE(TestSupport::readFile(path), BOM + "[System]\r\nX=10\r\n\r\n");
        // A second object has to load the value from the disk, so this proves the written file
        // reads back.
        IniFile again(path);
        QCOMPARE(again.readInteger("System", "X", 0), 10);
        // No temporary file is left beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    void failedWriteKeepsTheOldFile_data() {
        QTest::addColumn<bool>("readOnlyFolder");
        // Mode 0500 forbids new or replaced entries in the folder, while the file itself stays
        // writable. The other row is the reverse: mode 0400 on the file in a writable folder,
        // where a rename over it would be allowed by the system.
        QTest::newRow("read-only folder") << true;
        QTest::newRow("read-only file") << false;
    }
    // Root ignores the folder's permissions, so that row needs an ordinary user;
    // a read-only file is refused for everyone.
    void failedWriteKeepsTheOldFile() {
        QFETCH(bool, readOnlyFolder);
        if (readOnlyFolder && ::geteuid() == 0)
            QSKIP("root ignores folder permissions");
        QTemporaryDir dir;
        const QString path = dir.filePath("s.ini");
        // This is exactly the form toBytes produces, but with X=1, so a save that got through
        // would show as X=2.
        const QByteArray old = BOM + "[System]\r\nX=1\r\n\r\n";
        writeAll(path, old);
        if (readOnlyFolder)
            ::chmod(QFile::encodeName(dir.path()).constData(), 0500);
        else
            ::chmod(QFile::encodeName(path).constData(), 0400);
        // Both modes leave the owner the right to read, so loading succeeds and the failure can
        // only come from the save.
        IniFile ini(path);
        ini.writeInteger("System", "X", 2);
        QVERIFY_THROWS_EXCEPTION(FotomaruError, ini.updateFile());
        ::chmod(QFile::encodeName(dir.path()).constData(), 0700);
        // The folder is back at 0700 by now, which also lets the temporary folder be removed at
        // the end.
        QCOMPARE(TestSupport::readFile(path), old);
    }
};

// No widgets are used, so a core application is enough and the test runs without a display.
QTEST_GUILESS_MAIN(TestIniFile)
#include "test_inifile.moc"
