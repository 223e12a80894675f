/*
 * Turns hotkey registrations into passive key grabs on the X root window and posts the handler
 * when a grabbed key is pressed. Registering translates the key and modifiers into X terms, works
 * out the keycodes and lock states to grab, and enters the keycodes in pressed_, where the event
 * reader looks up key presses. The keyboard map must be loaded before any grab, since keycodes and
 * lock masks come from it; when it changes, the grabs are released, the map is reloaded and the
 * registrations are grabbed again.
 */
#include "platform/x11/X11KeyGrabber.h"

#include <QSocketNotifier>

#include <algorithm>
#include <cstddef>
#include <set>

#define XK_MISCELLANY
#include <X11/keysymdef.h>

uint32_t keysymForVirtualKey(unsigned virtualKey) {
    // Function keys are consecutive in both numberings: 0x74 is 4 past the start and gives XK_F1 +
    // 4, which is XK_F5.
    if (virtualKey >= 0x70 && virtualKey <= 0x7B)  // F1..F12
        return XK_F1 + (virtualKey - 0x70);
    switch (virtualKey) {
    case 0x1B: return XK_Escape;
    case 0x91: return XK_Scroll_Lock;
    case 0x13: return XK_Pause;
    case 0x09: return XK_Tab;
    case 0xF4: return XK_Zenkaku_Hankaku;
    case 0x1D: return XK_Muhenkan;
    case 0x1C: return XK_Henkan_Mode;
    case 0xF2: return XK_Hiragana_Katakana;
    case 0x2D: return XK_Insert;
    case 0x2E: return XK_Delete;
    case 0x24: return XK_Home;
    case 0x23: return XK_End;
    case 0x21: return XK_Prior;
    case 0x22: return XK_Next;
    case 0x90: return XK_Num_Lock;
    case 0x2C: return XK_Print;
    default: return 0;
    }
}

uint32_t keypadTwinOf(uint32_t keysym) {
    switch (keysym) {
    case XK_Insert: return XK_KP_Insert;
    case XK_Delete: return XK_KP_Delete;
    case XK_Home: return XK_KP_Home;
    case XK_End: return XK_KP_End;
    case XK_Prior: return XK_KP_Prior;
    case XK_Next: return XK_KP_Next;
    default: return 0;
    }
}

uint16_t x11ModifiersFor(unsigned modifiers) {
    uint16_t mask = 0;
    if (modifiers & HotkeyModifier::Shift)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & HotkeyModifier::Control)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & HotkeyModifier::Alt)
        mask |= XCB_MOD_MASK_1;
    return mask;
}

X11KeyGrabber::X11KeyGrabber(Handler onHotKey) : onHotKey_(std::move(onHotKey)) {
    if (!display_.ok())
        return;
    loadKeyboardMap();
    // Key presses and keyboard map changes arrive on our own connection.
    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(display_.connection()),
                                                  QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, &context_, [this] { readEvents(); });
}

// Members are destroyed in reverse order of declaration, so the notifier is gone before display_
// closes the socket it watches.
X11KeyGrabber::~X11KeyGrabber() {
    if (!connected())
        return;
    for (Registration& r : registrations_)
        ungrab(r);
    xcb_flush(display_.connection());
}

bool X11KeyGrabber::connected() const {
    return display_.ok() && !xcb_connection_has_error(display_.connection());
}

