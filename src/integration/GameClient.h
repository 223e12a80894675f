#pragma once
#include "platform/programs/ProcessList.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// Launching the game client (or its companion tool) together with the program.
namespace GameClient {

// The game counts as running when a process has one of these names, letter case included.
inline const QStringList kProcessNames{QStringLiteral("client.exe"), QStringLiteral("UOSA.exe")};

// The file dialog's filters: the game's programs ("*.exe"), and every file, since
// many people start a Wine game through a script of their own.
inline const QString kDialogFilter =
    QStringLiteral("uopatch.exe / UOAssist.exe / UO.exe (*.exe);;すべてのファイル (*)");

// True when one of the process's names equals a game client name exactly.
bool isGameClient(const ProcessNames& process);
bool anyGameClient(const std::vector<ProcessNames>& processes);

// How a chosen program is started.
enum class LaunchWay {
    Nothing,          // no program chosen, or it is not an existing file
    StartProgram,     // a native executable (ELF, or a script with "#!"), started directly
    Wine,             // a Windows program (the DOS header "MZ", or a name ending in .exe or .com)
    OpenWithDefault,  // anything else, handed to the desktop's default handler
};
LaunchWay launchWayFor(const QString& path);

// The Wine prefix a Windows program lies in: the folder that holds the
// "drive_c" of its path; empty when the path has none.
QString winePrefixOf(const QString& path);

// The places the client and its tools are installed to by default, in the
// order they are tried: the same three files as on Windows, inside the usual
// Wine prefix under `home`.
QStringList defaultPlaces(const QString& home);

// The file dialog's first folder: the chosen program's folder; with none
// chosen, the folder of the first default place that exists as a file; else `home`.
QString chooserStartFolder(const QString& chosenPath, const QString& home,
                           const std::function<bool(const QString&)>& isFile);

}  // namespace GameClient
