#pragma once
// The game client: started together with the program unless it already runs.
#include <QString>

class DialogService;
class GameLauncherView;
class Launcher;
class QWidget;
class SettingsStore;

class GameLauncher {
public:
    // `dialogOwner` is the window the file dialog belongs to.
    GameLauncher(SettingsStore& settings, DialogService& dialogs, Launcher& launcher, GameLauncherView& view,
                 QWidget* dialogOwner);

    // Start-up pieces: the stored choice, then starting the game.
    void restore();
    void launchAtStartup();

    // User actions.
    void setLaunchAtStart(bool on);
    void chooseGameProgram();

    // True when a game client process runs.
    bool gameRunning() const;
    bool launchAtStart() const { return launchAtStart_; }
    const QString& gameProgram() const { return gameProgram_; }

private:
    // A Windows program through wine, in its own Wine prefix; a message when there is no wine.
    void startThroughWine(const QString& program);

    SettingsStore& settings_;
    DialogService& dialogs_;
    Launcher& launcher_;
    GameLauncherView& view_;
    QWidget* dialogOwner_;
    bool launchAtStart_ = false;
    QString gameProgram_;
};
