#pragma once
#include <QString>

// Where the program's own files are: the settings file and the sound folders
// "1".."4".
//
// A copy that runs from a folder of its own (a build, a copy on a USB stick)
// keeps them beside its executable: "<executable>_ユーザー設定.ini" and
// "<folder of the executable>/mp3". An installed copy, and any copy whose
// folder the user cannot write, keeps them in the user's own folders instead:
// "$XDG_CONFIG_HOME/Fotomaru/Fotomaru_ユーザー設定.ini" and
// "$XDG_DATA_HOME/Fotomaru/mp3". A copy is installed when its executable lies
// in a "bin" folder whose "../share/applications" holds the program's menu
// entry, as installing the package (or `cmake --install`) puts them; the
// program never writes into a folder of the system.
namespace AppPaths {

// The menu entry's file name, which marks an installed copy.
inline constexpr char kMenuEntryName[] = "io.github.fotomaru.fotomaru.desktop";

// True when the copy at `executable` keeps its files in the user's folders.
bool usesUserFolders(const QString& executable);
QString settingsFilePathFor(const QString& executable);
// The folder that holds the sound folders "1".."4".
QString soundFoldersOf(const QString& executable);
// Creates the folders of a copy that keeps its files in the user's folders
// (the settings file's folder and the sound folders "1".."4"), so that they
// are there on first use; a copy that keeps them beside itself is left as it
// is. Returns false when a folder could not be made.
bool createUserFolders(const QString& executable);

}  // namespace AppPaths
