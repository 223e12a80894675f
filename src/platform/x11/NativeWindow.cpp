#include "platform/x11/NativeWindow.h"

#include "platform/x11/X11Display.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

namespace {
xcb_connection_t* qtConnection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

void restack(QWidget* window, uint32_t mode) {
    xcb_connection_t* c = qtConnection();
    if (!c || !window)
        return;
    const uint32_t values[] = {mode};
    xcb_configure_window(c, xcb_window_t(window->winId()), XCB_CONFIG_WINDOW_STACK_MODE, values);
    xcb_flush(c);
}
}  // namespace

namespace NativeWindow {

void setNativeGeometry(QWidget* window, const QRect& r) {
    xcb_connection_t* c = qtConnection();
    if (!c || !window)
        return;
    const uint32_t values[] = {uint32_t(r.x()), uint32_t(r.y()), uint32_t(r.width()), uint32_t(r.height())};
    xcb_configure_window(c, xcb_window_t(window->winId()),
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    xcb_flush(c);
}

void takeKeyboardFocus(QWidget* window) {
    xcb_connection_t* c = qtConnection();
    if (!c || !window)
        return;
    // The current time, not the time of our last event: a game that took the
    // focus later must not make the request void.
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, xcb_window_t(window->winId()), XCB_CURRENT_TIME);
    xcb_flush(c);
}

WId keyboardFocus() {
    xcb_connection_t* c = qtConnection();
    if (!c)
        return 0;
    xcb_get_input_focus_reply_t* r = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    const xcb_window_t focus = r ? r->focus : XCB_NONE;
    free(r);
    return focus == XCB_INPUT_FOCUS_POINTER_ROOT ? 0 : WId(focus);
}

void returnKeyboardFocus(WId previous, WId ours) {
    xcb_connection_t* c = qtConnection();
    if (!c || previous == 0 || previous == ours)
        return;
    const xcb_setup_t* setup = xcb_get_setup(c);
    const xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
    const WId now = keyboardFocus();
    if (xcb_window_t(previous) == root || (now != 0 && now != ours && xcb_window_t(now) != root))
        return;
    // Checked: the window may be gone or unmapped by now, which is no error of ours.
    free(xcb_request_check(c, xcb_set_input_focus_checked(c, XCB_INPUT_FOCUS_PARENT, xcb_window_t(previous),
                                                          XCB_CURRENT_TIME)));
}

void raiseToTop(QWidget* window) {
    restack(window, XCB_STACK_MODE_ABOVE);
}

void lowerToBottom(QWidget* window) {
    restack(window, XCB_STACK_MODE_BELOW);
}

void syncWithServer() {
    xcb_connection_t* c = qtConnection();
    if (!c)
        return;
    // A round trip: the reply comes after every earlier request was handled.
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

}  // namespace NativeWindow
