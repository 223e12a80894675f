#pragma once
// An owned connection to the Wayland compositor with its registry, and a
// bounded wait for events (a compositor that stops answering must not hang
// a capture).
#include <QString>

#include <functional>

struct wl_display;
struct wl_registry;
struct wl_registry_listener;

class WaylandConnection final {
public:
    WaylandConnection() = default;
    ~WaylandConnection();
    WaylandConnection(const WaylandConnection&) = delete;
    WaylandConnection& operator=(const WaylandConnection&) = delete;

    // Connects to WAYLAND_DISPLAY and listens to the registry. False, with the
    // reason in *error, when there is no compositor to connect to.
    bool open(const wl_registry_listener* listener, void* data, QString* error);
    wl_registry* registry() const { return registry_; }
    // Sends every request and handles every answer. False once the
    // connection has failed.
    bool roundtrip();
    // Handles events until done() holds (checked after each batch) or the
    // time runs out. False on time-out or a failed connection.
    bool dispatchUntil(const std::function<bool()>& done, int timeoutMs);

private:
    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
};
