// Start at logon: the autostart entry follows the check box.
#include "app/AppPaths.h"
#include "platform/FotomaruError.h"
#include "app/TForm1.h"
#include "integration/AutostartEntry.h"
#include "platform/PlatformServices.h"

#include <QCheckBox>
#include <QSignalBlocker>

void TForm1::cb_AutoStartClick() {
    try {
        if (cb_AutoStart->isChecked())
            Autostart::writeEntry(executablePath_);
        else
            Autostart::removeEntry();
    } catch (const FotomaruError&) {
        // The box shows what is really registered, without running this handler again.
        const QSignalBlocker blocker(cb_AutoStart);
        cb_AutoStart->setChecked(Autostart::entryEnabled());
        throw;
    }
}

void TForm1::probeAutoStart() {
    // Ticking runs cb_AutoStartClick, which writes the entry again for the
    // executable's current path (a moved program is registered anew). A folder
    // that cannot be written is reported and the start-up goes on.
    try {
        cb_AutoStart->setChecked(Autostart::entryEnabled());
    } catch (const FotomaruError& e) {
        platform_.dialogs().showError(e.message());
    }
}
