#include "platform/ScreenGrabber.h"

#include "platform/RootGrabber.h"

#include <mutex>

namespace {

// One grabber for the program, so its connection and segment are reused.
std::mutex grabberMutex;
RootGrabber& grabber() {
    static RootGrabber g;
    return g;
}

}  // namespace

namespace ScreenGrabber {

QRect desktopRect() {
    std::lock_guard lock(grabberMutex);
    return grabber().rootRect();
}

QImage grabDesktop() {
    std::lock_guard lock(grabberMutex);
    return grabber().grab();
}

QImage grabDesktopPart(const QRect& area) {
    std::lock_guard lock(grabberMutex);
    return grabber().grabPart(area);
}

}  // namespace ScreenGrabber
