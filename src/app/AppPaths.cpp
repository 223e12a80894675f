#include "app/AppPaths.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {
QString& overridePath() {
    static QString path;
    return path;
}
}  // namespace

namespace AppPaths {

QString executablePath() {
    if (!overridePath().isEmpty())
        return overridePath();
    return QCoreApplication::applicationFilePath();
}

QString executableDir() {
    return QFileInfo(executablePath()).absolutePath();
}

QString settingsFilePath() {
    return executablePath() + QStringLiteral("_ユーザー設定.ini");
}

void setExecutablePathForTests(const QString& path) {
    overridePath() = path;
}

}  // namespace AppPaths
