// The game client: which processes count as the game, when the chosen program
// is started at start-up and how, and choosing the program.
#include "integration/GameClient.h"
#include "platform/programs/ProcessList.h"
#include "support/FormFixture.h"
#include "support/TestLauncher.h"

#include <QCheckBox>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

#include "app/widgets/ClickableLabel.h"

namespace {

// A copy of a small program under another name, running until the end of the test.
class NamedProcess {
public:
    // Running a renamed copy makes the kernel's name, the executable link and the first argument
    // all carry the wanted name. An old copy is removed first because QFile::copy does not
    // overwrite. If copying fails nothing is started and pid() stays 0.
    NamedProcess(const QString& folder, const QString& name) {
        path_ = folder + QLatin1Char('/') + name;
        QFile::remove(path_);
        if (!QFile::copy(QStringLiteral("/bin/sleep"), path_))
            return;
        process_.start(path_, {QStringLiteral("60")});
        process_.waitForStarted(5000);
    }
    ~NamedProcess() {
        // Waiting after the kill lets the process vanish from /proc before the next row. A
        // leftover client.exe would make a following row that expects no game fail.
        process_.kill();
        process_.waitForFinished(5000);
    }
    int pid() const { return int(process_.processId()); }
    QString path() const { return path_; }

private:
    QString path_;
    QProcess process_;
};

// A program started the way Wine starts a Windows program: its first argument
// is the Windows path, while the running executable is something else.
class WineLikeProcess {
public:
    // With bash -c, the argument after the script text becomes $0, so the Windows path reaches
    // exec -a without being parsed by the shell. exec replaces bash in the same process, which
    // keeps pid() valid for the sleep that follows.
    explicit WineLikeProcess(const QString& windowsPath) {
        process_.start(QStringLiteral("bash"),
                       {QStringLiteral("-c"), QStringLiteral("exec -a \"$0\" sleep 60"), windowsPath});
        process_.waitForStarted(5000);
        // Wait until bash has replaced itself with the program; the kernel
        // names the process a moment before its arguments can be read.
        TestSupport::waitFor([&] {
            // Both conditions are needed: the name alone could match while the arguments still
            // read as empty. The result of the wait is not examined here; the test's own
            // comparisons show whether it succeeded.
            const ProcessNames p = readProcessNames(pid());
            return p.comm == QStringLiteral("sleep") && !p.argv0Name.isEmpty();
        });
    }
    ~WineLikeProcess() {
        process_.kill();
        process_.waitForFinished(5000);
    }
    int pid() const { return int(process_.processId()); }

private:
    QProcess process_;
};

}  // namespace

class TestGameClient : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    // Points into the fixture made by the latest makeForm call and does not own it. It is usable
    // as long as that fixture lives, so tests keep the returned pointer in a local variable.
    TestLauncher* launcher_ = nullptr;

    // The windows with a recorder in place of starting programs.
    std::unique_ptr<FormFixture> makeForm(const QStringList& lines, bool show = true) {
        // The given lines become the stored settings the windows start with. Launches are recorded
        // instead of carried out, so a start-up launch can be checked without running the program.
        FormFixture::Options options;
        options.settingsLines = lines;
        options.show = show;
        options.recordLaunches = true;
        auto fx = std::make_unique<FormFixture>(options);
        launcher_ = &fx->launcher();
        return fx;
    }

