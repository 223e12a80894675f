/*
 * Maps the typed keys of the settings table onto IniFile's string lookups and edits, all in one
 * section. Reads are answered from `loaded_`, the copy in memory, while change() starts from a
 * fresh read of the disk and then makes its result the new copy. A refusal found by load() turns
 * change() into a no-op until load() runs again.
 */
#include "settings/SettingsStore.h"

#include "settings/SettingsFileCheck.h"
#include "platform/DialogService.h"

namespace {
QString section() {
    return QLatin1String(Setting::kSection);
}
QString nameOf(const char* name) {
    return QLatin1String(name);
}
}  // namespace

void SettingsChange::set(const IntSetting& key, int value) {
    ini_.writeInteger(section(), nameOf(key.name), value);
}
void SettingsChange::set(const ComputedIntSetting& key, int value) {
    ini_.writeInteger(section(), nameOf(key.name), value);
}
void SettingsChange::set(const BoolSetting& key, bool value) {
    ini_.writeBool(section(), nameOf(key.name), value);
}
void SettingsChange::set(const TextSetting& key, const QString& value) {
    ini_.writeString(section(), nameOf(key.name), value);
}
void SettingsChange::remove(const ObsoleteSetting& key) {
    ini_.deleteKey(section(), nameOf(key.name));
}

// Starts with an empty copy, so values read before load() are the defaults. `loaded_` takes its
// path from the member `filePath_`, which must stay declared before it.
SettingsStore::SettingsStore(QString filePath, DialogService& dialogs)
    : filePath_(std::move(filePath)), dialogs_(dialogs), loaded_(IniFile::fromBytes({}, filePath_)) {}

void SettingsStore::load() {
    refusedThisRun_ = false;
    try {
        // Assigned only once the file has been read: any error other than a refusal leaves this
        // function with the previous copy intact.
        loaded_ = IniFile(filePath_);
    } catch (const SettingsFileCheck::Refused& e) {
        refusedThisRun_ = true;
        dialogs_.showMessage(e.message() +
                             QStringLiteral("\n\r初期設定で起動します。この設定ファイルは読み込まず、書き換えもしません。"));
        loaded_ = IniFile::fromBytes({}, filePath_);
    }
}

int SettingsStore::value(const IntSetting& key) const {
    return loaded_.readInteger(section(), nameOf(key.name), key.fallback);
}
int SettingsStore::value(const ComputedIntSetting& key, int fallback) const {
    return loaded_.readInteger(section(), nameOf(key.name), fallback);
}
bool SettingsStore::value(const BoolSetting& key) const {
    return loaded_.readBool(section(), nameOf(key.name), key.fallback);
}
QString SettingsStore::value(const TextSetting& key) const {
    return loaded_.readString(section(), nameOf(key.name), QString::fromUtf8(key.fallback));
}
bool SettingsStore::contains(const ObsoleteSetting& key) const {
    return loaded_.valueExists(section(), nameOf(key.name));
}

void SettingsStore::change(const std::function<void(SettingsChange&)>& edit) {
    // Returns without an error and without calling `edit`, so value() keeps giving what it gave
    // before.
    if (refusedThisRun_)
        return;
    // A file that was handed to someone else since the start is refused here
    // with its error, and stays as it is.
    IniFile ini(filePath_);
    SettingsChange change(ini);
    // `change` refers to the local `ini`, so an edit must not keep it beyond this call. If the
    // edit throws, nothing is written.
    edit(change);
    ini.updateFile();
    // Comes after updateFile(), so a failed write leaves the values in memory as they were.
    loaded_ = std::move(ini);
}
