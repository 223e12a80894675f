// The main window as the view of the capture sound, start at logon, the game
// launcher and the themes: each control is set without running its handler.
#include "app/MainWindow.h"

#include "app/widgets/ClickableLabel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSignalBlocker>

// clear() and addItems() move the index; blocked, those steps do not reach followSelection. The
// first name is left selected until showSelectedSound is called.
void MainWindow::showSoundNames(const QStringList& names) {
    const QSignalBlocker blocker(cmb_Sound);
    cmb_Sound->clear();
    cmb_Sound->addItems(names);
}

void MainWindow::showSoundEnabled(bool on) {
    {
        const QSignalBlocker blocker(chk_Sound);
        chk_Sound->setChecked(on);
    }
    // The box's handler is blocked, so what depends on it is switched here by hand: the list, the
    // play button and the label.
    cmb_Sound->setEnabled(on);
    btn_Play->setEnabled(on);
    lbl_SoundRnd->setEnabled(on);
}

void MainWindow::showSelectedSound(int index) {
    const QSignalBlocker blocker(cmb_Sound);
    cmb_Sound->setCurrentIndex(index);
}

// With the signal blocked, showing the state does not run setStartAtLogon.
void MainWindow::showStartAtLogon(bool on) {
    const QSignalBlocker blocker(cb_AutoStart);
    cb_AutoStart->setChecked(on);
}

void MainWindow::showLaunchAtStart(bool on) {
    {
        const QSignalBlocker blocker(chk_ExecUO);
        chk_ExecUO->setChecked(on);
    }
    btn_ExecUO->setEnabled(on);
    lbl_ExecUO->setEnabled(on);
}

void MainWindow::showGameProgram(const QString& fileName) {
    lbl_ExecUO->setText(fileName);
}

void MainWindow::showThemeNames(const QStringList& names) {
    const QSignalBlocker blocker(cmb_Color);
    cmb_Color->clear();
    cmb_Color->addItems(names);
}

// The index counts in the order given to showThemeNames; -1 leaves nothing selected.
void MainWindow::showSelectedTheme(int index) {
    const QSignalBlocker blocker(cmb_Color);
    cmb_Color->setCurrentIndex(index);
}
