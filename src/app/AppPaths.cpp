/*
 * Turns the executable's path into the places of the settings file and the sound folders.
 * usesUserFolders() makes the one decision, and the other functions ask it afresh at each call.
 * Nothing is cached, so the paths follow the disk: a folder that turns read-only between two calls
 * moves them to the user's folders.
 */
#include "app/AppPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace AppPaths {

namespace {

const QString kSettingsSuffix = QStringLiteral("_ユーザー設定.ini");

bool isInstalled(const QFileInfo& executable) {
    const QDir bin = executable.absoluteDir();
    return bin.dirName() == QLatin1String("bin") &&
           QFileInfo(bin.absoluteFilePath(QStringLiteral("../share/applications/") +
                                          QLatin1String(kMenuEntryName)))
               .isFile();
}

// access() asks the kernel, which also knows read-only mounts and ACLs.
bool canWrite(const QString& folder) {
    // Making a file in a folder takes both write and search permission. A folder that does not
    // exist fails too and counts as not writable.
    return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

QString userFolder(QStandardPaths::StandardLocation location) {
    // Qt follows $XDG_CONFIG_HOME / $XDG_DATA_HOME and their defaults
    // (~/.config, ~/.local/share).
    return QStandardPaths::writableLocation(location) + QStringLiteral("/Fotomaru");
}

}  // namespace

bool usesUserFolders(const QString& executable) {
    const QFileInfo exe(executable);
    return isInstalled(exe) || !canWrite(exe.absolutePath());
}

QString settingsFilePathFor(const QString& executable) {
    if (usesUserFolders(executable))
        return userFolder(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Fotomaru") + kSettingsSuffix;
    return executable + kSettingsSuffix;
}

QString soundFoldersOf(const QString& executable) {
    if (usesUserFolders(executable))
        return userFolder(QStandardPaths::GenericDataLocation) + QStringLiteral("/mp3");
    return QFileInfo(executable).absolutePath() + QStringLiteral("/mp3");
}

bool createUserFolders(const QString& executable) {
    if (!usesUserFolders(executable))
        return true;
    bool made = QDir().mkpath(QFileInfo(settingsFilePathFor(executable)).absolutePath());
    const QString sounds = soundFoldersOf(executable);
    // mkpath() stands left of && so that a failure with folder 1 does not keep 2 to 4 from being
    // made.
    for (int folder = 1; folder <= 4; ++folder)
        made = QDir().mkpath(sounds + QLatin1Char('/') + QString::number(folder)) && made;
    return made;
}

}  // namespace AppPaths
