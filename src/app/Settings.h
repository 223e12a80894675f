#pragma once
#include "app/IniFile.h"
#include "app/SettingsKeys.h"

#include <functional>

// The settings file access pattern: every writer loads the file as it is on
// disk, changes its keys, and replaces the whole file at once. Nothing is cached.
class SettingsReader {
public:
    // Loads AppPaths::settingsFilePath(); throws if unreadable. A file that
    // must not be used (SettingsFileCheck) is told in a message and read as
    // empty, and writeSettings leaves it alone for the rest of the run.
    SettingsReader();
    int read(const Keys::IntKey& k) const { return ini_.readInteger(Keys::Section, k.name, k.def); }
    bool read(const Keys::BoolKey& k) const { return ini_.readBool(Keys::Section, k.name, k.def); }
    QString read(const Keys::StringKey& k) const { return ini_.readString(Keys::Section, k.name, k.def); }
    int readInt(const QString& name, int def) const { return ini_.readInteger(Keys::Section, name, def); }
    bool has(const QString& name) const { return ini_.valueExists(Keys::Section, name); }

private:
    IniFile ini_;
};

class SettingsWriter {
public:
    explicit SettingsWriter(IniFile& ini) : ini_(ini) {}
    void write(const Keys::IntKey& k, int v) { ini_.writeInteger(Keys::Section, k.name, v); }
    void write(const Keys::BoolKey& k, bool v) { ini_.writeBool(Keys::Section, k.name, v); }
    void write(const Keys::StringKey& k, const QString& v) { ini_.writeString(Keys::Section, k.name, v); }
    void writeInt(const QString& name, int v) { ini_.writeInteger(Keys::Section, name, v); }
    void remove(const QString& name) { ini_.deleteKey(Keys::Section, name); }

private:
    IniFile& ini_;
};

// Load, change, write. Throws FotomaruError when the file cannot be read or written
// (or must not be used); the file then keeps its old content.
void writeSettings(const std::function<void(SettingsWriter&)>& change);
