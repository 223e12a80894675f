/*
 * Reads the settings file through a single descriptor, checking what was opened before taking its
 * bytes. Failures come in two kinds: unreadable() throws a plain FotomaruError and refuse() throws
 * Refused. SettingsStore::load() catches only Refused, so the choice between them decides whether
 * loading goes on with defaults. A missing file is neither and gives empty bytes.
 */
#include "settings/SettingsFileCheck.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SettingsFileCheck {

namespace {

QString fileName(const QString& path) {
    return QFileInfo(path).fileName();
}

[[noreturn]] void unreadable(const QString& path, const QString& reason) {
    throw FotomaruError(QStringLiteral("設定ファイルを読み込めません: %1\n\r%2").arg(fileName(path), reason));
}

[[noreturn]] void refuse(const QString& path, const QString& reason) {
    throw Refused(QStringLiteral("設定ファイルを使用できません: %1\n\r%2").arg(fileName(path), reason));
}

// Closes the descriptor on every way out of read(), including the throws. Copying is deleted
// because two owners would close the same number twice.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

QByteArray read(const QString& path) {
    // Non-blocking, so that opening a FIFO does not wait for a writer.
    const Descriptor file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0) {
        if (errno == ENOENT)
            return {};
        unreadable(path, QString::fromLocal8Bit(std::strerror(errno)));
    }
    // What was opened, not what the name pointed to a moment before.
    struct stat st {};
    if (::fstat(file.get(), &st) != 0)
        unreadable(path, QString::fromLocal8Bit(std::strerror(errno)));
    if (S_ISDIR(st.st_mode))
        unreadable(path, QStringLiteral("フォルダです"));
    if (!S_ISREG(st.st_mode))
        refuse(path, QStringLiteral("通常のファイルではありません。"));
    if (st.st_uid != ::getuid() && st.st_uid != 0)
        refuse(path, QStringLiteral("別のユーザー (uid %1) のファイルです。").arg(st.st_uid));

    // One byte more than allowed tells a file that is too large.
    QByteArray bytes(kMaxBytes + 1, Qt::Uninitialized);
    qsizetype got = 0;
    // read() may return less than asked for, so the loop runs until end of file or a full buffer.
    // A signal that interrupts it (EINTR) just means trying again.
    while (got < bytes.size()) {
        const ssize_t n = ::read(file.get(), bytes.data() + got, size_t(bytes.size() - got));
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            unreadable(path, QString::fromLocal8Bit(std::strerror(errno)));
        }
        got += n;
    }
    // Exactly 1048576 bytes pass; the buffer's one extra byte is filled only by a larger file.
    if (got > kMaxBytes)
        refuse(path, QStringLiteral("大きすぎます (1 MiB を超えています)。"));
    // Cuts off the part of the buffer that was never initialised.
    bytes.truncate(got);
    return bytes;
}

}  // namespace SettingsFileCheck
