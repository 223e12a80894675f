/*
 * Reads and changes whether a window is kept above others, over an X connection opened for each
 * call. Both functions first resolve the native window id; the query then searches the window's
 * _NET_WM_STATE property, while the change sends a client message to the root window and waits for
 * one reply before disconnecting.
 */
#include "platform/x11/WindowStyle.h"

#include "platform/x11/X11Display.h"

#include <QWidget>
#include <QWindow>

#include <cstdlib>

namespace {

xcb_window_t shownWindow(QWidget* window) {
    if (!window->isVisible() || !window->windowHandle())
        return XCB_NONE;
    return xcb_window_t(window->windowHandle()->winId());
}

}  // namespace

namespace WindowStyle {

bool isStayOnTop(QWidget* window) {
    const xcb_window_t id = shownWindow(window);
    X11Display d;
    // With no shown window or no X server, the flag held by Qt is the only answer there is.
    if (id == XCB_NONE || !d.ok())
        return window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    auto reply = xcbReply(xcb_get_property_reply(
        d.connection(), xcb_get_property(d.connection(), 0, id, d.atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 64),
        nullptr));
    if (!reply || reply->format != 32)
        return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes and an atom takes four, so 12 bytes hold 3 atoms.
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    const xcb_atom_t above = d.atom("_NET_WM_STATE_ABOVE");
    for (int i = 0; i < count; ++i)
        if (atoms[i] == above)
            return true;
    return false;
}

void setStayOnTop(QWidget* window, bool on) {
    const xcb_window_t id = shownWindow(window);
    X11Display d;
    if (id == XCB_NONE || !d.ok())
        return;
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = id;
    ev.type = d.atom("_NET_WM_STATE");
    ev.data.data32[0] = on ? 1 : 0;  // add or remove
    ev.data.data32[1] = d.atom("_NET_WM_STATE_ABOVE");
    ev.data.data32[2] = 0;
    ev.data.data32[3] = 1;  // asked by an ordinary application
    // The message goes to the root window with both substructure masks because the window manager
    // listens there under those masks.
    xcb_send_event(d.connection(), 0, d.root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ev));
    // A round trip: the request is handled before this connection closes.
    free(xcb_get_input_focus_reply(d.connection(), xcb_get_input_focus(d.connection()), nullptr));
}

}  // namespace WindowStyle
