#pragma once
// A hotkey combination written as the portal's preferred trigger: the
// freedesktop shortcut format, modifiers then the key's keysym name joined by
// "+", e.g. "CTRL+SHIFT+Print", "ALT+F12", "Henkan_Mode".
#include <QString>

// modifiers: HotkeyModifier flags; virtualKey: a code of the
// key list. Empty for a key outside the list.
QString preferredTrigger(unsigned modifiers, unsigned virtualKey);
