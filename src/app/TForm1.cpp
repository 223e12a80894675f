// The main window's life cycle: construction, creation sequence, close,
// destruction, activation, the mouse-wheel rule and the start minimised.
#include "app/TForm1.h"

#include "app/AppPaths.h"
#include "platform/FotomaruError.h"
#include "platform/HandlerGuard.h"
#include "app/SettingsStore.h"
#include "app/WindowGeometry.h"
#include "app/widgets/TEdit.h"
#include "app/widgets/TLabel.h"
#include "app/widgets/TListBox.h"
#include "app/widgets/TRadioGroup.h"
#include "capture/TimerList.h"
#include "platform/HotkeyGrabber.h"
#include "platform/PlatformServices.h"
#include "integration/GameLauncher.h"
#include "integration/LogonStart.h"
#include "integration/ThemeSwitcher.h"
#include "sound/CaptureSound.h"
#include "sound/RandomSoundDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QWheelEvent>

#include <cmath>
#include <utility>

TForm1* Form1 = nullptr;
TForm5* Form5 = nullptr;
QString sEditorAppPath;

TForm1::TForm1(const QStringList& arguments, PlatformServices& platform, const QString& executablePath,
               QWidget* parent)
    : QWidget(parent),
      arguments_(arguments),
      platform_(platform),
      executablePath_(executablePath),
      settings_(std::make_unique<SettingsStore>(AppPaths::settingsFilePathFor(executablePath), platform.dialogs())) {
    Form1 = this;
    buildLayout();
    captureSound_ = std::make_unique<CaptureSound>(*settings_, platform.dialogs(), *this,
                                                   AppPaths::soundFoldersOf(executablePath),
                                                   std::make_unique<RandomSoundDialog>(this));
    logonStart_ = std::make_unique<LogonStart>(platform.dialogs(), *this, executablePath);
    gameLauncher_ = std::make_unique<GameLauncher>(*settings_, platform.dialogs(), platform.launcher(), *this, this);
    themeSwitcher_ = std::make_unique<ThemeSwitcher>(*settings_, platform.dialogs(), *this);
    // A change of look registers the hotkeys again; an error there is shown.
    connect(themeSwitcher_.get(), &ThemeSwitcher::themeChanged, this, [this] {
        runHandler(platform_.dialogs(), [this] {
            SetHotKey1();
            SetHotKey2();
            SetHotKey3();
        });
    });
    connectHandlers();
    qApp->installEventFilter(this);
    FormCreate();
}

TForm1::~TForm1() {
    qApp->removeEventFilter(this);
    // No handler runs on a window that is going: hiding it as it is destroyed
    // moves the focus out of the size cap field, whose handler would otherwise
    // run on the half-destroyed window.
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
    runHandler(platform_.dialogs(), [this] { FormDestroy(); });
    if (Form1 == this)
        Form1 = nullptr;
}

// Connects a control's signal to a handler. An error escaping the handler is
// shown and ends it; during the creation sequence it ends the sequence instead.
#define ON(sender, signal, handler)                                    \
    connect(sender, signal, this, [this](auto&&...) {                  \
        if (inCreation_)                                               \
            handler();                                                 \
        else                                                           \
            runHandler(platform_.dialogs(), [this] { handler(); });                         \
    })

