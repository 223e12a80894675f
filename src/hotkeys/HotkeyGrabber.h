#pragma once
// The system's hotkey service: a combination registered under an id reports
// that id whenever it is pressed, whichever window has the keyboard focus.
#include <functional>
#include <memory>

class HotkeyGrabber {
public:
    // Called on the main thread, from the event loop, once per press.
    using Handler = std::function<void(int id)>;

    virtual ~HotkeyGrabber() = default;

    // Registers the combination of a virtual-key code and modifier flags
    // (Hotkeys::ModShift/ModControl/ModAlt) under the id. Returns false when
    // the combination is refused: it is held by another program or already
    // registered here. A key that the current keyboard map lacks is accepted
    // and starts to fire when a new keyboard map provides it.
    virtual bool registerHotKey(int id, unsigned modifiers, unsigned virtualKey) = 0;
    // Ends every registration made under the id.
    virtual void unregisterHotKey(int id) = 0;

    // The backend of this platform.
    static std::unique_ptr<HotkeyGrabber> create(Handler onHotKey);
};
