#pragma once
// The X11 desktop: the root window, origin (0, 0), through MIT-SHM segments
// kept in a pool for the grabber's life (plain GetImage where the server cannot
// share memory).
#include "platform/RootGrabber.h"
#include "platform/ScreenGrabber.h"

#include <mutex>

class X11ScreenGrabber final : public ScreenGrabber {
public:
    QRect desktopRect() override;
    QImage grabDesktop() override;
    QImage grabDesktopPart(const QRect& area) override;

private:
    // One grabber, so its connection and segment are reused; a capture may
    // come from a worker thread.
    std::mutex mutex_;
    RootGrabber grabber_;
};
