#pragma once
#include <QString>

// Renaming an image in its folder.
namespace FileRename {

// A name that stays a single entry of its folder: not empty, no "/" and no NUL,
// not "." or "..".
bool isPlainName(const QString& name);

// Renames `from` to `to` but never replaces an existing entry at `to`. Returns
// false when the system refuses (the name is taken, the source is gone...).
bool renameNoReplace(const QString& from, const QString& to);

}  // namespace FileRename
