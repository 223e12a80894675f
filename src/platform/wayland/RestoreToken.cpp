/*
 * Keeps one short token in a private file. read() treats whatever it cannot accept as no token,
 * while write() goes through a temporary file beside the target, so a failed write leaves the old
 * token in place.
 */
#include "platform/wayland/RestoreToken.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RestoreToken {

namespace {
// In bytes; read() gives an empty token for a larger file instead of a truncated one.
constexpr qsizetype kMaxToken = 4096;

QString systemError() {
    return QString::fromLocal8Bit(strerror(errno));
}
}  // namespace

// A relative XDG_STATE_HOME is ignored like an unset one, so the path does not depend on the
// working directory.
QString defaultPath() {
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/Fotomaru/screencast-restore-token");
}

QString read(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return QString();
    struct stat st {};
    QByteArray bytes;
    // The checks use the open descriptor, not the path, so they hold for the very file that is
    // read next.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid() && st.st_size <= kMaxToken) {
        bytes.resize(qsizetype(st.st_size));
        const ssize_t n = ::read(fd, bytes.data(), size_t(bytes.size()));
        bytes.resize(n > 0 ? qsizetype(n) : 0);
    }
    ::close(fd);
    return QString::fromUtf8(bytes.trimmed());
}

bool write(const QString& path, const QString& token, QString* error) {
    const QString folder = QFileInfo(path).path();
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("cannot make the folder %1").arg(folder);
        return false;
    }
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    // A leftover from an interrupted write has to go first, since O_EXCL refuses an existing file.
    const QByteArray temporary = QFile::encodeName(path + QStringLiteral(".new"));
    ::unlink(temporary.constData());
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, systemError());
        return false;
    }
    const QByteArray bytes = token.toUtf8() + '\n';
    // A short write counts as a failure. The data is synced before the rename, so the new name
    // does not come to stand for content not yet on disk.
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == ssize_t(bytes.size()) &&
                         ::fsync(fd) == 0;
    ::close(fd);
    if (!written || ::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, systemError());
        ::unlink(temporary.constData());
        return false;
    }
    return true;
}

}  // namespace RestoreToken
