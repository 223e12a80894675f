// The capture sound: sound list, playback, random sound.
#include "app/AppPaths.h"
#include "app/SettingsStore.h"
#include "app/TForm1.h"
#include "app/widgets/TLabel.h"
#include "platform/PlatformServices.h"
#include "platform/PulseTone.h"
#include "platform/SystemSound.h"
#include "platform/WindowStyle.h"
#include "sound/MediaPlayer.h"
#include "sound/SoundTable.h"
#include "sound/TForm4.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QPushButton>

#include <chrono>
#include <random>

using SoundTable::kBuiltInCount;

namespace {

MediaPlayer& player(std::unique_ptr<MediaPlayer>& p) {
    if (!p)
        p = std::make_unique<MediaPlayer>();
    return *p;
}

QStringList entriesOf(const QComboBox* list) {
    QStringList entries;
    for (int i = 0; i < list->count(); ++i)
        entries << list->itemText(i);
    return entries;
}

}  // namespace

void TForm1::fillSoundList() {
    cmb_Sound->clear();
    cmb_Sound->addItems(SoundTable::builtInCaptions());
    iRndSnd_0 = cmb_Sound->count();
    slMP3.clear();
    player(MediaPlayer1);

    // Each folder's files in the locale's order, folder 1 first: the random
    // sound's candidate table relies on that grouping.
    const QString base = AppPaths::soundFoldersOf(executablePath_) + QLatin1Char('/');
    int* const counts[SoundTable::kFolderCount] = {&iRndSnd_1, &iRndSnd_2, &iRndSnd_3, &iRndSnd_4};
    for (int k = 0; k < SoundTable::kFolderCount; ++k) {
        const qsizetype first = slMP3.size();
        *counts[k] = FileSearchMP3(base + QString::number(k + 1), QStringLiteral("*.mp3"));
        SoundTable::sortPaths(slMP3.begin() + first, slMP3.end());
    }
    for (const QString& path : slMP3)
        cmb_Sound->addItem(SoundTable::fileNamePart(path));
}

