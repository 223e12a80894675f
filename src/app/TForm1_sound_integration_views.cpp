// The main window as the view of the capture sound, start at logon, the game
// launcher and the themes: each control is set without running its handler.
#include "app/TForm1.h"

#include "app/widgets/TLabel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSignalBlocker>

// Refilling discards the current choice, so showSelectedSound has to come after this call; an
// index set earlier would be lost.
void TForm1::showSoundNames(const QStringList& names) {
    const QSignalBlocker blocker(cmb_Sound);
    cmb_Sound->clear();
    cmb_Sound->addItems(names);
}

// The tick is set silently, so no handler can adjust the dependent controls; they are switched
// here instead. The inner block ends the signal blocking before that happens.
void TForm1::showSoundEnabled(bool on) {
    {
        const QSignalBlocker blocker(chk_Sound);
        chk_Sound->setChecked(on);
    }
    cmb_Sound->setEnabled(on);
    btn_Play->setEnabled(on);
    lbl_SoundRnd->setEnabled(on);
}

// An index of -1 leaves the box with no choice.
void TForm1::showSelectedSound(int index) {
    const QSignalBlocker blocker(cmb_Sound);
    cmb_Sound->setCurrentIndex(index);
}

void TForm1::showStartAtLogon(bool on) {
    const QSignalBlocker blocker(cb_AutoStart);
    cb_AutoStart->setChecked(on);
}

// Keeps the button and the program label in step with the tick, in the same way as
// showSoundEnabled.
void TForm1::showLaunchAtStart(bool on) {
    {
        const QSignalBlocker blocker(chk_ExecUO);
        chk_ExecUO->setChecked(on);
    }
    btn_ExecUO->setEnabled(on);
    lbl_ExecUO->setEnabled(on);
}

void TForm1::showGameProgram(const QString& fileName) {
    lbl_ExecUO->setText(fileName);
}

// As with the sounds, the selected theme must be shown after the names.
void TForm1::showThemeNames(const QStringList& names) {
    const QSignalBlocker blocker(cmb_Color);
    cmb_Color->clear();
    cmb_Color->addItems(names);
}

void TForm1::showSelectedTheme(int index) {
    const QSignalBlocker blocker(cmb_Color);
    cmb_Color->setCurrentIndex(index);
}
