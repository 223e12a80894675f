#pragma once
// The steps after the grab: clipboard, encoding and the safe write. They take
// the capture and the settings they need by value and touch no window, so
// that they can run away from the user-interface thread.
#include "capture/Capture.h"
#include "capture/ImageFileName.h"

#include <QString>

class Clipboard;

struct SaveSettings {
    QString imageFolder;
    ImageFormat format = ImageFormat::Png;
    bool copyToClipboard = false;
};

struct SaveOutcome {
    // False when a capture image was empty: nothing was made.
    bool fileSaved = false;
    // False when the clipboard could not be taken (the file is saved all the same).
    bool copiedToClipboard = true;
};

// Copies the picture to the clipboard when asked, encodes it in the chosen
// format and writes the file named after the moment of the grab. An empty
// picture does nothing. A failed write throws FotomaruError.
SaveOutcome saveCapture(Capture capture, SaveSettings settings, Clipboard& clipboard);
