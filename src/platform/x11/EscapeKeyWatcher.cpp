/*
 * Filters the native events of Qt's X connection for presses of Escape and lets a callback decide
 * whether Qt still sees them. The constructor looks up the matching keycodes once, and the filter
 * then compares plain numbers, with no request to the server per key. Without an X connection no
 * filter is installed.
 */
#include "platform/x11/EscapeKeyWatcher.h"

#include "platform/x11/X11Display.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>

namespace {

constexpr xcb_keysym_t kEscape = 0xff1b;  // XK_Escape

xcb_connection_t* qtConnection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// Every keycode whose first keysym is Escape in the current keyboard map.
std::vector<uint8_t> escapeKeycodesOf(xcb_connection_t* c) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    auto map = xcbReply(xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, setup->min_keycode, uint8_t(count)), nullptr));
    std::vector<uint8_t> codes;
    // No map gives an empty list, so no key matches. A row width of 0 would also keep the loop
    // below from advancing.
    if (!map || map->keysyms_per_keycode == 0)
        return codes;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
    const int length = xcb_get_keyboard_mapping_keysyms_length(map.get());
    // The map is one flat array with a row per keycode. With min_keycode 8 and 7 keysyms a row,
    // Escape at index 7 gives 8 + 7 / 7 = 9.
    for (int i = 0; i < length; i += map->keysyms_per_keycode)
        if (syms[i] == kEscape)
            codes.push_back(uint8_t(setup->min_keycode + i / map->keysyms_per_keycode));
    return codes;
}

}  // namespace

EscapeKeyWatcher::EscapeKeyWatcher(std::function<bool()> pressed) : pressed_(std::move(pressed)) {
    if (xcb_connection_t* c = qtConnection()) {
        escapeKeycodes_ = escapeKeycodesOf(c);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
}

EscapeKeyWatcher::~EscapeKeyWatcher() {
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool EscapeKeyWatcher::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks events sent by another client; masking it lets those count too.
    if ((event->response_type & 0x7F) != XCB_KEY_PRESS)
        return false;
    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
    for (const uint8_t code : escapeKeycodes_) {
        if (key->detail == code)
            return pressed_();
    }
    return false;
}
