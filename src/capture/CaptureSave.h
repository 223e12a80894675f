#pragma once
// The steps after the grab: encoding and the safe write, and the clipboard's
// PNG. They take the capture and the settings they need and touch no window,
// so that they run on the save queue's worker thread; the clipboard itself
// belongs to the user-interface thread and is filled there afterwards.
#include "capture/Capture.h"
#include "capture/ImageFileName.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <functional>

struct SaveSettings {
    QString imageFolder;
    ImageFormat format = ImageFormat::Png;
    bool copyToClipboard = false;
    // Asked while the picture is encoded: true while presses are coming, and
    // the encoder then leaves the processors to them, the X server and the
    // game (the save queue sets it). None: the encoder keeps its priority.
    std::function<bool()> yieldToPresses;
};

struct WrittenCapture {
    // False when the capture image was empty: nothing was made.
    bool fileSaved = false;
    // The path written (empty when nothing was).
    QString path;
    // With a clipboard copy asked for: the picture and its PNG for other programs.
    QImage clipboardImage;
    QByteArray clipboardPng;
    // The text of the error that stopped the save (the file is then missing);
    // empty on success.
    QString error;
};

// The name of the file a capture is written to, e.g.
// "2024-05-01_12-30-45_123_全画面(キー).png".
QString captureFileName(const Capture& capture, const SaveSettings& settings);

// Encodes the picture in the chosen format and writes the file named after
// the moment of the grab; with a clipboard copy asked for, also prepares the
// clipboard's PNG (the file's own bytes when the file is a PNG). An empty
// picture does nothing. A failed write is reported in `error`, naming the
// file; the clipboard's copy is still made, so the picture is not lost. A
// failed encoding throws FotomaruError.
WrittenCapture writeCapture(const Capture& capture, const SaveSettings& settings);
