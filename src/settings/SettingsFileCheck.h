#pragma once
#include "platform/FotomaruError.h"

#include <QByteArray>
#include <QString>

// The settings file decides which program is started at every start and which
// folder the size cap empties, so only a file the user could have written is
// used: a regular file, owned by the user (or by root), of at most 1 MiB. A
// FIFO or a device in its place is never waited on or read without end.
namespace SettingsFileCheck {

inline constexpr qint64 kMaxBytes = qint64(1) << 20;

// A settings file that is there but must not be used; the text says why.
class Refused : public FotomaruError {
public:
    using FotomaruError::FotomaruError;
};

// The file's bytes (empty when there is no file). Throws Refused for a file
// that must not be used, FotomaruError for one that cannot be read.
QByteArray read(const QString& path);

}  // namespace SettingsFileCheck
