#include "capture/CaptureSave.h"

#include "capture/ImageEncoders.h"
#include "capture/SafeFileWriter.h"
#include "platform/Clipboard.h"

namespace {
// The clipboard's own PNG (when the file is a JPEG) favours speed: its pixels
// are exact at any level.
constexpr int kClipboardPngLevel = 1;
}  // namespace

SaveOutcome saveCapture(Capture capture, SaveSettings settings, Clipboard& clipboard) {
    SaveOutcome outcome;
    if (capture.picture.width() == 0 || capture.picture.height() == 0)
        return outcome;
    outcome.fileSaved = true;
    const QByteArray file = encodeImageFile(capture.picture, settings.format);
    // The clipboard gets the capture's own pixels, also when the file is a JPEG.
    // A clipboard we cannot take never costs the image file: the file is saved
    // all the same and the failed copy is reported afterwards.
    // The clipboard keeps its image as long as it holds it: it gets a copy of
    // its own, so that the snapshot (which may be the screen grab's shared
    // memory itself) is free again for the next capture.
    if (settings.copyToClipboard)
        outcome.copiedToClipboard = clipboard.putImage(
            capture.picture.copy(),
            settings.format == ImageFormat::Png ? file : encodePng(capture.picture, kClipboardPngLevel));
    const QString name = imageFileName(capture.grabbedAt, captureLabel(capture.way, capture.trigger), settings.format);
    writeFileSafely(settings.imageFolder + QLatin1Char('/') + name, file);
    return outcome;
}
