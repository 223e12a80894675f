#include "platform/files/Trash.h"

#include "platform/files/NoReplaceRename.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace Trash {

namespace {

constexpr int kNameMax = 255;  // bytes of one path component

// Which mounted file system a path lies on. The mount id tells bind mounts of
// one device apart (a rename between them fails just like one across devices);
// the device number is the fallback where the kernel gives no mount id.
struct MountId {
    dev_t device = 0;
    uint64_t mount = 0;
    bool hasMount = false;
    bool operator==(const MountId& o) const {
        if (hasMount && o.hasMount)
            return mount == o.mount;
        return device == o.device;
    }
};

std::optional<MountId> mountOf(const QByteArray& path) {
    struct statx sx {};
    if (statx(AT_FDCWD, path.constData(), 0, STATX_BASIC_STATS | STATX_MNT_ID, &sx) != 0)
        return std::nullopt;
    MountId id;
    id.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    id.hasMount = (sx.stx_mask & STATX_MNT_ID) != 0;
    id.mount = sx.stx_mnt_id;
    return id;
}

QString systemError(int err) {
    return QString::fromLocal8Bit(std::strerror(err));
}

QByteArray parentOf(const QByteArray& path) {
    const int slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

// The nearest folder at or above `path` that exists (the home trash may not exist yet).
QByteArray nearestExisting(QByteArray path) {
    struct stat st {};
    while (path != "/" && ::stat(path.constData(), &st) != 0)
        path = parentOf(path);
    return path;
}

// The top folder of the file system that holds `dir` (a canonical folder path).
QByteArray topDirOf(QByteArray dir, const MountId& mount) {
    while (dir != "/") {
        const QByteArray up = parentOf(dir);
        const auto upMount = mountOf(up);
        if (!upMount || !(*upMount == mount))
            break;
        dir = up;
    }
    return dir;
}

// A folder of ours: makes it (mode 0700) when missing; refuses links and foreign folders.
bool ensureOwnFolder(const QByteArray& path, QString* error) {
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        *error = QStringLiteral("%1 を作成できません (%2)").arg(QFile::decodeName(path), systemError(errno));
        return false;
    }
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
        *error = QStringLiteral("%1 はごみ箱として使えません").arg(QFile::decodeName(path));
        return false;
    }
    return true;
}

bool ensureFolderPath(const QByteArray& path, QString* error) {
    if (QDir().mkpath(QFile::decodeName(path)) && QFileInfo(QFile::decodeName(path)).isDir())
        return true;
    *error = QStringLiteral("%1 を作成できません").arg(QFile::decodeName(path));
    return false;
}

// A volume's own trash under its top folder, made when needed.
std::optional<QByteArray> volumeTrash(const QByteArray& topDir, QString* error) {
    const QByteArray base = topDir == "/" ? QByteArray() : topDir;
    const QByteArray uid = QByteArray::number(::getuid());
    // A shared ".Trash" counts only as the administrator made it: a real folder with the sticky bit.
    const QByteArray shared = base + "/.Trash";
    struct stat st {};
    if (::lstat(shared.constData(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        QString ignored;
        if (ensureOwnFolder(shared + '/' + uid, &ignored))
            return shared + '/' + uid;
    }
    const QByteArray own = base + "/.Trash-" + uid;
    if (!ensureOwnFolder(own, error))
        return std::nullopt;
    return own;
}

// Cuts a UTF-8 name to at most `maxBytes` without splitting a character.
QByteArray shortened(QByteArray bytes, int maxBytes) {
    if (bytes.size() <= maxBytes)
        return bytes;
    int cut = maxBytes;
    while (cut > 0 && (uchar(bytes[cut]) & 0xC0) == 0x80)
        --cut;
    bytes.truncate(cut);
    return bytes;
}

// "name.png", then "name_2.png", "name_3.png"... each short enough for its .trashinfo.
QByteArray candidateName(const QByteArray& name, int attempt) {
    const int room = kNameMax - int(sizeof(".trashinfo") - 1);
    if (attempt == 1)
        return shortened(name, room);
    const int dot = name.lastIndexOf('.');
    const bool hasExt = dot > 0;
    const QByteArray stem = hasExt ? name.left(dot) : name;
    const QByteArray ext = hasExt ? name.mid(dot) : QByteArray();
    const QByteArray suffix = '_' + QByteArray::number(attempt) + (ext.size() < 32 ? ext : QByteArray());
    return shortened(stem, room - int(suffix.size())) + suffix;
}

bool writeAll(int fd, const QByteArray& data) {
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += n;
    }
    return true;
}

}  // namespace

