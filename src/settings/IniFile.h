#pragma once
#include <QString>
#include <QStringList>
#include <vector>

// The settings file format: UTF-8 with a byte-order mark, CR LF line ends,
// "[Section]" headers, key=value lines, an empty line after each section.
// Section and key names match without regard to case; names and values are
// trimmed; comment lines (";") are dropped; unknown sections and keys are
// kept in place; new keys go to the end of their section.
//
// Like the class it stands for, it works on an in-memory copy: reads and
// writes touch only that copy, updateFile() replaces the file on disk.
class IniFile {
public:
    // Loads the file. A missing file gives an empty copy; a file that exists but
    // cannot be read throws FotomaruError, one that must not be used (see
    // SettingsFileCheck) throws SettingsFileCheck::Refused.
    explicit IniFile(QString path);

    // Parses text already in memory (no file involved).
    static IniFile fromBytes(const QByteArray& bytes, QString path = {});

    QString readString(const QString& section, const QString& key, const QString& def) const;
    int readInteger(const QString& section, const QString& key, int def) const;
    bool readBool(const QString& section, const QString& key, bool def) const;
    bool valueExists(const QString& section, const QString& key) const;

    // Throws FotomaruError for a value with a line break, which the format cannot hold.
    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);
    void writeBool(const QString& section, const QString& key, bool value);
    void deleteKey(const QString& section, const QString& key);

    // The whole copy in the file format.
    QByteArray toBytes() const;
    // Replaces the file atomically (temporary file in the same folder, then
    // rename), so a crash or a full disk leaves the old file whole. Throws
    // FotomaruError when the file cannot be written.
    void updateFile() const;

    const QString& path() const { return path_; }

    // Integer text as the settings file accepts it: optional sign, decimal,
    // or hexadecimal after "0x" / "$"; anything else (or out of 32-bit range)
    // gives false.
    static bool parseInteger(const QString& text, int* value);

private:
    IniFile() = default;
    struct Line {
        QString name;   // trimmed key name; empty for a line kept verbatim
        QString value;  // trimmed value
        QString raw;    // the line as read, for lines without "="
    };
    struct Section {
        QString name;
        std::vector<Line> lines;
    };
    void parse(const QString& text);
    Section* findSection(const QString& name);
    const Section* findSection(const QString& name) const;
    const Line* findLine(const QString& section, const QString& key) const;

    QString path_;
    QStringList preamble_;  // lines before the first section, kept verbatim
    std::vector<Section> sections_;
};