void X11KeyGrabber::loadKeyboardMap() {
    xcb_connection_t* c = display_.connection();
    const xcb_setup_t* setup = xcb_get_setup(c);
    minKeycode_ = setup->min_keycode;
    // X keycodes lie between 8 and 255, so the count is at most 248 and fits in 8 bits.
    const uint8_t count = uint8_t(setup->max_keycode - setup->min_keycode + 1);
    // Both requests are sent before either reply is awaited, so the two share one wait. If the map
    // does not arrive, the table stays empty and keycodesOf finds nothing.
    auto mapCookie = xcb_get_keyboard_mapping(c, setup->min_keycode, count);
    auto modCookie = xcb_get_modifier_mapping(c);
    auto map = xcbReply(xcb_get_keyboard_mapping_reply(c, mapCookie, nullptr));
    auto modmap = xcbReply(xcb_get_modifier_mapping_reply(c, modCookie, nullptr));
    keysyms_.clear();
    keysymsPerKeycode_ = 0;
    if (map) {
        keysymsPerKeycode_ = map->keysyms_per_keycode;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
        keysyms_.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(map.get()));
    }
    // CapsLock is always the Lock modifier; NumLock and ScrollLock sit on whichever
    // modifier the map gives them (usually Mod2, and none).
    uint16_t locks[] = {XCB_MOD_MASK_LOCK, 0, 0};
    if (modmap) {
        // modifierBitsOf searches keysyms_ through keycodesOf, so the table has to be filled
        // before this point.
        locks[1] = modifierBitsOf(XK_Num_Lock, modmap.get());
        locks[2] = modifierBitsOf(XK_Scroll_Lock, modmap.get());
    }
    lockMask_ = locks[0] | locks[1] | locks[2];
    numLockMask_ = locks[1];
    // A grab matches the modifier state exactly, so each lock state needs its own grab. The set
    // drops repeats: with CapsLock 0x02, NumLock 0x10 and no ScrollLock bit, the eight subsets
    // shrink to 0, 0x02, 0x10 and 0x12.
    std::set<uint16_t> combinations;
    for (unsigned subset = 0; subset < 8; ++subset) {
        uint16_t mask = 0;
        for (unsigned bit = 0; bit < 3; ++bit)
            if (subset & (1u << bit))
                mask |= locks[bit];
        combinations.insert(mask);
    }
    lockCombinations_.assign(combinations.begin(), combinations.end());
}

std::vector<xcb_keycode_t> X11KeyGrabber::keycodesOf(xcb_keysym_t keysym) const {
    std::vector<xcb_keycode_t> keycodes;
    if (keysym == 0 || keysymsPerKeycode_ == 0)
        return keycodes;
    // The table is flat, with one row of keysymsPerKeycode_ entries per keycode, and a match in
    // any column counts. With 7 per row and a lowest keycode of 8, the row at index 14 belongs to
    // keycode 8 + 14 / 7 = 10.
    for (size_t i = 0; i < keysyms_.size(); i += keysymsPerKeycode_) {
        const auto first = keysyms_.begin() + ptrdiff_t(i);
        if (std::find(first, first + keysymsPerKeycode_, keysym) != first + keysymsPerKeycode_)
            keycodes.push_back(xcb_keycode_t(minKeycode_ + i / keysymsPerKeycode_));
    }
    return keycodes;
}

uint16_t X11KeyGrabber::modifierBitsOf(xcb_keysym_t keysym,
                                       const xcb_get_modifier_mapping_reply_t* modmap) const {
    const std::vector<xcb_keycode_t> keycodes = keycodesOf(keysym);
    const xcb_keycode_t* mods = xcb_get_modifier_mapping_keycodes(modmap);
    const int perModifier = modmap->keycodes_per_modifier;
    uint16_t bits = 0;
    // The rows stand for Shift, Lock, Control and Mod1 to Mod5, in the order of the mask bits, so
    // a key found in row 4 (Mod2) sets 1 << 4 = 0x10. Keycode 0 marks an unused slot.
    for (int modifier = 0; modifier < 8; ++modifier)
        for (int k = 0; k < perModifier; ++k) {
            const xcb_keycode_t kc = mods[modifier * perModifier + k];
            if (kc != 0 && std::find(keycodes.begin(), keycodes.end(), kc) != keycodes.end())
                bits |= uint16_t(1u << modifier);
        }
    return bits;
}

