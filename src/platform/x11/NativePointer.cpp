/*
 * Turns a raw X event into a press, release or motion in whole desktop pixels. decode() sorts by
 * event type: core pointer events are read through xcb's structs, XInput 2 events by byte offset
 * in decodeXi2(). Both paths drop events reported for another window.
 */
#include "platform/x11/NativePointer.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstring>

namespace {

// XInput 2 event types of the pointer.
constexpr uint16_t kXiButtonPress = 4, kXiButtonRelease = 5, kXiMotion = 6;

int xinputOpcode() {
    // Asked once and kept for the life of the process, a failure included. The -1 matches no
    // event, as the opcode it is compared with is a single byte from 0 to 255.
    static const int opcode = [] {
        auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        xcb_connection_t* c = x11 ? x11->connection() : nullptr;
        if (!c)
            return -1;
        const char name[] = "XInputExtension";
        xcb_query_extension_reply_t* r =
            xcb_query_extension_reply(c, xcb_query_extension(c, uint16_t(std::strlen(name)), name), nullptr);
        const int op = r && r->present ? r->major_opcode : -1;
        free(r);
        return op;
    }();
    return opcode;
}

template <class T>
T field(const uint8_t* bytes, size_t offset) {
    T value;
    // Copying the bytes avoids a misaligned or wrongly typed read through a cast pointer.
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
}

// An XInput 2 device event as xcb hands it over: the 32-byte event with
// xcb's full sequence number inserted after it, then the rest of the event.
std::optional<NativePointer::Event> decodeXi2(const uint8_t* e, xcb_window_t window) {
    const uint16_t type = field<uint16_t>(e, 8);
    if (type != kXiButtonPress && type != kXiButtonRelease && type != kXiMotion)
        return std::nullopt;
    if (field<uint32_t>(e, 24) != window)
        return std::nullopt;
    // Fields from byte 32 on lie 4 bytes later than in the protocol because of the inserted
    // sequence number: root x is at 32 there and at 36 here. The type, button and window above
    // come before it and keep their offsets.
    const int32_t rootX = field<int32_t>(e, 36), rootY = field<int32_t>(e, 40);
    const int32_t eventX = field<int32_t>(e, 44), eventY = field<int32_t>(e, 48);
    // Fixed point 16.16. The window lies at the desktop's origin, so the two
    // positions agree; if they do not, the layout is not what we expect.
    if (rootX != eventX || rootY != eventY)
        return std::nullopt;
    NativePointer::Event ev;
    ev.kind = type == kXiMotion ? NativePointer::Event::Motion
              : type == kXiButtonPress ? NativePointer::Event::Press
                                       : NativePointer::Event::Release;
    ev.button = type == kXiMotion ? 0 : int(field<uint32_t>(e, 16));
    // The shift drops the fraction and rounds down: 20.75 is stored as 1359872, and 1359872 >> 16
    // is 20.
    ev.root = QPoint(rootX >> 16, rootY >> 16);
    return ev;
}

}  // namespace

namespace NativePointer {

std::optional<Event> decode(const QByteArray& eventType, const void* message, WId window) {
    if (eventType != "xcb_generic_event_t")
        return std::nullopt;
    const auto* generic = static_cast<const xcb_generic_event_t*>(message);
    const auto* bytes = static_cast<const uint8_t*>(message);
    const auto w = xcb_window_t(window);
    switch (generic->response_type & 0x7f) {
    case XCB_MOTION_NOTIFY: {
        const auto* m = static_cast<const xcb_motion_notify_event_t*>(message);
        if (m->event != w)
            return std::nullopt;
        return Event{Event::Motion, 0, QPoint(m->root_x, m->root_y)};
    }
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE: {
        // Press and release events share one layout in xcb, so this struct serves for both.
        const auto* b = static_cast<const xcb_button_press_event_t*>(message);
        if (b->event != w)
            return std::nullopt;
        const bool press = (generic->response_type & 0x7f) == XCB_BUTTON_PRESS;
        return Event{press ? Event::Press : Event::Release, b->detail, QPoint(b->root_x, b->root_y)};
    }
    case XCB_GE_GENERIC:
        // Other extensions send generic events too; byte 1 holds the opcode of the extension that
        // sent this one.
        if (int(bytes[1]) != xinputOpcode())
            return std::nullopt;
        return decodeXi2(bytes, w);
    default:
        return std::nullopt;
    }
}

}  // namespace NativePointer
