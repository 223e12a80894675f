// Process entry: one instance per desktop session (X display); the first
// creates the main window, the random-sound dialog and the rename dialog, in
// that order.
#include "app/AppPaths.h"
#include "app/FotomaruApplication.h"
#include "app/TForm1.h"
#include "library/TForm5.h"
#include "platform/PlatformLoader.h"
#include "platform/QtDialogService.h"
#include "platform/SingleInstance.h"
#include "sound/TForm4.h"

#include <QApplication>

#include <csignal>
#include <cstdio>

namespace {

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

}  // namespace

int main(int argc, char** argv) {
    // Keeps a copied capture pasteable after the program has ended; nothing else.
    if (const std::optional<int> helperExit = runPlatformHelperMode(argc, argv))
        return *helperExit;

    SingleInstanceLock instance(instanceLockName(QStringLiteral("Fotomaru"), qgetenv("DISPLAY")));
    if (instance.heldByAnother()) {
        // Another instance runs on this display: bring its main window back and
        // end, without opening anything or reading the settings file.
        if (restoreRunningInstance("TForm1", 5000))
            return 0;
        return reportRunningElsewhere(argc, argv);
    }

    // A file-size limit makes a write fail with an error we can show, instead
    // of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);

    FotomaruApplication app(argc, argv);
    setupApplicationLook();

    const QString executable = QCoreApplication::applicationFilePath();
    // An installed copy's folders are made on first use; should that fail,
    // the first write of the settings says so.
    AppPaths::createUserFolders(executable);
    PlatformServices platform = loadPlatform(executable);
    app.setErrorBox(&platform.dialogs());

    auto* mainWindow = new TForm1(QCoreApplication::arguments().mid(1), platform, executable);
    setWindowClassName(mainWindow, "fotomaru", "TForm1");
    Form4 = new TForm4(mainWindow);
    Form5 = new TForm5(mainWindow);

    mainWindow->show();
    app.exec();

    delete Form5;
    Form5 = nullptr;
    delete Form4;
    Form4 = nullptr;
    delete mainWindow;
    app.setErrorBox(nullptr);
    return 0;
}
