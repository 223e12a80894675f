#pragma once
// On a Wayland desktop the hotkeys are registered twice: as X11 key grabs
// (through XWayland: a game under Wine is an X window, and its presses reach
// only those) and with the desktop's GlobalShortcuts portal (presses in
// Wayland windows). A press in an X window reaches both. This passes each
// press on once: a press from one source that the other source already
// reported for the same id a moment ago is the same press.
//
// Wiring: both backends' handlers call press() with their source; the
// combiner's handler is the hotkey service's dispatch.
#include "platform/HotkeyGrabber.h"

#include <QtGlobal>

#include <deque>
#include <functional>

class HotkeyPressCombiner final {
public:
    enum class Source { X11Grab, Portal };
    // Milliseconds of a steady clock.
    using Clock = std::function<qint64()>;
    // How far apart the two reports of one press may lie.
    static constexpr int kSamePressMs = 300;

    explicit HotkeyPressCombiner(HotkeyGrabber::Handler forward, Clock clock = {});

    void press(Source source, int id);

private:
    struct Unmatched {
        Source source;
        int id;
        qint64 at;
    };
    HotkeyGrabber::Handler forward_;
    Clock clock_;
    // Presses passed on and not yet seen from the other source.
    std::deque<Unmatched> unmatched_;
};