void TForm1::connectHandlers() {
    // Check boxes run their click handler whenever their state changes, also from code.
    ON(cb_Key1_ToClipboard, &QCheckBox::toggled, cb_Key1_ToClipboardClick);
    ON(cb_Key2_ToClipboard, &QCheckBox::toggled, cb_Key2_ToClipboardClick);
    ON(cb_Key3_ToClipboard, &QCheckBox::toggled, cb_Key3_ToClipboardClick);
    ON(chk_Timer, &QCheckBox::toggled, chk_TimerClick);
    ON(chk_Capa, &QCheckBox::toggled, chk_CapaClick);
    ON(chk_Sound, &QCheckBox::toggled, ([this] { captureSound_->setSoundEnabled(chk_Sound->isChecked()); }));
    ON(cb_AutoStart, &QCheckBox::toggled, ([this] { logonStart_->setStartAtLogon(cb_AutoStart->isChecked()); }));
    ON(chk_ExecUO, &QCheckBox::toggled, ([this] { gameLauncher_->setLaunchAtStart(chk_ExecUO->isChecked()); }));
    ON(rdo_Editor, &TRadioGroup::clicked, rdo_EditorClick);
    // Drop-down lists: only a user's choice runs the change handler.
    ON(cb_PNGorJPG, &QComboBox::activated, cb_PNGorJPGChange);
    ON(cb_Timer, &QComboBox::activated, cb_TimerChange);
    ON(cb_Key1, &QComboBox::activated, cb_KeyAdd1Change);
    ON(cb_KeyAdd1, &QComboBox::activated, cb_KeyAdd1Change);
    ON(cb_Key2, &QComboBox::activated, cb_KeyAdd2Change);
    ON(cb_KeyAdd2, &QComboBox::activated, cb_KeyAdd2Change);
    ON(cb_Key3, &QComboBox::activated, cb_Key3Change);
    ON(cb_KeyAdd3, &QComboBox::activated, cb_KeyAdd3Change);
    ON(cmb_Sound, &QComboBox::activated, ([this] { captureSound_->chooseSound(cmb_Sound->currentIndex()); }));
    ON(cmb_Color, &QComboBox::activated, ([this] { themeSwitcher_->chooseTheme(cmb_Color->currentText()); }));
    // The sound owner follows every change of the shown selection, so that what
    // plays is what is shown.
    connect(cmb_Sound, &QComboBox::currentIndexChanged, this, [this](int index) { captureSound_->followSelection(index); });
    // Buttons.
    ON(btn_Folder, &QPushButton::clicked, btn_FolderClick);
    ON(btn_OpenFolder, &QPushButton::clicked, btn_OpenFolderClick);
    ON(btn_Editor, &QPushButton::clicked, btn_EditorClick);
    ON(btn_SetRect, &QPushButton::clicked, btn_SetRectClick);
    ON(btn_ShotRect, &QPushButton::clicked, btn_ShotRectClick);
    ON(btn_Capture, &QPushButton::clicked, btn_CaptureClick);
    ON(btn_Capture3, &QPushButton::clicked, btn_Capture3Click);
    ON(btn_Capture10, &QPushButton::clicked, btn_Capture10Click);
    ON(btn_3Capture, &QPushButton::clicked, btn_3CaptureClick);
    ON(btn_3Capture3, &QPushButton::clicked, btn_3Capture3Click);
    ON(btn_3Capture10, &QPushButton::clicked, btn_3Capture10Click);
    ON(btn_Play, &QPushButton::clicked, ([this] { captureSound_->play(); }));
    ON(btn_ExecUO, &QPushButton::clicked, ([this] { gameLauncher_->chooseGameProgram(); }));
    // Labels: the three file labels open the image folder.
    ON(lbl_Folder, &TLabel::clicked, btn_OpenFolderClick);
    ON(lbl_Editor, &TLabel::clicked, btn_OpenFolderClick);
    ON(lbl_ExecUO, &TLabel::clicked, btn_OpenFolderClick);
    ON(lbl_SoundRnd, &TLabel::clicked, ([this] { captureSound_->chooseRandomFolders(); }));
    connect(lbl_TimerMinSec, &TLabel::mouseDown, this,
            [this](Qt::MouseButton b) { runHandler(platform_.dialogs(), [&] { lbl_TimerMouseDown(b); }); });
    connect(Label6, &TLabel::mouseDown, this,
            [this](Qt::MouseButton b) { runHandler(platform_.dialogs(), [&] { lbl_TimerMouseDown(b); }); });
    // Image list and size cap field.
    ON(lb_PicList, &TListBox::dblClick, lb_PicListDblClick);
    connect(lb_PicList, &TListBox::mouseDown, this,
            [this](Qt::MouseButton b) { runHandler(platform_.dialogs(), [&] { lb_PicListMouseDown(b); }); });
    ON(edt_Capa, &TEdit::exited, edt_CapaExit);
    ON(edt_Capa, &TEdit::mouseLeft, edt_CapaMouseLeave);
    // Timers.
    ON(Timer1, &QTimer::timeout, Timer1Timer);
    ON(tm_Min, &QTimer::timeout, tm_MinTimer);
}
#undef ON

