/*
 * Has the user mark a region and cuts it from the picker's snapshot, with the wait and the
 * rectangle text that go with it.
 */
#include "capture/CaptureSteps.h"

#include "capture/CaptureCut.h"
#include "platform/x11/NativeWindow.h"

#include <QThread>

#include <memory>

namespace CaptureSteps {

void blockingWait(int ms) {
    NativeWindow::syncWithServer();
    // A negative value cast to ulong would sleep for ages; the sync above happens even without a
    // wait.
    if (ms > 0)
        QThread::msleep(ulong(ms));
}

QString rectangleText(int left, int top, int width, int height) {
    return QStringLiteral("[X]%1 [Y]%2 [幅]%3 [高]%4").arg(left).arg(top).arg(width).arg(height);
}

std::optional<QImage> markAndCut(ScreenGrabber& screen, OpenPickers& openPickers, int delayMs, QDateTime* grabbedAt) {
    auto picker = std::make_unique<RegionPicker>(screen, openPickers);
    picker->grabDesktop();
    QDateTime moment = QDateTime::currentDateTime();
    // A cancel returns before grabbedAt is written, so the caller's value stays as it was.
    if (picker->showModal() != RegionPicker::Marked)
        return std::nullopt;
    const PickerRect rect = picker->markedRect().normalised();
    if (delayMs > 0) {
        // The rectangle marked on the old picture is cut from a new one.
        blockingWait(delayMs);
        picker->grabDesktop();
        moment = QDateTime::currentDateTime();
    }
    // By now moment belongs to the latest grab, the one cut below.
    if (grabbedAt)
        *grabbedAt = moment;
    return cutCapture(picker->snapshot(), CaptureRect{rect.left, rect.top, rect.right, rect.bottom});
}

}  // namespace CaptureSteps
