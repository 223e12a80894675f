// KWin's permission check on its screenshot interface, as on a real KDE
// Plasma desktop (kde-session.sh --kwin-checks --installed DEB): KWin
// allows org.kde.KWin.ScreenShot2 to a program whose real path is the first
// word of an installed menu entry's Exec that names the interface. The
// package's program, at its installed place, takes its pictures through
// KWin; any other copy is refused and falls back to the ScreenCast portal,
// which on headless KWin gives no frames: the capture then answers with the
// reason at once, saves nothing and does not hang.
#include "support/TestSupport.h"
#include "wayland/RunningFotomaru.h"
#include "wayland/kde/KdeSession.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

using namespace WaylandTest;

namespace {

const QString kInstalledProgram = QStringLiteral("/usr/bin/fotomaru");
const QByteArray kNotUsed = "KDE's screenshot interface is not used";

// The program started with its own settings and image folder, its messages
// kept; ended by its own process id.
class Program {
public:
    // installed: settings in the user's configuration folder (as an installed
    // copy keeps them); otherwise a portable copy with its settings beside it.
    Program(const QString& executable, bool installed) {
        images_ = folder_.filePath(QStringLiteral("images"));
        QDir().mkpath(images_);
        QString settingsFolder = folder_.path();
        QString program = executable;
        env_ = QProcessEnvironment::systemEnvironment();
        if (installed) {
            env_.insert(QStringLiteral("XDG_CONFIG_HOME"), folder_.filePath(QStringLiteral("config")));
            settingsFolder = folder_.filePath(QStringLiteral("config/Fotomaru"));
        } else {
            program = folder_.filePath(QStringLiteral("Fotomaru"));
            QFile::copy(executable, program);
        }
        QDir().mkpath(settingsFolder);
        QFile settings(settingsFolder + QStringLiteral("/Fotomaru_ユーザー設定.ini"));
        if (settings.open(QIODevice::WriteOnly))
            settings.write("\xEF\xBB\xBF[System]\r\nFolder=" + images_.toUtf8() + "\r\n");
        settings.close();
        program_ = program;
        process_.setProcessEnvironment(env_);
        process_.start(program_, {});
    }
    ~Program() {
        process_.terminate();
        if (!process_.waitForFinished(10000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    // "--capture WAY" of this program, as a hotkey binding runs it; answered
    // within timeoutMs or -1.
    CommandResult capture(const QString& way, int timeoutMs = 30000) {
        QProcess command;
        command.setProcessEnvironment(env_);
        command.start(program_, {QStringLiteral("--capture"), way});
        if (!command.waitForFinished(timeoutMs)) {
            command.kill();
            command.waitForFinished(5000);
            return {-1, "no answer in " + QByteArray::number(timeoutMs) + " ms"};
        }
        return {command.exitCode(), command.readAllStandardError()};
    }
    // True once the instance answers on its command channel.
    bool started() {
        QString error;
        const QString socket = CommandChannel::socketPath(&error);
        CommandChannel::Command show;
        show.kind = CommandChannel::Command::Kind::Show;
        return process_.waitForStarted() && !socket.isEmpty() &&
               TestSupport::waitFor(
                   [&] {
                       return process_.state() == QProcess::Running &&
                              CommandChannel::sendCommand(socket, show, 2000).status == CommandChannel::Reply::Status::Ok;
                   },
                   30000);
    }
    QByteArray messages() { return log_ += process_.readAllStandardError(); }
    QStringList images() const { return QDir(images_).entryList(QDir::Files); }
    QString imagePath(const QString& name) const { return images_ + QLatin1Char('/') + name; }

private:
    QTemporaryDir folder_;
    QString images_, program_;
    QProcessEnvironment env_;
    QProcess process_;
    QByteArray log_;
};

}  // namespace

class TestKWinPermission : public QObject {
    Q_OBJECT
    QProcess backdrop_;

private slots:
    void initTestCase() {
        QVERIFY2(KdeTest::insideSession(), "this test runs inside the KDE test session (scripts/kde-tests.sh)");
        QVERIFY2(KdeTest::kwinChecksPermissions(), "run by scripts/kde-tests.sh in a session with --kwin-checks");
        QVERIFY2(QFileInfo(kInstalledProgram).isExecutable(),
                 "the package is not seen at its installed place (kde-session.sh --installed DEB)");
        // Larger than the program's window, so that some of it stays in sight
        // wherever KWin places the two.
        backdrop_.start(QStringLiteral("xterm"), {QStringLiteral("-bg"), QStringLiteral("#3060a0"),
                                                  QStringLiteral("-geometry"), QStringLiteral("300x75"),
                                                  QStringLiteral("-e"), QStringLiteral("sleep"), QStringLiteral("600")});
        QVERIFY(backdrop_.waitForStarted());
        QTest::qWait(2000);
    }
    void cleanupTestCase() {
        backdrop_.kill();
        backdrop_.waitForFinished(5000);
    }

    // The check is really on: a program no menu entry names is refused.
    void kwinRefusesAnUnnamedCaller() { QVERIFY(KdeTest::kwinPicture().isNull()); }

    void installedProgramTakesKWinsPictures() {
        Program fotomaru(kInstalledProgram, true);
        QVERIFY(fotomaru.started());
        const CommandResult answer = fotomaru.capture(QStringLiteral("desktop"));
        QVERIFY2(answer.exitCode == 0, answer.errors.constData());
        QVERIFY(TestSupport::waitFor([&] { return !fotomaru.images().isEmpty(); }, 10000));
        const QImage picture(fotomaru.imagePath(fotomaru.images().constFirst()));
        QCOMPARE(picture.size(), QSize(1920, 1080));
        // The backdrop's colour, where KWin placed it and the program's own
        // window leaves it visible: a real picture, not a black one.
        const QRect backdrop = KdeTest::windowOf(backdrop_.processId());
        QVERIFY(!backdrop.isNull());
        qint64 backdropPixels = 0;
        for (int y = backdrop.top(); y <= backdrop.bottom(); ++y)
            for (int x = backdrop.left(); x <= backdrop.right(); ++x)
                backdropPixels += picture.pixel(x, y) == qRgb(0x30, 0x60, 0xa0);
        QVERIFY2(backdropPixels >= 5000, qPrintable(QString::number(backdropPixels)));
        QVERIFY2(!fotomaru.messages().contains(kNotUsed), fotomaru.messages().constData());
    }

    // A copy elsewhere (the build's own program) is refused by KWin: the
    // ScreenCast portal is chosen, and headless KWin gives it no frames.
    void otherCopyFallsBackToScreenCast() {
        Program fotomaru(fotomaruExecutable(), false);
        QVERIFY(fotomaru.started());
        QElapsedTimer answered;
        answered.start();
        const CommandResult answer = fotomaru.capture(QStringLiteral("desktop"));
        qInfo("the capture answered after %lld ms: %s", answered.elapsed(), answer.errors.trimmed().constData());
        QCOMPARE(answer.exitCode, 1);
        // The reason is the screen sharing, not an empty or vague failure:
        // the desktop still asking whether to share it, or its refusal (a
        // system without a permission store refuses at once).
        QVERIFY2(answer.errors.contains("share the screen") || answer.errors.contains("sharing the screen"),
                 answer.errors.constData());
        QVERIFY(TestSupport::waitFor([&] { return fotomaru.messages().contains(kNotUsed); }, 5000));
        QVERIFY2(fotomaru.messages().contains("not authorized"), fotomaru.messages().constData());
        QVERIFY(fotomaru.images().isEmpty());
    }
};

KDE_SESSION_TEST_MAIN(TestKWinPermission)
#include "test_kwin_permission.moc"
