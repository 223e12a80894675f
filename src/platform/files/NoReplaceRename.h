#pragma once
#include <QByteArray>
#include <QString>

// Renaming that never replaces: an image, a trash entry or a renamed file
// never takes the place of another entry that already has the name.
namespace NoReplace {

// Renames `from` to `to` (native paths) unless an entry of any kind exists at
// `to`. On failure returns false with errno set: EEXIST when the name is taken.
// Where the file system has no no-replace rename, a hard link (which fails on
// a taken name) and an unlink do the same; where it has no hard links either
// (FAT, some network shares), a look and a plain rename are the last resort.
bool renameFile(const QByteArray& from, const QByteArray& to);

// The n-th choice of a name that is taken: "a.png" stays "a.png" for n = 1,
// becomes "a_2.png" for n = 2, "a_3.png" for 3, and so on; a name without an
// extension gets the suffix at its end.
QString numberedName(const QString& name, int n);

}  // namespace NoReplace
