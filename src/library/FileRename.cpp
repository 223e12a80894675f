/*
 * Checks a new name and renames without replacing; renameNoReplace does not check names itself, so
 * callers run isPlainName first.
 */
#include "library/FileRename.h"

#include "platform/files/NoReplaceRename.h"

#include <QFile>

namespace FileRename {

bool isPlainName(const QString& name) {
    // A "/" would lead the joined path into another folder.
    return !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

bool renameNoReplace(const QString& from, const QString& to) {
    return NoReplace::renameFile(QFile::encodeName(from), QFile::encodeName(to));
}

}  // namespace FileRename
