#pragma once
#include <QByteArray>
#include <QImage>

// The system clipboard, for images.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    // Puts an image on the clipboard: the one way for captures and for copies
    // from the image list. `png` is the image's PNG encoding: other programs get
    // exactly these bytes as "image/png" (nothing is encoded again per paste);
    // `jpeg`, when given (an image read from a JPEG file), is offered as
    // "image/jpeg" too; Qt programs also get the image itself. Returns false
    // when the clipboard could not be taken.
    virtual bool putImage(const QImage& image, const QByteArray& png, const QByteArray& jpeg = {}) = 0;
    // Empties the clipboard (of whatever program held it).
    virtual void clear() = 0;
    // The program ends: our last copy is handed on so that it still pastes
    // afterwards. Called once, after the last capture has been reported.
    virtual void keepAfterExit() {}
};
