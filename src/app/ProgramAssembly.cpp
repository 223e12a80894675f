#include "app/ProgramAssembly.h"

#include "app/AppPaths.h"
#include "app/MainWindow.h"
#include "settings/SettingsStore.h"
#include "app/WindowGeometry.h"
#include "capture/CaptureController.h"
#include "hotkeys/CombinedHotkeyGrabber.h"
#include "hotkeys/HotkeyService.h"
#include "integration/GameLauncher.h"
#include "integration/LogonStart.h"
#include "integration/ThemeSwitcher.h"
#include "library/ImageLibrary.h"
#include "library/ImageListActions.h"
#include "library/RenameDialog.h"
#include "platform/FotomaruError.h"
#include "platform/HandlerGuard.h"
#include "platform/PlatformServices.h"
#include "sound/CaptureSound.h"
#include "sound/RandomSoundDialog.h"

#include <QTimer>

ProgramAssembly::ProgramAssembly(PlatformServices& platform, const QString& executablePath,
                                 const QStringList& arguments)
    : platform_(platform),
      arguments_(arguments),
      settings_(std::make_unique<SettingsStore>(AppPaths::settingsFilePathFor(executablePath), platform.dialogs())),
      window_(std::make_unique<MainWindow>(platform.dialogs())) {
    makeOwners(executablePath);
    window_->connectTo(Subsystems{*capture_, *hotkeys_, *imageLibrary_, *imageListActions_, *captureSound_,
                                  *logonStart_, *gameLauncher_, *themeSwitcher_});
    linkSubsystems();
    runStartup();
}

ProgramAssembly::~ProgramAssembly() {
    window_->disconnectActions();
    // Pictures still waiting are written, each with its list refresh and
    // sound, before anything they need goes (the close has done this already,
    // with its window; here for an end by any other way).
    runHandler(platform_.dialogs(), [this] { capture_->finishPendingSaves(); });
    runHandler(platform_.dialogs(), [this] { releaseHotkeys(); });
}

void ProgramAssembly::makeOwners(const QString& executablePath) {
    MainWindow& w = *window_;
    DialogService& dialogs = platform_.dialogs();
    capture_ = std::make_unique<CaptureController>(*settings_, platform_.screenGrabber(), platform_.clipboard(), dialogs,
                                                   w.captureView(), [this] { return imageLibrary_->imageFolder(); });
    hotkeys_ = std::make_unique<HotkeyService>(
        *settings_, dialogs, [this](HotkeyGrabber::Handler onPress) { return makeHotkeyGrabber(std::move(onPress)); },
        w.hotkeyView());
    imageLibrary_ = std::make_unique<ImageLibrary>(*settings_, dialogs, platform_.launcher(), w.imageLibraryView());
    // The rename dialog is the window's child: it goes with the window.
    imageListActions_ = std::make_unique<ImageListActions>(*settings_, dialogs, platform_.launcher(),
                                                           platform_.clipboard(), *imageLibrary_,
                                                           w.imageListActionsView(), *new RenameDialog(&w));
    captureSound_ = std::make_unique<CaptureSound>(*settings_, dialogs, w.captureSoundView(),
                                                   AppPaths::soundFoldersOf(executablePath),
                                                   std::make_unique<RandomSoundDialog>(&w));
    logonStart_ = std::make_unique<LogonStart>(dialogs, w.logonStartView(), executablePath);
    gameLauncher_ =
        std::make_unique<GameLauncher>(*settings_, dialogs, platform_.launcher(), w.gameLauncherView(), &w);
    themeSwitcher_ = std::make_unique<ThemeSwitcher>(*settings_, dialogs, w.themeSwitcherView());
}

// The subsystems never reach each other directly: these links are the only
// paths between them. An error in a link is shown, never thrown out of a slot.
void ProgramAssembly::linkSubsystems() {
    DialogService& dialogs = platform_.dialogs();
    QObject::connect(hotkeys_.get(), &HotkeyService::pressed, capture_.get(),
                     [this](CaptureWay way) { captureAsHotkey(way); });
    QObject::connect(capture_.get(), &CaptureController::captureFinished, capture_.get(),
                     [this, &dialogs](bool fileSaved) { runHandler(dialogs, [&] { afterCapture(fileSaved); }); });
    // A change of look registers the hotkeys again.
    QObject::connect(themeSwitcher_.get(), &ThemeSwitcher::themeChanged, themeSwitcher_.get(),
                     [this, &dialogs] { runHandler(dialogs, [this] { hotkeys_->registerAll(); }); });
    QObject::connect(window_.get(), &MainWindow::closing, window_.get(),
                     [this, &dialogs] { runHandler(dialogs, [this] { storeWindowPlace(); }); });
}

// The key grab, and the desktop's own shortcut service beside it where there
// is one; the desktop's answers are shown once the event loop runs on.
std::unique_ptr<HotkeyGrabber> ProgramAssembly::makeHotkeyGrabber(HotkeyGrabber::Handler onPress) {
    CombinedHotkeyGrabber::Factory desktopShortcuts;
    if (platform_.hasDesktopShortcuts())
        desktopShortcuts = [this](HotkeyGrabber::Handler onShortcut) {
            return platform_.makeDesktopShortcuts(std::move(onShortcut), [this](const QString& text) {
                QTimer::singleShot(0, window_.get(), [this, text] { platform_.dialogs().showMessage(text); });
            });
        };
    return makeHotkeyBackends(
        std::move(onPress), [this](HotkeyGrabber::Handler onKey) { return platform_.makeHotkeyGrabber(std::move(onKey)); },
        desktopShortcuts);
}

void ProgramAssembly::captureAsHotkey(CaptureWay way, CaptureController::OutcomeReport report) {
    runHandler(platform_.dialogs(), [&] { capture_->capture(way, CaptureTrigger::Key, std::move(report)); });
}

void ProgramAssembly::afterCapture(bool fileSaved) {
    imageLibrary_->refreshAfterCapture();
    if (fileSaved)
        captureSound_->playAfterCapture();
}

void ProgramAssembly::releaseHotkeys() {
    hotkeys_->releaseAll();
}

void ProgramAssembly::stopForClose() {
    runHandler(platform_.dialogs(), [this] { releaseHotkeys(); });
    capture_->endCaptures();
}

void ProgramAssembly::storeWindowPlace() {
    const QPoint pos = geometry_->framePosition();
    const QSize client = geometry_->clientSize();
    settings_->change([&](SettingsChange& change) {
        change.set(Setting::windowTop, pos.y());
        change.set(Setting::windowLeft, pos.x());
        change.set(Setting::clientHeight, client.height());
        change.set(Setting::clientWidth, client.width());
        change.set(Setting::themeName, themeSwitcher_->themeName());
    });
}

// An error that escapes the sequence is shown and ends it; the window opens
// with what was restored so far.
void ProgramAssembly::runStartup() {
    window_->setStartingUp(true);
    try {
        startupSequence();
    } catch (const FotomaruError& e) {
        platform_.dialogs().showError(e.message());
    } catch (const std::exception& e) {
        platform_.dialogs().showError(QString::fromLocal8Bit(e.what()));
    }
    window_->setStartingUp(false);
}
