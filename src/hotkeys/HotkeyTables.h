#pragma once
// The fixed key list and modifier list of the three hotkeys, and the rule that
// tells two hotkeys apart. Codes are the platform-neutral virtual-key codes and
// MOD_ flags that the key grab backend translates.
#include "platform/HotkeyGrabber.h"

#include <QString>
#include <QStringList>

#include <array>

namespace Hotkeys {

// Modifier flags as passed to the backend.
inline constexpr unsigned ModAlt = HotkeyModifier::Alt;
inline constexpr unsigned ModControl = HotkeyModifier::Control;
inline constexpr unsigned ModShift = HotkeyModifier::Shift;

struct KeyEntry {
    const char16_t* text;
    unsigned virtualKey;  // 0: no hotkey
};
struct ModifierEntry {
    const char16_t* text;
    unsigned flags;
};

// Index 0 is "キーで撮影しない" (no hotkey).
extern const std::array<KeyEntry, 29> keyList;
extern const std::array<ModifierEntry, 4> modifierList;

QStringList keyTexts();
QStringList modifierTexts();
// The virtual-key code of a key list index; 0 for any index outside the list.
unsigned virtualKeyOf(int keyIndex);
// The modifier flags of a modifier list index; 0 for any index outside 1..3.
unsigned modifierFlagsOf(int modifierIndex);

// The selections of one slot as held in the index fields.
struct Selection {
    int key;
    int modifier;
};
// The first pair of selections, in the order (1,2), (1,3), (2,3), whose key indices
// are both non-zero (-1 counts as non-zero) and whose key and modifier indices
// are equal. Returns the zero-based slot numbers, or {-1, -1} when none clash.
std::pair<int, int> firstClash(const std::array<Selection, 3>& selections);

// The atom name under which a slot (1..3) is registered.
QString atomName(int slot);

}  // namespace Hotkeys
