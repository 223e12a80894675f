#pragma once
// The pure rules of the capture sound: the built-in sound table, which folder
// entries are sound files, how a stored sound name finds its list entry, and
// the candidate table of the random sound.
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

namespace SoundTable {

// Number of built-in entries at the top of the sound list; MP3 entry k of the
// sound list is list entry k + kBuiltInCount.
constexpr int kBuiltInCount = 23;
// Length of every built-in tone.
constexpr int kToneMs = 200;
// Number of sound folders ("mp3/1" .. "mp3/4").
constexpr int kFolderCount = 4;

enum class SoundKind { SystemDefault, SystemCritical, Tone };

struct BuiltInSound {
    const char* caption;  // UTF-8
    SoundKind kind;
    int frequencyHz;  // tones only
};

// The built-in sounds in list order: two system sounds, then 21 tones.
const std::array<BuiltInSound, kBuiltInCount>& builtInSounds();
QStringList builtInCaptions();

// True when a directory entry's name matches a wildcard pattern such as
// "*.mp3" ("*" any run of characters, "?" one), letter case ignored.
bool matchesPattern(const QString& name, const QString& pattern);

// The text after the last "/" (the whole text when there is none).
QString fileNamePart(const QString& path);

// The entry that a stored sound name selects: the last entry whose text equals
// the name's file-name part exactly (letter case included), or -1 for none.
int findSoundEntry(const QStringList& entries, const QString& storedName);

// Sorts one folder's paths with the locale's case-sensitive comparison.
void sortPaths(QStringList::iterator begin, QStringList::iterator end);

// The sound-list indexes the random sound draws from: for each chosen folder,
// in folder order, the indexes of its entries. Folder k's entries start after
// the built-in entries and all entries of the folders before it, chosen or not.
std::vector<int> candidateTable(int builtInCount, const std::array<int, kFolderCount>& folderCounts,
                                const std::array<bool, kFolderCount>& chosen);

}  // namespace SoundTable
