#include "app/AppPaths.h"

#include <QFileInfo>

namespace AppPaths {

QString settingsFilePathFor(const QString& executable) {
    return executable + QStringLiteral("_ユーザー設定.ini");
}

QString soundFoldersOf(const QString& executable) {
    return QFileInfo(executable).absolutePath() + QStringLiteral("/mp3");
}

}  // namespace AppPaths
