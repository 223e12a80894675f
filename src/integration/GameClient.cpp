/*
 * Answers the questions behind launching the game: whether it already runs, how a chosen file must
 * be started, which Wine prefix it lies in and where a file dialog should open. The functions keep
 * no state, and the file test of chooserStartFolder is passed in by the caller.
 */
#include "integration/GameClient.h"

#include <QFile>
#include <QFileInfo>

namespace GameClient {

bool isGameClient(const ProcessNames& process) {
    for (const QString& name : {process.comm, process.exeName, process.argv0Name})
        if (!name.isEmpty() && kProcessNames.contains(name, Qt::CaseSensitive))
            return true;
    return false;
}

bool anyGameClient(const std::vector<ProcessNames>& processes) {
    for (const ProcessNames& p : processes)
        if (isGameClient(p))
            return true;
    return false;
}

LaunchWay launchWayFor(const QString& path) {
    if (path.isEmpty())
        return LaunchWay::Nothing;
    const QFileInfo info(path);
    if (!info.isFile())
        return LaunchWay::Nothing;
    QFile f(path);
    const QByteArray head = f.open(QIODevice::ReadOnly) ? f.read(4) : QByteArray();
    // The literal is split because the E of ELF would otherwise be read as part of the hex escape.
    // A script without execute permission falls through to the tests below. If the file cannot be
    // opened, head is empty and only the suffix decides.
    if (info.isExecutable() && (head == QByteArray("\x7f" "ELF", 4) || head.startsWith("#!")))
        return LaunchWay::StartProgram;
    const QString suffix = info.suffix().toLower();
    if (head.startsWith("MZ") || suffix == QStringLiteral("exe") || suffix == QStringLiteral("com"))
        return LaunchWay::Wine;
    return LaunchWay::OpenWithDefault;
}

QString winePrefixOf(const QString& path) {
    // For /home/u/.wine/drive_c/UO/UO.exe this gives /home/u/.wine. With nested drive_c folders
    // the innermost one counts.
    const qsizetype at = path.lastIndexOf(QStringLiteral("/drive_c/"));
    return at > 0 ? path.left(at) : QString();
}

QStringList defaultPlaces(const QString& home) {
    const QString programFiles = home + QStringLiteral("/.wine/drive_c/Program Files (x86)");
    return {
        programFiles + QStringLiteral("/Electronic Arts/Ultima Online Enhanced/uopatch.exe"),
        programFiles + QStringLiteral("/UOAssist/UOAssist.exe"),
        programFiles + QStringLiteral("/Electronic Arts/Ultima Online 2D/UO.exe"),
    };
}

QString chooserStartFolder(const QString& chosenPath, const QString& home,
                           const std::function<bool(const QString&)>& isFile) {
    // The chosen path is not checked for existence here; its folder wins over the default places
    // regardless.
    if (!chosenPath.isEmpty())
        return QFileInfo(chosenPath).path();
    for (const QString& place : defaultPlaces(home))
        if (isFile(place))
            return QFileInfo(place).path();
    return home;
}

}  // namespace GameClient