void TForm1::assignHints() {
    const QString folderHint =
        QStringLiteral("画像フォルダーを開きます。そこで画像を右クリックしコピーすればDiscordやTwitterに貼れます。");
    const QString keyAddHint = QStringLiteral("スクショキーを押す際に、先に押しておくキーを設定できます。");
    const QString nowHint = QStringLiteral("今すぐスクショします。キーでなくボタンでスクショしたい時にお使いください。");
    const QString in3Hint = QStringLiteral("3秒後にスクショします。キーでなくボタンでスクショしたい時にお使いください。");
    const QString in10Hint = QStringLiteral("10秒後にスクショします。キーでなくボタンでスクショしたい時にお使いください。");
    const QString clipHint = QStringLiteral("撮影と同時に画像をクリップボードへコピーします。DiscordやTwitterに貼り付けできます。");
    const std::vector<std::pair<QWidget*, QString>> hints = {
        {btn_Folder, QStringLiteral("スクショした画像を保存するフォルダを指定してください。")},
        {lb_PicList, QStringLiteral("[左ダブルクリック] 画像表示　[右クリック] クリップボードへコピー　"
                                    "[Shift＋右クリック] 画像編集　[Shift＋左クリック] ファイル名変更")},
        {rdo_Editor, QStringLiteral("[Shift＋右クリック]による画像編集をどのアプリで行うか指定できます。")},
        {btn_SetRect, QStringLiteral("２点をクリックして範囲を指定してください。その範囲がスクショキーで撮影されます。")},
        {btn_ShotRect, QStringLiteral("指定した範囲をスクショしたい時にお使いください。")},
        {cb_KeyAdd1, keyAddHint},
        {cb_KeyAdd2, keyAddHint},
        {cb_KeyAdd3, keyAddHint},
        {cb_Key1, QStringLiteral("固定範囲スクショを実行させたいキーを選択してください。")},
        {cb_Key2, QStringLiteral("範囲指定してスクショさせたいキーを選択してください。")},
        {cb_Key3, QStringLiteral("全画面をスクショさせたいキーを選択してください。")},
        {cb_PNGorJPG, QStringLiteral("どちらの形式で保存するか指定します。PNGは鮮明、JPGは小サイズです。")},
        {chk_Timer, QStringLiteral("タイマーで自動スクショ機能です。")},
        {cb_Timer, QStringLiteral("指定した時間毎に自動でスクショします。")},
        {btn_Capture, nowHint},
        {btn_3Capture, nowHint},
        {btn_Capture3, in3Hint},
        {btn_3Capture3, in3Hint},
        {btn_Capture10, in10Hint},
        {btn_3Capture10, in10Hint},
        {chk_Capa, QStringLiteral("画像サイズ合計(MB)が指定値を超えると、画像一覧の下から順に自動削除されます。")},
        {edt_Capa, QStringLiteral("画像サイズ合計(MB)の最大値を半角数値で入力してください。")},
        {chk_Sound, QStringLiteral("撮影時に音を鳴らせます。")},
        {cmb_Sound, QStringLiteral("鳴らしたい音を一覧から選んでください。")},
        {btn_Play, QStringLiteral("撮影音を試聴できます。")},
        {lbl_SoundRnd, QStringLiteral("撮影音選択をランダムで行えます。")},
        {btn_OpenFolder, folderHint},
        {lbl_Folder, folderHint},
        {cb_Key1_ToClipboard, clipHint},
        {cb_Key2_ToClipboard, clipHint},
        {cb_Key3_ToClipboard, clipHint},
        {lbl_TimerMinSec, QStringLiteral("Shift＋右クリックで秒単位に変更できます。PC性能によっては操作不能になるかもしれないので非推奨の機能です。")},
        {chk_ExecUO, QStringLiteral("Fotomaruを起動したら同時にUOも起動できます。※すでにUOが起動中の場合を除く")},
        {btn_ExecUO, QStringLiteral("同時起動させたいアプリを指定してください。( 3Dクライアント＝uopatch.exe、"
                                    "2Dクライアント=UO.exe、UOA＝UOAssist.exe を指定してください )")},
        {cmb_Color, QStringLiteral("アプリの見た目(配色)を変更できます。")},
        {cb_AutoStart, QStringLiteral("パソコン起動時に自動起動します。起動し忘れを防げます。")},
    };
    for (const auto& [widget, text] : hints) {
        widget->setToolTip(text);
        widget->setToolTipDuration(10000);
    }
}

