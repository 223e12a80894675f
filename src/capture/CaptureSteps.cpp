#include "capture/CaptureSteps.h"

#include "capture/CaptureCut.h"
#include "platform/NativeWindow.h"

#include <QThread>
#include <QWidget>

#include <memory>

namespace CaptureSteps {

void blockingWait(int ms) {
    NativeWindow::syncWithServer();
    if (ms > 0)
        QThread::msleep(ulong(ms));
}

void minimiseWindow(QWidget* window) {
    window->setWindowState((window->windowState() & ~Qt::WindowActive) | Qt::WindowMinimized);
}

void restoreWindow(QWidget* window) {
    window->setWindowState(window->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized |
                                                     Qt::WindowFullScreen));
    window->show();
    window->raise();
    window->activateWindow();
}

void showWithoutActivating(QWidget* window) {
    if (window->isVisible())
        return;
    const bool before = window->testAttribute(Qt::WA_ShowWithoutActivating);
    window->setAttribute(Qt::WA_ShowWithoutActivating, true);
    window->show();
    window->setAttribute(Qt::WA_ShowWithoutActivating, before);
}

QString rectangleText(int left, int top, int width, int height) {
    return QStringLiteral("[X]%1 [Y]%2 [幅]%3 [高]%4").arg(left).arg(top).arg(width).arg(height);
}

std::optional<QImage> markAndCut(ScreenGrabber& screen, int delayMs, QDateTime* grabbedAt) {
    auto picker = std::make_unique<TForm2>(screen);
    picker->grabDesktop();
    QDateTime moment = QDateTime::currentDateTime();
    if (picker->ShowModal() != TForm2::mrOk)
        return std::nullopt;
    const TRect rect = picker->FCaptureRect.normalised();
    if (delayMs > 0) {
        // The rectangle marked on the old picture is cut from a new one.
        blockingWait(delayMs);
        picker->grabDesktop();
        moment = QDateTime::currentDateTime();
    }
    if (grabbedAt)
        *grabbedAt = moment;
    return cutCapture(picker->snapshot(), CaptureRect{rect.left, rect.top, rect.right, rect.bottom});
}

}  // namespace CaptureSteps
