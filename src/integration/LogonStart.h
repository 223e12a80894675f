#pragma once
// Start at logon: the desktop's autostart entry follows the user's choice.
#include <QString>

class DialogService;
class LogonStartView;

class LogonStart {
public:
    // `executable` is the program the entry starts.
    LogonStart(DialogService& dialogs, LogonStartView& view, const QString& executable);

    // Start-up: shows whether the entry is on, and writes it again for the
    // executable's current path (a moved program is registered anew). A folder
    // that cannot be written is reported and the start-up goes on.
    void probe();
    // The user's choice: writes or removes the entry. When that fails the
    // choice shows what is really registered and the error goes on.
    void setStartAtLogon(bool on);

    bool startAtLogon() const { return on_; }

private:
    DialogService& dialogs_;
    LogonStartView& view_;
    QString executable_;
    bool on_ = false;
};
