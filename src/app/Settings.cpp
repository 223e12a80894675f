#include "app/Settings.h"

#include "app/AppPaths.h"

SettingsReader::SettingsReader() : ini_(AppPaths::settingsFilePath()) {}

void writeSettings(const std::function<void(SettingsWriter&)>& change) {
    IniFile ini(AppPaths::settingsFilePath());
    SettingsWriter writer(ini);
    change(writer);
    ini.updateFile();
}
