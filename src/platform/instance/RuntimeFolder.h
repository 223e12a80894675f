#pragma once
#include <QString>

// The folder for the files of one running instance that other users must not
// touch: the single-instance lock and the command socket. One rule for both,
// so that a second start always looks where the first one is:
//
// - $XDG_RUNTIME_DIR when it is a private folder of this user: a real folder
//   (no link), owned by the user, that no one else may enter or write (mode
//   0700 or narrower);
// - else a private folder of our own, fotomaru-<uid> in the temporary folder
//   ($TMPDIR, or /tmp), made with mode 0700 and checked the same way;
// - else none: empty, with the reason in *error. The caller refuses and says
//   so; a folder another user could write into is never used, as whoever holds
//   a file there could stop every start or stand in for the running instance.
QString privateRuntimeFolder(QString* error);

// True when `path` is a folder of this user that no one else may enter.
bool isPrivateFolder(const QString& path);
