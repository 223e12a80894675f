#pragma once
#include <QByteArray>
#include <QString>

// Writes an image file so that a crash, a full disk or a vanished folder never
// leaves a truncated image under its real name: the bytes go to a hidden
// temporary file in the same folder (".<name>.<random>.part": the image list,
// which shows *.png and *.jpg, never shows it), are flushed to the disk, and the
// file is then renamed to `path`. An existing file of that name is replaced.
// On failure the temporary file is removed and FotomaruError is thrown, naming
// the file and the reason.
void writeFileSafely(const QString& path, const QByteArray& bytes);

// The temporary name used for `path` (exposed for tests): same folder, leading
// ".", ending in ".part".
QString temporaryNameFor(const QString& path);