private slots:

    void namesFromProc_data() {
        QTest::addColumn<QByteArray>("comm");
        QTest::addColumn<QString>("exe");
        QTest::addColumn<QByteArray>("cmdline");
        QTest::addColumn<QStringList>("names");  // comm, exe name, argv0 name
        QTest::addColumn<bool>("game");
        // Builds the text the way /proc/<pid>/cmdline holds it, with a zero byte after every
        // argument, including the last.
        auto args = [](std::initializer_list<const char*> list) {
            QByteArray out;
            for (const char* a : list)
                out.append(a).append('\0');
            return out;
        };
        QTest::newRow("native client") << QByteArray("client.exe\n") << "/games/client.exe"
                                       << args({"/games/client.exe", "-x"})
                                       << QStringList{"client.exe", "client.exe", "client.exe"} << true;
        // Under Wine the executable link names the loader, so the game has to be recognised by the
        // kernel's name or by the first argument. The latter is a Windows path, whose file name
        // begins after the last backslash.
        QTest::newRow("under Wine") << QByteArray("UOSA.exe\n") << "/usr/lib/wine/wine64-preloader"
                                    << args({"C:\\Program Files\\UO\\UOSA.exe"})
                                    << QStringList{"UOSA.exe", "wine64-preloader", "UOSA.exe"} << true;
        QTest::newRow("Wine, name only in the arguments")
            << QByteArray("wine-preloader\n") << "/usr/bin/wine-preloader" << args({"Z:\\uo\\client.exe"})
            << QStringList{"wine-preloader", "wine-preloader", "client.exe"} << true;
        // With no executable link and no arguments readable, the kernel's name alone is enough to
        // count as the game.
        QTest::newRow("other user's process: no exe") << QByteArray("client.exe\n") << "" << QByteArray()
                                                      << QStringList{"client.exe", "", ""} << true;
        // The kernel appends " (deleted)" to the link of a removed executable. The suffix must be
        // dropped before comparing; here the executable's name is the single one of the three that
        // matches.
        QTest::newRow("deleted executable") << QByteArray("x\n") << "/tmp/UOSA.exe (deleted)" << args({"x"})
                                            << QStringList{"x", "UOSA.exe", "x"} << true;
        QTest::newRow("letter case counts") << QByteArray("Client.exe\n") << "/g/Client.exe" << args({"/g/Client.exe"})
                                            << QStringList{"Client.exe", "Client.exe", "Client.exe"} << false;
        QTest::newRow("companion tool") << QByteArray("UOAssist.exe\n") << "/g/UOAssist.exe" << args({"UOAssist.exe"})
                                        << QStringList{"UOAssist.exe", "UOAssist.exe", "UOAssist.exe"} << false;
        // The kernel keeps 15 characters of a name, and "client.exe_back" is exactly 15. Such a
        // cut name must not pass as client.exe because of how it begins.
        QTest::newRow("name cut by the kernel") << QByteArray("client.exe_back\n") << "" << QByteArray()
                                                << QStringList{"client.exe_back", "", ""} << false;
        QTest::newRow("kernel thread") << QByteArray("kworker/0:1\n") << "" << QByteArray()
                                       << QStringList{"kworker/0:1", "", ""} << false;
    }
    void namesFromProc() {
        QFETCH(QByteArray, comm);
        QFETCH(QString, exe);
        QFETCH(QByteArray, cmdline);
        QFETCH(QStringList, names);
        QFETCH(bool, game);
        const ProcessNames p = processNamesFrom(42, comm, exe, cmdline);
        QCOMPARE(QStringList({p.comm, p.exeName, p.argv0Name}), names);
        QCOMPARE(GameClient::isGameClient(p), game);
    }

    // Real processes, read from /proc.
    void runningProcessCounts_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("game");
        QTest::newRow("client.exe") << "client.exe" << true;
        QTest::newRow("UOSA.exe") << "UOSA.exe" << true;
        QTest::newRow("Client.exe") << "Client.exe" << false;
        QTest::newRow("uosa.exe") << "uosa.exe" << false;
        QTest::newRow("client.exe.old") << "client.exe.old" << false;
        // This name has 19 characters, so the kernel's copy is cut to "client.exe-laun". The test
        // still expects the full name in exeName, which comes from the executable link and has no
        // such limit.
        QTest::newRow("a name longer than the kernel keeps") << "client.exe-launcher" << false;
    }
    void runningProcessCounts() {
        QFETCH(QString, name);
        QFETCH(bool, game);
        NamedProcess proc(dir_.path(), name);
        QVERIFY(proc.pid() > 0);
        const ProcessNames p = readProcessNames(proc.pid());
        QCOMPARE(p.pid, proc.pid());
        QCOMPARE(p.exeName, name);
        QCOMPARE(GameClient::isGameClient(p), game);
        // The launcher looks at the whole process list, not just at proc. The rows that expect
        // false therefore need a machine on which no real game client is running. The window is
        // not shown, as only the launcher is of interest.
        const auto fx = makeForm({}, false);
        FormFixture& f = *fx;
        QCOMPARE(f.gameLauncher().gameRunning(), game);
    }

    void wineLikeProcessCounts() {
        WineLikeProcess proc(QStringLiteral("C:\\Program Files (x86)\\Electronic Arts\\Ultima Online Enhanced\\client.exe"));
        QVERIFY(proc.pid() > 0);
        const ProcessNames p = readProcessNames(proc.pid());
        // With "sleep" as the kernel's name, and sleep as the real executable too, the first
        // argument is what makes this process count. It also shows that blanks and parentheses in
        // the Windows path do no harm.
        QCOMPARE(p.comm, QStringLiteral("sleep"));
        QCOMPARE(p.argv0Name, QStringLiteral("client.exe"));
        QVERIFY(GameClient::isGameClient(p));
        QVERIFY(GameClient::anyGameClient(runningProcesses()));
    }

    void processListSeesThisProcess() {
        const auto all = runningProcesses();
        const int self = int(QCoreApplication::applicationPid());
        // Looks the test program up by its own process number, a process certain to be running,
        // and then compares the name found in /proc with what Qt reports.
        const auto it = std::find_if(all.begin(), all.end(), [&](const ProcessNames& p) { return p.pid == self; });
        QVERIFY(it != all.end());
        QCOMPARE(it->exeName, QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    }

    // At start-up, with the box ticked and no game running, the chosen program is started.
    void launchAtStartup_data() {
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<QString>("program");  // "native", "script", "windows", "missing", "" (none)
        QTest::addColumn<QString>("running");  // name of a process running meanwhile, or ""
        QTest::addColumn<QString>("expected");  // "start", "wine" or "nothing"
        QTest::newRow("native executable") << true << "native" << "" << "start";
        QTest::newRow("script") << true << "script" << "" << "start";
        QTest::newRow("Windows program") << true << "windows" << "" << "wine";
        QTest::newRow("game already running") << true << "native" << "client.exe" << "nothing";
        QTest::newRow("3D game already running") << true << "windows" << "UOSA.exe" << "nothing";
        QTest::newRow("name differs in case: not the game") << true << "native" << "Client.exe" << "start";
        QTest::newRow("the tool itself running: started again") << true << "native" << "UOAssist" << "start";
        QTest::newRow("box not ticked") << false << "native" << "" << "nothing";
        QTest::newRow("no program chosen") << true << "" << "" << "nothing";
        // The path is stored in the settings but no file is created for it. The label must still
        // show its name, nothing may be started, and no message may appear.
        QTest::newRow("program gone") << true << "missing" << "" << "nothing";
    }
    void launchAtStartup() {
        QFETCH(bool, ticked);
        QFETCH(QString, program);
        QFETCH(QString, running);
        QFETCH(QString, expected);
        QTemporaryDir tools;
        QString path;
        if (program == QStringLiteral("native")) {
            path = tools.filePath(QStringLiteral("UOAssist"));
            // A copy of /bin/true is a real executable with its execute bit set, which is what the
            // "start" case needs.
            QVERIFY(QFile::copy(QStringLiteral("/bin/true"), path));
        } else if (program == QStringLiteral("script")) {
            // The blank in the file name checks that the path is handed over whole and not split
            // into a program and an argument.
            path = tools.filePath(QStringLiteral("start uo.sh"));
            QVERIFY(TestSupport::writeFile(path, "#!/bin/sh\nexit 0\n", true));
        } else if (program == QStringLiteral("windows")) {
            path = tools.filePath(QStringLiteral("uopatch.exe"));
            // The DOS header of a Windows program; marked executable as on a Windows file system.
            QVERIFY(TestSupport::writeFile(path, QByteArray("MZ\x90\x00", 4) + QByteArray(60, '\0'), true));
        } else if (program == QStringLiteral("missing")) {
            path = tools.filePath(QStringLiteral("UO.exe"));
        }
        std::unique_ptr<NamedProcess> game;
        // The process must be running before the form is made, since the check for a running game
        // belongs to start-up. The pointer keeps it alive until the test function ends.
        if (!running.isEmpty())
            game = std::make_unique<NamedProcess>(dir_.path(), running);
        // A wine on PATH (this launcher only records what it would start).
        const QString wine = tools.filePath(QStringLiteral("bin/wine"));
        QVERIFY(TestSupport::writeFile(wine, "#!/bin/sh\n", true));
        const QByteArray savedPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(QFileInfo(wine).path()) + ':' + savedPath);

        const auto fx = makeForm({QStringLiteral("ExecUOEnabled=%1").arg(ticked ? 1 : 0), QStringLiteral("ExecUOApp=") + path});
        FormFixture& f = *fx;
        // Restored straight after the start-up and before the first comparison, so a failing row
        // cannot leave the changed PATH to the rows after it.
        qputenv("PATH", savedPath);
        QCOMPARE(f.gameLauncher().gameProgram(), path);
        // The controls follow the tick box alone. They stay enabled when no program is chosen or
        // the file is gone, so that another can be picked.
        QCOMPARE(controlOf<QPushButton>(f.form(), "btn_ExecUO")->isEnabled(), ticked);
        QCOMPARE(controlOf<ClickableLabel>(f.form(), "lbl_ExecUO")->isEnabled(), ticked);
        QCOMPARE(controlOf<ClickableLabel>(f.form(), "lbl_ExecUO")->text(), QFileInfo(path).fileName());
        if (expected == QStringLiteral("start")) {
            // The size is compared first because a failure returns here; otherwise the index below
            // could reach into an empty list.
            QCOMPARE(launcher_->started.size(), size_t(1));
            QCOMPARE(launcher_->started[0].program, path);
            QCOMPARE(launcher_->started[0].arguments, QStringList());
            QCOMPARE(launcher_->started[0].workingFolder, QString());
            QVERIFY(launcher_->opened.isEmpty());
        } else if (expected == QStringLiteral("wine")) {
            QCOMPARE(launcher_->started.size(), size_t(1));
            QCOMPARE(launcher_->started[0].program, wine);
            QCOMPARE(launcher_->started[0].arguments, QStringList{path});
            // A Windows program gets its own folder as the working folder, whereas a directly
            // started one is given none. The path is the single argument to wine.
            QCOMPARE(launcher_->started[0].workingFolder, tools.path());
            QVERIFY(launcher_->opened.isEmpty());
        } else {
            QVERIFY(launcher_->opened.isEmpty());
            QVERIFY(launcher_->started.empty());
        }
        QVERIFY(f.dialogs().all.isEmpty());
    }

    // Ticking the box later launches nothing; it only enables the controls and is stored.
    void tickingLaterLaunchesNothing() {
        const QString path = dir_.filePath(QStringLiteral("UOAssist"));
        // dir_ is shared by all tests of this class, and QFile::copy fails if the target is
        // already there.
        QFile::remove(path);
        QVERIFY(QFile::copy(QStringLiteral("/bin/true"), path));
        // There is no ExecUOEnabled line, so this also covers the default: the box is off and the
        // button disabled, though a program is stored.
        const auto fx = makeForm({QStringLiteral("ExecUOApp=") + path});
        FormFixture& f = *fx;
        QVERIFY(!controlOf<QPushButton>(f.form(), "btn_ExecUO")->isEnabled());
        controlOf<QCheckBox>(f.form(), "chk_ExecUO")->click();
        QVERIFY(controlOf<QPushButton>(f.form(), "btn_ExecUO")->isEnabled());
        QVERIFY(controlOf<ClickableLabel>(f.form(), "lbl_ExecUO")->isEnabled());
        QCOMPARE(f.setting(QStringLiteral("ExecUOEnabled")), QStringLiteral("1"));
        QVERIFY(launcher_->started.empty());
        QVERIFY(launcher_->opened.isEmpty());
        controlOf<QCheckBox>(f.form(), "chk_ExecUO")->click();
        QVERIFY(!controlOf<QPushButton>(f.form(), "btn_ExecUO")->isEnabled());
        // Unticking writes "0" explicitly; the setting is not removed.
        QCOMPARE(f.setting(QStringLiteral("ExecUOEnabled")), QStringLiteral("0"));
    }

    void launchWay_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("executable");
        QTest::addColumn<int>("way");
        // The ways are passed through the table as int, so the enum need not be registered with
        // Qt's meta-type system.
        const int start = int(GameClient::LaunchWay::StartProgram), open = int(GameClient::LaunchWay::OpenWithDefault),
                  wine = int(GameClient::LaunchWay::Wine);
        // The literal is split after \x7f because a hex escape takes as many hex digits as follow,
        // and the E of ELF is one. The explicit lengths in this table let the bytes include a
        // zero, as in the MZ rows.
        QTest::newRow("ELF") << QByteArray("\x7f" "ELF\x02\x01\x01", 7) << true << start;
        QTest::newRow("script") << QByteArray("#!/bin/sh\n") << true << start;
        QTest::newRow("ELF without the execute bit") << QByteArray("\x7f" "ELF\x02\x01\x01", 7) << false << open;
        // The MZ mark decides for Wine with or without the execute bit. For ELF files the bit does
        // matter: without it the file is opened with the default program.
        QTest::newRow("Windows program") << QByteArray("MZ\x90\x00", 4) << false << wine;
        QTest::newRow("Windows program with the execute bit") << QByteArray("MZ\x90\x00", 4) << true << wine;
        // The execute bit alone does not make a file startable; with no recognisable beginning it
        // is opened with the default program.
        QTest::newRow("empty file") << QByteArray() << true << open;
    }
    // The Wine prefix is the folder that holds the program's "drive_c".
    void winePrefix_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("default prefix") << "/home/u/.wine/drive_c/Program Files (x86)/UO/UO.exe" << "/home/u/.wine";
        QTest::newRow("a prefix of its own") << "/games/uo-prefix/drive_c/uo/client.exe" << "/games/uo-prefix";
        QTest::newRow("no prefix") << "/games/uo/UO.exe" << "";
        // The folder must be called exactly drive_c. A name that merely starts that way yields no
        // prefix, which is reported as an empty string.
        QTest::newRow("a folder only named like one") << "/games/drive_c_backup/UO.exe" << "";
    }
    void winePrefix() {
        QFETCH(QString, path);
        QFETCH(QString, prefix);
        QCOMPARE(GameClient::winePrefixOf(path), prefix);
    }

    void launchWay() {
        QFETCH(QByteArray, content);
        QFETCH(bool, executable);
        QFETCH(int, way);
        const QString path = dir_.filePath(QStringLiteral("program"));
        QVERIFY(TestSupport::writeFile(path, content, executable));
        QCOMPARE(int(GameClient::launchWayFor(path)), way);
        // These three do not depend on the row: an empty path, a folder and a file that does not
        // exist all give Nothing.
        QCOMPARE(GameClient::launchWayFor(QString()), GameClient::LaunchWay::Nothing);
        QCOMPARE(GameClient::launchWayFor(dir_.path()), GameClient::LaunchWay::Nothing);
        QCOMPARE(GameClient::launchWayFor(dir_.filePath(QStringLiteral("absent"))), GameClient::LaunchWay::Nothing);
    }

    // The dialog's first folder: the chosen program's folder, else the first
    // default place that exists (in the usual Wine prefix), else the home folder.
    void chooserStartFolder_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QStringList>("present");  // default places that exist, by index
        QTest::addColumn<QString>("expected");     // relative to home, or absolute
        const QString pf = QStringLiteral(".wine/drive_c/Program Files (x86)/");
        QTest::newRow("chosen program") << "/games/uo/UO.exe" << QStringList{"0"} << "/games/uo";
        // The chosen program's folder is used without asking whether the program exists; neither
        // file nor folder is there in this row. The row above shows that it also wins over a
        // default place that does exist.
        QTest::newRow("chosen program's folder even when gone") << "/gone/x.exe" << QStringList{} << "/gone";
        QTest::newRow("3D client") << "" << QStringList{"0", "1", "2"}
                                   << pf + "Electronic Arts/Ultima Online Enhanced";
        QTest::newRow("companion tool") << "" << QStringList{"1", "2"} << pf + "UOAssist";
        QTest::newRow("2D client") << "" << QStringList{"2"} << pf + "Electronic Arts/Ultima Online 2D";
        QTest::newRow("none") << "" << QStringList{} << "";
    }
    void chooserStartFolder() {
        QFETCH(QString, chosen);
        QFETCH(QStringList, present);
        QFETCH(QString, expected);
        QTemporaryDir home;
        const QStringList places = GameClient::defaultPlaces(home.path());
        // Pins the order of the default places, because the rows refer to them by index: "1" means
        // UOAssist.exe. Reordering the list would make the rows test something else.
        QCOMPARE(QFileInfo(places[0]).fileName(), QStringLiteral("uopatch.exe"));
        QCOMPARE(QFileInfo(places[1]).fileName(), QStringLiteral("UOAssist.exe"));
        QCOMPARE(QFileInfo(places[2]).fileName(), QStringLiteral("UO.exe"));
        // Creates the listed programs as files. The mkpath below then puts a folder in the place
        // of UOAssist.exe where the row has no such file. In the "2D client" row that place must
        // be passed over in favour of UO.exe, and in the "none" row the home folder must still be
        // the result.
        for (const QString& i : present)
            QVERIFY(TestSupport::writeFile(places[i.toInt()], "MZ", false));
        // A folder of the same name is not a program.
        QDir().mkpath(places[1] + QStringLiteral("/"));
        // Turns the row's text into a full path: "/games/uo" stays as it is, an empty text means
        // the home folder itself, and the rest is taken relative to the temporary home.
        const QString want = expected.startsWith(QLatin1Char('/')) ? expected
                             : expected.isEmpty()                  ? home.path()
                                                                   : home.path() + QLatin1Char('/') + expected;
        QCOMPARE(GameClient::chooserStartFolder(chosen, home.path(),
                                                [](const QString& p) { return QFileInfo(p).isFile(); }),
                 want);
    }

    void chooseProgram() {
        QTemporaryDir home;
        const QByteArray savedHome = qgetenv("HOME");
        // Qt takes the home folder from HOME on Unix, so it is changed before the form is made.
        // The dialog then starts in an empty folder and does not depend on a Wine prefix of the
        // user running the test.
        qputenv("HOME", home.path().toLocal8Bit());
        const auto fx = makeForm({QStringLiteral("ExecUOEnabled=1")});
        FormFixture& f = *fx;
        // Cancelled: nothing changes.
        controlOf<QPushButton>(f.form(), "btn_ExecUO")->click();
        // No answer was queued, so the fixture's dialog acts as cancelled. It still notes the
        // start folder, which is the home folder because none of the default places exists there.
        QCOMPARE(f.dialogs().lastFileStart, home.path());
        QCOMPARE(f.dialogs().lastFileFilter,
                 QStringLiteral("uopatch.exe / UOAssist.exe / UO.exe (*.exe);;すべてのファイル (*)"));
        QVERIFY(f.gameLauncher().gameProgram().isEmpty());
        QVERIFY(!f.hasSetting(QStringLiteral("ExecUOApp")));
        // Chosen: stored, and the label shows the file name.
        const QString chosen = home.path() + QStringLiteral("/Ultima Online/UO.exe");
        // The file is never created, so the path is taken as the dialog returns it, without a
        // check that it exists.
        f.dialogs().fileAnswers.push_back(chosen);
        controlOf<QPushButton>(f.form(), "btn_ExecUO")->click();
        QCOMPARE(f.gameLauncher().gameProgram(), chosen);
        QCOMPARE(controlOf<ClickableLabel>(f.form(), "lbl_ExecUO")->text(), QStringLiteral("UO.exe"));
        QCOMPARE(f.setting(QStringLiteral("ExecUOApp")), chosen);
        // The next dialog starts in that program's folder.
        controlOf<QPushButton>(f.form(), "btn_ExecUO")->click();
        // The one queued answer is used up, so this third dialog is cancelled again. It proves two
        // things: the start folder follows the stored choice, and cancelling keeps that choice.
        QCOMPARE(f.dialogs().lastFileStart, home.path() + QStringLiteral("/Ultima Online"));
        QCOMPARE(f.gameLauncher().gameProgram(), chosen);
        qputenv("HOME", savedHome);
    }
};

// Unlike the guiless variant, this creates a full application object, which the widgets in these
// tests need.
QTEST_MAIN(TestGameClient)
#include "test_gameclient.moc"
