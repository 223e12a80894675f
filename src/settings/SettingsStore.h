#pragma once
// The settings file, typed: the only code that reads or writes it. The file's
// format is IniFile's; its keys are the table in SettingKeys.h.
#include "settings/IniFile.h"
#include "settings/SettingKeys.h"

#include <QString>

#include <functional>

class DialogService;

// The keys one write changes; the file on disk is read, changed and replaced
// whole, so a key written by another program meanwhile is kept.
class SettingsChange {
public:
    explicit SettingsChange(IniFile& ini) : ini_(ini) {}
    void set(const IntSetting& key, int value);
    void set(const ComputedIntSetting& key, int value);
    void set(const BoolSetting& key, bool value);
    void set(const TextSetting& key, const QString& value);
    void remove(const ObsoleteSetting& key);

private:
    IniFile& ini_;
};

class SettingsStore {
public:
    // `dialogs` tells the user of a file that must not be used.
    SettingsStore(QString filePath, DialogService& dialogs);

    // The start-up's one read of the file. Throws FotomaruError when it cannot
    // be read. A file that must not be used (SettingsFileCheck) is told in a
    // message and read as empty, and nothing is written to it for the rest of
    // the run, not even at close.
    void load();

    // Values as loaded (and as this store wrote them since); the key's default
    // where the file has none or a value that does not read as its type.
    int value(const IntSetting& key) const;
    int value(const ComputedIntSetting& key, int fallback) const;
    bool value(const BoolSetting& key) const;
    QString value(const TextSetting& key) const;
    bool contains(const ObsoleteSetting& key) const;

    // Load, change, write: the whole file is replaced at once. Nothing is
    // cached between writes. Throws FotomaruError when the file cannot be
    // read or written (or must not be used); the file then keeps its old content.
    void change(const std::function<void(SettingsChange&)>& edit);
    // One key, the same way.
    template <class Key, class Value>
    void set(const Key& key, const Value& value) {
        change([&](SettingsChange& c) { c.set(key, value); });
    }

    const QString& filePath() const { return filePath_; }

private:
    QString filePath_;
    DialogService& dialogs_;
    IniFile loaded_;
    // Set when the start-up found a file it must not use.
    bool refusedThisRun_ = false;
};
