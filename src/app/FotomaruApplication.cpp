/*
 * Sets up the application object and sends each event through runHandler() once an error box is
 * set; before that, errors pass through notify() uncaught.
 */
#include "app/FotomaruApplication.h"

#include "look/AppStyle.h"
#include "platform/HandlerGuard.h"

#include <QFont>

FotomaruApplication::FotomaruApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Fotomaru"));
    setApplicationDisplayName(QString());
}

bool FotomaruApplication::notify(QObject* receiver, QEvent* event) {
    if (!errorBox_)
        return QApplication::notify(receiver, event);
    // Stays false when the handler throws, because the assignment is then skipped.
    bool handled = false;
    runHandler(*errorBox_, [&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

void setupApplicationLook() {
    QApplication::setFont(AppStyle::uiFont(13));
    AppStyle::setBaseStyle(QString());
}
