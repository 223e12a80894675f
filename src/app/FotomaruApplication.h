#pragma once
#include <QApplication>

class DialogService;

// The application object. An error that escapes an event handler is caught
// here as a last resort, shown in the error box, and the program keeps running.
class FotomaruApplication : public QApplication {
public:
    FotomaruApplication(int& argc, char** argv);
    // Where escaping errors are shown; none until the program's services exist.
    void setErrorBox(DialogService* dialogs) { errorBox_ = dialogs; }
    bool notify(QObject* receiver, QEvent* event) override;

private:
    DialogService* errorBox_ = nullptr;
};

// Sets up what every window relies on: the application title, fonts and the
// hint timing (200 ms until a hint shows, 10000 ms until it hides).
void setupApplicationLook();
