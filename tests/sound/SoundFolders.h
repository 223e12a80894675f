#pragma once
// Sound folders for FormFixture: what "mp3/1" .. "mp3/4" beside the program
// hold when the main window is made.
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <functional>
#include <map>

namespace SoundFolders {

// Folder number → entries of "mp3/<number>": a name ending in "/" makes a
// sub-folder, a name in `content` is a copy of that file, any other an empty file.
using Folders = std::map<int, QStringList>;
using Prepare = std::function<void(TestSupport::FakeInstall&)>;

inline QString path(const TestSupport::FakeInstall& install, int folder, const QString& name) {
    return install.dir() + QStringLiteral("/mp3/%1/").arg(folder) + name;
}

// A FormFixture preparation: the folders, then the settings lines (which may
// name "<k>" for the path of sound folder k).
inline Prepare make(const Folders& folders, const QStringList& settingsLines = {},
                    const std::map<QString, QString>& content = {}) {
    return [=](TestSupport::FakeInstall& install) {
        for (const auto& [number, names] : folders) {
            const QString folder = install.makeFolder(QStringLiteral("mp3/%1").arg(number));
            for (const QString& name : names) {
                const QString file = folder + QLatin1Char('/') + name;
                if (name.endsWith(QLatin1Char('/'))) {
                    QDir().mkpath(file);
                } else if (content.count(name)) {
                    QFile::copy(content.at(name), file);
                } else {
                    QFile f(file);
                    f.open(QIODevice::WriteOnly);
                }
            }
        }
        QStringList lines;
        for (QString line : settingsLines) {
            for (int k = 1; k <= 4; ++k)
                line.replace(QStringLiteral("<%1>").arg(k), install.dir() + QStringLiteral("/mp3/%1").arg(k));
            lines << line;
        }
        if (!lines.isEmpty())
            install.writeSettingsLines(lines);
    };
}

}  // namespace SoundFolders
