/*
 * Both grabs pass a screen picture through cutCapture, which paints white whatever part of the
 * rectangle lies off that picture.
 */
#include "capture/CaptureGrab.h"

#include "platform/ScreenGrabber.h"

#include <algorithm>

Capture grabWholeDesktop(ScreenGrabber& screen, CaptureTrigger trigger) {
    const QImage snapshot = screen.grabDesktop();
    Capture capture{CaptureWay::WholeDesktop, trigger, QDateTime::currentDateTime(), {}};
    capture.picture = cutCapture(snapshot, CaptureRect{0, 0, snapshot.width(), snapshot.height()});
    return capture;
}

Capture grabFixedRectangle(ScreenGrabber& screen, const CaptureRect& rect, CaptureTrigger trigger) {
    Capture capture{CaptureWay::FixedRectangle, trigger, {}, {}};
    if (rect.isEmpty())
        return capture;
    // No desktop reaches past 2^20 pixels: the clamped area covers the same part of it.
    const auto clamped = [](qint64 v) { return int(std::clamp<qint64>(v, 0, qint64(1) << 20)); };
    const QPoint from(clamped(rect.left), clamped(rect.top));
    // QRect takes its bottom-right corner as inclusive, hence the minus one: left 10 and right 50
    // give columns 10 to 49.
    const QRect area(from, QPoint(clamped(rect.right), clamped(rect.bottom)) - QPoint(1, 1));
    const QImage part = screen.grabDesktopPart(area);
    capture.grabbedAt = QDateTime::currentDateTime();
    // Shifts the rectangle into the part's own coordinates. With left -5, from.x() is 0, so the
    // cut still starts at -5 and its first five columns stay white.
    capture.picture = cutCapture(part, CaptureRect{rect.left - from.x(), rect.top - from.y(), rect.right - from.x(),
                                                   rect.bottom - from.y()});
    return capture;
}
