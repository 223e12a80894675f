#pragma once
// The X11 hotkey backend: passive key grabs on the root window.
class HotkeyGrabber {
public:
    virtual ~HotkeyGrabber() = default;
};
