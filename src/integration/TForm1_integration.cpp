// Start at logon, the game client launch and the colour themes.
#include "app/Settings.h"
#include "app/TForm1.h"
#include "app/widgets/TLabel.h"

#include <QCheckBox>
#include <QPushButton>

// The check box chk_ExecUO drives this code: its state enables or disables the button and label of
// the same suffix and is then written under Keys::ExecUOEnabled, while blExecUO always answers
// false.
void TForm1::cb_AutoStartClick() {}
void TForm1::probeAutoStart() {}
bool TForm1::blExecUO() { return false; }
void TForm1::chk_ExecUOClick() {
    btn_ExecUO->setEnabled(chk_ExecUO->isChecked());
    lbl_ExecUO->setEnabled(chk_ExecUO->isChecked());
    writeSettings([&](SettingsWriter& w) { w.write(Keys::ExecUOEnabled, chk_ExecUO->isChecked()); });
}
void TForm1::btn_ExecUOClick() {}
void TForm1::launchGameClientAtStartup() {}
void TForm1::cmb_ColorChange() {}
void TForm1::fillThemeList() {}
void TForm1::applyStoredTheme() {}
void TForm1::selectStoredTheme() {}
