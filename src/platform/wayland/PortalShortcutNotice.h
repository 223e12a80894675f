#pragma once
// The desktop's answer to the hotkeys registered with its GlobalShortcuts
// portal, as the user reads it: which hotkeys it did not bind, and which it
// bound to other keys than the settings ask for.
#include "platform/wayland/GlobalShortcutsPortal.h"

#include <QString>

// Empty when every hotkey is bound to the keys asked for.
QString portalShortcutNotice(const QList<GlobalShortcutsPortal::Binding>& bindings);
// The portal refused the shortcut session or a request failed.
QString portalShortcutFailure(const QString& error);

// A GlobalShortcutsPortal whose answers go to the notice (each different
// answer once).
std::unique_ptr<HotkeyGrabber> makePortalShortcuts(HotkeyGrabber::Handler onHotKey, HotkeyGrabber::Notice onNotice);
