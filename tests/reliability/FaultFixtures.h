#pragma once
// Real faults for the reliability tests: a small file system that fills up, a
// folder or file the system refuses to change, a read-only mount. Each is an
// owner that undoes its fault when it goes.
//
// Mounts need root. A test program that mounts calls PrivateMounts::enter()
// from its initMain(), before any thread starts: its mounts then live in a
// mount namespace of its own, invisible to the rest of the machine and gone
// when the program ends, however it ends.
#include "capture/ImageDecode.h"
#include "support/TestSupport.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <csignal>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace Faults {

namespace PrivateMounts {
// True when this process may mount (root, in a namespace of its own now).
inline bool& available() {
    static bool value = false;
    return value;
}
inline void enter() {
    if (::geteuid() != 0 || ::unshare(CLONE_NEWNS) != 0)
        return;
    // Mounts made from here on never reach the parent namespace.
    available() = ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}
}  // namespace PrivateMounts

inline bool mountTmpfs(const QString& at, qint64 bytes) {
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
    return ::mount("tmpfs", QFile::encodeName(at).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                   options.constData()) == 0;
}

// A file system of a given size, mounted on a fresh folder.
class SmallDisk {
public:
    explicit SmallDisk(qint64 bytes) {
        if (PrivateMounts::available() && mountTmpfs(dir_.path(), bytes))
            mounted_ = true;
    }
    ~SmallDisk() {
        if (mounted_)
            ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
    }
    bool ok() const { return mounted_; }
    QString path() const { return dir_.path(); }
    qint64 freeBytes() const {
        struct statvfs s {};
        if (::statvfs(QFile::encodeName(dir_.path()).constData(), &s) != 0)
            return -1;
        return qint64(s.f_bavail) * qint64(s.f_frsize);
    }
    // Fills the disk with one file until not one more byte fits.
    bool fill() {
        QFile filler(fillerPath());
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            return false;
        const QByteArray block(65536, '\x5a');
        for (qsizetype size = block.size(); size > 0; size /= 2)
            while (filler.write(block.constData(), size) == size) {
            }
        return freeBytes() == 0;
    }
    // Gives the space back.
    void makeRoom() { QFile::remove(fillerPath()); }

private:
    QString fillerPath() const { return dir_.path() + QStringLiteral("/.filler"); }
    QTemporaryDir dir_;
    bool mounted_ = false;
};

// The immutable flag (chattr +i): even root cannot change, remove or rename the
// entry, nor (for a folder) add to it or remove from it.
class Immutable {
public:
    explicit Immutable(QString path) : path_(std::move(path)) {
        ok_ = TestSupport::run(QStringLiteral("chattr"), {QStringLiteral("+i"), path_}) == 0;
    }
    ~Immutable() { release(); }
    bool ok() const { return ok_; }
    void release() {
        if (ok_)
            TestSupport::run(QStringLiteral("chattr"), {QStringLiteral("-i"), path_});
        ok_ = false;
    }

private:
    QString path_;
    bool ok_ = false;
};

// A folder mounted read-only over itself (a read-only bind mount).
class ReadOnlyMount {
public:
    explicit ReadOnlyMount(QString path) : path_(std::move(path)) {
        if (!PrivateMounts::available())
            return;
        const QByteArray p = QFile::encodeName(path_);
        if (::mount(p.constData(), p.constData(), nullptr, MS_BIND, nullptr) != 0)
            return;
        mounted_ = true;
        ok_ = ::mount(nullptr, p.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    }
    ~ReadOnlyMount() { release(); }
    bool ok() const { return ok_; }
    void release() {
        if (mounted_)
            ::umount2(QFile::encodeName(path_).constData(), MNT_DETACH);
        mounted_ = ok_ = false;
    }

private:
    QString path_;
    bool mounted_ = false, ok_ = false;
};

// A file-size limit for this process (what a full disk does to a writer where
// no file system can be mounted): writes past `bytes` fail with EFBIG.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved_;
        small.rlim_cur = bytes;
        ok_ = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit() { release(); }
    bool ok() const { return ok_; }
    void release() {
        if (!released_) {
            ::setrlimit(RLIMIT_FSIZE, &saved_);
            std::signal(SIGXFSZ, oldHandler_);
        }
        released_ = true;
    }

private:
    rlimit saved_{};
    void (*oldHandler_)(int) = nullptr;
    bool ok_ = false, released_ = false;
};

// Every entry of a folder, hidden ones too, by name.
inline QStringList entries(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace Faults
