#pragma once
#include <QString>

// Where the program's own files are, from the path of its executable: the
// settings file beside it and the sound folders under its folder.
namespace AppPaths {

// The executable's full path followed by "_ユーザー設定.ini".
QString settingsFilePathFor(const QString& executable);
// The folder that holds the sound folders "1".."4": "<folder of the executable>/mp3".
QString soundFoldersOf(const QString& executable);

}  // namespace AppPaths
