#include "platform/DialogService.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace {

const QString kTitle = QStringLiteral("Fotomaru");

class QtDialogService final : public DialogService {
public:
    void showMessage(const QString& text) override {
        QMessageBox box(QMessageBox::NoIcon, kTitle, displayText(text), QMessageBox::Ok,
                        QApplication::activeWindow());
        box.exec();
    }
    void showError(const QString& text) override {
        QMessageBox box(QMessageBox::Critical, kTitle, displayText(text), QMessageBox::Ok,
                        QApplication::activeWindow());
        box.exec();
    }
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
    static std::unique_ptr<DialogService> service = std::make_unique<QtDialogService>();
    return service;
}

}  // namespace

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
