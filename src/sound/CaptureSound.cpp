/*
 * Keeps the list of capture sounds, the user's choice from it and the optional random draw, and
 * plays the result. One index runs through it all: `entries_` holds the built-in captions first
 * and then the sound files, so entry i from kBuiltInCount on is `soundFiles_[i - kBuiltInCount]`.
 * fillSoundList() has to run first, since restoring the choice and preparing the random candidates
 * both use its lists and counts. prepareRandomSound() must then run before play() can draw at
 * random.
 */
#include "sound/CaptureSound.h"

#include "settings/SettingsStore.h"
#include "platform/DialogService.h"
#include "platform/audio/PulseTone.h"
#include "platform/audio/SystemSound.h"
#include "sound/CaptureSoundView.h"

#include <QDir>

#include <chrono>
#include <random>

using SoundTable::kBuiltInCount;

CaptureSound::CaptureSound(SettingsStore& settings, DialogService& dialogs, CaptureSoundView& view,
                           const QString& soundFolders, std::unique_ptr<RandomSoundDialog> dialog)
    : settings_(settings), dialogs_(dialogs), view_(view), soundFolders_(soundFolders), dialog_(std::move(dialog)) {
    // The dialog's master switch counts at once, before the dialog closes.
    QObject::connect(dialog_.get(), &RandomSoundDialog::switchChanged, dialog_.get(),
                     [this](bool on) { randomChoice_.on = on; });
}

CaptureSound::~CaptureSound() = default;

// Rebuilds the list from scratch and selects its first entry, or -1 when it is empty. The index
// arithmetic elsewhere needs builtInCaptions() to give exactly kBuiltInCount entries.
void CaptureSound::fillSoundList() {
    entries_ = SoundTable::builtInCaptions();
    builtInEntries_ = int(entries_.size());
    soundFiles_.clear();

    // Each folder's files in the locale's order, folder 1 first: the random
    // sound's candidate table relies on that grouping.
    const QString base = soundFolders_ + QLatin1Char('/');
    for (int k = 0; k < SoundTable::kFolderCount; ++k) {
        // Marks where this folder's files begin, so that the sort below covers only them and
        // leaves earlier folders in place. The folders on disk are named from "1", the counts are
        // indexed from 0.
        const qsizetype first = soundFiles_.size();
        folderCounts_[std::size_t(k)] = listFolder(base + QString::number(k + 1), QStringLiteral("*.mp3"));
        SoundTable::sortPaths(soundFiles_.begin() + first, soundFiles_.end());
    }
    for (const QString& path : soundFiles_)
        entries_ << SoundTable::fileNamePart(path);
    view_.showSoundNames(entries_);
    selected_ = entries_.isEmpty() ? -1 : 0;
}

