/*
 * Owns the desktop's services and hands them out by reference. Screen grabber, clipboard, dialogs
 * and launcher arrive ready made, while the hotkey backends are built from stored factories on
 * request and belong to the caller.
 */
#include "platform/PlatformServices.h"

PlatformServices::PlatformServices(std::unique_ptr<ScreenGrabber> screenGrabber,
                                   HotkeyGrabberFactory hotkeyGrabberFactory, std::unique_ptr<Clipboard> clipboard,
                                   std::unique_ptr<DialogService> dialogs, std::unique_ptr<Launcher> launcher)
    : screenGrabber_(std::move(screenGrabber)),
      hotkeyGrabberFactory_(std::move(hotkeyGrabberFactory)),
      clipboard_(std::move(clipboard)),
      dialogs_(std::move(dialogs)),
      launcher_(std::move(launcher)) {}

// A moved-from object holds null services, so its accessors must not be used any more.
PlatformServices::PlatformServices(PlatformServices&&) noexcept = default;
PlatformServices& PlatformServices::operator=(PlatformServices&&) noexcept = default;
PlatformServices::~PlatformServices() = default;

std::unique_ptr<HotkeyGrabber> PlatformServices::makeHotkeyGrabber(HotkeyGrabber::Handler onHotKey) const {
    return hotkeyGrabberFactory_(std::move(onHotKey));
}

void PlatformServices::offerDesktopShortcuts(DesktopShortcutsFactory factory) {
    desktopShortcutsFactory_ = std::move(factory);
}

// Null when no shortcut service was offered, so callers must check the result or ask
// hasDesktopShortcuts first.
std::unique_ptr<HotkeyGrabber> PlatformServices::makeDesktopShortcuts(HotkeyGrabber::Handler onHotKey,
                                                                      HotkeyGrabber::Notice onNotice) const {
    return desktopShortcutsFactory_ ? desktopShortcutsFactory_(std::move(onHotKey), std::move(onNotice)) : nullptr;
}

// Destroys the old service: replace it before any part keeps the reference from dialogs(). The
// same holds for replaceLauncher and launcher().
void PlatformServices::replaceDialogs(std::unique_ptr<DialogService> dialogs) {
    dialogs_ = std::move(dialogs);
}

void PlatformServices::replaceLauncher(std::unique_ptr<Launcher> launcher) {
    launcher_ = std::move(launcher);
}