void TForm1::FormCreate() {
    inCreation_ = true;
    try {
        startupSequence();
    } catch (const FotomaruError& e) {
        platform_.dialogs().showError(e.message());
    } catch (const std::exception& e) {
        platform_.dialogs().showError(QString::fromLocal8Bit(e.what()));
    }
    inCreation_ = false;
}

void TForm1::startupSequence() {
    // 1. Size limits of the outer frame.
    geometry_ = std::make_unique<WindowGeometry>(this);
    // 2. Initial working state.
    sImageSaveDir.clear();
    iCapLeft = iCapTop = iCapWidth = iCapHeight = 0;
    tTxtScshoType.clear();
    lbl_Size->clear();
    // 3, 4. Hints.
    assignHints();
    // 5. Lists, each cleared first.
    fillHotkeyLists();
    cb_PNGorJPG->clear();
    cb_PNGorJPG->addItems({QStringLiteral("PNG"), QStringLiteral("JPG")});
    cb_Timer->clear();
    cb_Timer->addItems(TimerList::captions());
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
    restoreSettings(*settings_);
    // 10. The interval timer's interval, and its controls.
    applyTimerInterval();
    updateTimerControls();
    // 11. Start at logon.
    logonStart_->probe();
    // 12. The image list.
    CountImages();
    // 13. Hotkeys.
    SetHotKey1();
    SetHotKey2();
    SetHotKey3();
    // 14. The game client.
    gameLauncher_->launchAtStartup();
    // 15.
    intCaptureTimer = 0;
    // 16.
    captureSound_->prepareRandomSound();
    // 17.
    themeSwitcher_->selectCurrentTheme();
    // 18. Start minimised: exactly "/min" as the first argument.
    if (!arguments_.isEmpty() && arguments_.first() == QStringLiteral("/min")) {
        tm_Min->setInterval(1000);
        tm_Min->start();
    }
    // 19. Hint timing is set application-wide by the style (200 ms / 10000 ms).
}

void TForm1::restoreSettings(const SettingsStore& settings) {
    // 9.1 Timer unit.
    blTimerSecMode = settings.value(Setting::timerInSeconds);
    showTimerUnit();
    // 9.2 Geometry, applied as stored; only the size limits clamp it.
    geometry_->apply(settings.value(Setting::windowTop, defaultTop_), settings.value(Setting::windowLeft, defaultLeft_),
                     settings.value(Setting::clientHeight), settings.value(Setting::clientWidth));
    // 9.3 Image folder.
    sImageSaveDir = settings.value(Setting::imageFolder);
    lbl_Folder->setText(sImageSaveDir);
    // 9.4 Fixed rectangle.
    iCapLeft = settings.value(Setting::rectangleLeft);
    iCapTop = settings.value(Setting::rectangleTop);
    iCapHeight = settings.value(Setting::rectangleHeight);
    iCapWidth = settings.value(Setting::rectangleWidth);
    lbl_XYWH->setText(QStringLiteral("[X]%1 [Y]%2 [幅]%3 [高]%4").arg(iCapLeft).arg(iCapTop).arg(iCapWidth).arg(iCapHeight));
    lbl_XYWH->adjustSize();
    // 9.5 Hotkey selections; an index a list does not hold leaves it without a selection.
    auto select = [](QComboBox* list, int index) {
        list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
    };
    select(cb_Key1, settings.value(Setting::fixedRectangleKey));
    select(cb_KeyAdd1, settings.value(Setting::fixedRectangleModifier));
    select(cb_Key2, settings.value(Setting::markedRegionKey));
    select(cb_KeyAdd2, settings.value(Setting::markedRegionModifier));
    select(cb_Key3, settings.value(Setting::wholeDesktopKey));
    select(cb_KeyAdd3, settings.value(Setting::wholeDesktopModifier));
    copyHotkeySelections();
    // 9.6 Image format.
    select(cb_PNGorJPG, settings.value(Setting::imageFormat));
    // 9.7 Interval; an entry the list does not hold falls back to the default entry.
    const int timerNumber = settings.value(Setting::timerEntry);
    cb_Timer->setCurrentIndex(timerNumber >= 0 && timerNumber < cb_Timer->count() ? timerNumber
                                                                                   : Setting::timerEntry.fallback);
    iTimerMin = cb_Timer->currentText().toInt();
    // 9.8 Interval timer on/off (checking runs chk_TimerClick).
    chk_Timer->setChecked(settings.value(Setting::timerOn));
    updateTimerControls();
    // 9.9 Sound.
    captureSound_->restoreSoundChoice();
    // 9.10 Size cap (checking runs chk_CapaClick, which shows its notice).
    chk_Capa->setChecked(settings.value(Setting::sizeCapOn));
    edt_Capa->setText(QString::number(settings.value(Setting::sizeCapMegabytes)));
    // 9.11 Clipboard copies.
    cb_Key1_ToClipboard->setChecked(settings.value(Setting::fixedRectangleToClipboard));
    cb_Key2_ToClipboard->setChecked(settings.value(Setting::markedRegionToClipboard));
    cb_Key3_ToClipboard->setChecked(settings.value(Setting::wholeDesktopToClipboard));
    // 9.12 Editing program (a change to the second item runs rdo_EditorClick).
    rdo_Editor->setItemIndex(settings.value(Setting::editorChoice));
    sEditorAppPath = settings.value(Setting::editorProgram);
    lbl_Editor->setText(QFileInfo(sEditorAppPath).fileName());
    btn_Editor->setEnabled(rdo_Editor->itemIndex() != 0);
    lbl_Editor->setEnabled(rdo_Editor->itemIndex() != 0);
    // 9.13 Game client.
    gameLauncher_->restore();
    // 9.14 Random sound.
    captureSound_->restoreRandomChoice();
    // 9.15 Theme.
    themeSwitcher_->restore();
}

