#pragma once
// The three system-wide hotkeys, one per capture way: the choice of key and
// modifier, registration through the platform's hotkey backend, the warning
// when two ways share a combination, and a press told as the capture way.
#include "capture/Capture.h"
#include "hotkeys/AtomTable.h"
#include "hotkeys/HotkeyTables.h"
#include "platform/HotkeyGrabber.h"

#include <QObject>

#include <array>
#include <functional>
#include <memory>

class DialogService;
class HotkeyView;
class SettingsStore;

class HotkeyService : public QObject {
    Q_OBJECT
public:
    // Makes the backend when the first hotkey is registered, with the handler of its presses.
    using GrabberFactory = std::function<std::unique_ptr<HotkeyGrabber>(HotkeyGrabber::Handler)>;
    // The selections of the three ways, in the order fixed rectangle, marked region, whole desktop.
    using Selections = std::array<Hotkeys::Selection, 3>;

    HotkeyService(SettingsStore& settings, DialogService& dialogs, GrabberFactory makeGrabber, HotkeyView& view);
    ~HotkeyService() override;

    // ---- Start-up pieces ----
    void fillLists();
    // The stored selections; an index a list does not hold leaves it without one.
    void restoreSelections();
    // Registers every way's combination (at start-up and after a change of look).
    void registerAll();
    // Ends every registration (when the program ends).
    void releaseAll();

    // The user chose another key or modifier for `way`; `shown` are the
    // selections all lists show now. Stored, then registered again.
    void changeSelection(CaptureWay way, const Selections& shown);
    // A press reported by the backend under its registration id.
    void dispatchPress(int id);

    Hotkeys::Selection selection(CaptureWay way) const { return slots_[index(way)].selection; }
    // 0 when the way is not registered.
    int registrationId(CaptureWay way) const { return slots_[index(way)].id; }
    const AtomTable& atoms() const { return atoms_; }

signals:
    void pressed(CaptureWay way);

private:
    struct Slot {
        Hotkeys::Selection selection{0, 0};
        int id = 0;
    };
    static std::size_t index(CaptureWay way) { return std::size_t(way); }
    void registerWay(CaptureWay way);
    void release(CaptureWay way);
    void warnOnClash();

    SettingsStore& settings_;
    DialogService& dialogs_;
    GrabberFactory makeGrabber_;
    HotkeyView& view_;
    AtomTable atoms_;
    std::unique_ptr<HotkeyGrabber> grabber_;
    std::array<Slot, 3> slots_{};
};
