#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

// Start at logon: the freedesktop autostart entry "Fotomaru.desktop" in
// $XDG_CONFIG_HOME/autostart, whose Exec line starts the executable with "/min".
namespace Autostart {

inline const QString kEntryFileName = QStringLiteral("Fotomaru.desktop");

// One argument of an Exec line: quoted when it holds a reserved character,
// with '"', '`', '$' and '\' escaped inside the quotes, and '%' doubled so that
// no field code is seen. The result is still to be escaped as a string value.
QString quoteExecArgument(const QString& argument);

// Escapes a value of type string: '\' as "\\", line feed, tab and carriage
// return as "\n", "\t", "\r", a leading blank as "\s".
QString escapeStringValue(const QString& value);

// The Exec value (as written in the file) that runs the program with the arguments.
QString execValue(const QStringList& commandLine);

// The whole text of the entry that starts `executable` with "/min" at logon.
QString entryText(const QString& executable);

// Whether an entry's text leaves it switched on: not "Hidden=true", and not
// switched off by the desktop's own startup settings (X-GNOME-Autostart-enabled=false).
bool entryTextEnabled(const QByteArray& text);

// "<config home>/autostart": $XDG_CONFIG_HOME when it is an absolute path,
// else "<home>/.config".
QString autostartFolderFor(const QString& xdgConfigHome, const QString& home);

// The entry's path for the current user (from the environment).
QString entryPath();

// True when the entry exists as a file and is switched on.
bool entryEnabled();

// Writes the entry for `executable` (replacing the file atomically, making the
// folder when missing). Throws FotomaruError when it cannot be written.
void writeEntry(const QString& executable);

// Removes the entry. Throws FotomaruError when it is still there afterwards.
void removeEntry();

}  // namespace Autostart
