#pragma once
#include <QString>
#include <QStringList>

// Starting other programs: the desktop's default handler for a file or folder
// (xdg-open), or a program with its arguments (never through a shell string).
// Tests hand in a recorder where the real program must not start (the game
// client, a paint program, a file manager).
class Launcher {
public:
    virtual ~Launcher() = default;
    // Opens a file or folder with the desktop's default program. Result not examined.
    virtual void openWithDefault(const QString& path) = 0;
    // Starts a program detached, with arguments and a working folder (empty: the
    // current one). `environment` holds "NAME=value" entries set for it on top of ours.
    virtual void startProgram(const QString& program, const QStringList& arguments, const QString& workingFolder,
                              const QStringList& environment = {}) = 0;
};
