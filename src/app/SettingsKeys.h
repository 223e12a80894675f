/*
 * Ties each settings name to a value type and, except for a few bare names, a default, so callers
 * pass one constant instead of repeating both. The struct type picks the matching read or write
 * overload in SettingsReader and SettingsWriter; reading passes the default on as the fallback,
 * writing uses only the name. The quoted names are what the file holds: change one and values
 * stored under the old name are no longer found.
 */
#pragma once
#include <QString>

// Every key of the settings file, with its type and default, in one place.
// All keys live in section "System".
namespace Keys {

inline const QString Section = QStringLiteral("System");

struct IntKey {
    QString name;
    int def;
};
struct BoolKey {
    QString name;
    bool def;
};
// Keys are brace-initialised by position, and here both fields are QString, so swapping name and
// default would still compile.
struct StringKey {
    QString name;
    QString def;
};

// In the order in which the main window's creation reads them.
inline const BoolKey blTimerSecMode{QStringLiteral("blTimerSecMode"), false};
// A bare name, since its default depends on the screen: readInt() takes the fallback from the
// caller.
inline const QString Top2 = QStringLiteral("Top2");    // default: centred
inline const QString Left2 = QStringLiteral("Left2");  // default: centred
inline const IntKey ClientHeight2{QStringLiteral("ClientHeight2"), 442};
inline const IntKey ClientWidth2{QStringLiteral("ClientWidth2"), 946};
// With an empty default, a missing entry and a stored empty text read alike; has() tells them
// apart.
inline const StringKey Folder{QStringLiteral("Folder"), QString()};
inline const IntKey X{QStringLiteral("X"), 0};
inline const IntKey Y{QStringLiteral("Y"), 0};
inline const IntKey H{QStringLiteral("H"), 0};
inline const IntKey W{QStringLiteral("W"), 0};
inline const IntKey Key1Number{QStringLiteral("Key1Number"), 0};
inline const IntKey Key1AddNumber{QStringLiteral("Key1AddNumber"), 0};
inline const IntKey Key2Number{QStringLiteral("Key2Number"), 0};
inline const IntKey Key2AddNumber{QStringLiteral("Key2AddNumber"), 0};
inline const IntKey Key3Number{QStringLiteral("Key3Number"), 0};
inline const IntKey Key3AddNumber{QStringLiteral("Key3AddNumber"), 0};
inline const IntKey PNGorJPGNumber{QStringLiteral("PNGorJPGNumber"), 0};
// Falls back to 3, unlike the other Number keys with a default, which use 0; a stored 0 still
// reads as 0.
inline const IntKey TimerNumber{QStringLiteral("TimerNumber"), 3};
inline const BoolKey TimerEnabled{QStringLiteral("TimerEnabled"), false};
inline const BoolKey SoundEnabled{QStringLiteral("SoundEnabled"), false};
inline const StringKey SoundName{QStringLiteral("SoundName"), QString()};
inline const BoolKey FolderCapacityEnabled{QStringLiteral("FolderCapacityEnabled"), false};
inline const IntKey FolderCapacitySize{QStringLiteral("FolderCapacitySize"), 100};
inline const BoolKey ToClipboard1Enabled{QStringLiteral("ToClipboard1Enabled"), false};
inline const BoolKey ToClipboard2Enabled{QStringLiteral("ToClipboard2Enabled"), false};
inline const BoolKey ToClipboard3Enabled{QStringLiteral("ToClipboard3Enabled"), false};
inline const IntKey EditorAppRadio{QStringLiteral("EditorAppRadio"), 0};
inline const StringKey EditorAppPath{QStringLiteral("EditorAppPath"), QString()};
inline const BoolKey ExecUOEnabled{QStringLiteral("ExecUOEnabled"), false};
inline const StringKey ExecUOApp{QStringLiteral("ExecUOApp"), QString()};
inline const BoolKey chF2RND{QStringLiteral("chF2RND"), false};
inline const BoolKey chF2RND1{QStringLiteral("chF2RND1"), false};
inline const BoolKey chF2RND2{QStringLiteral("chF2RND2"), false};
inline const BoolKey chF2RND3{QStringLiteral("chF2RND3"), false};
inline const BoolKey chF2RND4{QStringLiteral("chF2RND4"), false};
// The only string key whose default is not empty.
inline const StringKey sThemeName{QStringLiteral("sThemeName"), QStringLiteral("Windows")};
// Obsolete: never read or written; removed from the file at start-up.
inline const QString SoundNumber = QStringLiteral("SoundNumber");

}  // namespace Keys
