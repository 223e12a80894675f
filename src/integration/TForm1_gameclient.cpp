// The game client: started together with the program unless it already runs.
#include "app/SettingsStore.h"
#include "app/TForm1.h"
#include "app/widgets/TLabel.h"
#include "integration/GameClient.h"
#include "platform/PlatformServices.h"
#include "platform/ProcessList.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QStandardPaths>

bool TForm1::blExecUO() {
    return GameClient::anyGameClient(runningProcesses());
}

void TForm1::chk_ExecUOClick() {
    btn_ExecUO->setEnabled(chk_ExecUO->isChecked());
    lbl_ExecUO->setEnabled(chk_ExecUO->isChecked());
    settings().set(Setting::launchGameAtStart, chk_ExecUO->isChecked());
}

void TForm1::btn_ExecUOClick() {
    const QString startFolder = GameClient::chooserStartFolder(
        sExecUOPath, QDir::homePath(), [](const QString& path) { return QFileInfo(path).isFile(); });
    const auto chosen = platform_.dialogs().chooseFile(this, startFolder, GameClient::kDialogFilter);
    if (!chosen)
        return;
    sExecUOPath = *chosen;
    lbl_ExecUO->setText(QFileInfo(sExecUOPath).fileName());
    settings().set(Setting::gameProgram, sExecUOPath);
}

void TForm1::launchGameClientAtStartup() {
    if (!chk_ExecUO->isChecked() || blExecUO())
        return;
    // The program runs on its own; its result is not looked at.
    switch (GameClient::launchWayFor(sExecUOPath)) {
    case GameClient::LaunchWay::StartProgram:
        platform_.launcher().startProgram(sExecUOPath, {}, QString());
        break;
    case GameClient::LaunchWay::Wine:
        startThroughWine(sExecUOPath);
        break;
    case GameClient::LaunchWay::OpenWithDefault:
        platform_.launcher().openWithDefault(sExecUOPath);
        break;
    case GameClient::LaunchWay::Nothing:
        break;
    }
}

void TForm1::startThroughWine(const QString& program) {
    // The desktop's opener has no rule for Windows programs: only wine starts them.
    const QString wine = QStandardPaths::findExecutable(QStringLiteral("wine"));
    if (wine.isEmpty()) {
        platform_.dialogs().showMessage(
            QStringLiteral("%1 は Windows のプログラムです。起動するには wine が必要ですが、見つかりませんでした。\n\r"
                           "Wine をインストールしてください (wine コマンドが PATH にあること)。")
                .arg(QFileInfo(program).fileName()));
        return;
    }
    // Its own prefix, when it lies in one; its own folder, where Windows programs look for their files.
    const QString prefix = GameClient::winePrefixOf(program);
    platform_.launcher().startProgram(wine, {program}, QFileInfo(program).absolutePath(),
                            prefix.isEmpty() ? QStringList() : QStringList{QStringLiteral("WINEPREFIX=") + prefix});
}
