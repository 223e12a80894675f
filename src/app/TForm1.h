#pragma once
// The main window. Every handler of the program is a member; each subsystem
// defines its members in its own folder (capture/, hotkeys/, library/, sound/,
// integration/), the window's own life cycle lives in app/.
#include <QImage>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include "capture/CaptureView.h"
#include "hotkeys/HotkeyView.h"
#include "integration/GameLauncherView.h"
#include "integration/LogonStartView.h"
#include "integration/ThemeSwitcherView.h"
#include "library/ImageLibraryView.h"
#include "library/ImageListActionsView.h"
#include "sound/CaptureSoundView.h"

#include <array>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPlainTextEdit;
class QPushButton;
class TEdit;
class TLabel;
class TListBox;
class TRadioGroup;
class SettingsStore;
class PlatformServices;
class CaptureController;
class HotkeyService;
class CaptureSound;
class GameLauncher;
class LogonStart;
class ThemeSwitcher;
class WindowGeometry;
class ImageLibrary;
class ImageListActions;

// The long-lived windows, as created at start-up (main window first).
extern class TForm1* Form1;

class TForm1 : public QWidget,
               private CaptureView,
               private HotkeyView,
               public ImageLibraryView,
               public ImageListActionsView,
               public CaptureSoundView,
               public LogonStartView,
               public GameLauncherView,
               public ThemeSwitcherView {
    Q_OBJECT
public:
    // Builds the designed layout, then runs the creation sequence (FormCreate).
    // `arguments` are the command-line arguments without the program path.
    // `executablePath` names the program this window acts for (its settings
    // file and sound folders follow from it).
    TForm1(const QStringList& arguments, PlatformServices& platform, const QString& executablePath,
           QWidget* parent = nullptr);
    ~TForm1() override;

    // ---- Window life cycle (app/) ----
    void FormCreate();
    void FormClose();
    void FormDestroy();
    void FormActivate();
    // Returns true when the wheel turn is consumed.
    bool FormMouseWheel(const QPoint& globalPos);
    void tm_MinTimer();

    // ---- Image library (library/) ----
    ImageLibrary& imageLibrary() { return *imageLibrary_; }
    const ImageLibrary& imageLibrary() const { return *imageLibrary_; }
    ImageListActions& imageListActions() { return *imageListActions_; }
    const ImageListActions& imageListActions() const { return *imageListActions_; }
    // What the library and its list actions show (TForm1_libraryview.cpp).
    void showImageFolder(const QString& folder) override;
    void showImageList(const QStringList& names) override;
    void showListSize(const QString& text) override;
    void showSizeCapOn(bool on) override;
    void enableSizeCapField(bool enabled) override;
    void showSizeCapText(const QString& text) override;
    QString selectedImageName() const override;
    void selectImageAt(const QPoint& globalPos) override;
    void showEditorChoice(int index) override;
    void enableEditorProgramChoice(bool enabled) override;
    void showEditorProgramName(const QString& name) override;
    QWidget* dialogParent() override { return this; }

    // ---- Capture sound (sound/) ----
    // Links a capture to the sound for now: after a capture that saved a file
    // (blPlaySound, cleared first) the capture sound plays.
    void playSound();
    CaptureSound& captureSound() const { return *captureSound_; }

    // ---- System integration (integration/) ----
    LogonStart& logonStart() const { return *logonStart_; }
    GameLauncher& gameLauncher() const { return *gameLauncher_; }
    ThemeSwitcher& themeSwitcher() const { return *themeSwitcher_; }

    // The capture ways, their triggers and the interval timer.
    CaptureController& captureController() { return *capture_; }
    const CaptureController& captureController() const { return *capture_; }
    // The three hotkeys.
    HotkeyService& hotkeys() { return *hotkeys_; }
    const HotkeyService& hotkeys() const { return *hotkeys_; }

    WindowGeometry& windowGeometry() { return *geometry_; }
    PlatformServices& platform() { return platform_; }
    // The settings file.
    SettingsStore& settings() { return *settings_; }
    // Default geometry, computed by the creation sequence (step 8).
    int defaultTop() const { return defaultTop_; }
    int defaultLeft() const { return defaultLeft_; }

    // ---- Controls ----
    QGroupBox *GroupBox1 = nullptr, *GroupBox2 = nullptr, *GroupBox3 = nullptr, *GroupBox4 = nullptr,
              *GroupBox5 = nullptr, *GroupBox6 = nullptr, *GroupBox7 = nullptr;
    // [設定1]
    QPushButton* btn_Folder = nullptr;
    TLabel* lbl_Folder = nullptr;
    TLabel* lbl_Size = nullptr;
    QPushButton* btn_OpenFolder = nullptr;
    TListBox* lb_PicList = nullptr;
    QCheckBox* chk_Capa = nullptr;
    TEdit* edt_Capa = nullptr;
    TLabel* Label17 = nullptr;
    TRadioGroup* rdo_Editor = nullptr;
    QPushButton* btn_Editor = nullptr;
    TLabel* lbl_Editor = nullptr;
    // [設定3]
    QPushButton* btn_SetRect = nullptr;
    QPushButton* btn_ShotRect = nullptr;
    TLabel* lbl_XYWH = nullptr;
    TLabel* Label3 = nullptr;
    QComboBox* cb_KeyAdd1 = nullptr;
    TLabel* Label4 = nullptr;
    QComboBox* cb_Key1 = nullptr;
    QCheckBox* cb_Key1_ToClipboard = nullptr;
    QCheckBox* chk_Timer = nullptr;
    QComboBox* cb_Timer = nullptr;
    TLabel* lbl_Timer = nullptr;
    TLabel* lbl_TimerMinSec = nullptr;
    // [設定2]
    TLabel* Label2 = nullptr;
    QComboBox* cb_PNGorJPG = nullptr;
    // [設定4]
    QPushButton* btn_Capture = nullptr;
    QPushButton* btn_Capture3 = nullptr;
    QPushButton* btn_Capture10 = nullptr;
    TLabel* Label5 = nullptr;
    QComboBox* cb_KeyAdd2 = nullptr;
    TLabel* Label1 = nullptr;
    QComboBox* cb_Key2 = nullptr;
    QCheckBox* cb_Key2_ToClipboard = nullptr;
    // [設定5]
    QPushButton* btn_3Capture = nullptr;
    QPushButton* btn_3Capture3 = nullptr;
    QPushButton* btn_3Capture10 = nullptr;
    TLabel* Label12 = nullptr;
    QComboBox* cb_KeyAdd3 = nullptr;
    TLabel* Label11 = nullptr;
    QComboBox* cb_Key3 = nullptr;
    QCheckBox* cb_Key3_ToClipboard = nullptr;
    // [設定６]
    QCheckBox* chk_Sound = nullptr;
    TLabel* lbl_SoundRnd = nullptr;
    QComboBox* cmb_Sound = nullptr;
    QPushButton* btn_Play = nullptr;
    // [設定７]
    TLabel* Label6 = nullptr;
    QComboBox* cmb_Color = nullptr;
    QCheckBox* cb_AutoStart = nullptr;
    QCheckBox* chk_ExecUO = nullptr;
    QPushButton* btn_ExecUO = nullptr;
    TLabel* lbl_ExecUO = nullptr;
    // Components without a place of their own.
    QTimer* tm_Min = nullptr;
    QPlainTextEdit* Memo1 = nullptr;

    // ---- Working state ----
    bool blPlaySound = false;

protected:
    // The views of the capture sound and the integration owners (pure display).
    void showSoundNames(const QStringList& names) override;
    void showSoundEnabled(bool on) override;
    void showSelectedSound(int index) override;
    void showStartAtLogon(bool on) override;
    void showLaunchAtStart(bool on) override;
    void showGameProgram(const QString& fileName) override;
    void showThemeNames(const QStringList& names) override;
    void showSelectedTheme(int index) override;

    void closeEvent(QCloseEvent* e) override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // ---- CaptureView ----
    void minimiseWindow() override;
    void restoreWindow() override;
    void showWindowWithoutActivating() override;
    void showFixedRectangle(const QString& text) override;
    void showImageFormats(const QStringList& names) override;
    void showImageFormat(int index) override;
    void showCopyToClipboard(CaptureWay way, bool on) override;
    void showTimerEntries(const QStringList& entries) override;
    void showTimerEntry(int index) override;
    void showTimerOn(bool on) override;
    void showTimerControlsEnabled(bool enabled) override;
    void showTimerUnit(bool seconds) override;
    // ---- HotkeyView ----
    void showHotkeyLists(const QStringList& keys, const QStringList& modifiers) override;
    void showHotkeySelection(CaptureWay way, Hotkeys::Selection selection) override;
    // What the key and modifier lists show now, for every capture way.
    std::array<Hotkeys::Selection, 3> shownHotkeySelections() const;

    void buildLayout();
    void connectHandlers();
    void assignHints();
    void restoreSettings(const SettingsStore& settings);
    void startupSequence();
    bool formClosed_ = false;
    bool inCreation_ = false;
    QStringList arguments_;
    PlatformServices& platform_;
    QString executablePath_;
    std::unique_ptr<WindowGeometry> geometry_;
    std::unique_ptr<SettingsStore> settings_;
    std::unique_ptr<CaptureController> capture_;
    std::unique_ptr<HotkeyService> hotkeys_;
    std::unique_ptr<ImageLibrary> imageLibrary_;
    std::unique_ptr<ImageListActions> imageListActions_;
    std::unique_ptr<CaptureSound> captureSound_;
    std::unique_ptr<LogonStart> logonStart_;
    std::unique_ptr<GameLauncher> gameLauncher_;
    std::unique_ptr<ThemeSwitcher> themeSwitcher_;
    int defaultTop_ = 0;
    int defaultLeft_ = 0;
};
