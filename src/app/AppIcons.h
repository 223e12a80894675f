#pragma once
#include <QIcon>

// The program's own pictures, drawn in code so the executable needs no files.
namespace AppIcons {
QIcon folderIcon();  // 18 x 18 pale-yellow folder
QIcon windowIcon();  // a small camera
}  // namespace AppIcons