// Control+Home, with CapsLock at 0x02 and NumLock at 0x10, gets masks 0x04, 0x06, 0x14 and 0x16 on
// the Home key, but only 0x04 and 0x06 on the keypad key.
X11KeyGrabber::Wanted X11KeyGrabber::wantedGrabs(const Registration& r) const {
    Wanted wanted;
    std::set<uint16_t> always;
    for (uint16_t locks : lockCombinations_)
        always.insert(uint16_t(r.modifiers | locks));
    for (xcb_keycode_t kc : keycodesOf(r.keysym))
        wanted.push_back({kc, {always.begin(), always.end()}});
    // The keypad twin is the same key only while NumLock is off; with NumLock
    // on it is a digit and stays the user's.
    std::vector<uint16_t> numLockOff;
    // If the hotkey's own modifiers contain the NumLock bit, every mask has it and the first test
    // would drop them all, so they are kept.
    for (uint16_t mask : always)
        if ((mask & numLockMask_) == 0 || (r.modifiers & numLockMask_) != 0)
            numLockOff.push_back(mask);
    // A key without a twin yields keysym 0, for which keycodesOf returns nothing. A keycode
    // carrying both keysyms is already listed and must not be added twice.
    for (xcb_keycode_t kc : keycodesOf(keypadTwinOf(r.keysym)))
        if (std::none_of(wanted.begin(), wanted.end(), [&](const auto& w) { return w.first == kc; }))
            wanted.push_back({kc, numLockOff});
    return wanted;
}

bool X11KeyGrabber::grab(Registration& r) {
    r.keycodes.clear();
    r.grabs.clear();
    const Wanted wanted = wantedGrabs(r);
    if (wanted.empty())
        return true;  // idle until a keyboard map provides the key
    // The server would not report this clash: a client's new grab silently replaces its own
    // earlier one on the same combination. Two different keysyms can meet here when they sit on
    // one keycode.
    for (const auto& [kc, masks] : wanted)
        if (pressed_.count({kc, r.modifiers}))
            return false;  // one of our own registrations holds it

    xcb_connection_t* c = display_.connection();
    std::vector<std::pair<xcb_void_cookie_t, KeyMask>> requests;
    // All requests go out before the first is checked, which avoids waiting for the server once
    // per combination.
    for (const auto& [kc, masks] : wanted)
        for (uint16_t mask : masks)
            requests.push_back({xcb_grab_key_checked(c, 0, display_.root(), mask, kc, XCB_GRAB_MODE_ASYNC,
                                                     XCB_GRAB_MODE_ASYNC),
                                {kc, mask}});
    std::vector<KeyMask> made;
    bool refused = false;
    for (const auto& [cookie, keyMask] : requests) {
        if (auto error = xcbReply(xcb_request_check(c, cookie)))
            refused = true;  // BadAccess: another client holds this combination
        else
            made.push_back(keyMask);
    }
    // Only the grabs that succeeded are undone; r still has empty lists and pressed_ is untouched,
    // so a refused registration leaves no trace.
    if (refused) {
        for (const auto& [kc, mask] : made)
            xcb_ungrab_key(c, kc, display_.root(), mask);
        xcb_flush(c);
        return false;
    }
    for (const auto& [kc, masks] : wanted)
        r.keycodes.push_back(kc);
    r.grabs = std::move(made);
    // One entry per keycode covers every lock state, because readEvents removes the lock bits
    // before looking up.
    for (xcb_keycode_t kc : r.keycodes)
        pressed_[{kc, r.modifiers}] = r.id;
    return true;
}

// Releases the recorded grabs rather than computing them again, so it stays right after the
// keyboard map has changed. The requests are only queued here; callers flush.
void X11KeyGrabber::ungrab(Registration& r) {
    xcb_connection_t* c = display_.connection();
    for (const auto& [kc, mask] : r.grabs)
        xcb_ungrab_key(c, kc, display_.root(), mask);
    for (xcb_keycode_t kc : r.keycodes) {
        const auto it = pressed_.find({kc, r.modifiers});
        if (it != pressed_.end() && it->second == r.id)
            pressed_.erase(it);
    }
    r.keycodes.clear();
    r.grabs.clear();
}

