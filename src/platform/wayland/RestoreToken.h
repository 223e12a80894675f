#pragma once
// The ScreenCast portal's restore token, kept in a small file of the user's
// own ($XDG_STATE_HOME/Fotomaru/screencast-restore-token, the folder mode
// 0700, the file 0600), so that a later start shares the same monitors
// without asking the user again. The desktop hands out a new token with
// each session; the newest replaces the file.
#include <QString>

namespace RestoreToken {

// The file's path ($XDG_STATE_HOME, else ~/.local/state).
QString defaultPath();
// The stored token; empty when there is none or the file is not a plain
// file of ours.
QString read(const QString& path);
// Writes the token in place of the old one (a new file renamed over it).
// False, with the reason in *error, when it cannot be written.
bool write(const QString& path, const QString& token, QString* error);

}  // namespace RestoreToken
