#pragma once
// The real keyboard for the hotkey tests: a window of another program that
// holds the focus, another X client that can hold key combinations, the lock
// states, and xdotool to press keys. Looks keys up with xcb-keysyms, apart
// from the program's own keyboard map code.
#include "platform/x11/X11Display.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QtTest>

#include <vector>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#define XK_MISCELLANY
#define XK_LATIN1
#include <X11/keysymdef.h>

namespace KeyRig {

// Every keycode of the keysym in the server's current map.
inline std::vector<xcb_keycode_t> keycodesOf(xcb_keysym_t keysym) {
    std::vector<xcb_keycode_t> result;
    X11Display d;
    if (!d.ok())
        return result;
    xcb_key_symbols_t* syms = xcb_key_symbols_alloc(d.connection());
    if (xcb_keycode_t* codes = xcb_key_symbols_get_keycode(syms, keysym)) {
        for (xcb_keycode_t* k = codes; *k != XCB_NO_SYMBOL; ++k)
            result.push_back(*k);
        std::free(codes);
    }
    xcb_key_symbols_free(syms);
    return result;
}

// The modifier bit that a lock key sits on now (0 when on none).
inline uint16_t modifierOfKey(xcb_keysym_t keysym) {
    X11Display d;
    const std::vector<xcb_keycode_t> mine = keycodesOf(keysym);
    auto map = xcbReply(xcb_get_modifier_mapping_reply(d.connection(), xcb_get_modifier_mapping(d.connection()), nullptr));
    if (!map)
        return 0;
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(map.get());
    uint16_t bits = 0;
    for (int m = 0; m < 8; ++m)
        for (int k = 0; k < map->keycodes_per_modifier; ++k) {
            const xcb_keycode_t kc = codes[m * map->keycodes_per_modifier + k];
            if (kc && std::find(mine.begin(), mine.end(), kc) != mine.end())
                bits |= uint16_t(1u << m);
        }
    return bits;
}

// The modifiers the server holds as down or locked now.
inline uint16_t modifierState() {
    X11Display d;
    auto reply = xcbReply(xcb_query_pointer_reply(d.connection(), xcb_query_pointer(d.connection(), d.root()), nullptr));
    return reply ? uint16_t(reply->mask & 0xFF) : 0;
}

// Presses and releases each space-separated combination ("shift+F9 F1") in turn.
inline void press(const QString& keys) {
    QCOMPARE(TestSupport::xdotool(QStringList{QStringLiteral("key")} + keys.split(QLatin1Char(' '))), 0);
}

// Turns NumLock, CapsLock and ScrollLock on or off by pressing them.
inline void setLocks(bool numLock, bool capsLock, bool scrollLock = false) {
    const std::pair<xcb_keysym_t, bool> wanted[] = {
        {XK_Num_Lock, numLock}, {XK_Caps_Lock, capsLock}, {XK_Scroll_Lock, scrollLock}};
    for (const auto& [keysym, on] : wanted) {
        const uint16_t bit = keysym == XK_Caps_Lock ? uint16_t(XCB_MOD_MASK_LOCK) : modifierOfKey(keysym);
        if (bit == 0) {
            QVERIFY2(!on, "that lock key is on no modifier");
            continue;
        }
        if (bool(modifierState() & bit) != on)
            press(keysym == XK_Num_Lock ? "Num_Lock" : keysym == XK_Caps_Lock ? "Caps_Lock" : "Scroll_Lock");
        QVERIFY(TestSupport::waitFor([&] { return bool(modifierState() & bit) == on; }));
    }
}

// A keycode that produces nothing in the current map (0 when there is none).
inline xcb_keycode_t spareKeycode() {
    X11Display d;
    const xcb_setup_t* setup = xcb_get_setup(d.connection());
    const uint8_t count = uint8_t(setup->max_keycode - setup->min_keycode + 1);
    auto map = xcbReply(xcb_get_keyboard_mapping_reply(
        d.connection(), xcb_get_keyboard_mapping(d.connection(), setup->min_keycode, count), nullptr));
    if (!map)
        return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
    // From the top: the low spare codes may be ones that xdotool borrows.
    for (int i = count - 1; i >= 0; --i) {
        bool empty = true;
        for (int c = 0; c < map->keysyms_per_keycode; ++c)
            empty = empty && syms[i * map->keysyms_per_keycode + c] == 0;
        if (empty && setup->min_keycode + i >= 100)
            return xcb_keycode_t(setup->min_keycode + i);
    }
    return 0;
}

inline void xmodmap(const QStringList& expressions) {
    QStringList args;
    for (const QString& e : expressions)
        args << QStringLiteral("-e") << e;
    QByteArray out;
    QVERIFY2(TestSupport::run(QStringLiteral("xmodmap"), args, &out) == 0, out.constData());
}

// Back to the session's own keyboard map (also undoes xmodmap changes).
inline void resetKeyboardMap() {
    QCOMPARE(TestSupport::run(QStringLiteral("setxkbmap"), {QStringLiteral("-layout"), QStringLiteral("us")}), 0);
}

// Lets whatever the last press caused arrive and be handled.
inline void settle(int ms = 300) {
    TestSupport::waitFor([] { return false; }, ms);
}

// A terminal of another program with the keyboard focus.
class ForeignWindow {
public:
    ForeignWindow() {
        process_.start(QStringLiteral("xterm"), {QStringLiteral("-name"), QStringLiteral("hotkeytest-focus"),
                                                QStringLiteral("-geometry"), QStringLiteral("40x5+700+500"),
                                                QStringLiteral("-e"), QStringLiteral("sleep"), QStringLiteral("600")});
        QByteArray out;
        TestSupport::run(QStringLiteral("xdotool"),
                         {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--limit"),
                          QStringLiteral("1"), QStringLiteral("--classname"), QStringLiteral("hotkeytest-focus")},
                         &out, 15000);
        window_ = out.trimmed().split('\n').value(0);
    }
    ~ForeignWindow() {
        process_.kill();
        process_.waitForFinished(3000);
    }
    bool ok() const { return !window_.isEmpty(); }
    // Gives it the focus and checks that it has it.
    void focus() {
        QVERIFY2(ok(), "xterm did not start");
        if (hasFocus())
            return;
        TestSupport::xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::fromLatin1(window_)});
        QVERIFY(TestSupport::waitFor([&] { return hasFocus(); }));
    }
    bool hasFocus() const {
        X11Display d;
        auto reply = xcbReply(xcb_get_input_focus_reply(d.connection(), xcb_get_input_focus(d.connection()), nullptr));
        return reply && QByteArray::number(reply->focus) == window_;
    }

