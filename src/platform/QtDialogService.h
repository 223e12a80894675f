#pragma once
#include "platform/DialogService.h"

// Qt's message boxes and file dialogs, as the user gets them.
class QtDialogService final : public DialogService {
public:
    void showMessage(const QString& text) override;
    void showError(const QString& text) override;
    std::optional<QString> chooseFolder(QWidget* owner, const QString& title, const QString& startFolder) override;
    std::optional<QString> chooseFile(QWidget* owner, const QString& startFolder, const QString& filter) override;
};
