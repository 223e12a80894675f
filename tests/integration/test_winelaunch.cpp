// The game client is a Windows program: at start-up it is started through
// wine (a recording stand-in on PATH here: the game is not ours to run), with
// WINEPREFIX taken from its ".../drive_c/..." path and its own folder as the
// working folder; a wrapper script starts directly; with no wine, a clear
// message names what is missing and nothing starts.
#include "support/FormFixture.h"

#include <QCheckBox>
#include <QtTest>

namespace {

// A program that writes down how it was started: its name, working folder,
// WINEPREFIX and arguments, one per line, then "end". Shell built-ins only, so
// it runs whatever PATH holds.
QByteArray recorder(const QString& name, const QString& record) {
    return "#!/bin/sh\n{ printf 'program=%s\\n' '" + name.toUtf8() +
           "'; printf 'cwd=%s\\n' \"$PWD\"; printf 'prefix=%s\\n' \"${WINEPREFIX-unset}\"; "
           "for a in \"$@\"; do printf 'arg=%s\\n' \"$a\"; done; printf 'end\\n'; } > '" +
           record.toUtf8() + "'\n";
}

// The lines a recorder wrote, once it has written all of them.
QStringList recorded(const QString& record) {
    QStringList lines;
    TestSupport::waitFor(
        [&] {
            lines = QString::fromUtf8(TestSupport::readFile(record)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            return lines.value(lines.size() - 1) == QStringLiteral("end");
        },
        10000);
    return lines.mid(0, lines.size() - 1);
}

// The DOS header every Windows program begins with.
QByteArray windowsProgram() {
    return QByteArray("MZ\x90\x00", 4) + QByteArray(60, '\0');
}

}  // namespace

class TestWineLaunch : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QByteArray savedPath_;
    QString record_;

private slots:
    void initTestCase() {
        savedPath_ = qgetenv("PATH");
        qunsetenv("WINEPREFIX");
        record_ = dir_.filePath(QStringLiteral("started.txt"));
        // The stand-in for wine, alone in its folder on PATH.
        QVERIFY(TestSupport::writeFile(dir_.filePath(QStringLiteral("bin/wine")),
                                       recorder(QStringLiteral("wine"), record_), true));
    }
    void init() { QFile::remove(record_); }
    void cleanup() { qputenv("PATH", savedPath_); }

    void startedThroughWine_data() {
        QTest::addColumn<QString>("program");  // relative to the test folder
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("prefix");   // relative to the test folder; "unset" for none
        const QString pf = QStringLiteral("prefix/drive_c/Program Files (x86)/");
        QTest::newRow("3D client in a Wine prefix")
            << pf + QStringLiteral("Electronic Arts/Ultima Online Enhanced/uopatch.exe") << windowsProgram()
            << QStringLiteral("prefix");
        QTest::newRow("companion tool in a Wine prefix") << pf + QStringLiteral("UOAssist/UOAssist.exe")
                                                         << windowsProgram() << QStringLiteral("prefix");
        QTest::newRow("2D client outside a prefix") << QStringLiteral("games/Ultima Online 2D/UO.exe")
                                                    << windowsProgram() << QStringLiteral("unset");
        QTest::newRow("a Windows program by its name alone") << QStringLiteral("games/UO.EXE") << QByteArray("data")
                                                             << QStringLiteral("unset");
    }
    void startedThroughWine() {
        QFETCH(QString, program);
        QFETCH(QByteArray, content);
        QFETCH(QString, prefix);
        const QString path = dir_.filePath(program);
        QVERIFY(TestSupport::writeFile(path, content, false));
        qputenv("PATH", QFile::encodeName(dir_.filePath(QStringLiteral("bin"))) + ':' + savedPath_);

        FormFixture f({QStringLiteral("ExecUOEnabled=1"), QStringLiteral("ExecUOApp=") + path});
        QCOMPARE(recorded(record_), (QStringList{QStringLiteral("program=wine"),
                                     QStringLiteral("cwd=") + QFileInfo(path).absolutePath(),
                                     QStringLiteral("prefix=") +
                                         (prefix == QStringLiteral("unset") ? prefix : dir_.filePath(prefix)),
                                     QStringLiteral("arg=") + path}));
        QCOMPARE(f.dialogs().all, QStringList());
    }

    // Many people start a Wine game through a script of their own: it runs as it is.
    void wrapperScriptStartsDirectly() {
        const QString script = dir_.filePath(QStringLiteral("start uo.sh"));
        QVERIFY(TestSupport::writeFile(script, recorder(QStringLiteral("script"), record_), true));
        qputenv("PATH", QFile::encodeName(dir_.filePath(QStringLiteral("bin"))) + ':' + savedPath_);
        FormFixture f({QStringLiteral("ExecUOEnabled=1"), QStringLiteral("ExecUOApp=") + script});
        const QStringList lines = recorded(record_);
        QCOMPARE(lines.value(0), QStringLiteral("program=script"));
        QCOMPARE(lines.size(), 3);  // no arguments
        QCOMPARE(f.dialogs().all, QStringList());
    }

    // No wine anywhere on PATH: the message names it, and nothing starts.
    void noWine() {
        const QString path = dir_.filePath(QStringLiteral("games/UO.exe"));
        QVERIFY(TestSupport::writeFile(path, windowsProgram(), false));
        const QString empty = dir_.filePath(QStringLiteral("empty"));
        QVERIFY(QDir().mkpath(empty));
        qputenv("PATH", QFile::encodeName(empty));
        FormFixture f({QStringLiteral("ExecUOEnabled=1"), QStringLiteral("ExecUOApp=") + path});
        QCOMPARE(f.dialogs().errors, QStringList());
        QCOMPARE(f.dialogs().messages.size(), 1);
        const QString message = f.dialogs().messages.first();
        QVERIFY2(message.contains(QStringLiteral("wine")) && message.contains(QStringLiteral("UO.exe")),
                 qPrintable(message));
        QTest::qWait(500);
        QVERIFY(!QFile::exists(record_));
        QVERIFY(controlOf<QCheckBox>(f.form(), "chk_ExecUO")->isChecked());
    }
};

QTEST_MAIN(TestWineLaunch)
#include "test_winelaunch.moc"
