#pragma once
// The X11 desktop: the root window, origin (0, 0), through MIT-SHM segments
// kept in a pool for the grabber's life (plain GetImage where the server cannot
// share memory).
#include "platform/x11/RootGrabber.h"
#include "platform/ScreenGrabber.h"

#include <mutex>

class X11ScreenGrabber final : public ScreenGrabber {
public:
    // The segments for the first presses are made at once, in the background:
    // a burst from a program that has just started finds them ready.
    X11ScreenGrabber() { grabber_.prepare(); }
    QRect desktopRect() override;
    QImage grabDesktop() override;
    QImage grabDesktopPart(const QRect& area) override;

private:
    // One grabber, so its connection and segment are reused; a capture may
    // come from a worker thread.
    std::mutex mutex_;
    RootGrabber grabber_;
};
