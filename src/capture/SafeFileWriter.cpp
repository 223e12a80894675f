#include "capture/SafeFileWriter.h"

#include "platform/FotomaruError.h"
#include "platform/files/NoReplaceRename.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

// The reason for a failed write, in Japanese with the system's own words after it.
QString reasonText(int error) {
    QString jp;
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        jp = QStringLiteral("ディスクの空き容量が足りません");
        break;
    case ENOENT:
    case ENOTDIR:
        jp = QStringLiteral("保存フォルダが見つかりません");
        break;
    case EACCES:
    case EPERM:
        jp = QStringLiteral("書き込む権限がありません");
        break;
    case EROFS:
        jp = QStringLiteral("読み取り専用の場所です");
        break;
    case EFBIG:
        jp = QStringLiteral("ファイルが大きすぎます");
        break;
    case EISDIR:
        jp = QStringLiteral("同じ名前のフォルダがあります");
        break;
    case EEXIST:
        jp = QStringLiteral("同じ名前のファイルが多すぎます");
        break;
    default:
        jp = QStringLiteral("書き込みに失敗しました");
        break;
    }
    return jp + QStringLiteral(" (") + QString::fromLocal8Bit(std::strerror(error)) + QLatin1Char(')');
}

[[noreturn]] void fail(const QString& path, int error) {
    throw FotomaruError(QStringLiteral("画像ファイルを保存できませんでした。\n\r%1\n\r%2\n\rCould not save the image file.")
                            .arg(path, reasonText(error)));
}

// Closes the descriptor and removes the temporary file unless it was renamed.
class TempFile {
public:
    explicit TempFile(QByteArray path) : path_(std::move(path)) {}
    ~TempFile() {
        if (fd_ >= 0)
            ::close(fd_);
        if (!renamed_)
            ::unlink(path_.constData());
    }
    bool open() {
        fd_ = ::open(path_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        return fd_ >= 0;
    }
    bool writeAll(const QByteArray& bytes) {
        // A piece at a time: while the kernel copies one write into the page
        // cache it gives its processor up only between large pieces, and a
        // 4K picture's file in one write kept a waking game (and the X
        // server) waiting 6-9 ms for it; between small writes it is given up.
        constexpr qsizetype kPieceBytes = 64 * 1024;
        const char* p = bytes.constData();
        qsizetype left = bytes.size();
        while (left > 0) {
            const ssize_t n = ::write(fd_, p, size_t(std::min(left, kPieceBytes)));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                if (n == 0)
                    errno = ENOSPC;
                return false;
            }
            p += n;
            left -= n;
        }
        return true;
    }
    bool syncAndClose() {
        const bool synced = ::fsync(fd_) == 0;
        const int syncError = errno;
        const bool closed = ::close(fd_) == 0;
        fd_ = -1;
        if (!synced)
            errno = syncError;
        return synced && closed;
    }
    // Never over an existing entry: false with errno EEXIST when the name is taken.
    bool renameTo(const QByteArray& target) {
        renamed_ = NoReplace::renameFile(path_, target);
        return renamed_;
    }

private:
    QByteArray path_;
    int fd_ = -1;
    bool renamed_ = false;
};

}  // namespace

QString temporaryNameFor(const QString& path) {
    const QFileInfo info(path);
    const QString random = QString::number(QRandomGenerator::global()->generate64(), 36);
    return info.path() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.') + random +
           QStringLiteral(".part");
}

QString writeFileSafely(const QString& path, const QByteArray& bytes) {
    // Enough for every capture of one millisecond, however the clock steps.
    constexpr int kMaxNumber = 10000;
    QString written;
    for (int attempt = 0;; ++attempt) {
        TempFile temp(QFile::encodeName(temporaryNameFor(path)));
        if (!temp.open()) {
            if (errno == EEXIST && attempt < 10)
                continue;  // a name left by another writer: draw another
            fail(path, errno);
        }
        if (!temp.writeAll(bytes) || !temp.syncAndClose())
            fail(path, errno);
        for (int n = 1; written.isEmpty(); ++n) {
            const QString candidate = NoReplace::numberedName(path, n);
            if (temp.renameTo(QFile::encodeName(candidate)))
                written = candidate;
            else if (errno != EEXIST || n == kMaxNumber)
                fail(path, errno);
        }
        break;
    }
    // Make the new name itself durable.
    const int dir = ::open(QFile::encodeName(QFileInfo(path).path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return written;
}

int removeStaleTemporaryFiles(const QString& folder, int minimumAgeSeconds) {
    static const QRegularExpression ours(QStringLiteral("^\\..+\\.(png|jpg)\\.[0-9a-z]+\\.part$"));
    const int dirFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return 0;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(dirFd), &::closedir);
    if (!dir) {
        ::close(dirFd);
        return 0;
    }
    const time_t now = ::time(nullptr);
    int removed = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        if (entry->d_name[0] != '.' || !ours.match(QFile::decodeName(entry->d_name)).hasMatch())
            continue;
        struct stat st {};
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (now - st.st_mtime < minimumAgeSeconds)
            continue;
        if (::unlinkat(dirFd, entry->d_name, 0) == 0)
            ++removed;
    }
    return removed;
}
