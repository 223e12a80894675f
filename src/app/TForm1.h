#pragma once
// The main window. Every handler of the program is a member; each subsystem
// defines its members in its own folder (capture/, hotkeys/, library/, sound/,
// integration/), the window's own life cycle lives in app/.
#include <QImage>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include "integration/GameLauncherView.h"
#include "integration/LogonStartView.h"
#include "integration/ThemeSwitcherView.h"
#include "sound/CaptureSoundView.h"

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
class CaptureSound;
class GameLauncher;
class LogonStart;
class ThemeSwitcher;
class HotkeyGrabber;
class PlatformServices;
class TForm2;
class TForm5;
class WindowGeometry;

// The long-lived windows, as created at start-up (main window first).
extern class TForm1* Form1;
extern TForm5* Form5;

// Program-level: the chosen editing program.
extern QString sEditorAppPath;

// True when the path names an existing directory (a link counts by its target).
bool FolderExists(const QString& path);

class TForm1 : public QWidget,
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

    // ---- Capture and save pipeline (capture/) ----
    void CapSave();
    void CropCapSave();
    void cb_PNGorJPGChange();
    void cb_Key1_ToClipboardClick();
    void cb_Key2_ToClipboardClick();
    void cb_Key3_ToClipboardClick();
    // The shared last steps of both captures: for a non-empty cut image, set
    // blPlaySound, copy it to the clipboard when asked, encode it in the chosen
    // format and write the file named after the moment of the grab. An empty
    // image does nothing.
    void encodeCopySave(const QImage& captureImage, const QDateTime& grabbedAt, bool copyToClipboard);
    // ---- Region selection ----
    void btn_SetRectClick();
    // ---- Capture triggers and interval timer ----
    void btn_ShotRectClick();
    void btn_CaptureClick();
    void btn_Capture3Click();
    void btn_Capture10Click();
    void btn_3CaptureClick();
    void btn_3Capture3Click();
    void btn_3Capture10Click();
    void chk_TimerClick();
    void cb_TimerChange();
    void lbl_TimerMouseDown(Qt::MouseButton button);
    void Timer1Timer();
    // Timer off, check box cleared, its controls disabled, the off state stored.
    void stopIntervalTimer();
    // Enables cb_Timer, lbl_Timer and lbl_TimerMinSec exactly when chk_Timer is checked.
    void updateTimerControls();
    // Shows the unit on lbl_Timer: "秒毎" in red or "分毎" in the normal colour.
    void showTimerUnit();
    // Timer1's interval from the selected entry and the unit.
    void applyTimerInterval();

    // ---- Hotkeys (hotkeys/) ----
    void SetHotKey1();
    void SetHotKey2();
    void SetHotKey3();
    void CheckKeySettings();
    void cb_KeyAdd1Change();
    void cb_KeyAdd2Change();
    void cb_Key3Change();
    void cb_KeyAdd3Change();
    void WMHotKey(int id);
    void fillHotkeyLists();
    void copyHotkeySelections();
    void releaseHotKey(int slot);

    // ---- Image library (library/) ----
    int FileSearch(const QString& SearchDir, const QString& SearchName);
    void CountImages();
    void CalcFolderSizeAndDelete();
    // Tells once that the size cap had to leave entries it could not move.
    void reportStuckEntries(const QStringList& whyNot);
    void btn_FolderClick();
    void btn_OpenFolderClick();
    void chk_CapaClick();
    void edt_CapaExit();
    void edt_CapaMouseLeave();
    void lb_PicListDblClick();
    void lb_PicListMouseDown(Qt::MouseButton button);
    void rdo_EditorClick();
    void RadioEditorSettings();
    void btn_EditorClick();

    // ---- Capture sound (sound/) ----
    // Links a capture to the sound for now: after a capture that saved a file
    // (blPlaySound, cleared first) the capture sound plays.
    void playSound();
    CaptureSound& captureSound() const { return *captureSound_; }

    // ---- System integration (integration/) ----
    LogonStart& logonStart() const { return *logonStart_; }
    GameLauncher& gameLauncher() const { return *gameLauncher_; }
    ThemeSwitcher& themeSwitcher() const { return *themeSwitcher_; }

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
    QTimer* Timer1 = nullptr;
    QTimer* tm_Min = nullptr;
    QPlainTextEdit* Memo1 = nullptr;

    // ---- Working state ----
    QString sImageSaveDir;
    QStringList slPNGJPG;
    qint64 FTotalSize = 0;
    int RegistHotKeyID1 = 0, RegistHotKeyID2 = 0, RegistHotKeyID3 = 0;
    int int_cb_Key1 = 0, int_cb_Key2 = 0, int_cb_Key3 = 0;
    int int_cb_KeyAdd1 = 0, int_cb_KeyAdd2 = 0, int_cb_KeyAdd3 = 0;
    QString tTxtScshoType;
    int iCapLeft = 0, iCapTop = 0, iCapWidth = 0, iCapHeight = 0;
    int iTimerMin = 0;
    bool blTimerSecMode = false;
    int intCaptureTimer = 0;
    bool blPlaySound = false;
    QString tName0, tName1;

    // The hotkey backend (X11 key grabs), made when the first hotkey is registered.
    std::unique_ptr<HotkeyGrabber> hotkeyGrabber;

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
    void buildLayout();
    void connectHandlers();
    void assignHints();
    void restoreSettings(const SettingsStore& settings);
    void startupSequence();
    bool formClosed_ = false;
    bool sizeCapFailureReported_ = false;
    bool inCreation_ = false;
    QStringList arguments_;
    PlatformServices& platform_;
    QString executablePath_;
    std::unique_ptr<WindowGeometry> geometry_;
    std::unique_ptr<SettingsStore> settings_;
    std::unique_ptr<CaptureSound> captureSound_;
    std::unique_ptr<LogonStart> logonStart_;
    std::unique_ptr<GameLauncher> gameLauncher_;
    std::unique_ptr<ThemeSwitcher> themeSwitcher_;
    int defaultTop_ = 0;
    int defaultLeft_ = 0;
};
