#pragma once
#include <QString>

// Where the program's own files are: the settings file beside the executable
// and the sound folders under it.
namespace AppPaths {

// Full path of the running executable.
QString executablePath();
// Folder of the executable, without a trailing "/".
QString executableDir();
// The executable's full path followed by "_ユーザー設定.ini".
QString settingsFilePath();

// Tests run the windows inside a test executable; they name the executable
// path the program should act as (its settings file and sound folders follow).
void setExecutablePathForTests(const QString& path);

}  // namespace AppPaths
