#pragma once
#include "app/MainWindow.h"
#include "app/ProgramAssembly.h"
#include "capture/CaptureController.h"
#include "hotkeys/HotkeyService.h"
#include "library/ImageLibrary.h"
#include "library/ImageListActions.h"
#include "integration/GameLauncher.h"
#include "integration/ThemeSwitcher.h"
#include "sound/CaptureSound.h"
#include "platform/PlatformServices.h"
#include "support/TestDialogs.h"
#include "support/TestLauncher.h"
#include "support/TestSupport.h"

#include <QTimer>
#include <QtGlobal>

#include <functional>
#include <memory>

// A control of a window, found by its object name; the test ends when there is
// none of that name and type.
template <class W>
W* controlOf(QObject& window, const QString& name) {
    W* found = window.findChild<W*>(name);
    if (!found)
        qFatal("no control named %s", qPrintable(name));
    return found;
}

// The program's windows made inside a test: a fake install folder (settings file
// and sound folders), the platform's services with the test's stand-ins, then
// the main window and its two dialogs in the program's order. The main window
// is shown and waited for.
class FormFixture {
public:
    struct Options {
        QStringList settingsLines;  // key=value lines of section "System", written first when given
        std::function<void(TestSupport::FakeInstall&)> prepare;  // runs on the fake install before the windows
        QStringList arguments;
        bool show = true;
        bool realDialogs = false;     // Qt's own message boxes instead of TestDialogs
        bool recordLaunches = false;  // a TestLauncher instead of starting programs
        QString executablePath;       // the program acts as if it were this; default: the fake install's
    };

    explicit FormFixture(const QStringList& settingsLines = {}, const QStringList& arguments = {},
                         bool show = true);
    explicit FormFixture(const std::function<void(TestSupport::FakeInstall&)>& prepare,
                         const QStringList& arguments = {}, bool show = true);
    explicit FormFixture(const Options& options);
    ~FormFixture();

    MainWindow& form() { return program_->window(); }
    // The program put together: the owners, the settings, the window.
    ProgramAssembly& program() { return *program_; }
    // The capture controller and the hotkey service of the main window.
    CaptureController& captureController() { return program_->captureController(); }
    HotkeyService& hotkeys() { return program_->hotkeys(); }
    // The image library and the image list's actions.
    ImageLibrary& imageLibrary() { return program_->imageLibrary(); }
    ImageListActions& imageListActions() { return program_->imageListActions(); }
    CaptureSound& captureSound() { return program_->captureSound(); }
    GameLauncher& gameLauncher() { return program_->gameLauncher(); }
    ThemeSwitcher& themeSwitcher() { return program_->themeSwitcher(); }
    // The dialog stand-in (not with realDialogs).
    TestDialogs& dialogs() { return *dialogs_; }
    // The launch recorder (with recordLaunches only).
    TestLauncher& launcher() { return *launcher_; }
    PlatformServices& platform() { return *platform_; }
    TestSupport::FakeInstall& install() { return install_; }

    // A control of the main window, found by its object name; the test ends
    // when there is none of that name and type.
    template <class W>
    W* control(const QString& name) {
        return controlOf<W>(form(), name);
    }
    // The interval timer ("Timer1").
    QTimer* intervalTimer();
    // The random-sound dialog ("Form4") and the rename dialog ("Form5").
    QDialog* randomSoundDialog();
    QDialog* renameDialog();

    // Reads one key of the settings file as it is on disk now ("" when absent).
    QString setting(const QString& key) const;
    bool hasSetting(const QString& key) const;
    // Closes the main window as the user would (runs FormClose).
    void close();

private:
    void make(const Options& options);
    TestSupport::FakeInstall install_;
    TestDialogs* dialogs_ = nullptr;
    TestLauncher* launcher_ = nullptr;
    std::unique_ptr<PlatformServices> platform_;
    std::unique_ptr<ProgramAssembly> program_;
};