void TForm1::FormClose() {
    const QPoint pos = geometry_->framePosition();
    const QSize client = geometry_->clientSize();
    settings().change([&](SettingsChange& w) {
        w.set(Setting::windowTop, pos.y());
        w.set(Setting::windowLeft, pos.x());
        w.set(Setting::clientHeight, client.height());
        w.set(Setting::clientWidth, client.width());
        w.set(Setting::themeName, themeSwitcher_->themeName());
    });
}

void TForm1::FormDestroy() {
    releaseHotKey(1);
    releaseHotKey(2);
    releaseHotKey(3);
}

void TForm1::FormActivate() {
    // The opened sound list is at least 1.5 times as wide as the closed one.
    cmb_Sound->view()->setMinimumWidth(int(std::ceil(1.5 * cmb_Sound->width())));
}

bool TForm1::FormMouseWheel(const QPoint& globalPos) {
    QWidget* under = QApplication::widgetAt(globalPos);
    for (QWidget* w = under; w; w = w->parentWidget()) {
        for (QComboBox* swallowed : {cb_PNGorJPG, cb_KeyAdd1, cb_Key1, cb_Timer, cb_KeyAdd2, cb_Key2, cmb_Sound})
            if (w == swallowed)
                return true;
        if (w == this)
            break;
    }
    return false;
}

void TForm1::tm_MinTimer() {
    tm_Min->stop();
    setWindowState((windowState() & ~Qt::WindowActive) | Qt::WindowMinimized);
}

void TForm1::closeEvent(QCloseEvent* e) {
    // Closing is never refused; a failed write is shown and the program ends all the same.
    if (!formClosed_) {
        formClosed_ = true;
        runHandler(platform_.dialogs(), [this] { FormClose(); });
    }
    e->accept();
}

bool TForm1::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate)
        runHandler(platform_.dialogs(), [this] { FormActivate(); });
    return QWidget::event(e);
}

bool TForm1::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::Wheel) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && (w == this || isAncestorOf(w))) {
            const auto* wheel = static_cast<QWheelEvent*>(e);
            if (FormMouseWheel(wheel->globalPosition().toPoint()))
                return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

void TForm1::playSound() {
    // Cleared before playing, so that an MP3 that cannot be opened leaves it cleared too.
    if (std::exchange(blPlaySound, false))
        captureSound_->playAfterCapture();
}
