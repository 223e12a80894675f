#pragma once
// The hotkeys through every backend the desktop has: the X11 key grab always
// (through XWayland on a Wayland desktop: a game under Wine is an X window,
// and its presses reach only the grab), and the desktop's own shortcut
// service where it offers one (presses in Wayland windows). A press that
// both report is passed on once (HotkeyPressCombiner).
#include "hotkeys/HotkeyPressCombiner.h"
#include "platform/HotkeyGrabber.h"

#include <functional>
#include <memory>

class CombinedHotkeyGrabber final : public HotkeyGrabber {
public:
    using Factory = std::function<std::unique_ptr<HotkeyGrabber>(Handler onPress)>;

    // makeDesktopShortcuts may return null (the desktop has no such service).
    CombinedHotkeyGrabber(Handler onPress, const Factory& makeKeyGrab, const Factory& makeDesktopShortcuts);
    ~CombinedHotkeyGrabber() override;

    // True when either backend took the combination: the desktop's service
    // may bind a key that another X client holds, and the other way round.
    bool registerHotKey(int id, unsigned modifiers, unsigned virtualKey) override;
    void unregisterHotKey(int id) override;
    void nameHotKey(int id, int slot) override;

private:
    HotkeyPressCombiner combiner_;
    std::unique_ptr<HotkeyGrabber> keyGrab_;
    std::unique_ptr<HotkeyGrabber> desktopShortcuts_;
};

// The X11 key grab alone when the desktop has no shortcut service, else both
// combined.
std::unique_ptr<HotkeyGrabber> makeHotkeyBackends(HotkeyGrabber::Handler onPress,
                                                  const CombinedHotkeyGrabber::Factory& makeKeyGrab,
                                                  const CombinedHotkeyGrabber::Factory& makeDesktopShortcuts);
