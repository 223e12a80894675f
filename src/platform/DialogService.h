#pragma once
#include <QString>

#include <optional>

class QWidget;

// Every message box and file or folder dialog goes through here, so that tests
// can read the messages and answer the dialogs in place of a person.
class DialogService {
public:
    virtual ~DialogService() = default;
    // A plain message box with one OK button, captioned "Fotomaru". Texts keep
    // their "\n\r" pairs; the box shows them as line breaks.
    virtual void showMessage(const QString& text) = 0;
    // The error box for an error that ended a handler.
    virtual void showError(const QString& text) = 0;
    // A folder dialog; nullopt when cancelled.
    virtual std::optional<QString> chooseFolder(QWidget* owner, const QString& title,
                                                const QString& startFolder) = 0;
    // A file-open dialog; filter in Qt's form ("Name (*.a *.b)"); nullopt when cancelled.
    virtual std::optional<QString> chooseFile(QWidget* owner, const QString& startFolder,
                                              const QString& filter) = 0;
};

// Turns the "\n\r" pairs of message texts into line breaks for display.
QString displayText(const QString& text);
