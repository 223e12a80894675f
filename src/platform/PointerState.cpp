/*
 * Asks the X server afresh on each call, through one X11Display made at first use and kept until
 * the program ends; without a connection or a reply, Shift reads as up and the position as (0, 0).
 */
#include "platform/PointerState.h"

#include "platform/X11Display.h"

namespace {
X11Display& display() {
    static X11Display d;
    return d;
}

XcbReply<xcb_query_pointer_reply_t> queryPointer() {
    X11Display& d = display();
    if (!d.ok())
        return xcbReply<xcb_query_pointer_reply_t>(nullptr);
    return xcbReply(xcb_query_pointer_reply(d.connection(), xcb_query_pointer(d.connection(), d.root()), nullptr));
}
}  // namespace

namespace PointerState {

bool shiftKeyDown() {
    const auto reply = queryPointer();
    return reply && (reply->mask & XCB_MOD_MASK_SHIFT) != 0;
}

QPoint position() {
    const auto reply = queryPointer();
    return reply ? QPoint(reply->root_x, reply->root_y) : QPoint();
}

}  // namespace PointerState
