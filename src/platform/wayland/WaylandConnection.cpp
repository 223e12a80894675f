/*
 * Owns the display connection and its registry, and reads events with a time limit. open() only
 * queues the registry request; the listener is first called when roundtrip() or dispatchUntil()
 * handles events. Objects made from this connection must be destroyed before it is.
 */
#include "platform/wayland/WaylandConnection.h"

#include <wayland-client.h>

#include <cerrno>
#include <chrono>
#include <poll.h>

WaylandConnection::~WaylandConnection() {
    if (registry_)
        wl_registry_destroy(registry_);
    if (display_)
        wl_display_disconnect(display_);
}

bool WaylandConnection::open(const wl_registry_listener* listener, void* data, QString* error) {
    // Tested first because wl_display_connect(nullptr) would otherwise fall back to a default
    // socket name.
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        *error = QStringLiteral("this is not a Wayland session (WAYLAND_DISPLAY is not set)");
        return false;
    }
    display_ = wl_display_connect(nullptr);
    if (!display_) {
        *error = QStringLiteral("cannot connect to the Wayland compositor \"%1\"")
                     .arg(qEnvironmentVariable("WAYLAND_DISPLAY"));
        return false;
    }
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, listener, data);
    return true;
}

bool WaylandConnection::roundtrip() {
    return display_ && wl_display_roundtrip(display_) >= 0;
}

bool WaylandConnection::dispatchUntil(const std::function<bool()>& done, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    // A fixed end point, so retries and unrelated events do not lengthen the wait.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (wl_display_dispatch_pending(display_) < 0)
            return false;
        // done() may itself queue requests; they are sent by the flush below, before the wait for
        // the socket.
        if (done())
            return true;
        // The usual reading sequence: announce the read, flush requests, wait
        // for the socket, read, then handle what arrived.
        while (wl_display_prepare_read(display_) != 0)
            if (wl_display_dispatch_pending(display_) < 0)
                return false;
        // EAGAIN means the socket is full for now, not that the connection has failed.
        if (wl_display_flush(display_) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(display_);
            return false;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd fd{wl_display_get_fd(display_), POLLIN, 0};
        const int ready = left > 0 ? ::poll(&fd, 1, int(left)) : 0;
        if (ready <= 0) {
            // A prepared read must be either carried out or cancelled, also before trying again
            // after a signal.
            wl_display_cancel_read(display_);
            if (ready < 0 && errno == EINTR)
                continue;
            return false;
        }
        if (wl_display_read_events(display_) < 0 || wl_display_dispatch_pending(display_) < 0)
            return false;
    }
    return true;
}
