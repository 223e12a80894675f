#include "platform/PlatformLoader.h"

#include "platform/DesktopLauncher.h"
#include "platform/QtDialogService.h"
#include "platform/X11Clipboard.h"
#include "platform/X11ClipboardKeeper.h"
#include "platform/X11KeyGrabber.h"
#include "platform/X11ScreenGrabber.h"

#include <cstring>

// X11 is the only display system served today; a Wayland session gets its
// own backends here, and nowhere else.
PlatformServices loadPlatform(const QString& executable) {
    return PlatformServices(
        std::make_unique<X11ScreenGrabber>(),
        [](HotkeyGrabber::Handler onHotKey) { return std::make_unique<X11KeyGrabber>(std::move(onHotKey)); },
        std::make_unique<X11Clipboard>(executable), std::make_unique<QtDialogService>(),
        std::make_unique<DesktopLauncher>());
}

std::optional<int> runPlatformHelperMode(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], X11ClipboardKeeper::kHolderArgument) == 0)
        return X11ClipboardKeeper::runHolder(argc, argv);
    return std::nullopt;
}
