#pragma once
// The one place where the program decides which display system it serves:
// the backends of the desktop it runs on are picked here, once, at start-up.
#include "platform/PlatformServices.h"

#include <QString>

#include <optional>

// The services for this desktop: X11, or a Wayland session (WAYLAND_DISPLAY
// set), where the window runs on XWayland but the screen is read through the
// desktop's own interfaces. `executable` is the program's own path, which
// keeps a copied image pasteable after the end. Needs the application object.
PlatformServices loadPlatform(const QString& executable);

// On a Wayland session with XWayland the window runs on XWayland (Qt's xcb
// plugin), unless the user chose a plugin: the X11 key grabs reach a game
// under Wine only there. Made before the application object exists, which
// reads the choice from QT_QPA_PLATFORM.
//
// The choice is ours alone: handBack() (at the latest the end of the object)
// takes out of the environment again what it put in, so that every program
// started from here (the game client, the editing program, the desktop's
// default handler and what that starts) gets the user's own environment, and a
// Wayland-native program is not forced onto XWayland.
class PlatformPluginChoice {
public:
    PlatformPluginChoice();
    ~PlatformPluginChoice() { handBack(); }
    PlatformPluginChoice(const PlatformPluginChoice&) = delete;
    PlatformPluginChoice& operator=(const PlatformPluginChoice&) = delete;
    // Call once the application object exists.
    void handBack();

private:
    bool setByUs_ = false;
};

// The executable's modes that belong to the display system (the X11 clipboard
// holder): their exit code, or nullopt for an ordinary start. Runs before any
// application object exists.
std::optional<int> runPlatformHelperMode(int argc, char** argv);

// Where the pictures of the screen come from.
enum class ScreenSource {
    X11Root,     // the X root window (X11 sessions only: black under XWayland)
    ScreenCopy,  // the wlroots screen-copy protocol (sway, Hyprland, river)
    KWin,        // KDE Plasma's own screenshots (org.kde.KWin.ScreenShot2), where KWin allows us
    ScreenCast,  // the ScreenCast portal's held PipeWire streams (KDE Plasma, GNOME)
    Screenshot,  // the Screenshot portal, one request a picture
    None,        // nothing: every capture says so
};
struct ScreenOffers {
    bool screenCopy = false;
    bool screenCast = false;
    bool screenshot = false;
    bool kwin = false;
};
// The choice: on X11 the root window; on Wayland the first the desktop offers
// in the order screen-copy, KWin, ScreenCast, Screenshot, never the root window.
// `asked` (FOTOMARU_SCREEN_SOURCE: "screencopy", "kwin", "screencast", "screenshot")
// picks one of the offered ones instead; asked for one not offered, None.
ScreenSource chooseScreenSource(bool waylandSession, const ScreenOffers& offers, const QString& asked);