int TForm1::FileSearchMP3(const QString& SearchDir, const QString& SearchName) {
    // Every kind of entry counts: files, sub-folders, hidden ones, links.
    const QDir dir(SearchDir, QString(), QDir::NoSort,
                   QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    const QString prefix = SearchDir.endsWith(QLatin1Char('/')) ? SearchDir : SearchDir + QLatin1Char('/');
    int count = 0;
    for (const QString& name : dir.entryList()) {
        if (!SoundTable::matchesPattern(name, SearchName))
            continue;
        slMP3.append(prefix + name);
        ++count;
    }
    return count;
}

void TForm1::restoreSoundChoice(const SettingsStore& settings) {
    chk_Sound->setChecked(settings.value(Setting::soundOn));
    cmb_Sound->setCurrentIndex(0);
    const int stored = SoundTable::findSoundEntry(entriesOf(cmb_Sound), settings.value(Setting::soundName));
    if (stored >= 0)
        cmb_Sound->setCurrentIndex(stored);
    const int index = cmb_Sound->currentIndex();
    if (index >= kBuiltInCount)
        player(MediaPlayer1).FileName = slMP3.at(index - kBuiltInCount);
    if (settings.contains(Setting::soundNumber))
        this->settings().change([](SettingsChange& c) { c.remove(Setting::soundNumber); });
    updateSoundControls();
}

void TForm1::updateSoundControls() {
    const bool on = chk_Sound->isChecked();
    cmb_Sound->setEnabled(on);
    btn_Play->setEnabled(on);
    lbl_SoundRnd->setEnabled(on);
}

void TForm1::playSound() {
    // Cleared before playing, so that an MP3 that cannot be opened leaves it cleared too.
    const bool play = chk_Sound->isChecked() && blPlaySound;
    blPlaySound = false;
    if (play)
        proc_PlaySound();
}

void TForm1::proc_PlaySound() {
    MediaPlayer& mp3 = player(MediaPlayer1);
    if (chF2RND && iMp3Cnt >= 1) {
        RndSound();
        const int drawn = cmb_Sound->currentIndex() - kBuiltInCount;
        if (drawn >= 0 && drawn < slMP3.size())
            mp3.FileName = slMP3[drawn];
    }
    const int index = cmb_Sound->currentIndex();
    if (index < 0)
        return;
    if (index < kBuiltInCount) {
        const SoundTable::BuiltInSound& sound = SoundTable::builtInSounds()[std::size_t(index)];
        switch (sound.kind) {
        case SoundTable::SoundKind::SystemDefault:
            SystemSound::play(SystemSound::Kind::Default);
            break;
        case SoundTable::SoundKind::SystemCritical:
            SystemSound::play(SystemSound::Kind::Critical);
            break;
        case SoundTable::SoundKind::Tone:
            PulseTone::play(sound.frequencyHz, SoundTable::kToneMs);
            break;
        }
        return;
    }
    // A sound still playing is cut off; the new one starts from its beginning.
    mp3.Close();
    mp3.Open();
    mp3.Play();
}

void TForm1::RndSetting() {
    if (!chF2RND)
        return;
    const std::vector<int> table =
        SoundTable::candidateTable(iRndSnd_0, {iRndSnd_1, iRndSnd_2, iRndSnd_3, iRndSnd_4},
                                   {chF2RND1, chF2RND2, chF2RND3, chF2RND4});
    iMp3Cnt = int(table.size());
    if (iMp3Cnt == 0) {
        platform_.dialogs().showMessage(
            QStringLiteral("選択されたフォルダにMP3が含まれていないため、\n\rランダム撮影音設定をオフに切り替えました"));
        chF2RND = false;
        settings().set(Setting::randomSoundOn, false);
        // The folder choices stay as they are. At start-up the dialog does not
        // exist yet; it will load the corrected switch itself.
        if (Form4)
            Form4->chkRND->setChecked(false);
        return;
    }
    aryData = table;
}

void TForm1::RndSound() {
    const int candidates = std::min(iMp3Cnt, int(aryData.size()));
    if (candidates < 1)
        return;
    // A fresh seed from the clock on every pick; the same sound may come twice.
    std::mt19937 generator(
        std::uint32_t(std::chrono::high_resolution_clock::now().time_since_epoch().count()));
    const int r = std::uniform_int_distribution<int>(0, candidates - 1)(generator);
    const int index = aryData[std::size_t(r)];
    // Chosen from code: no change handler, SoundName stays as the user chose it.
    if (index >= 0 && index < cmb_Sound->count())
        cmb_Sound->setCurrentIndex(index);
}

void TForm1::chk_SoundClick() {
    updateSoundControls();
    if (cmb_Sound->currentIndex() < 0)
        cmb_Sound->setCurrentIndex(0);
    settings().set(Setting::soundOn, chk_Sound->isChecked());
}

void TForm1::cmb_SoundChange() {
    const int index = cmb_Sound->currentIndex();
    if (index < 0)
        return;
    const bool isMp3 = index >= kBuiltInCount;
    const QString value = isMp3 ? slMP3.at(index - kBuiltInCount) : cmb_Sound->itemText(index);
    settings().set(Setting::soundName, value);
    if (isMp3)
        player(MediaPlayer1).FileName = value;
}

void TForm1::btn_PlayClick() {
    proc_PlaySound();
}

void TForm1::lbl_SoundRndClick() {
    // A normal window while the dialog is up, so the dialog stays above it;
    // afterwards the window gets back the style it had.
    const bool wasOnTop = WindowStyle::isStayOnTop(this);
    if (wasOnTop)
        WindowStyle::setStayOnTop(this, false);
    if (Form4)
        Form4->exec();
    if (wasOnTop)
        WindowStyle::setStayOnTop(this, true);
    settings().change([&](SettingsChange& w) {
        w.set(Setting::randomSoundOn, chF2RND);
        w.set(Setting::randomSoundFolder1, chF2RND1);
        w.set(Setting::randomSoundFolder2, chF2RND2);
        w.set(Setting::randomSoundFolder3, chF2RND3);
        w.set(Setting::randomSoundFolder4, chF2RND4);
    });
    RndSetting();
}
