/*
 * Keeps one slot per capture way, holding the chosen list indices and the id under which they are
 * registered. fillLists resets the selections, so restoreSelections has to follow it, and
 * registerAll comes after both because it reads what they left. Registration takes an id from the
 * atom table and gives it to the backend with the combination; a press comes back with that id,
 * and dispatchPress turns it into the pressed signal.
 */
#include "hotkeys/HotkeyService.h"

#include "settings/SettingsStore.h"
#include "hotkeys/HotkeyView.h"
#include "platform/DialogService.h"
#include "platform/HandlerGuard.h"

namespace {

constexpr CaptureWay kWays[] = {CaptureWay::FixedRectangle, CaptureWay::MarkedRegion, CaptureWay::WholeDesktop};

// The settings of one way's key and modifier.
struct SlotSettings {
    const IntSetting& key;
    const IntSetting& modifier;
};

SlotSettings settingsOf(CaptureWay way) {
    switch (way) {
    case CaptureWay::FixedRectangle:
        return {Setting::fixedRectangleKey, Setting::fixedRectangleModifier};
    case CaptureWay::MarkedRegion:
        return {Setting::markedRegionKey, Setting::markedRegionModifier};
    case CaptureWay::WholeDesktop:
        break;
    }
    return {Setting::wholeDesktopKey, Setting::wholeDesktopModifier};
}

// The slot number (1..3) that names a way's atom.
int slotNumber(CaptureWay way) {
    return int(way) + 1;
}

}  // namespace

HotkeyService::HotkeyService(SettingsStore& settings, DialogService& dialogs, GrabberFactory makeGrabber,
                             HotkeyView& view)
    : settings_(settings), dialogs_(dialogs), makeGrabber_(std::move(makeGrabber)), view_(view) {}

HotkeyService::~HotkeyService() = default;

void HotkeyService::fillLists() {
    view_.showHotkeyLists(Hotkeys::keyTexts(), Hotkeys::modifierTexts());
    for (Slot& s : slots_)
        s.selection = {0, 0};
}

void HotkeyService::restoreSelections() {
    // Turns an index the list lacks into -1: with 29 keys, 28 is kept and 29 becomes -1. A key of
    // -1 registers nothing, and a modifier of -1 yields no modifier flags.
    const auto valid = [](int index, int count) { return index >= 0 && index < count ? index : -1; };
    const int keys = int(Hotkeys::keyTexts().size());
    const int modifiers = int(Hotkeys::modifierTexts().size());
    for (CaptureWay way : kWays) {
        const SlotSettings s = settingsOf(way);
        const Hotkeys::Selection selection{valid(settings_.value(s.key), keys),
                                           valid(settings_.value(s.modifier), modifiers)};
        slots_[index(way)].selection = selection;
        view_.showHotkeySelection(way, selection);
    }
}

void HotkeyService::registerAll() {
    for (CaptureWay way : kWays)
        registerWay(way);
}

void HotkeyService::releaseAll() {
    for (CaptureWay way : kWays)
        release(way);
}

// Registers the way from its selection; a key index of 0 or less registers nothing.
void HotkeyService::registerWay(CaptureWay way) {
    Slot& s = slots_[index(way)];
    if (s.selection.key <= 0)
        return;
    const unsigned virtualKey = Hotkeys::virtualKeyOf(s.selection.key);
    const unsigned modifiers = Hotkeys::modifierFlagsOf(s.selection.modifier);
    // The id belongs to the way's fixed name, not to the key chosen. Adding a name already held
    // raises its count, and release takes back just one reference.
    s.id = atoms_.add(Hotkeys::atomName(slotNumber(way)));
    // The backend is made for the first way that has a key, so none is created while no hotkey is
    // chosen.
    if (!grabber_)
        grabber_ = makeGrabber_([this](int id) { runHandler(dialogs_, [&] { dispatchPress(id); }); });
    // The backend gets the zero-based index here, while the atom name uses 1 to 3.
    grabber_->nameHotKey(s.id, int(index(way)));
    // A refused combination simply never fires; the slot keeps its id.
    grabber_->registerHotKey(s.id, modifiers, virtualKey);
    // Reached only by a way that has a key, so switching a way to no hotkey raises no warning.
    warnOnClash();
}

void HotkeyService::release(CaptureWay way) {
    Slot& s = slots_[index(way)];
    if (s.id == 0)
        return;
    atoms_.remove(uint16_t(s.id & 0xFFFF));
    if (grabber_)
        grabber_->unregisterHotKey(s.id);
    // Cleared last, because both calls above need the old id; the 0 makes a second release do
    // nothing.
    s.id = 0;
}

void HotkeyService::warnOnClash() {
    const auto clash =
        Hotkeys::firstClash({slots_[0].selection, slots_[1].selection, slots_[2].selection});
    if (clash.first >= 0)
        dialogs_.showMessage(QStringLiteral(
            "キーの組み合わせが同じです。\n\r\n\r特に理由が無ければ異なるキーにすることをオススメします。"));
}

void HotkeyService::changeSelection(CaptureWay way, const Selections& shown) {
    const SlotSettings s = settingsOf(way);
    const Hotkeys::Selection chosen = shown[index(way)];
    // Key and modifier are stored together in one change, even if the user touched only one list.
    settings_.change([&](SettingsChange& w) {
        w.set(s.key, chosen.key);
        w.set(s.modifier, chosen.modifier);
    });
    // The old registration must end before registerWay overwrites the slot's id. The other two
    // ways keep their registrations.
    release(way);
    // Every way takes what its lists show now, not only the one changed.
    for (CaptureWay each : kWays)
        slots_[index(each)].selection = shown[index(each)];
    registerWay(way);
}

void HotkeyService::dispatchPress(int id) {
    for (CaptureWay way : kWays)
        if (id == slots_[index(way)].id) {
            emit pressed(way);
            return;
        }
}
