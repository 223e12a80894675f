/*
 * Keeps the logon switch, its display and the autostart entry on disk in step. The disk has the
 * last word: probe reads it at start-up, and a failed change reads it again.
 */
#include "integration/LogonStart.h"

#include "integration/AutostartEntry.h"
#include "integration/LogonStartView.h"
#include "platform/DialogService.h"
#include "platform/FotomaruError.h"

LogonStart::LogonStart(DialogService& dialogs, LogonStartView& view, const QString& executable)
    : dialogs_(dialogs), view_(view), executable_(executable) {}

void LogonStart::setStartAtLogon(bool on) {
    on_ = on;
    try {
        if (on)
            Autostart::writeEntry(executable_);
        else
            Autostart::removeEntry();
    } catch (const FotomaruError&) {
        // on_ already holds the wish that failed, so it is set back from the disk before the error
        // goes on, to probe's handler for instance.
        on_ = Autostart::entryEnabled();
        view_.showStartAtLogon(on_);
        throw;
    }
}

void LogonStart::probe() {
    try {
        const bool enabled = Autostart::entryEnabled();
        view_.showStartAtLogon(enabled);
        // Ticking the box from code ran its handler when the state changed.
        if (enabled != on_)
            setStartAtLogon(enabled);
    } catch (const FotomaruError& e) {
        dialogs_.showError(e.message());
    }
}
