#pragma once
#include <QString>

// How the game launcher shows its state in the main window (pure display).
class GameLauncherView {
public:
    virtual ~GameLauncherView() = default;
    // The "start the game too" switch, and whether the program choice can be used.
    virtual void showLaunchAtStart(bool on) = 0;
    // The file name of the chosen program.
    virtual void showGameProgram(const QString& fileName) = 0;
};
