#pragma once
// The main window: a view. It builds the designed layout, keeps its controls
// to itself, hands each user action to the subsystem that owns it, and shows
// what the subsystems tell it through their small view interfaces. It holds
// no capture, hotkey, library, sound or integration logic.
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
class QPushButton;
class ReportingLineEdit;
class ClickableLabel;
class ImageListWidget;
class RadioGroup;
class DialogService;
class CaptureController;
class HotkeyService;
class CaptureSound;
class GameLauncher;
class LogonStart;
class ThemeSwitcher;
class ImageLibrary;
class ImageListActions;

// The owners whose user actions the window hands on.
struct Subsystems {
    CaptureController& capture;
    HotkeyService& hotkeys;
    ImageLibrary& imageLibrary;
    ImageListActions& imageListActions;
    CaptureSound& captureSound;
    LogonStart& logonStart;
    GameLauncher& gameLauncher;
    ThemeSwitcher& themeSwitcher;
};

class MainWindow : public QWidget,
                   private CaptureView,
                   private HotkeyView,
                   private ImageLibraryView,
                   private ImageListActionsView,
                   private CaptureSoundView,
                   private LogonStartView,
                   private GameLauncherView,
                   private ThemeSwitcherView {
    Q_OBJECT
public:
    // Builds the designed layout. An error escaping a user action is shown
    // through `dialogs`.
    explicit MainWindow(DialogService& dialogs, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Hands each control's user action to its owner; once, after they exist.
    void connectTo(const Subsystems& subsystems);
    // While the start-up sequence runs, an error escaping an action ends the
    // sequence instead of being shown on the spot.
    void setStartingUp(bool startingUp) { startingUp_ = startingUp; }
    // Before the end: no user action reaches an owner any more.
    void disconnectActions();

    // The views the owners show their state through.
    CaptureView& captureView() { return *this; }
    HotkeyView& hotkeyView() { return *this; }
    ImageLibraryView& imageLibraryView() { return *this; }
    ImageListActionsView& imageListActionsView() { return *this; }
    CaptureSoundView& captureSoundView() { return *this; }
    LogonStartView& logonStartView() { return *this; }
    GameLauncherView& gameLauncherView() { return *this; }
    ThemeSwitcherView& themeSwitcherView() { return *this; }

    // Start-up pieces that are the window's own: the size label empty, the
    // controls' hints, and the start minimised one second later.
    void clearListSize();
    void assignHints();
    void minimiseAfterOneSecond();

signals:
    // The user closes the window (once): the program stores the window's place.
    void closing();

private:
    // ---- Controls ----
    QGroupBox *GroupBox1 = nullptr, *GroupBox2 = nullptr, *GroupBox3 = nullptr, *GroupBox4 = nullptr,
              *GroupBox5 = nullptr, *GroupBox6 = nullptr, *GroupBox7 = nullptr;
    // [設定1]
    QPushButton* btn_Folder = nullptr;
    ClickableLabel* lbl_Folder = nullptr;
    ClickableLabel* lbl_Size = nullptr;
    QPushButton* btn_OpenFolder = nullptr;
    ImageListWidget* lb_PicList = nullptr;
    QCheckBox* chk_Capa = nullptr;
    ReportingLineEdit* edt_Capa = nullptr;
    ClickableLabel* Label17 = nullptr;
    RadioGroup* rdo_Editor = nullptr;
    QPushButton* btn_Editor = nullptr;
    ClickableLabel* lbl_Editor = nullptr;
    // [設定3]
    QPushButton* btn_SetRect = nullptr;
    QPushButton* btn_ShotRect = nullptr;
    ClickableLabel* lbl_XYWH = nullptr;
    ClickableLabel* Label3 = nullptr;
    QComboBox* cb_KeyAdd1 = nullptr;
    ClickableLabel* Label4 = nullptr;
    QComboBox* cb_Key1 = nullptr;
    QCheckBox* cb_Key1_ToClipboard = nullptr;
    QCheckBox* chk_Timer = nullptr;
    QComboBox* cb_Timer = nullptr;
    ClickableLabel* lbl_Timer = nullptr;
    ClickableLabel* lbl_TimerMinSec = nullptr;
    // [設定2]
    ClickableLabel* Label2 = nullptr;
    QComboBox* cb_PNGorJPG = nullptr;
    // [設定4]
    QPushButton* btn_Capture = nullptr;
    QPushButton* btn_Capture3 = nullptr;
    QPushButton* btn_Capture10 = nullptr;
    ClickableLabel* Label5 = nullptr;
    QComboBox* cb_KeyAdd2 = nullptr;
    ClickableLabel* Label1 = nullptr;
    QComboBox* cb_Key2 = nullptr;
    QCheckBox* cb_Key2_ToClipboard = nullptr;
    // [設定5]
    QPushButton* btn_3Capture = nullptr;
    QPushButton* btn_3Capture3 = nullptr;
    QPushButton* btn_3Capture10 = nullptr;
    ClickableLabel* Label12 = nullptr;
    QComboBox* cb_KeyAdd3 = nullptr;
    ClickableLabel* Label11 = nullptr;
    QComboBox* cb_Key3 = nullptr;
    QCheckBox* cb_Key3_ToClipboard = nullptr;
    // [設定６]
    QCheckBox* chk_Sound = nullptr;
    ClickableLabel* lbl_SoundRnd = nullptr;
    QComboBox* cmb_Sound = nullptr;
    QPushButton* btn_Play = nullptr;
    // [設定７]
    ClickableLabel* Label6 = nullptr;
    QComboBox* cmb_Color = nullptr;
    QCheckBox* cb_AutoStart = nullptr;
    QCheckBox* chk_ExecUO = nullptr;
    QPushButton* btn_ExecUO = nullptr;
    ClickableLabel* lbl_ExecUO = nullptr;
    // Components without a place of their own.
    QTimer* tm_Min = nullptr;

    // The views of the capture sound and the integration owners (pure display).
    void showSoundNames(const QStringList& names) override;
    void showSoundEnabled(bool on) override;
    void showSelectedSound(int index) override;
    void showStartAtLogon(bool on) override;
    void showLaunchAtStart(bool on) override;
    void showGameProgram(const QString& fileName) override;
    void showThemeNames(const QStringList& names) override;
    void showSelectedTheme(int index) override;

    // The views of the image library and its list actions.
    void showImageFolder(const QString& folder) override;
    void showImageList(const QStringList& names) override;
    void removeImages(const QStringList& names) override;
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

    void closeEvent(QCloseEvent* e) override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    // The opened sound list is at least 1.5 times as wide as the closed one.
    void widenSoundList();
    // Returns true when the wheel turn is consumed.
    bool swallowsWheel(const QPoint& globalPos) const;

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
    DialogService& dialogs_;
    bool startingUp_ = false;
    bool closed_ = false;
};