private:
    QProcess process_;
    QByteArray window_;
};

// Another X client that holds key combinations on the root window.
class OtherClient {
public:
    // Grabs the keysym's keycodes with exactly this mask; false (and nothing
    // left held) when the server refuses any of them.
    bool grab(xcb_keysym_t keysym, uint16_t mask) {
        const std::vector<xcb_keycode_t> codes = keycodesOf(keysym);
        if (codes.empty())
            return false;
        std::vector<std::pair<xcb_keycode_t, uint16_t>> made;
        bool refused = false;
        for (xcb_keycode_t kc : codes) {
            auto cookie = xcb_grab_key_checked(d_.connection(), 0, d_.root(), mask, kc, XCB_GRAB_MODE_ASYNC,
                                               XCB_GRAB_MODE_ASYNC);
            if (auto error = xcbReply(xcb_request_check(d_.connection(), cookie)))
                refused = true;
            else
                made.push_back({kc, mask});
        }
        if (refused) {
            for (const auto& [kc, m] : made)
                xcb_ungrab_key(d_.connection(), kc, d_.root(), m);
            xcb_flush(d_.connection());
            return false;
        }
        held_.insert(held_.end(), made.begin(), made.end());
        return true;
    }
    void releaseAll() {
        for (const auto& [kc, m] : held_)
            xcb_ungrab_key(d_.connection(), kc, d_.root(), m);
        held_.clear();
        auto sync = xcbReply(xcb_get_input_focus_reply(d_.connection(), xcb_get_input_focus(d_.connection()), nullptr));
    }
    // Key presses that reached this client so far.
    int presses() {
        while (auto event = xcbReply(xcb_poll_for_event(d_.connection())))
            if ((event->response_type & 0x7F) == XCB_KEY_PRESS)
                ++presses_;
        return presses_;
    }

private:
    X11Display d_;
    std::vector<std::pair<xcb_keycode_t, uint16_t>> held_;
    int presses_ = 0;
};

// True when another client could take the combination now, i.e. nobody holds it.
inline bool isFree(xcb_keysym_t keysym, uint16_t mask) {
    OtherClient probe;
    const bool got = probe.grab(keysym, mask);
    probe.releaseAll();
    return got;
}

}  // namespace KeyRig
