#include "platform/files/NoReplaceRename.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace NoReplace {

bool renameFile(const QByteArray& from, const QByteArray& to) {
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;
    // A file system without the no-replace rename: a hard link fails on a taken name.
    if (::link(from.constData(), to.constData()) == 0) {
        if (::unlink(from.constData()) == 0)
            return true;
        const int err = errno;
        ::unlink(to.constData());
        errno = err;
        return false;
    }
    if (errno == EEXIST || errno == ENOENT)
        return false;
    // No hard links there either: look, then rename.
    struct stat st {};
    if (::lstat(to.constData(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    if (errno != ENOENT)
        return false;
    return ::rename(from.constData(), to.constData()) == 0;
}

QString numberedName(const QString& name, int n) {
    if (n <= 1)
        return name;
    // The extension is what follows the last dot of the last path component.
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const qsizetype cut = dot > slash + 1 ? dot : name.size();
    return name.left(cut) + QLatin1Char('_') + QString::number(n) + name.mid(cut);
}

}  // namespace NoReplace
