/*
 * Tests and joins folder paths, keeping no state.
 */
#include "library/ImageFolder.h"

#include <QFileInfo>

bool folderExists(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isDir();
}

QString imagePath(const QString& folder, const QString& name) {
    // "/" and "a.png" give "/a.png", not "//a.png".
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}
