// Programs we start get the user's own environment: on a Wayland desktop the
// window runs on XWayland because Fotomaru sets QT_QPA_PLATFORM=xcb for itself,
// and that must not reach the game client, the desktop's default handler or
// wine. The real program starts a real program here (a script that writes its
// environment down); only wine is a stand-in, as the game is not ours to run.
#include "support/TestSupport.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using TestSupport::waitFor;

namespace {

// Writes the environment it was started with, then "end".
QByteArray environmentRecorder(const QString& record) {
    return "#!/bin/sh\n{ env; printf 'end\\n'; } > '" + record.toUtf8() + "'\n";
}

// The variables a recorder wrote, once it has written all of them.
QMap<QString, QString> recorded(const QString& record) {
    QStringList lines;
    waitFor(
        [&] {
            lines = QString::fromUtf8(TestSupport::readFile(record)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            return lines.value(lines.size() - 1) == QStringLiteral("end");
        },
        15000);
    QMap<QString, QString> variables;
    for (const QString& line : lines.mid(0, lines.size() - 1))
        variables.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1));
    return variables;
}

}  // namespace

class TestStartedEnvironment : public QObject {
    Q_OBJECT

private slots:
    void startedProgramsGetTheUsersEnvironment_data() {
        QTest::addColumn<QString>("way");          // how the game client is started
        QTest::addColumn<QString>("usersPlugin");  // QT_QPA_PLATFORM the user set; empty for none
        QTest::newRow("a program, on a Wayland desktop") << "program" << "";
        QTest::newRow("a document through the default handler") << "document" << "";
        QTest::newRow("a Windows program through wine") << "wine" << "";
        // What the user chose is theirs, and stays.
        QTest::newRow("the user's own plugin choice") << "program" << "xcb";
    }
    void startedProgramsGetTheUsersEnvironment() {
        QFETCH(QString, way);
        QFETCH(QString, usersPlugin);
        QTemporaryDir dir;
        const QString record = dir.filePath(QStringLiteral("environment.txt"));
        const QString recorder = dir.filePath(QStringLiteral("bin/recorder"));
        QVERIFY(TestSupport::writeFile(recorder, environmentRecorder(record), true));

        QString game;
        if (way == QStringLiteral("program")) {
            game = recorder;
        } else if (way == QStringLiteral("document")) {
            // The desktop's default handler for text is the recorder (a data
            // folder and mimeapps.list of this test's own).
            game = dir.filePath(QStringLiteral("notes.txt"));
            QVERIFY(TestSupport::writeFile(game, "notes\n"));
            QVERIFY(TestSupport::writeFile(dir.filePath(QStringLiteral("data/applications/recorder.desktop")),
                                           "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" +
                                               recorder.toUtf8() + " %f\nMimeType=text/plain;\n"));
            QVERIFY(TestSupport::writeFile(dir.filePath(QStringLiteral("config/mimeapps.list")),
                                           "[Default Applications]\ntext/plain=recorder.desktop\n"));
        } else {
            game = dir.filePath(QStringLiteral("games/UO.exe"));
            QVERIFY(TestSupport::writeFile(game, QByteArray("MZ\x90\x00", 4) + QByteArray(60, '\0')));
            QVERIFY(QFile::copy(recorder, dir.filePath(QStringLiteral("bin/wine"))));
        }

        // A copy of the program with its settings beside it: start the game client at start-up.
        const QString exe = dir.filePath(QStringLiteral("Fotomaru"));
        QVERIFY(QFile::copy(FOTOMARU_EXE, exe));
        QVERIFY(TestSupport::writeFile(exe + QStringLiteral("_ユーザー設定.ini"),
                                       "\xEF\xBB\xBF[System]\r\nExecUOEnabled=1\r\nExecUOApp=" + game.toUtf8() +
                                           "\r\n\r\n"));

        // A Wayland desktop with XWayland: WAYLAND_DISPLAY names a compositor
        // that is not there, so the window runs on this X display.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-fotomaru-test-none"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        if (!usersPlugin.isEmpty())
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), usersPlugin);
        env.insert(QStringLiteral("FOTOMARU_TEST_USERS_OWN"), QStringLiteral("kept"));
        env.insert(QStringLiteral("PATH"), dir.filePath(QStringLiteral("bin")) + QLatin1Char(':') + env.value("PATH"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        env.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
        QProcess fotomaru;
        fotomaru.setProcessEnvironment(env);
        fotomaru.setProgram(exe);
        fotomaru.start();
        QVERIFY(fotomaru.waitForStarted());
        const auto stop = qScopeGuard([&] {
            fotomaru.terminate();
            if (!fotomaru.waitForFinished(10000)) {
                fotomaru.kill();
                fotomaru.waitForFinished();
            }
        });

        const QMap<QString, QString> started = recorded(record);
        QVERIFY2(!started.isEmpty(), qPrintable(QStringLiteral("nothing was started; Fotomaru said: ") +
                                                QString::fromLocal8Bit(fotomaru.readAllStandardError())));
        QCOMPARE(started.value(QStringLiteral("FOTOMARU_TEST_USERS_OWN")), QStringLiteral("kept"));
        QCOMPARE(started.value(QStringLiteral("WAYLAND_DISPLAY")), QStringLiteral("wayland-fotomaru-test-none"));
        QCOMPARE(started.contains(QStringLiteral("QT_QPA_PLATFORM")), !usersPlugin.isEmpty());
        QCOMPARE(started.value(QStringLiteral("QT_QPA_PLATFORM")), usersPlugin);
    }
};

QTEST_GUILESS_MAIN(TestStartedEnvironment)
#include "test_startedenvironment.moc"
