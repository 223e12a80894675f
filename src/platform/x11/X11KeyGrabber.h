#pragma once
// Hotkeys on X11: passive key grabs on the root window, read on an own
// connection and reported on the main thread.
#include "platform/HotkeyGrabber.h"
#include "platform/x11/X11Display.h"

#include <QObject>

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include <xcb/xcb.h>

class QSocketNotifier;

// The X keysym of a virtual-key code of the key list; 0 for any other code.
uint32_t keysymForVirtualKey(unsigned virtualKey);
// The keypad key that is the same key as a main-block navigation key while
// NumLock is off (KP_Home for Home, ...); 0 for keys without one.
uint32_t keypadTwinOf(uint32_t keysym);
// The X modifier mask of the hotkey modifier flags (Shift, Control, Mod1 for Alt).
uint16_t x11ModifiersFor(unsigned modifiers);

class X11KeyGrabber final : public HotkeyGrabber {
public:
    explicit X11KeyGrabber(Handler onHotKey);
    ~X11KeyGrabber() override;

    bool registerHotKey(int id, unsigned modifiers, unsigned virtualKey) override;
    void unregisterHotKey(int id) override;

    // False without a usable X server: every registration is then refused.
    bool connected() const;

private:
    using KeyMask = std::pair<xcb_keycode_t, uint16_t>;
    struct Registration {
        int id = 0;
        xcb_keysym_t keysym = 0;
        uint16_t modifiers = 0;
        std::vector<xcb_keycode_t> keycodes;  // grabbed now; empty while the keymap lacks the key
        std::vector<KeyMask> grabs;           // every keycode with every lock combination
    };
    // What one registration grabs: each keycode with the lock combinations it fires under.
    using Wanted = std::vector<std::pair<xcb_keycode_t, std::vector<uint16_t>>>;
    Wanted wantedGrabs(const Registration& r) const;

    void loadKeyboardMap();
    std::vector<xcb_keycode_t> keycodesOf(xcb_keysym_t keysym) const;
    uint16_t modifierBitsOf(xcb_keysym_t keysym, const xcb_get_modifier_mapping_reply_t* modmap) const;
    // All or nothing: false (and no grab left behind) when another client holds any part.
    bool grab(Registration& r);
    void ungrab(Registration& r);
    void regrabAll();
    void readEvents();
    void scheduleRead();

    Handler onHotKey_;
    X11Display display_;
    QObject context_;  // posted hotkey messages die with the grabber
    std::unique_ptr<QSocketNotifier> notifier_;
    std::vector<Registration> registrations_;
    std::map<KeyMask, int> pressed_;  // keycode and modifiers without locks → id

    // The keyboard map as the server has it now.
    xcb_keycode_t minKeycode_ = 0;
    uint8_t keysymsPerKeycode_ = 0;
    std::vector<xcb_keysym_t> keysyms_;
    std::vector<uint16_t> lockCombinations_{0};  // every subset of the lock modifiers
    uint16_t lockMask_ = 0;                      // CapsLock, NumLock and ScrollLock bits
    uint16_t numLockMask_ = 0;
};
