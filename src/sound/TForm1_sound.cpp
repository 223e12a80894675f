// The capture sound: sound list, playback, random sound.
#include "app/Settings.h"
#include "app/TForm1.h"
#include "app/widgets/TLabel.h"
#include "sound/MediaPlayer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

void TForm1::fillSoundList() {}
void TForm1::restoreSoundChoice(const SettingsReader& settings) {
    chk_Sound->setChecked(settings.read(Keys::SoundEnabled));
    updateSoundControls();
}
void TForm1::updateSoundControls() {
    const bool on = chk_Sound->isChecked();
    cmb_Sound->setEnabled(on);
    btn_Play->setEnabled(on);
    lbl_SoundRnd->setEnabled(on);
}
void TForm1::playSound() { blPlaySound = false; }
void TForm1::proc_PlaySound() {}
void TForm1::RndSetting() {}
void TForm1::RndSound() {}
int TForm1::FileSearchMP3(const QString&, const QString&) { return 0; }
void TForm1::chk_SoundClick() {
    updateSoundControls();
    writeSettings([&](SettingsWriter& w) { w.write(Keys::SoundEnabled, chk_Sound->isChecked()); });
}
void TForm1::cmb_SoundChange() {}
void TForm1::btn_PlayClick() { proc_PlaySound(); }
void TForm1::lbl_SoundRndClick() {}