QString homeTrashPath() {
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty() || !QDir::isAbsolutePath(dataHome))
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(dataHome + QStringLiteral("/Trash"));
}

Outcome moveToTrash(const QString& path) {
    Outcome out;
    const QFileInfo given(path);
    const QString shown = given.absoluteFilePath();
    // The folder is resolved, the entry itself is not: a link goes to the trash as a link.
    const QString parentDir = given.absoluteDir().canonicalPath();
    const QString name = given.fileName();
    if (parentDir.isEmpty() || name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral("..")) {
        out.error = QStringLiteral("%1 が見つかりません").arg(shown);
        return out;
    }
    const QByteArray parent = QFile::encodeName(parentDir);
    const QByteArray nameBytes = QFile::encodeName(name);
    const QByteArray source = (parent == "/" ? QByteArray() : parent) + '/' + nameBytes;
    struct stat st {};
    if (::lstat(source.constData(), &st) != 0) {
        out.error = QStringLiteral("%1 が見つかりません (%2)").arg(shown, systemError(errno));
        return out;
    }
    const auto fileMount = mountOf(parent);
    if (!fileMount) {
        out.error = QStringLiteral("%1 の場所を調べられません (%2)").arg(shown, systemError(errno));
        return out;
    }

    // Home trash when the file shares its file system, else the volume's own trash.
    const QByteArray home = QFile::encodeName(homeTrashPath());
    const auto homeMount = mountOf(nearestExisting(home));
    QByteArray trashDir;
    QByteArray recordedPath;
    if (homeMount && *homeMount == *fileMount) {
        if (!ensureFolderPath(home, &out.error))
            return out;
        trashDir = home;
        recordedPath = source;
    } else {
        const QByteArray top = topDirOf(parent, *fileMount);
        const auto volume = volumeTrash(top, &out.error);
        if (!volume)
            return out;
        trashDir = *volume;
        // Paths in a volume's trash are relative to its top folder, so they survive another mount point.
        recordedPath = top == "/" ? source.mid(1) : source.mid(top.size() + 1);
    }
    const QByteArray filesDir = trashDir + "/files";
    const QByteArray infoDir = trashDir + "/info";
    if (!ensureOwnFolder(filesDir, &out.error) || !ensureOwnFolder(infoDir, &out.error))
        return out;

    const QByteArray info = "[Trash Info]\nPath=" + QUrl::toPercentEncoding(recordedPath, "/") +
                            "\nDeletionDate=" +
                            QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")).toLatin1() +
                            "\n";
    // The info file is made first and exclusively: it reserves the name against other trash tools.
    for (int attempt = 1; attempt < 100000; ++attempt) {
        const QByteArray trashName = candidateName(nameBytes, attempt);
        const QByteArray infoPath = infoDir + '/' + trashName + ".trashinfo";
        const QByteArray target = filesDir + '/' + trashName;
        const int fd = ::open(infoPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            out.error = QStringLiteral("ごみ箱に記録できません (%1)").arg(systemError(errno));
            return out;
        }
        const bool written = writeAll(fd, info);
        const int writeErr = errno;
        if (::close(fd) != 0 || !written) {
            ::unlink(infoPath.constData());
            out.error = QStringLiteral("ごみ箱に記録できません (%1)").arg(systemError(written ? errno : writeErr));
            return out;
        }
        // Never over an entry of that name, also one made a moment ago by another program.
        if (!NoReplace::renameFile(source, target)) {
            const int err = errno;
            ::unlink(infoPath.constData());
            if (err == EEXIST)
                continue;
            out.error = QStringLiteral("%1 をごみ箱に移動できません (%2)").arg(shown, systemError(err));
            return out;
        }
        // Report only what really happened: the entry must now be in the trash.
        struct stat after {};
        if (::lstat(target.constData(), &after) != 0) {
            out.error = QStringLiteral("%1 をごみ箱に移動できたか確かめられません").arg(shown);
            return out;
        }
        out.moved = true;
        out.trashedAs = QFile::decodeName(target);
        return out;
    }
    out.error = QStringLiteral("%1 のごみ箱での名前を決められません").arg(shown);
    return out;
}

}  // namespace Trash
