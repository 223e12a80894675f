#pragma once
// The capture sound: the sound list (built-in sounds, then the MP3 files of the
// sound folders), the user's choice, playing it after a capture, and the random
// sound with its dialog.
#include "platform/audio/Mp3Player.h"
#include "sound/RandomSoundDialog.h"
#include "sound/SoundTable.h"

#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <vector>

class CaptureSoundView;
class DialogService;
class SettingsStore;

class CaptureSound {
public:
    // `soundFolders` holds the folders "1".."4"; the dialog is the random-sound
    // dialog this owner shows and keeps up to date.
    CaptureSound(SettingsStore& settings, DialogService& dialogs, CaptureSoundView& view, const QString& soundFolders,
                 std::unique_ptr<RandomSoundDialog> dialog);
    ~CaptureSound();

    // ---- Start-up pieces, in the order of the start-up sequence ----
    // The sound list: the built-in sounds, then each folder's MP3 files.
    void fillSoundList();
    // The stored switch and sound; an obsolete key is removed when present.
    void restoreSoundChoice();
    // The stored random-sound choice, shown in the dialog too.
    void restoreRandomChoice();
    // The random sound's candidates; with none it switches off and says so.
    void prepareRandomSound();

    // ---- User actions ----
    void setSoundEnabled(bool on);
    // The user chose an entry of the sound list: stored, not played.
    void chooseSound(int index);
    // The list's selection changed (by the user or from code).
    void followSelection(int index);
    // Plays the selected sound (a random one when the random sound is on).
    void play();
    // Shows the random-sound dialog and stores what it hands back.
    void chooseRandomFolders();

    // After a capture that saved a file: plays when the sound is switched on.
    void playAfterCapture();
    // Selects one of the random sound's candidates, without storing it.
    void pickRandomSound();

    // ---- State, read-only ----
    bool soundEnabled() const { return soundOn_; }
    int selectedSound() const { return selected_; }
    // The MP3 files in list order (entry k + builtInEntryCount() of the list).
    const QStringList& soundFiles() const { return soundFiles_; }
    int builtInEntryCount() const { return builtInEntries_; }
    const std::array<int, SoundTable::kFolderCount>& folderCounts() const { return folderCounts_; }
    // The MP3 file the player opens next.
    const QString& playerFile() const { return playerFile_; }
    const RandomSoundChoice& randomChoice() const { return randomChoice_; }
    const std::vector<int>& randomCandidates() const { return randomCandidates_; }
    int randomCandidateCount() const { return randomCandidateCount_; }

private:
    int listFolder(const QString& folder, const QString& pattern);
    void storeRandomChoice();

    SettingsStore& settings_;
    DialogService& dialogs_;
    CaptureSoundView& view_;
    QString soundFolders_;
    std::unique_ptr<RandomSoundDialog> dialog_;

    QStringList entries_;  // the sound list as shown
    int builtInEntries_ = 0;
    QStringList soundFiles_;
    std::array<int, SoundTable::kFolderCount> folderCounts_{};
    int selected_ = -1;
    bool soundOn_ = false;

    Mp3Player player_;
    QString playerFile_;

    RandomSoundChoice randomChoice_;
    std::vector<int> randomCandidates_;
    int randomCandidateCount_ = 0;
};
