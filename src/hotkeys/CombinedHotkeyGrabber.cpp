/*
 * Hands registrations, releases and names to both backends and funnels their presses through one
 * combiner, so the caller deals with a single hotkey service.
 */
#include "hotkeys/CombinedHotkeyGrabber.h"

using Source = HotkeyPressCombiner::Source;

CombinedHotkeyGrabber::CombinedHotkeyGrabber(Handler onPress, const Factory& makeKeyGrab,
                                             const Factory& makeDesktopShortcuts)
    : combiner_(std::move(onPress)) {
    // Each handler tags its presses with its own source, which the combiner needs to pair two
    // reports. The handlers reach combiner_ through this, so it must be built before the backends
    // and destroyed after them, as the member order ensures.
    keyGrab_ = makeKeyGrab([this](int id) { combiner_.press(Source::X11Grab, id); });
    if (makeDesktopShortcuts)
        desktopShortcuts_ = makeDesktopShortcuts([this](int id) { combiner_.press(Source::Portal, id); });
}

CombinedHotkeyGrabber::~CombinedHotkeyGrabber() = default;

bool CombinedHotkeyGrabber::registerHotKey(int id, unsigned modifiers, unsigned virtualKey) {
    // Two separate statements, because a single || expression would skip the second backend once
    // the first had accepted the key.
    const bool grabbed = keyGrab_ && keyGrab_->registerHotKey(id, modifiers, virtualKey);
    const bool bound = desktopShortcuts_ && desktopShortcuts_->registerHotKey(id, modifiers, virtualKey);
    return grabbed || bound;
}

void CombinedHotkeyGrabber::unregisterHotKey(int id) {
    if (keyGrab_)
        keyGrab_->unregisterHotKey(id);
    if (desktopShortcuts_)
        desktopShortcuts_->unregisterHotKey(id);
}

void CombinedHotkeyGrabber::nameHotKey(int id, int slot) {
    if (keyGrab_)
        keyGrab_->nameHotKey(id, slot);
    if (desktopShortcuts_)
        desktopShortcuts_->nameHotKey(id, slot);
}

std::unique_ptr<HotkeyGrabber> makeHotkeyBackends(HotkeyGrabber::Handler onPress,
                                                  const CombinedHotkeyGrabber::Factory& makeKeyGrab,
                                                  const CombinedHotkeyGrabber::Factory& makeDesktopShortcuts) {
    // With one backend there is no second report to pair, so onPress goes to it directly.
    if (!makeDesktopShortcuts)
        return makeKeyGrab(std::move(onPress));
    return std::make_unique<CombinedHotkeyGrabber>(std::move(onPress), makeKeyGrab, makeDesktopShortcuts);
}
