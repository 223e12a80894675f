/*
 * Picks the backends for the desktop the program runs on and bundles them into PlatformServices.
 * Everything turns on whether WAYLAND_DISPLAY is set. For the screen, makeScreenGrabber finds out
 * what the desktop offers, chooseScreenSource decides from that alone, and the matching grabber is
 * made. PlatformPluginChoice belongs before the application object, loadPlatform after it.
 */
#include "platform/PlatformLoader.h"

#include "platform/programs/DesktopLauncher.h"
#include "platform/QtDialogService.h"
#include "platform/ScreenReadMessages.h"
#include "platform/UnreadableScreen.h"
#include "platform/x11/X11Clipboard.h"
#include "platform/x11/X11ClipboardKeeper.h"
#include "platform/x11/X11KeyGrabber.h"
#include "platform/x11/X11ScreenGrabber.h"
#include "platform/wayland/GlobalShortcutsPortal.h"
#include "platform/wayland/KWinScreenShot.h"
#include "platform/wayland/PortalShortcutNotice.h"
#include "platform/wayland/RestoreToken.h"
#include "platform/wayland/ScreenCastPortal.h"
#include "platform/wayland/ScreenshotPortal.h"
#include "platform/wayland/WaylandScreenCopy.h"
#include "platform/wayland/WaylandScreenGrabbers.h"

#include <cstring>

namespace {

// An empty WAYLAND_DISPLAY counts as unset.
bool isWaylandSession() {
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// Never returns null: where no source can be used, an UnreadableScreen carrying the reason stands
// in for the grabber.
std::unique_ptr<ScreenGrabber> makeScreenGrabber() {
    if (!isWaylandSession())
        return std::make_unique<X11ScreenGrabber>();
    QString screenCopyError;
    // The connection made for this test is kept and moved into the grabber if screen-copy is
    // chosen; on failure the pointer is null.
    std::unique_ptr<WaylandScreenCopy> screenCopy = WaylandScreenCopy::connect(&screenCopyError);
    const QString asked = qEnvironmentVariable("FOTOMARU_SCREEN_SOURCE");
    // KWin is asked (a one-pixel picture) only where it may be chosen.
    const bool kwinWanted = !screenCopy && (asked.isEmpty() || asked == QStringLiteral("kwin"));
    // The fields are filled by position, so this order must follow the declaration of
    // ScreenOffers: screenCopy, screenCast, screenshot, kwin.
    const ScreenOffers offers{screenCopy != nullptr, ScreenCastPortal::available(), ScreenshotPortal::available(),
                              kwinWanted && KWinScreenShot::allowed()};
    // X11 sessions have returned above, hence the fixed true; X11Root cannot come back and is
    // listed only to complete the switch.
    switch (chooseScreenSource(true, offers, asked)) {
    case ScreenSource::ScreenCopy:
        return std::make_unique<ScreenCopyGrabber>(std::move(screenCopy));
    case ScreenSource::KWin:
        return std::make_unique<KWinScreenShotGrabber>();
    case ScreenSource::ScreenCast:
        return std::make_unique<ScreenCastGrabber>(RestoreToken::defaultPath());
    case ScreenSource::Screenshot:
        return std::make_unique<ScreenshotGrabber>();
    case ScreenSource::X11Root:
    case ScreenSource::None:
        break;
    }
    // A source asked for by name gets a message naming the setting, so the user can tell it from a
    // desktop that offers nothing.
    if (!asked.isEmpty())
        return std::make_unique<UnreadableScreen>(ScreenReadMessages::unreadable(
            QStringLiteral("FOTOMARU_SCREEN_SOURCE=%1: the desktop does not offer it.").arg(asked)));
    qWarning("Fotomaru: the screen cannot be read here (%s)", qPrintable(screenCopyError));
    return std::make_unique<UnreadableScreen>(ScreenReadMessages::noInterface());
}

}  // namespace

// Depends only on its arguments. A request is never replaced by another source: "kwin" without a
// KWin offer gives None even if screen-copy is there, and so does an unknown word. Only an empty
// request walks through the order of preference.
ScreenSource chooseScreenSource(bool waylandSession, const ScreenOffers& offers, const QString& asked) {
    if (!waylandSession)
        return ScreenSource::X11Root;
    if (asked == QStringLiteral("screencopy"))
        return offers.screenCopy ? ScreenSource::ScreenCopy : ScreenSource::None;
    if (asked == QStringLiteral("kwin"))
        return offers.kwin ? ScreenSource::KWin : ScreenSource::None;
    if (asked == QStringLiteral("screencast"))
        return offers.screenCast ? ScreenSource::ScreenCast : ScreenSource::None;
    if (asked == QStringLiteral("screenshot"))
        return offers.screenshot ? ScreenSource::Screenshot : ScreenSource::None;
    if (!asked.isEmpty())
        return ScreenSource::None;
    if (offers.screenCopy)
        return ScreenSource::ScreenCopy;
    if (offers.kwin)
        return ScreenSource::KWin;
    if (offers.screenCast)
        return ScreenSource::ScreenCast;
    if (offers.screenshot)
        return ScreenSource::Screenshot;
    return ScreenSource::None;
}

// The key grabber is passed as a factory because its handler is not known yet; the other services
// are made right away.
PlatformServices loadPlatform(const QString& executable) {
    PlatformServices services(
        makeScreenGrabber(),
        [](HotkeyGrabber::Handler onHotKey) { return std::make_unique<X11KeyGrabber>(std::move(onHotKey)); },
        std::make_unique<X11Clipboard>(executable), std::make_unique<QtDialogService>(),
        std::make_unique<DesktopLauncher>());
    // Presses in Wayland windows reach only the desktop's own shortcut service.
    if (isWaylandSession() && GlobalShortcutsPortal::available())
        services.offerDesktopShortcuts(makePortalShortcuts);
    return services;
}

PlatformPluginChoice::PlatformPluginChoice() {
    // DISPLAY shows that an X server, here XWayland, can be reached; without it the xcb plugin
    // could not start. A non-empty QT_QPA_PLATFORM is the user's choice and stays.
    if (isWaylandSession() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        setByUs_ = true;
    }
}

// May be called repeatedly: the flag makes later calls, the destructor's included, do nothing.
// Removing the variable is enough, as it was unset or empty before.
void PlatformPluginChoice::handBack() {
    if (!setByUs_)
        return;
    qunsetenv("QT_QPA_PLATFORM");
    setByUs_ = false;
}

std::optional<int> runPlatformHelperMode(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], X11ClipboardKeeper::kHolderArgument) == 0) {
        // The holder serves an X clipboard: it chooses XWayland as the window does.
        const PlatformPluginChoice plugin;
        // The plugin choice lives until runHolder has returned, so the application object made in
        // there still sees it.
        return X11ClipboardKeeper::runHolder(argc, argv);
    }
    return std::nullopt;
}
