// Process entry: one instance per desktop session (X display); the first
// puts the program together (see ProgramAssembly) and shows its main window.
#include "app/AppPaths.h"
#include "app/FotomaruApplication.h"
#include "app/MainWindow.h"
#include "app/PendingSavesWait.h"
#include "app/ProgramAssembly.h"
#include "app/RemoteCommands.h"
#include "platform/instance/CommandChannel.h"
#include "platform/instance/CommandServer.h"
#include "platform/process/LargeBuffers.h"
#include "platform/PlatformLoader.h"
#include "platform/process/ProcessExitHook.h"
#include "platform/QtDialogService.h"
#include "platform/instance/SingleInstance.h"
#include "platform/process/TerminationSignals.h"

#include <QApplication>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

// With the display gone nobody can be shown a wait: the pending pictures are
// written as long as the worker makes progress, not while the folder hangs.
constexpr int kExitQuietLimitMs = 30000;

// The lock is held but no main window of it is on this display (the first
// instance is still in its start-up, or hangs, or runs on a display of the same
// name elsewhere): say so rather than end without a word.
int reportRunningElsewhere(int argc, char** argv) {
    const QString display = QString::fromLocal8Bit(qgetenv("DISPLAY"));
    const QString text =
        QStringLiteral("Fotomaru は既に起動していますが、このディスプレイ (%1) にそのウィンドウが見つかりません。\n\r"
                       "起動中の Fotomaru を終了してから、もう一度起動してください。")
            .arg(display);
    std::fprintf(stderr, "%s\n", qPrintable(displayText(text)));
    if (!display.isEmpty()) {
        QApplication app(argc, argv);
        QtDialogService().showMessage(text);
    }
    return 1;
}

// No private folder for the single-instance lock: starting anyway could run
// two instances, or leave the start to whoever holds a file in a shared one.
int reportNoSafeLock(int argc, char** argv, const QString& why) {
    const QString text = QStringLiteral("Fotomaru を起動できません。多重起動を防ぐロックファイルを置ける、"
                                        "このユーザー専用のフォルダがありません。\n\r%1\n\r"
                                        "XDG_RUNTIME_DIR に本人だけが使えるフォルダ (権限 0700) を指定してください。")
                             .arg(why);
    std::fprintf(stderr, "%s\n", qPrintable(displayText(text)));
    if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        QApplication app(argc, argv);
        QtDialogService().showMessage(text);
    }
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    returnLargeBuffersToTheSystem();
    // Keeps a copied capture pasteable after the program has ended; nothing else.
    if (const std::optional<int> helperExit = runPlatformHelperMode(argc, argv))
        return *helperExit;

    PlatformPluginChoice pluginChoice;

    // "--capture WAY": the running instance captures as its hotkey would.
    {
        QStringList arguments;
        for (int i = 1; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        if (!arguments.isEmpty() && arguments.first() == QStringLiteral("--capture")) {
            QCoreApplication client(argc, argv);
            return *RemoteCommands::runCaptureCommand(arguments);
        }
    }

    SingleInstanceLock instance(CommandChannel::instanceName());
    if (!instance.whyUnavailable().isEmpty())
        return reportNoSafeLock(argc, argv, instance.whyUnavailable());
    if (instance.heldByAnother()) {
        // Another instance runs on this display: bring its main window forward
        // and end, without opening anything or reading the settings file. It
        // is asked through the command channel (with the desktop's activation
        // token, so a Wayland desktop lets it take the focus); an instance that
        // does not answer there is looked for as an X window.
        if (RemoteCommands::askToShow())
            return 0;
        if (restoreRunningInstance("TForm1", 5000))
            return 0;
        return reportRunningElsewhere(argc, argv);
    }

    // A file-size limit makes a write fail with an error we can show, instead
    // of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);

    FotomaruApplication app(argc, argv);
    pluginChoice.handBack();  // what we start gets the user's own environment
    setupApplicationLook();

    const QString executable = QCoreApplication::applicationFilePath();
    // An installed copy's folders are made on first use; should that fail,
    // the first write of the settings says so.
    AppPaths::createUserFolders(executable);
    PlatformServices platform = loadPlatform(executable);
    app.setErrorBox(&platform.dialogs());

    {
        ProgramAssembly program(platform, executable, QCoreApplication::arguments().mid(1));
        setWindowClassName(&program.window(), "fotomaru", "TForm1");
        program.window().show();
        std::unique_ptr<CommandServer> commands = RemoteCommands::listen(program);
        // A logout or `kill` closes the window as the user would (its place is
        // stored, the clipboard copy handed on) and leaves any open dialog.
        // Later signals are ignored until the pictures taken are written.
        TerminationSignals endRequests([&program] {
            program.window().close();
            QCoreApplication::quit();
        });
        // The display going away ends the process from inside Qt (exit(1)):
        // the pictures already taken are written first.
        const ProcessExitHook displayLost([&program] {
            program.captureController().writePendingSavesBeforeExit(kExitQuietLimitMs);
        });
        app.exec();

        // The window has closed. What remains is finishing what was begun:
        // a new start of Fotomaru may run meanwhile, so the command channel,
        // the single-instance lock and the hotkeys go first.
        endRequests.closeUnderWay();
        // A second quit the close may have posted (the last window closed)
        // would end every event loop from here on, the wait for the pending
        // pictures included.
        QCoreApplication::removePostedEvents(nullptr, QEvent::Quit);
        // Hotkey presses that reached us before the close (they come on a
        // connection of their own, and may be read after the close) are
        // still captured.
        for (int i = 0; i < 2; ++i)
            QCoreApplication::processEvents();
        commands.reset();
        instance.release();
        program.stopForClose();
        if (waitForPendingSaves(program.captureController()) == PendingSavesEnd::GivenUp) {
            // The user chose to end without the files still listed; the worker
            // may hang in the folder for good, so it is not waited for.
            platform.clipboard().keepAfterExit();
            std::fflush(nullptr);
            std::_Exit(1);
        }
    }
    // Every capture is reported: the last copy is the one handed on.
    platform.clipboard().keepAfterExit();
    app.setErrorBox(nullptr);
    return 0;
}
