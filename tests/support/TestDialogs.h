#pragma once
#include "platform/DialogService.h"

#include <QStringList>
#include <deque>
#include <functional>

// Stands in for the person at the dialogs: records every message and answers
// folder and file dialogs from queues (an empty queue answers "cancel").
class TestDialogs final : public DialogService {
public:
    void showMessage(const QString& text) override;
    void showError(const QString& text) override;
    std::optional<QString> chooseFolder(QWidget* owner, const QString& title, const QString& start) override;
    std::optional<QString> chooseFile(QWidget* owner, const QString& start, const QString& filter) override;

    QStringList messages;  // showMessage texts, in order
    QStringList errors;    // showError texts, in order
    QStringList all;       // both, in order
    std::deque<std::optional<QString>> folderAnswers, fileAnswers;
    // What the last dialogs were asked with.
    QString lastFolderTitle, lastFolderStart, lastFileStart, lastFileFilter;
    // Runs inside each message box (as a modal loop would), when set.
    std::function<void(const QString&)> onMessage;

    void clear() {
        messages.clear();
        errors.clear();
        all.clear();
    }
};
