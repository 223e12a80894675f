/*
 * Holds the key and modifier tables and translates between list positions and codes. The text
 * functions return the entries in table order, so an index picked in a displayed list can be
 * passed straight to virtualKeyOf or modifierFlagsOf.
 */
#include "hotkeys/HotkeyTables.h"

namespace Hotkeys {

// Selections and settings hold positions in this table, so inserting or reordering entries would
// make a stored choice mean another key.
const std::array<KeyEntry, 29> keyList{{
    {u"キーで撮影しない", 0},
    {u"Esc", 0x1B},
    {u"F1", 0x70},
    {u"F2", 0x71},
    {u"F3", 0x72},
    {u"F4", 0x73},
    {u"F5", 0x74},
    {u"F6", 0x75},
    {u"F7", 0x76},
    {u"F8", 0x77},
    {u"F9", 0x78},
    {u"F10", 0x79},
    {u"F11", 0x7A},
    {u"F12", 0x7B},
    {u"Scroll Lock", 0x91},
    {u"Pause", 0x13},
    {u"Tab", 0x09},
    {u"半角/全角", 0xF4},
    {u"無変換", 0x1D},
    {u"変換", 0x1C},
    {u"カタカナ/ひらがな", 0xF2},
    {u"Insert", 0x2D},
    {u"Delete", 0x2E},
    {u"Home", 0x24},
    {u"End", 0x23},
    {u"Page Up", 0x21},
    {u"Page Down", 0x22},
    {u"Num Lock", 0x90},
    {u"PrtSc", 0x2C},
}};

// Positions are stored here too: a saved 2 means Ctl.
const std::array<ModifierEntry, 4> modifierList{{
    {u"なし", 0},
    {u"Shift", ModShift},
    {u"Ctl", ModControl},
    {u"Alt", ModAlt},
}};

QStringList keyTexts() {
    QStringList texts;
    for (const KeyEntry& e : keyList)
        texts.append(QString::fromUtf16(e.text));
    return texts;
}

QStringList modifierTexts() {
    QStringList texts;
    for (const ModifierEntry& e : modifierList)
        texts.append(QString::fromUtf16(e.text));
    return texts;
}

unsigned virtualKeyOf(int keyIndex) {
    // Index 2 gives 0x70, the code of F1, while -1 and 29 both end here with 0.
    if (keyIndex < 0 || keyIndex >= int(keyList.size()))
        return 0;
    return keyList[size_t(keyIndex)].virtualKey;
}

unsigned modifierFlagsOf(int modifierIndex) {
    if (modifierIndex < 0 || modifierIndex >= int(modifierList.size()))
        return 0;
    return modifierList[size_t(modifierIndex)].flags;
}

std::pair<int, int> firstClash(const std::array<Selection, 3>& selections) {
    static constexpr std::pair<int, int> pairs[] = {{0, 1}, {0, 2}, {1, 2}};
    for (const auto& [a, b] : pairs) {
        const Selection& x = selections[size_t(a)];
        const Selection& y = selections[size_t(b)];
        // Compares list indices, not codes. The selections {2, 1}, {5, 0}, {2, 1} return {0, 2};
        // two slots with key 0 do not clash, whatever their modifiers.
        if (x.key != 0 && y.key != 0 && x.modifier == y.modifier && x.key == y.key)
            return {a, b};
    }
    return {-1, -1};
}

QString atomName(int slot) {
    return QStringLiteral("Fotomaru%1").arg(slot);
}

}  // namespace Hotkeys
