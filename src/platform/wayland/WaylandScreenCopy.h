#pragma once
// Screen pictures through the wlroots screen-copy protocol
// (zwlr_screencopy_manager_v1, offered by sway, Hyprland, river and other
// wlroots desktops): no dialog, the compositor copies each monitor into a
// shared-memory buffer of ours.
//
// It opens its own connection to the compositor (WAYLAND_DISPLAY), apart from
// Qt's platform plugin, so it works while the window itself runs on XWayland.
// Monitors are placed by their xdg-output logical positions.
//
// Wiring: the loader makes one with connect() when WAYLAND_DISPLAY is set; a
// null result (no compositor, or one without the protocol) moves on to the
// ScreenCast portal. The capture path asks desktopRect() where the X11 code
// asks for the root window's size, and grab() for the picture.
#include <QImage>
#include <QRect>
#include <QString>

#include <memory>

class WaylandScreenCopy final {
public:
    // Null, with the reason in *error, when there is no Wayland display or
    // the compositor does not offer the screen-copy protocol and shared memory.
    static std::unique_ptr<WaylandScreenCopy> connect(QString* error);
    ~WaylandScreenCopy();
    WaylandScreenCopy(const WaylandScreenCopy&) = delete;
    WaylandScreenCopy& operator=(const WaylandScreenCopy&) = delete;

    // The rectangle spanning every monitor, in the monitors' own pixels.
    // Monitors added or removed since the last call are taken into account.
    QRect desktopRect();
    // A part of the desktop (in the same pixels) as an opaque Format_RGB32
    // picture: each monitor at its place, black where no monitor lies. A null
    // image, with the reason in *error, when a monitor could not be copied.
    QImage grab(const QRect& area, QString* error);
    QImage grabDesktop(QString* error) { return grab(desktopRect(), error); }

    struct State;

private:
    explicit WaylandScreenCopy(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};
