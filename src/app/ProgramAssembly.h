#pragma once
// The program put together: the settings store, the main window, one owner
// per subsystem, and the links between them. It runs the start-up sequence in
// its fixed order, stores the window's place when the window closes, and
// gives the hotkeys back at the end.
#include <QString>
#include <QStringList>

#include <memory>

#include "capture/Capture.h"
#include "capture/CaptureController.h"
#include "platform/HotkeyGrabber.h"

class CaptureSound;
class GameLauncher;
class HotkeyService;
class ImageLibrary;
class ImageListActions;
class LogonStart;
class MainWindow;
class PlatformServices;
class SettingsStore;
class ThemeSwitcher;
class WindowGeometry;

class ProgramAssembly {
public:
    // `arguments` are the command-line arguments without the program path;
    // `executablePath` names the program this copy is (its settings file and
    // sound folders follow from it). Runs the start-up sequence.
    ProgramAssembly(PlatformServices& platform, const QString& executablePath, const QStringList& arguments);
    ~ProgramAssembly();
    ProgramAssembly(const ProgramAssembly&) = delete;
    ProgramAssembly& operator=(const ProgramAssembly&) = delete;

    MainWindow& window() const { return *window_; }
    SettingsStore& settings() const { return *settings_; }
    WindowGeometry& windowGeometry() const { return *geometry_; }
    CaptureController& captureController() const { return *capture_; }
    HotkeyService& hotkeys() const { return *hotkeys_; }
    ImageLibrary& imageLibrary() const { return *imageLibrary_; }
    ImageListActions& imageListActions() const { return *imageListActions_; }
    CaptureSound& captureSound() const { return *captureSound_; }
    LogonStart& logonStart() const { return *logonStart_; }
    GameLauncher& gameLauncher() const { return *gameLauncher_; }
    ThemeSwitcher& themeSwitcher() const { return *themeSwitcher_; }

    // A capture exactly as the way's hotkey starts it; an error is shown.
    // `report` hears what became of it.
    void captureAsHotkey(CaptureWay way, CaptureController::OutcomeReport report = {});
    // After each capture: the image list is refreshed (count, then the size
    // cap), then the capture sound plays when a file was saved.
    void afterCapture(bool fileSaved);
    // Gives the three hotkeys back (also done at the end).
    void releaseHotkeys();
    // The window has closed: the hotkeys go back to the desktop (a new start
    // of the program may take them) and no capture starts any more; the
    // pictures already taken are still written and reported.
    void stopForClose();

    // The window's default place, centred on the primary work area.
    int defaultTop() const { return defaultTop_; }
    int defaultLeft() const { return defaultLeft_; }

private:
    void makeOwners(const QString& executablePath);
    std::unique_ptr<HotkeyGrabber> makeHotkeyGrabber(HotkeyGrabber::Handler onPress);
    void linkSubsystems();
    void runStartup();
    void startupSequence();
    void restoreSettings();
    void storeWindowPlace();

    PlatformServices& platform_;
    QStringList arguments_;
    std::unique_ptr<SettingsStore> settings_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<CaptureController> capture_;
    std::unique_ptr<HotkeyService> hotkeys_;
    std::unique_ptr<ImageLibrary> imageLibrary_;
    std::unique_ptr<ImageListActions> imageListActions_;
    std::unique_ptr<CaptureSound> captureSound_;
    std::unique_ptr<LogonStart> logonStart_;
    std::unique_ptr<GameLauncher> gameLauncher_;
    std::unique_ptr<ThemeSwitcher> themeSwitcher_;
    std::unique_ptr<WindowGeometry> geometry_;
    int defaultTop_ = 0;
    int defaultLeft_ = 0;
};
