// The start-up sequence, in its fixed order: each step's writes, messages and
// points where an error ends the sequence depend on the steps before it.
#include "app/MainWindow.h"
#include "app/ProgramAssembly.h"
#include "settings/SettingsStore.h"
#include "app/WindowGeometry.h"
#include "capture/CaptureController.h"
#include "hotkeys/HotkeyService.h"
#include "integration/GameLauncher.h"
#include "integration/LogonStart.h"
#include "integration/ThemeSwitcher.h"
#include "library/ImageLibrary.h"
#include "library/ImageListActions.h"
#include "sound/CaptureSound.h"

#include <cmath>

void ProgramAssembly::startupSequence() {
    // 1. Size limits of the outer frame.
    geometry_ = std::make_unique<WindowGeometry>(window_.get());
    // 2. Initial working state: each owner starts empty.
    window_->clearListSize();
    // 3, 4. Hints.
    window_->assignHints();
    // 5. Lists, each cleared first.
    hotkeys_->fillLists();
    capture_->fillLists();
    // 5 (sounds) and 6 (MP3 files of the sound folders).
    captureSound_->fillSoundList();
    // 7. Themes.
    themeSwitcher_->fillThemeList();
    // 8. Default position: centred on the primary work area's size, from the screen origin.
    const QRect workArea = WindowGeometry::primaryWorkArea();
    defaultTop_ = int(std::floor(workArea.height() / 2.0 - WindowGeometry::kDesignedOuterHeight / 2.0));
    defaultLeft_ = int(std::floor(workArea.width() / 2.0 - WindowGeometry::kDesignedOuterWidth / 2.0));
    // 9. Restore the settings.
    settings_->load();
    restoreSettings();
    // 10. The interval timer's interval, and its controls.
    capture_->settleIntervalTimer();
    // 11. Start at logon.
    logonStart_->probe();
    // 12. The image list.
    imageLibrary_->countImages();
    // 13. Hotkeys.
    hotkeys_->registerAll();
    // 14. The game client.
    gameLauncher_->launchAtStartup();
    // 15. No capture delay is pending: a delay travels with its own capture.
    // 16. The random sound's candidates.
    captureSound_->prepareRandomSound();
    // 17. The stored theme selected in its list.
    themeSwitcher_->selectCurrentTheme();
    // 18. Start minimised: exactly "/min" as the first argument.
    if (!arguments_.isEmpty() && arguments_.first() == QStringLiteral("/min"))
        window_->minimiseAfterOneSecond();
    // 19. Hint timing is set application-wide by the style (200 ms / 10000 ms).
}

void ProgramAssembly::restoreSettings() {
    const SettingsStore& settings = *settings_;
    // 9.1 Timer unit.
    capture_->restoreTimerUnit();
    // 9.2 Geometry, applied as stored; only the size limits clamp it.
    geometry_->apply(settings.value(Setting::windowTop, defaultTop_), settings.value(Setting::windowLeft, defaultLeft_),
                     settings.value(Setting::clientHeight), settings.value(Setting::clientWidth));
    // 9.3 Image folder.
    imageLibrary_->restoreFolder();
    // 9.4 Fixed rectangle.
    capture_->restoreFixedRectangle();
    // 9.5 Hotkey selections; an index a list does not hold leaves it without a selection.
    hotkeys_->restoreSelections();
    // 9.6 Image format.
    capture_->restoreImageFormat();
    // 9.7 Interval; an entry the list does not hold falls back to the default entry.
    // 9.8 Interval timer on/off (switching on runs its handler).
    capture_->restoreIntervalTimer();
    // 9.9 Sound.
    captureSound_->restoreSoundChoice();
    // 9.10 Size cap (switching it on shows its notice).
    imageLibrary_->restoreSizeCap();
    // 9.11 Clipboard copies.
    capture_->restoreClipboardCopies();
    // 9.12 Editing program (a change to the second item stores the choice).
    imageListActions_->restoreEditor();
    // 9.13 Game client.
    gameLauncher_->restore();
    // 9.14 Random sound.
    captureSound_->restoreRandomChoice();
    // 9.15 Theme.
    themeSwitcher_->restore();
}
