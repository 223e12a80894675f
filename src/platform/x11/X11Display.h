#pragma once
#include <xcb/xcb.h>

#include <memory>
#include <string>

// RAII owner of an xcb reply.
template <class T>
using XcbReply = std::unique_ptr<T, decltype(&std::free)>;
template <class T>
XcbReply<T> xcbReply(T* reply) {
    return XcbReply<T>(reply, &std::free);
}

// An own connection to the X server named by DISPLAY (independent of Qt's).
class X11Display {
public:
    X11Display();
    ~X11Display();
    X11Display(const X11Display&) = delete;
    X11Display& operator=(const X11Display&) = delete;

    bool ok() const { return conn_ != nullptr; }
    xcb_connection_t* connection() const { return conn_; }
    xcb_screen_t* screen() const { return screen_; }
    xcb_window_t root() const { return screen_ ? screen_->root : XCB_NONE; }
    xcb_atom_t atom(const char* name, bool onlyIfExists = false) const;

private:
    xcb_connection_t* conn_ = nullptr;
    xcb_screen_t* screen_ = nullptr;
};
