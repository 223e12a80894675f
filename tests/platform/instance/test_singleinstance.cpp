// One instance per desktop session (per X display), with the real program on
// the real window manager.
#include "platform/instance/SingleInstance.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using TestSupport::run;
using TestSupport::waitFor;

namespace {

QStringList windowsOfClass(const QString& cls) {
    QByteArray out;
    run("xdotool", {"search", "--classname", "--class", "^" + cls + "$"}, &out);
    QStringList ids;
    for (const QByteArray& line : out.split('\n'))
        if (!line.trimmed().isEmpty())
            ids.append(QString::fromLatin1(line.trimmed()));
    return ids;
}

QString prop(const QString& id, const QString& name) {
    QByteArray out;
    run("xprop", {"-id", id, name}, &out);
    return QString::fromUtf8(out);
}

QString activeWindow() {
    QByteArray out;
    run("xdotool", {"getactivewindow"}, &out);
    return QString::fromLatin1(out.trimmed());
}

// A second X server of the same user, as a remote session (VNC, xrdp) has,
// ended by its id when the test ends.
class SecondDisplay {
public:
    SecondDisplay() {
        server_.setProgram(QStringLiteral("Xvfb"));
        server_.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                              QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                              QStringLiteral("1280x800x24")});
        server_.start();
        if (!server_.waitForStarted() || !waitFor([&] { return server_.canReadLine(); }, 10000))
            return;
        const QString name = QStringLiteral(":") + QString::fromLatin1(server_.readLine().trimmed());
        // Serving clients, not only named.
        if (waitFor([&] { return run("xprop", {"-display", name, "-root", "-len", "1"}) == 0; }, 10000))
            name_ = name;
    }
    ~SecondDisplay() {
        server_.terminate();
        server_.waitForFinished(5000);
    }
    QString name() const { return name_; }
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), name_);
        return env;
    }

private:
    QProcess server_;
    QString name_;
};

