#pragma once
#include <QString>

// Small facts about the image folder, free of any window.

// True when the path names an existing directory (a link counts by its target).
bool folderExists(const QString& path);

// The path of a list entry: the folder, a "/" unless it ends with one, the name.
QString imagePath(const QString& folder, const QString& name);
