#include "app/Settings.h"

#include "app/AppPaths.h"
#include "app/SettingsFileCheck.h"
#include "platform/DialogService.h"

namespace {

// Set when the start-up found a settings file it must not use: for the rest of
// the run nothing is written to it, not even at close.
bool& refusedThisRun() {
    static bool refused = false;
    return refused;
}

IniFile loadAtStartup() {
    refusedThisRun() = false;
    try {
        return IniFile(AppPaths::settingsFilePath());
    } catch (const SettingsFileCheck::Refused& e) {
        refusedThisRun() = true;
        dialogs().showMessage(e.message() +
                              QStringLiteral("\n\r初期設定で起動します。この設定ファイルは読み込まず、書き換えもしません。"));
        return IniFile::fromBytes({}, AppPaths::settingsFilePath());
    }
}

}  // namespace

SettingsReader::SettingsReader() : ini_(loadAtStartup()) {}

void writeSettings(const std::function<void(SettingsWriter&)>& change) {
    if (refusedThisRun())
        return;
    // A file that was handed to someone else since the start is refused here
    // with its error, and stays as it is.
    IniFile ini(AppPaths::settingsFilePath());
    SettingsWriter writer(ini);
    change(writer);
    ini.updateFile();
}