// True means accepted, not necessarily active: a key the current keyboard lacks is stored without
// grabs and tried again by regrabAll.
bool X11KeyGrabber::registerHotKey(int id, unsigned modifiers, unsigned virtualKey) {
    const xcb_keysym_t keysym = keysymForVirtualKey(virtualKey);
    if (keysym == 0 || !connected())
        return false;
    const uint16_t mask = x11ModifiersFor(modifiers);
    for (const Registration& r : registrations_)
        if (r.keysym == keysym && r.modifiers == mask)
            return false;  // registered here already: the first registration keeps it
    Registration r;
    r.id = id;
    r.keysym = keysym;
    r.modifiers = mask;
    const bool accepted = grab(r);
    if (accepted)
        registrations_.push_back(std::move(r));
    // Checking the grabs may have queued events that the socket no longer announces.
    scheduleRead();
    return accepted;
}

void X11KeyGrabber::unregisterHotKey(int id) {
    if (!connected())
        return;
    // Registering does not require unique ids, so the whole list is searched instead of stopping
    // at the first match.
    for (auto it = registrations_.begin(); it != registrations_.end();) {
        if (it->id == id) {
            ungrab(*it);
            it = registrations_.erase(it);
        } else {
            ++it;
        }
    }
    xcb_flush(display_.connection());
}

void X11KeyGrabber::regrabAll() {
    // Everything is released before anything is grabbed again. Otherwise a keycode that moved from
    // one hotkey to another in the new map could still be in pressed_ and block its new holder.
    for (Registration& r : registrations_)
        ungrab(r);
    loadKeyboardMap();
    // A registration that another client now blocks stays idle until the next map change.
    for (Registration& r : registrations_)
        grab(r);
    xcb_flush(display_.connection());
}

void X11KeyGrabber::scheduleRead() {
    QMetaObject::invokeMethod(&context_, [this] { readEvents(); }, Qt::QueuedConnection);
}

void X11KeyGrabber::readEvents() {
    if (!connected()) {
        // A broken connection can leave its socket permanently readable, which would make the
        // notifier fire without end.
        if (notifier_)
            notifier_->setEnabled(false);
        return;
    }
    xcb_connection_t* c = display_.connection();
    // Ids are collected and posted after the loop, so a handler that registers or removes hotkeys
    // cannot change the tables while events are being read.
    std::vector<int> fired;
    for (;;) {
        bool mapChanged = false;
        while (auto event = xcbReply(xcb_poll_for_event(c))) {
            // The top bit only marks events sent by another client, so it is masked off to get the
            // type.
            switch (event->response_type & 0x7F) {
            case XCB_KEY_PRESS: {
                const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event.get());
                // The low 8 bits hold the modifiers, the higher ones mouse buttons. Control with
                // NumLock and button 1 is 0x0114; cut to 0x14 and without lock bits 0x12 it
                // becomes 0x04, the key used in pressed_.
                const uint16_t mods = uint16_t(press->state & 0xFF & ~lockMask_);
                const auto it = pressed_.find({press->detail, mods});
                if (it != pressed_.end())
                    fired.push_back(it->second);
                break;
            }
            case XCB_MAPPING_NOTIFY: {
                // xmodmap changes the core map; setxkbmap loads a new keymap. Both end here.
                const auto* notify = reinterpret_cast<const xcb_mapping_notify_event_t*>(event.get());
                // Remapping mouse buttons leaves keycodes and modifiers as they were, so no regrab
                // is needed.
                if (notify->request != XCB_MAPPING_POINTER)
                    mapChanged = true;
                break;
            }
            default:
                break;  // key releases, errors of unchecked ungrabs
            }
        }
        // The regrab waits until the queue is drained, so a burst of map notices costs one regrab.
        if (!mapChanged || !connected())
            break;
        regrabAll();  // its checks may queue more events: read again
    }
    // Each press becomes its own hotkey message, handled after this read.
    for (int id : fired)
        QMetaObject::invokeMethod(&context_, [handler = onHotKey_, id] { handler(id); }, Qt::QueuedConnection);
}
