#include "app/FotomaruApplication.h"

#include "app/AppStyle.h"
#include "app/HandlerGuard.h"

#include <QFont>

FotomaruApplication::FotomaruApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Fotomaru"));
    setApplicationDisplayName(QString());
}

bool FotomaruApplication::notify(QObject* receiver, QEvent* event) {
    bool handled = false;
    runHandler([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

void setupApplicationLook() {
    QFont f;
    f.setFamilies({QStringLiteral("Meiryo UI"), QStringLiteral("Noto Sans CJK JP")});
    f.setPixelSize(13);
    QApplication::setFont(f);
    AppStyle::setBaseStyle(QString());
}
