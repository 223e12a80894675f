#include "platform/wayland/ShortcutTrigger.h"

#include "platform/x11/X11KeyGrabber.h"

#include <X11/Xlib.h>

QString preferredTrigger(unsigned modifiers, unsigned virtualKey) {
    // Keysym names are the same on X11 and in xkbcommon, which the desktops use.
    const uint32_t keysym = keysymForVirtualKey(virtualKey);
    const char* name = keysym ? XKeysymToString(keysym) : nullptr;
    if (!name)
        return QString();
    QStringList parts;
    if (modifiers & HotkeyModifier::Control)
        parts << QStringLiteral("CTRL");
    if (modifiers & HotkeyModifier::Alt)
        parts << QStringLiteral("ALT");
    if (modifiers & HotkeyModifier::Shift)
        parts << QStringLiteral("SHIFT");
    parts << QString::fromLatin1(name);
    return parts.join(QLatin1Char('+'));
}
