/*
 * Asks the X server where the pointer is and whether Shift is held, and converts native desktop
 * pixels to Qt's scaled coordinates. The query prefers Qt's connection and opens its own display
 * only when that one gives no screen to ask.
 */
#include "platform/x11/PointerState.h"

#include "platform/x11/X11Display.h"

#include <QGuiApplication>
#include <QScreen>
#include <qpa/qplatformscreen.h>


namespace {

PointerState query(xcb_connection_t* conn, xcb_window_t root) {
    PointerState state;
    auto reply = xcbReply(xcb_query_pointer_reply(conn, xcb_query_pointer(conn, root), nullptr));
    // Returned before valid is set, so callers must check valid before using the position.
    if (!reply)
        return state;
    state.valid = true;
    state.nativePos = QPoint(reply->root_x, reply->root_y);
    state.shift = (reply->mask & XCB_MOD_MASK_SHIFT) != 0;
    return state;
}

}  // namespace

PointerState queryPointer() {
    // Qt's own connection when there is one (a round trip, no new connection).
    if (auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr) {
        if (xcb_connection_t* conn = x11->connection()) {
            const xcb_setup_t* setup = xcb_get_setup(conn);
            const xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
            if (it.rem > 0)
                return query(conn, it.data->root);
        }
    }
    X11Display display;
    if (!display.ok())
        return {};
    return query(display.connection(), display.root());
}

QPoint nativeToLogical(const QPoint& nativePos) {
    for (QScreen* screen : QGuiApplication::screens()) {
        const QPlatformScreen* platform = screen->handle();
        if (!platform)
            continue;
        const QRect native = platform->geometry();
        if (!native.contains(nativePos))
            continue;
        const qreal ratio = screen->devicePixelRatio();
        // Only the distance from the screen's corner is scaled. With native and logical corners
        // both at 1920,0 and ratio 2, 2020,100 becomes 1970,50.
        const QPointF offset = QPointF(nativePos - native.topLeft()) / ratio;
        return screen->geometry().topLeft() + offset.toPoint();
    }
    // Reached when no screen contains the point; the whole position is then divided by the
    // application's ratio.
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    return (QPointF(nativePos) / ratio).toPoint();
}
