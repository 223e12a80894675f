// Process entry: one instance per user session; the first creates the main
// window, the random-sound dialog and the rename dialog, in that order.
#include "app/FotomaruApplication.h"
#include "app/TForm1.h"
#include "library/TForm5.h"
#include "platform/Clipboard.h"
#include "platform/SingleInstance.h"
#include "sound/TForm4.h"

#include <csignal>
#include <cstring>

int main(int argc, char** argv) {
    // Keeps a copied capture pasteable after the program has ended; nothing else.
    if (argc > 1 && std::strcmp(argv[1], Clipboard::kHolderArgument) == 0)
        return Clipboard::runHolder(argc, argv);

    SingleInstanceLock instance(QStringLiteral("Fotomaru"));
    if (instance.heldByAnother()) {
        // Another instance runs: bring its main window back and end, without
        // opening anything or reading the settings file.
        restoreRunningInstance("TForm1");
        return 0;
    }

    // A file-size limit makes a write fail with an error we can show, instead
    // of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);

    FotomaruApplication app(argc, argv);
    setupApplicationLook();

    auto* mainWindow = new TForm1(QCoreApplication::arguments().mid(1));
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
    return 0;
}
