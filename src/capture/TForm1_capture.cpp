// The capture and save pipeline: CapSave, the shared encode-copy-save step, and
// the settings of the image format and the three clipboard check boxes.
#include "app/SettingsStore.h"
#include "app/TForm1.h"
#include "capture/CaptureCut.h"
#include "capture/CaptureMessages.h"
#include "capture/ImageEncoders.h"
#include "capture/ImageFileName.h"
#include "capture/SafeFileWriter.h"
#include "library/ImageFolder.h"
#include "library/ImageLibrary.h"
#include "platform/PlatformServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>

#include <algorithm>

namespace {
// The clipboard's own PNG (when the file is a JPEG) favours speed: its pixels
// are exact at any level.
constexpr int kClipboardPngLevel = 1;

// The fixed rectangle's image. Only the part of the desktop the rectangle
// covers is grabbed, and the rectangle is cut from that part: the same pixels
// as cut from a snapshot of the whole desktop, white where the rectangle
// leaves the desktop.
QImage cutFixedRectangle(ScreenGrabber& screen, const CaptureRect& rect, QDateTime* grabbedAt) {
    if (rect.isEmpty())
        return {};
    // No desktop reaches past 2^20 pixels: the clamped area covers the same part of it.
    const auto clamped = [](qint64 v) { return int(std::clamp<qint64>(v, 0, qint64(1) << 20)); };
    const QPoint from(clamped(rect.left), clamped(rect.top));
    const QRect area(from, QPoint(clamped(rect.right), clamped(rect.bottom)) - QPoint(1, 1));
    const QImage part = screen.grabDesktopPart(area);
    *grabbedAt = QDateTime::currentDateTime();
    return cutCapture(part, CaptureRect{rect.left - from.x(), rect.top - from.y(), rect.right - from.x(),
                                        rect.bottom - from.y()});
}

}  // namespace

bool imageFolderUsable(const QString& folder) {
    return folder.size() >= 2 && folderExists(folder);
}

void TForm1::CapSave() {
    blPlaySound = false;
    const bool wholeDesktop = tTxtScshoType.contains(QStringLiteral("全画面"));
    if (!imageFolderUsable(imageLibrary().imageFolder())) {
        platform_.dialogs().showMessage(CaptureMessages::folderMissing);
        return;
    }
    if (!wholeDesktop && iCapLeft == 0 && iCapTop == 0 && iCapWidth == 0 && iCapHeight == 0) {
        // The timer goes off before the message box opens, so that its ticks do
        // not pile up more boxes behind this one.
        stopIntervalTimer();
        platform_.dialogs().showMessage(CaptureMessages::rectangleNotSet);
        return;
    }
    const CaptureRect fixed = CaptureRect::fromLeftTopSize(iCapLeft, iCapTop, iCapWidth, iCapHeight);
    if (!wholeDesktop && exceedsCaptureBound(fixed)) {
        // Refused like a missing rectangle: every tick would ask for the same gigabytes.
        stopIntervalTimer();
        platform_.dialogs().showMessage(CaptureMessages::rectangleTooLarge(iCapWidth, iCapHeight));
        return;
    }
    const bool copy = cb_Key1_ToClipboard->isChecked() || (wholeDesktop && cb_Key3_ToClipboard->isChecked());
    // The name carries the moment the screen was grabbed, not the end of the encoding.
    QDateTime grabbedAt;
    if (wholeDesktop) {
        const QImage snapshot = platform_.screenGrabber().grabDesktop();
        grabbedAt = QDateTime::currentDateTime();
        encodeCopySave(cutCapture(snapshot, CaptureRect{0, 0, snapshot.width(), snapshot.height()}), grabbedAt,
                       copy);
    } else {
        const QImage cut = cutFixedRectangle(platform_.screenGrabber(), fixed, &grabbedAt);
        encodeCopySave(cut, grabbedAt, copy);
    }
    imageLibrary().refreshAfterCapture();
    playSound();
}

void TForm1::encodeCopySave(const QImage& captureImage, const QDateTime& grabbedAt, bool copyToClipboard) {
    if (captureImage.width() == 0 || captureImage.height() == 0)
        return;
    blPlaySound = true;
    const ImageFormat format = imageFormatForIndex(cb_PNGorJPG->currentIndex());
    const QByteArray file = encodeImageFile(captureImage, format);
    // The clipboard gets the capture's own pixels, also when the file is a JPEG.
    // A clipboard we cannot take never costs the image file: the file is saved
    // all the same and the failed copy is reported afterwards.
    // The clipboard keeps its image as long as it holds it: it gets a copy of
    // its own, so that the snapshot (which may be the screen grab's shared
    // memory itself) is free again for the next capture.
    bool copied = true;
    if (copyToClipboard)
        copied = platform_.clipboard().putImage(captureImage.copy(),
                                     format == ImageFormat::Png ? file : encodePng(captureImage, kClipboardPngLevel));
    const QString name = imageFileName(grabbedAt, tTxtScshoType, format);
    writeFileSafely(imageLibrary().imageFolder() + QLatin1Char('/') + name, file);
    if (!copied)
        platform_.dialogs().showError(CaptureMessages::clipboardFailed);
}

void TForm1::cb_PNGorJPGChange() {
    settings().set(Setting::imageFormat, cb_PNGorJPG->currentIndex());
}
void TForm1::cb_Key1_ToClipboardClick() {
    settings().set(Setting::fixedRectangleToClipboard, cb_Key1_ToClipboard->isChecked());
}
void TForm1::cb_Key2_ToClipboardClick() {
    settings().set(Setting::markedRegionToClipboard, cb_Key2_ToClipboard->isChecked());
}
void TForm1::cb_Key3_ToClipboardClick() {
    settings().set(Setting::wholeDesktopToClipboard, cb_Key3_ToClipboard->isChecked());
}
