#include "platform/DialogService.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace {

const QString kTitle = QStringLiteral("Fotomaru");

// The window a message box belongs to: the active window while the user sees
// it. A box that belongs to a hidden or minimised window is hidden or
// minimised with it by several window managers (GNOME's, KDE's): the program
// would look hung and the message go unseen. Then the box stands alone.
QWidget* visibleOwner() {
    QWidget* active = QApplication::activeWindow();
    if (active && active->isVisible() && !active->isMinimized())
        return active;
    return nullptr;
}

void showBox(QMessageBox::Icon icon, const QString& text) {
    QMessageBox box(icon, kTitle, displayText(text), QMessageBox::Ok, visibleOwner());
    box.exec();
}

class QtDialogService final : public DialogService {
public:
    void showMessage(const QString& text) override { showBox(QMessageBox::NoIcon, text); }
    void showError(const QString& text) override { showBox(QMessageBox::Critical, text); }
    std::optional<QString> chooseFolder(QWidget* owner, const QString& title,
                                        const QString& startFolder) override {
        const QString dir = QFileDialog::getExistingDirectory(owner, title, startFolder);
        if (dir.isEmpty())
            return std::nullopt;
        return dir;
    }
    std::optional<QString> chooseFile(QWidget* owner, const QString& startFolder,
                                      const QString& filter) override {
        const QString file = QFileDialog::getOpenFileName(owner, QString(), startFolder, filter);
        if (file.isEmpty())
            return std::nullopt;
        return file;
    }
};

std::unique_ptr<DialogService>& current() {
    static std::unique_ptr<DialogService> service = qtDialogService();
    return service;
}

}  // namespace

std::unique_ptr<DialogService> qtDialogService() {
    return std::make_unique<QtDialogService>();
}

DialogService& dialogs() {
    return *current();
}

void setDialogService(std::unique_ptr<DialogService> service) {
    current() = std::move(service);
}

QString displayText(const QString& text) {
    QString shown = text;
    shown.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
    return shown;
}
