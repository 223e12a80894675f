#pragma once
#include <QString>

class Clipboard;

// Copies a PNG or JPEG file to the clipboard as an image that other programs
// paste. The clipboard is emptied first; a file that does not load as an
// image leaves it empty and throws FotomaruError.
void copyImageFileToClipboard(Clipboard& clipboard, const QString& path);
