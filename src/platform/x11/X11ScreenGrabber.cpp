/*
 * Passes each desktop request to one shared grabber under a mutex, so calls from different threads
 * take turns.
 */
#include "platform/x11/X11ScreenGrabber.h"

QRect X11ScreenGrabber::desktopRect() {
    std::lock_guard lock(mutex_);
    return grabber_.rootRect();
}

QImage X11ScreenGrabber::grabDesktop() {
    std::lock_guard lock(mutex_);
    return grabber_.grab();
}

QImage X11ScreenGrabber::grabDesktopPart(const QRect& area) {
    std::lock_guard lock(mutex_);
    return grabber_.grabPart(area);
}
