#pragma once
// The system's hotkey service: a combination registered under an id reports
// that id whenever it is pressed, whichever window has the keyboard focus.
#include <QString>

#include <functional>

// Modifier flags of a combination, the same for every backend.
namespace HotkeyModifier {
inline constexpr unsigned Alt = 0x0001;
inline constexpr unsigned Control = 0x0002;
inline constexpr unsigned Shift = 0x0004;
}  // namespace HotkeyModifier

class HotkeyGrabber {
public:
    // Called on the main thread, from the event loop, once per press.
    using Handler = std::function<void(int id)>;
    // What the desktop answered about a registration, for the user to read
    // (a desktop that picks the keys itself may refuse or change one).
    using Notice = std::function<void(const QString& text)>;

    virtual ~HotkeyGrabber() = default;

    // Registers the combination of a virtual-key code and modifier flags
    // (HotkeyModifier) under the id. Returns false when the combination is
    // refused: it is held by another program or already registered here. A
    // key that the current keyboard map lacks is accepted and starts to fire
    // when a new keyboard map provides it.
    virtual bool registerHotKey(int id, unsigned modifiers, unsigned virtualKey) = 0;
    // Ends every registration made under the id.
    virtual void unregisterHotKey(int id) = 0;
    // Says which hotkey the id is before it is registered: slot 0 the fixed
    // rectangle, 1 the marked region, 2 the whole desktop. A desktop that
    // lists the hotkeys in its own settings shows them by these names.
    virtual void nameHotKey(int /*id*/, int /*slot*/) {}
};
