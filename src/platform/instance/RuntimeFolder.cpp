/*
 * Picks the folder for the lock and the socket, putting both the session's folder and the fallback
 * through the same check.
 */
#include "platform/instance/RuntimeFolder.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

bool isPrivateFolder(const QString& path) {
    struct stat st {};
    // lstat looks at the entry itself, so a link to a folder fails. Mode 0750 leaves 050 under the
    // mask and fails too.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & 077) == 0;
}

QString privateRuntimeFolder(QString* error) {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime) && isPrivateFolder(runtime))
        return QDir::cleanPath(runtime);
    // No usable runtime folder (unset, or one others may enter, such as /tmp).
    const QString own = QDir::cleanPath(QDir::tempPath() + QStringLiteral("/fotomaru-%1").arg(::getuid()));
    ::mkdir(QFile::encodeName(own).constData(), 0700);
    // An already existing folder must pass too, so mkdir's result is not consulted.
    if (isPrivateFolder(own))
        return own;
    *error = QStringLiteral("%1 is not a private folder of this user (owned by the user, mode 0700)").arg(own);
    return QString();
}
