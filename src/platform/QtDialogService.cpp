#include "platform/QtDialogService.h"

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

}  // namespace

void QtDialogService::showMessage(const QString& text) {
    showBox(QMessageBox::NoIcon, text);
}

void QtDialogService::showError(const QString& text) {
    showBox(QMessageBox::Critical, text);
}

std::optional<QString> QtDialogService::chooseFolder(QWidget* owner, const QString& title,
                                                     const QString& startFolder) {
    const QString dir = QFileDialog::getExistingDirectory(owner, title, startFolder);
    if (dir.isEmpty())
        return std::nullopt;
    return dir;
}

std::optional<QString> QtDialogService::chooseFile(QWidget* owner, const QString& startFolder,
                                                   const QString& filter) {
    const QString file = QFileDialog::getOpenFileName(owner, QString(), startFolder, filter);
    if (file.isEmpty())
        return std::nullopt;
    return file;
}

QString displayText(const QString& text) {
    QString shown = text;
    shown.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
    return shown;
}
