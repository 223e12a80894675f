/*
 * Plays the user at the dialogs: messages are recorded, and each folder or file question takes the
 * next answer from its own queue.
 */
#include "support/TestDialogs.h"

namespace {
std::optional<QString> takeAnswer(std::deque<std::optional<QString>>& answers) {
    if (answers.empty())
        return std::nullopt;
    // A queued nullopt is a deliberate "cancel": it is used up like any other answer, so the one
    // behind it serves the next dialog.
    const bool given = answers.front().has_value();
    const QString text = given ? *answers.front() : QString();
    answers.pop_front();
    if (!given)
        return std::nullopt;
    return text;
}
}  // namespace

void TestDialogs::showMessage(const QString& text) {
    messages.append(text);
    // Recorded before the callback runs, so onMessage already finds this text in the lists.
    all.append(text);
    if (onMessage)
        onMessage(text);
}

void TestDialogs::showError(const QString& text) {
    errors.append(text);
    all.append(text);
    if (onMessage)
        onMessage(text);
}

std::optional<QString> TestDialogs::chooseFolder(QWidget*, const QString& title, const QString& start) {
    lastFolderTitle = title;
    lastFolderStart = start;
    return takeAnswer(folderAnswers);
}

std::optional<QString> TestDialogs::chooseFile(QWidget*, const QString& start, const QString& filter) {
    lastFileStart = start;
    lastFileFilter = filter;
    return takeAnswer(fileAnswers);
}
