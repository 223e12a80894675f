/*
 * Opens a connection, walks the screen list to the default screen and interns atoms with a
 * blocking round trip. After a failed connect both pointers stay null, which ok(), root() and
 * atom() test.
 */
#include "platform/x11/X11Display.h"

#include <cstdlib>
#include <cstring>

X11Display::X11Display() {
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) {
        // xcb_connect returns an object even on failure, and it must still be released.
        xcb_disconnect(c);
        return;
    }
    conn_ = c;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn_));
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    screen_ = it.data;
}

X11Display::~X11Display() {
    if (conn_)
        xcb_disconnect(conn_);
}

xcb_atom_t X11Display::atom(const char* name, bool onlyIfExists) const {
    if (!conn_)
        return XCB_NONE;
    auto reply = xcbReply(xcb_intern_atom_reply(
        conn_, xcb_intern_atom(conn_, onlyIfExists, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : XCB_NONE;
}