// Appends the full paths of matching entries to `soundFiles_` in no particular order, which the
// caller then sorts, and returns how many it added. A folder that does not exist lists nothing and
// gives 0.
int CaptureSound::listFolder(const QString& folder, const QString& pattern) {
    // Every kind of entry counts: files, sub-folders, hidden ones, links.
    const QDir dir(folder, QString(), QDir::NoSort, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    int count = 0;
    for (const QString& name : dir.entryList()) {
        if (!SoundTable::matchesPattern(name, pattern))
            continue;
        soundFiles_.append(prefix + name);
        ++count;
    }
    return count;
}

void CaptureSound::restoreSoundChoice() {
    // Ticking the switch from code ran its handler when the state changed.
    const bool on = settings_.value(Setting::soundOn);
    if (on != soundOn_)
        setSoundEnabled(on);
    // Entry 0 is the fallback when the stored sound is no longer in the list. followSelection()
    // does not write to the settings, so the stored name survives and can match again on a later
    // start.
    followSelection(0);
    view_.showSelectedSound(0);
    const int stored = SoundTable::findSoundEntry(entries_, settings_.value(Setting::soundName));
    if (stored >= 0) {
        followSelection(stored);
        view_.showSelectedSound(stored);
    }
    // followSelection() moves only the index, so the player's file has to be set here as well.
    if (selected_ >= kBuiltInCount)
        playerFile_ = soundFiles_.at(selected_ - kBuiltInCount);
    // Checked first because change() rewrites the whole file, which is needed only while the old
    // key is still there.
    if (settings_.contains(Setting::soundNumber))
        settings_.change([](SettingsChange& c) { c.remove(Setting::soundNumber); });
    view_.showSoundEnabled(soundOn_);
}

void CaptureSound::restoreRandomChoice() {
    randomChoice_.on = settings_.value(Setting::randomSoundOn);
    // Position 0 stands for folder 1, and so on; storeRandomChoice() writes them back in the same
    // order.
    randomChoice_.folders = {settings_.value(Setting::randomSoundFolder1), settings_.value(Setting::randomSoundFolder2),
                             settings_.value(Setting::randomSoundFolder3), settings_.value(Setting::randomSoundFolder4)};
    dialog_->showChoice(randomChoice_);
}

// Turns the chosen folders into a table of entry indices for pickRandomSound(). With the switch
// off the old table stays, which does no harm because play() tests the switch before drawing.
void CaptureSound::prepareRandomSound() {
    if (!randomChoice_.on)
        return;
    const std::vector<int> table = SoundTable::candidateTable(builtInEntries_, folderCounts_, randomChoice_.folders);
    randomCandidateCount_ = int(table.size());
    if (randomCandidateCount_ == 0) {
        dialogs_.showMessage(
            QStringLiteral("選択されたフォルダにMP3が含まれていないため、\n\rランダム撮影音設定をオフに切り替えました"));
        randomChoice_.on = false;
        // Stored at once, so the next start reads the switch as off and does not show the message
        // again.
        settings_.set(Setting::randomSoundOn, false);
        // The folder choices stay as they are.
        dialog_->switchOff();
        return;
    }
    randomCandidates_ = table;
}

void CaptureSound::setSoundEnabled(bool on) {
    soundOn_ = on;
    view_.showSoundEnabled(on);
    // play() does nothing for a negative selection, so the first entry is selected in its place.
    // Only the switch is stored below, not this selection.
    if (selected_ < 0) {
        selected_ = 0;
        view_.showSelectedSound(0);
    }
    settings_.set(Setting::soundOn, on);
}

void CaptureSound::followSelection(int index) {
    selected_ = index;
}

// Handles a choice by the user, and unlike followSelection() it stores it: a sound file by its
// full path, a built-in sound by its caption. A negative index clears the selection but keeps the
// stored name.
void CaptureSound::chooseSound(int index) {
    selected_ = index;
    if (index < 0)
        return;
    const bool isMp3 = index >= kBuiltInCount;
    const QString value = isMp3 ? soundFiles_.at(index - kBuiltInCount) : entries_.at(index);
    settings_.set(Setting::soundName, value);
    if (isMp3)
        playerFile_ = value;
}

// The switch is tested only here; play() itself makes a sound whether or not it is on.
void CaptureSound::playAfterCapture() {
    if (soundOn_)
        play();
}

void CaptureSound::play() {
    // The draw moves `selected_`, and the code below then plays it like any other selection.
    // `drawn` is negative when a built-in sound is selected, and the player's file is then left
    // alone.
    if (randomChoice_.on && randomCandidateCount_ >= 1) {
        pickRandomSound();
        const int drawn = selected_ - kBuiltInCount;
        if (drawn >= 0 && drawn < soundFiles_.size())
            playerFile_ = soundFiles_[drawn];
    }
    if (selected_ < 0)
        return;
    if (selected_ < kBuiltInCount) {
        const SoundTable::BuiltInSound& sound = SoundTable::builtInSounds()[std::size_t(selected_)];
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
        // Built-in sounds do not use the player, so a file that is still playing is not cut off by
        // them.
        return;
    }
    // A sound still playing is cut off; the new one starts from its beginning.
    player_.close();
    player_.open(playerFile_);
    player_.play();
}

void CaptureSound::pickRandomSound() {
    // Taking the smaller of the count and the table's size keeps the draw inside the table even if
    // the two differ.
    const int candidates = std::min(randomCandidateCount_, int(randomCandidates_.size()));
    if (candidates < 1)
        return;
    // A fresh seed from the clock on every pick; the same sound may come twice.
    std::mt19937 generator(std::uint32_t(std::chrono::high_resolution_clock::now().time_since_epoch().count()));
    // Both ends of the distribution are included, hence the -1: five candidates draw from 0 to 4.
    // The number drawn is a position in the table, whose value is the index into `entries_`.
    const int r = std::uniform_int_distribution<int>(0, candidates - 1)(generator);
    const int index = randomCandidates_[std::size_t(r)];
    // Chosen from code: SoundName stays as the user chose it.
    if (index >= 0 && index < entries_.size()) {
        selected_ = index;
        view_.showSelectedSound(index);
    }
}

// Takes the dialog's whole choice once runAboveOwner() has returned and stores it.
// prepareRandomSound() then rebuilds the candidates, and if there are none it writes the switch a
// second time, as off.
void CaptureSound::chooseRandomFolders() {
    dialog_->runAboveOwner();
    randomChoice_ = dialog_->choice();
    storeRandomChoice();
    prepareRandomSound();
}

void CaptureSound::storeRandomChoice() {
    // One change() for all five keys reads and replaces the file once, so they are saved together
    // or not at all.
    settings_.change([&](SettingsChange& w) {
        w.set(Setting::randomSoundOn, randomChoice_.on);
        w.set(Setting::randomSoundFolder1, randomChoice_.folders[0]);
        w.set(Setting::randomSoundFolder2, randomChoice_.folders[1]);
        w.set(Setting::randomSoundFolder3, randomChoice_.folders[2]);
        w.set(Setting::randomSoundFolder4, randomChoice_.folders[3]);
    });
}
