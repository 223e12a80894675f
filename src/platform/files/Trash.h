#pragma once
#include <QString>

// The freedesktop trash: a file moved here keeps a record of where it came from
// (info/<name>.trashinfo with its percent-encoded path and the deletion time),
// so other trash tools list and restore it.
//
// A file on the same file system as the home trash ($XDG_DATA_HOME/Trash, or
// ~/.local/share/Trash) goes there; a file on another file system goes to that
// volume's own trash ($topdir/.Trash/$uid when the administrator made a shared
// sticky .Trash, else $topdir/.Trash-$uid), because a trash never copies across
// file systems. Nothing is ever reported as moved unless it really left its place.
namespace Trash {

struct Outcome {
    bool moved = false;
    QString trashedAs;  // the file's new path inside the trash's "files" folder
    QString error;      // why the file stayed where it was (empty when moved)
};

// Moves one file, link or folder (the link itself, never its target).
Outcome moveToTrash(const QString& path);

// The home trash folder: $XDG_DATA_HOME/Trash, falling back to ~/.local/share/Trash.
QString homeTrashPath();

}  // namespace Trash
