#pragma once
#include <QByteArray>
#include <QString>

// Writes an image file so that a crash, a full disk or a vanished folder never
// leaves a truncated image under its real name: the bytes go to a hidden
// temporary file in the same folder (".<name>.<random>.part": the image list,
// which shows *.png and *.jpg, never shows it), are flushed to the disk, and the
// file is then renamed to `path`. An entry that has the name already (an
// earlier capture of the same millisecond, or of the hour the clock stepped
// back over) is never replaced: the file then gets "_2", "_3"... before its
// extension. Returns the path written. On failure the temporary file is
// removed and FotomaruError is thrown, naming the file and the reason.
QString writeFileSafely(const QString& path, const QByteArray& bytes);

// The temporary name used for `path` (exposed for tests): same folder, leading
// ".", ending in ".part".
QString temporaryNameFor(const QString& path);

// Removes what a write cut short by a crash or a power cut left in `folder`:
// entries named like our temporary files (".<name>.png.<random>.part" or
// ".jpg"), plain files only, last changed at least `minimumAgeSeconds` ago (a
// write in progress, also one of another session writing into the same folder,
// is never that old). Returns how many it removed.
int removeStaleTemporaryFiles(const QString& folder, int minimumAgeSeconds = 3600);
