/*
 * Keeps the user's choice of game program and the switch for launching it, and starts the game
 * along with the program. User actions update the members, the view and the settings together.
 * restore must run before launchAtStartup, which works only from the members that restore fills.
 * GameClient decides the way of starting, and Launcher or startThroughWine carries it out.
 */
#include "integration/GameLauncher.h"

#include "settings/SettingsStore.h"
#include "integration/GameClient.h"
#include "integration/GameLauncherView.h"
#include "platform/DialogService.h"
#include "platform/Launcher.h"
#include "platform/programs/ProcessList.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

GameLauncher::GameLauncher(SettingsStore& settings, DialogService& dialogs, Launcher& launcher,
                           GameLauncherView& view, QWidget* dialogOwner)
    : settings_(settings), dialogs_(dialogs), launcher_(launcher), view_(view), dialogOwner_(dialogOwner) {}

void GameLauncher::restore() {
    // Ticking the switch from code ran its handler when the state changed.
    const bool on = settings_.value(Setting::launchGameAtStart);
    // launchAtStart_ begins as false, so at start-up only a stored true takes this path, which
    // also stores the value again.
    if (on != launchAtStart_)
        setLaunchAtStart(on);
    gameProgram_ = settings_.value(Setting::gameProgram);
    view_.showGameProgram(QFileInfo(gameProgram_).fileName());
    // Needed for the case where the stored value equals the member and setLaunchAtStart was
    // skipped.
    view_.showLaunchAtStart(launchAtStart_);
}

bool GameLauncher::gameRunning() const {
    return GameClient::anyGameClient(runningProcesses());
}

void GameLauncher::setLaunchAtStart(bool on) {
    launchAtStart_ = on;
    view_.showLaunchAtStart(on);
    settings_.set(Setting::launchGameAtStart, on);
}

void GameLauncher::chooseGameProgram() {
    const QString startFolder = GameClient::chooserStartFolder(
        gameProgram_, QDir::homePath(), [](const QString& path) { return QFileInfo(path).isFile(); });
    const auto chosen = dialogs_.chooseFile(dialogOwner_, startFolder, GameClient::kDialogFilter);
    // A cancelled dialog leaves the program, the display and the settings as they were.
    if (!chosen)
        return;
    gameProgram_ = *chosen;
    view_.showGameProgram(QFileInfo(gameProgram_).fileName());
    settings_.set(Setting::gameProgram, gameProgram_);
}

void GameLauncher::launchAtStartup() {
    // The switch is tested first, so the process list is read only when a launch is wanted.
    if (!launchAtStart_ || gameRunning())
        return;
    // The program runs on its own; its result is not looked at.
    switch (GameClient::launchWayFor(gameProgram_)) {
    case GameClient::LaunchWay::StartProgram:
        launcher_.startProgram(gameProgram_, {}, QString());
        break;
    case GameClient::LaunchWay::Wine:
        startThroughWine(gameProgram_);
        break;
    case GameClient::LaunchWay::OpenWithDefault:
        launcher_.openWithDefault(gameProgram_);
        break;
    // An empty path, or a file that has since gone, ends here without a message.
    case GameClient::LaunchWay::Nothing:
        break;
    }
}

void GameLauncher::startThroughWine(const QString& program) {
    // The desktop's opener has no rule for Windows programs: only wine starts them.
    const QString wine = QStandardPaths::findExecutable(QStringLiteral("wine"));
    if (wine.isEmpty()) {
        dialogs_.showMessage(
            QStringLiteral("%1 は Windows のプログラムです。起動するには wine が必要ですが、見つかりませんでした。\n\r"
                           "Wine をインストールしてください (wine コマンドが PATH にあること)。")
                .arg(QFileInfo(program).fileName()));
        return;
    }
    // Its own prefix, when it lies in one; its own folder, where Windows programs look for their files.
    const QString prefix = GameClient::winePrefixOf(program);
    // For /home/u/.wine/drive_c/UO/UO.exe the folder is /home/u/.wine/drive_c/UO and the list
    // holds WINEPREFIX=/home/u/.wine. Outside any drive_c folder the list is empty.
    launcher_.startProgram(wine, {program}, QFileInfo(program).absolutePath(),
                           prefix.isEmpty() ? QStringList() : QStringList{QStringLiteral("WINEPREFIX=") + prefix});
}
