/*
 * Reads a window's _NET_FRAME_EXTENTS property and watches it for changes, both over Qt's own X
 * connection. The watcher passes no values on: its callback only learns that something changed and
 * can call of() for the new frame. Without an X connection of() gives nullopt and the watcher
 * stays idle.
 */
#include "platform/x11/FrameExtents.h"

#include "platform/x11/X11Display.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

namespace FrameExtents {

namespace {

xcb_connection_t* qtConnection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t frameExtentsAtom(xcb_connection_t* c) {
    static const char kName[] = "_NET_FRAME_EXTENTS";
    // The 0 asks the server to create the atom if it does not exist yet, so a watcher can start
    // before any window manager has used the name.
    auto reply = xcbReply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(sizeof kName - 1), kName), nullptr));
    return reply ? reply->atom : XCB_NONE;
}

}  // namespace

std::optional<QMargins> of(QWidget* window) {
    xcb_connection_t* c = qtConnection();
    // winId() would create the native window if there were none, so a window not yet created stops
    // here.
    if (!c || !window || !window->testAttribute(Qt::WA_WState_Created))
        return std::nullopt;
    const xcb_atom_t atom = frameExtentsAtom(c);
    auto reply = xcbReply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, xcb_window_t(window->winId()), atom, XCB_ATOM_CARDINAL, 0, 4), nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 16)
        return std::nullopt;
    // X orders the values left, right, top, bottom, QMargins left, top, right, bottom: 1, 2, 30, 4
    // becomes QMargins(1, 30, 2, 4).
    const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    // left, right, top, bottom
    return QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
}

Watcher::Watcher(QWidget* window, std::function<void()> changed) : window_(window), changed_(std::move(changed)) {
    if (xcb_connection_t* c = qtConnection()) {
        atom_ = frameExtentsAtom(c);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
}

Watcher::~Watcher() {
    if (atom_ != XCB_NONE && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool Watcher::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    // window_ is a plain pointer used on each xcb event, so the widget must outlive the watcher.
    if (eventType != "xcb_generic_event_t" || !window_->testAttribute(Qt::WA_WState_Created))
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
    if (notify->atom == atom_ && notify->window == xcb_window_t(window_->winId()))
        changed_();
    return false;
}

}  // namespace FrameExtents
