#include "capture/CaptureSave.h"

#include "capture/ImageEncoders.h"
#include "capture/SafeFileWriter.h"
#include "platform/FotomaruError.h"

namespace {
// The clipboard's own PNG (when the file is a JPEG) favours speed: its pixels
// are exact at any level.
constexpr int kClipboardPngLevel = 1;

QByteArray clipboardPng(const QImage& picture, const std::function<bool()>& yieldNow) {
    PngEncodeOptions options;
    options.level = kClipboardPngLevel;
    options.yieldNow = yieldNow;
    return encodePng(picture, options);
}
}  // namespace

QString captureFileName(const Capture& capture, const SaveSettings& settings) {
    return imageFileName(capture.grabbedAt, captureLabel(capture.way, capture.trigger), settings.format);
}

WrittenCapture writeCapture(const Capture& capture, const SaveSettings& settings) {
    WrittenCapture written;
    if (capture.picture.width() == 0 || capture.picture.height() == 0)
        return written;
    const QByteArray file = encodeImageFile(capture.picture, settings.format, settings.yieldToPresses);
    // The clipboard gets the capture's own pixels, also when the file is a JPEG.
    if (settings.copyToClipboard) {
        written.clipboardImage = capture.picture;
        written.clipboardPng =
            settings.format == ImageFormat::Png ? file : clipboardPng(capture.picture, settings.yieldToPresses);
    }
    const QString name = captureFileName(capture, settings);
    try {
        written.path = writeFileSafely(settings.imageFolder + QLatin1Char('/') + name, file);
        written.fileSaved = true;
    } catch (const FotomaruError& e) {
        written.error = e.message();
    }
    return written;
}
