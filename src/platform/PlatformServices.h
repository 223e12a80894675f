#pragma once
// The services of the desktop the program runs on, each behind a small
// interface: screen grabbing, hotkeys, the clipboard, dialogs, and starting
// other programs. Made once by the loader (PlatformLoader.h), owned by the
// program's assembly and handed to the parts that need them.
#include "platform/Clipboard.h"
#include "platform/DialogService.h"
#include "platform/HotkeyGrabber.h"
#include "platform/Launcher.h"
#include "platform/ScreenGrabber.h"

#include <functional>
#include <memory>

class PlatformServices {
public:
    // The hotkey backend is made when the first hotkey is registered, with the
    // handler that receives the presses.
    using HotkeyGrabberFactory = std::function<std::unique_ptr<HotkeyGrabber>(HotkeyGrabber::Handler)>;
    // The desktop's own shortcut service, where it has one: its presses go to
    // the handler, its answers about the registrations to the notice.
    using DesktopShortcutsFactory =
        std::function<std::unique_ptr<HotkeyGrabber>(HotkeyGrabber::Handler, HotkeyGrabber::Notice)>;

    PlatformServices(std::unique_ptr<ScreenGrabber> screenGrabber, HotkeyGrabberFactory hotkeyGrabberFactory,
                     std::unique_ptr<Clipboard> clipboard, std::unique_ptr<DialogService> dialogs,
                     std::unique_ptr<Launcher> launcher);
    PlatformServices(PlatformServices&&) noexcept;
    PlatformServices& operator=(PlatformServices&&) noexcept;
    ~PlatformServices();

    ScreenGrabber& screenGrabber() const { return *screenGrabber_; }
    Clipboard& clipboard() const { return *clipboard_; }
    DialogService& dialogs() const { return *dialogs_; }
    Launcher& launcher() const { return *launcher_; }
    std::unique_ptr<HotkeyGrabber> makeHotkeyGrabber(HotkeyGrabber::Handler onHotKey) const;

    // Set by the loader when the desktop offers a shortcut service of its own
    // (registered beside the key grab, not instead of it).
    void offerDesktopShortcuts(DesktopShortcutsFactory factory);
    bool hasDesktopShortcuts() const { return bool(desktopShortcutsFactory_); }
    std::unique_ptr<HotkeyGrabber> makeDesktopShortcuts(HotkeyGrabber::Handler onHotKey,
                                                        HotkeyGrabber::Notice onNotice) const;

    // Stand-ins, only where the real part is a person (a dialog's answer) or a
    // program the tests must not start (the game client, a paint program).
    void replaceDialogs(std::unique_ptr<DialogService> dialogs);
    void replaceLauncher(std::unique_ptr<Launcher> launcher);

private:
    std::unique_ptr<ScreenGrabber> screenGrabber_;
    HotkeyGrabberFactory hotkeyGrabberFactory_;
    DesktopShortcutsFactory desktopShortcutsFactory_;
    std::unique_ptr<Clipboard> clipboard_;
    std::unique_ptr<DialogService> dialogs_;
    std::unique_ptr<Launcher> launcher_;
};