// Top-level windows of that class on another display.
QStringList windowsOfClassOn(const SecondDisplay& display, const QString& cls) {
    QProcess p;
    p.setProcessEnvironment(display.environment());
    p.start("xdotool", {"search", "--classname", "--class", "^" + cls + "$"});
    p.waitForFinished(10000);
    return QString::fromLatin1(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// The shown windows of a process captioned "Fotomaru": its message boxes.
QStringList boxesOf(const QString& pid) {
    QByteArray out;
    run("xdotool", {"search", "--all", "--onlyvisible", "--pid", pid, "--name", "^Fotomaru$"}, &out);
    return QString::fromLatin1(out).split('\n', Qt::SkipEmptyParts);
}

// A copy of the program in its own folder, so its settings file lands there.
QString copyOfTheProgram(const QTemporaryDir& dir, const QByteArray& settings = {}) {
    const QString exe = dir.filePath("Fotomaru");
    QFile::copy(FOTOMARU_EXE, exe);
    if (!settings.isEmpty()) {
        QFile f(exe + QStringLiteral("_ユーザー設定.ini"));
        f.open(QIODevice::WriteOnly);
        f.write("\xEF\xBB\xBF[System]\r\n" + settings + "\r\n\r\n");
    }
    return exe;
}

}  // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT
private slots:
    void secondStartRestoresTheFirst_data() {
        QTest::addColumn<bool>("minimised");
        QTest::addColumn<QStringList>("secondArgs");
        QTest::newRow("minimised") << true << QStringList{};
        QTest::newRow("normal") << false << QStringList{};
        QTest::newRow("minimised, /min") << true << QStringList{"/min"};
    }
    void secondStartRestoresTheFirst() {
        QFETCH(bool, minimised);
        QFETCH(QStringList, secondArgs);
        // A copy of the program in its own folder, so its settings file lands there.
        QTemporaryDir dir;
        const QString exe = dir.filePath("Fotomaru");
        QVERIFY(QFile::copy(FOTOMARU_EXE, exe));
        QProcess first;
        first.start(exe, {});
        QVERIFY(first.waitForStarted());
        QStringList ids;
        QVERIFY(waitFor([&] { ids = windowsOfClass("TForm1"); return ids.size() == 1; }, 15000));
        const QString id = ids.first();
        QVERIFY(waitFor([&] { return prop(id, "WM_STATE").contains("Normal"); }));
        // Another window takes the focus, so "to the front" means something.
        QProcess other;
        other.start("xterm", {"-geometry", "80x24+100+100"});
        QVERIFY(waitFor([&] { return !activeWindow().isEmpty() && activeWindow() != id; }, 10000));
        if (minimised) {
            run("xdotool", {"windowminimize", id});
            QVERIFY(waitFor([&] { return prop(id, "WM_STATE").contains("Iconic"); }));
        }

        QProcess second;
        second.start(exe, secondArgs);
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);

        QVERIFY(prop(id, "WM_STATE").contains("Normal"));
        QCOMPARE(activeWindow(), id);
        QCOMPARE(windowsOfClass("TForm1"), QStringList{id});
        // The second instance opened no window and wrote nothing.
        QVERIFY(!QFile::exists(exe + QStringLiteral("_ユーザー設定.ini")));

        other.kill();
        other.waitForFinished();
        first.terminate();
        first.waitForFinished(5000);
    }

    // The lock is named after the display, however DISPLAY spells it.
    void lockName_data() {
        QTest::addColumn<QByteArray>("display");
        QTest::addColumn<QString>("name");
        QTest::newRow("local") << QByteArray(":0") << "Fotomaru-:0";
        QTest::newRow("with a screen number") << QByteArray(":0.0") << "Fotomaru-:0";
        QTest::newRow("another screen of it") << QByteArray(":1.1") << "Fotomaru-:1";
        QTest::newRow("through the local socket") << QByteArray("unix:2") << "Fotomaru-:2";
        QTest::newRow("forwarded") << QByteArray("localhost:10.0") << "Fotomaru-localhost:10";
        QTest::newRow("a path") << QByteArray("/tmp/launch-x/org.xquartz:0") << "Fotomaru-_tmp_launch-x_org.xquartz:0";
        QTest::newRow("none") << QByteArray() << "Fotomaru";
    }
    void lockName() {
        QFETCH(QByteArray, display);
        QFETCH(QString, name);
        QCOMPARE(instanceLockName(QStringLiteral("Fotomaru"), display), name);
    }

    // A user's local session and remote session share the runtime folder: a
    // start in the second session is an instance of its own, on its own display.
    void anotherDisplayRunsItsOwnInstance() {
        SecondDisplay other;
        QVERIFY2(!other.name().isEmpty(), "the second X server did not start");
        QTemporaryDir dir;
        const QString exe = copyOfTheProgram(dir);
        QProcess first;
        first.start(exe, {});
        QVERIFY(waitFor([&] { return windowsOfClass("TForm1").size() == 1; }, 15000));

        QProcess second;
        second.setProcessEnvironment(other.environment());
        second.start(exe, {});
        QVERIFY(second.waitForStarted());
        QVERIFY2(waitFor([&] { return windowsOfClassOn(other, "TForm1").size() == 1; }, 15000),
                 qPrintable(QStringLiteral("no window on the second display; the start ended with %1: %2")
                                .arg(second.exitCode())
                                .arg(QString::fromLocal8Bit(second.readAllStandardError()))));
        QCOMPARE(second.state(), QProcess::Running);
        QCOMPARE(windowsOfClass("TForm1").size(), 1);
        second.terminate();
        second.waitForFinished(5000);
        first.terminate();
        first.waitForFinished(5000);
    }

    // The lock is held but no main window of it is on this display (here: the
    // first start still shows its size-cap notice): the second start says so
    // on its error output and in a box captioned "Fotomaru", instead of ending
    // without a word.
    void lockHeldWithoutAWindowSaysSo() {
        QTemporaryDir dir;
        const QString exe = copyOfTheProgram(dir, "FolderCapacityEnabled=1");
        QProcess first;
        first.start(exe, {});
        QVERIFY(first.waitForStarted());
        const QString firstPid = QString::number(first.processId());
        QVERIFY(waitFor([&] { return !boxesOf(firstPid).isEmpty(); }, 15000));
        QVERIFY(windowsOfClass("TForm1").isEmpty());

        QProcess second;
        second.start(exe, {});
        QVERIFY(second.waitForStarted());
        const QString secondPid = QString::number(second.processId());
        QStringList box;
        QVERIFY2(waitFor([&] { return !(box = boxesOf(secondPid)).isEmpty() || second.state() == QProcess::NotRunning; },
                         20000),
                 "the second start neither ended nor said anything");
        QVERIFY2(!box.isEmpty(), "the second start ended without a word");
        const QString said = QString::fromUtf8(second.readAllStandardError());
        QVERIFY2(said.contains(QStringLiteral("既に起動しています")), qPrintable(said));
        // OK, as the user presses it. (The helpers turn the event loop, so the
        // process's end may be noticed there: its state tells.)
        run("xdotool", {"windowactivate", "--sync", box.first(), "key", "Return"});
        QVERIFY(waitFor([&] { return second.state() == QProcess::NotRunning; }, 10000));
        QCOMPARE(second.exitCode(), 1);
        first.terminate();
        first.waitForFinished(5000);
    }

    // Another local user has taken the folder the lock would fall back to,
    // and the runtime folder is open to everyone: the program does not start,
    // and says why on its error output and in a box captioned "Fotomaru".
    void noPrivateFolderRefusesToStart() {
        QTemporaryDir dir;
        const QString exe = copyOfTheProgram(dir);
        const QString shared = dir.filePath(QStringLiteral("shared"));
        const QString tmp = dir.filePath(QStringLiteral("tmp"));
        const QString taken = tmp + QStringLiteral("/fotomaru-%1").arg(::getuid());
        QVERIFY(QDir().mkpath(shared) && QDir().mkpath(taken));
        QVERIFY(::chmod(QFile::encodeName(shared).constData(), 01777) == 0);
        if (::chown(QFile::encodeName(taken).constData(), 65534, 65534) != 0)
            QSKIP("giving a folder to another user needs root");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), shared);
        env.insert(QStringLiteral("TMPDIR"), tmp);
        QProcess start;
        start.setProcessEnvironment(env);
        start.start(exe, {});
        QVERIFY(start.waitForStarted());
        const QString pid = QString::number(start.processId());
        QStringList box;
        QVERIFY2(waitFor([&] { return !(box = boxesOf(pid)).isEmpty() || start.state() == QProcess::NotRunning; },
                         20000),
                 "the start neither ended nor said anything");
        QVERIFY2(!box.isEmpty(), "the start ended without a box");
        QVERIFY(windowsOfClass("TForm1").isEmpty());
        run("xdotool", {"windowactivate", "--sync", box.first(), "key", "Return"});
        QVERIFY(waitFor([&] { return start.state() == QProcess::NotRunning; }, 10000));
        QCOMPARE(start.exitCode(), 1);
        const QString said = QString::fromUtf8(start.readAllStandardError());
        QVERIFY2(said.contains(QStringLiteral("起動できません")) && said.contains(taken), qPrintable(said));
        QVERIFY(!QFile::exists(exe + QStringLiteral("_ユーザー設定.ini")));
    }

    void noOtherWindowCarriesTheMainClass() {
        // The dialogs exist from the start but only the main window is "TForm1".
        QTemporaryDir dir;
        const QString exe = dir.filePath("Fotomaru");
        QVERIFY(QFile::copy(FOTOMARU_EXE, exe));
        QProcess first;
        first.start(exe, {});
        QVERIFY(waitFor([&] { return windowsOfClass("TForm1").size() == 1; }, 15000));
        QByteArray out;
        run("xprop", {"-id", windowsOfClass("TForm1").first(), "WM_CLASS"}, &out);
        QVERIFY(out.contains("\"TForm1\""));
        first.terminate();
        first.waitForFinished(5000);
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "test_singleinstance.moc"
