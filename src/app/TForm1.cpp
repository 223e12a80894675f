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
#include "capture/CaptureController.h"
#include "hotkeys/HotkeyService.h"
#include "library/ImageLibrary.h"
#include "library/ImageListActions.h"
#include "library/RenameDialog.h"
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

TForm1::TForm1(const QStringList& arguments, PlatformServices& platform, const QString& executablePath,
               QWidget* parent)
    : QWidget(parent),
      arguments_(arguments),
      platform_(platform),
      executablePath_(executablePath),
      settings_(std::make_unique<SettingsStore>(AppPaths::settingsFilePathFor(executablePath), platform.dialogs())) {
    Form1 = this;
    capture_ = std::make_unique<CaptureController>(*settings_, platform.screenGrabber(), platform.clipboard(),
                                                   platform.dialogs(), static_cast<CaptureView&>(*this),
                                                   [this] { return imageLibrary_->imageFolder(); });
    hotkeys_ = std::make_unique<HotkeyService>(
        *settings_, platform.dialogs(),
        [&platform](HotkeyGrabber::Handler onPress) { return platform.makeHotkeyGrabber(std::move(onPress)); },
        static_cast<HotkeyView&>(*this));
    // For now the window links the subsystems: a hotkey press starts its
    // capture way; after a capture the image list is refreshed and then the
    // sound plays when a file was saved.
    connect(hotkeys_.get(), &HotkeyService::pressed, this, [this](CaptureWay way) {
        runHandler(platform_.dialogs(), [&] { capture_->capture(way, CaptureTrigger::Key); });
    });
    connect(capture_.get(), &CaptureController::captureFinished, this, [this](bool fileSaved) {
        runHandler(platform_.dialogs(), [&] {
            imageLibrary_->refreshAfterCapture();
            blPlaySound = fileSaved;
            playSound();
        });
    });
    buildLayout();
    imageLibrary_ = std::make_unique<ImageLibrary>(*settings_, platform.dialogs(), platform.launcher(), *this);
    imageListActions_ = std::make_unique<ImageListActions>(*settings_, platform.dialogs(), platform.launcher(),
                                                           platform.clipboard(), *imageLibrary_, *this,
                                                           *new RenameDialog(this));
    captureSound_ = std::make_unique<CaptureSound>(*settings_, platform.dialogs(), *this,
                                                   AppPaths::soundFoldersOf(executablePath),
                                                   std::make_unique<RandomSoundDialog>(this));
    logonStart_ = std::make_unique<LogonStart>(platform.dialogs(), *this, executablePath);
    gameLauncher_ = std::make_unique<GameLauncher>(*settings_, platform.dialogs(), platform.launcher(), *this, this);
    themeSwitcher_ = std::make_unique<ThemeSwitcher>(*settings_, platform.dialogs(), *this);
    // A change of look registers the hotkeys again; an error there is shown.
    connect(themeSwitcher_.get(), &ThemeSwitcher::themeChanged, this, [this] {
        runHandler(platform_.dialogs(), [this] {
            hotkeys_->registerAll();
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
    ON(cb_Key1_ToClipboard, &QCheckBox::toggled,
       ([this] { capture_->setCopyToClipboard(CaptureWay::FixedRectangle, cb_Key1_ToClipboard->isChecked()); }));
    ON(cb_Key2_ToClipboard, &QCheckBox::toggled,
       ([this] { capture_->setCopyToClipboard(CaptureWay::MarkedRegion, cb_Key2_ToClipboard->isChecked()); }));
    ON(cb_Key3_ToClipboard, &QCheckBox::toggled,
       ([this] { capture_->setCopyToClipboard(CaptureWay::WholeDesktop, cb_Key3_ToClipboard->isChecked()); }));
    ON(chk_Timer, &QCheckBox::toggled, ([this] { capture_->setTimerOn(chk_Timer->isChecked()); }));
    ON(chk_Capa, &QCheckBox::toggled, [this] { imageLibrary_->setSizeCapOn(chk_Capa->isChecked()); });
    ON(chk_Sound, &QCheckBox::toggled, ([this] { captureSound_->setSoundEnabled(chk_Sound->isChecked()); }));
    ON(cb_AutoStart, &QCheckBox::toggled, ([this] { logonStart_->setStartAtLogon(cb_AutoStart->isChecked()); }));
    ON(chk_ExecUO, &QCheckBox::toggled, ([this] { gameLauncher_->setLaunchAtStart(chk_ExecUO->isChecked()); }));
    ON(rdo_Editor, &TRadioGroup::clicked, [this] { imageListActions_->chooseEditor(rdo_Editor->itemIndex()); });
    // Drop-down lists: only a user's choice runs the change handler.
    ON(cb_PNGorJPG, &QComboBox::activated, ([this] { capture_->chooseImageFormat(cb_PNGorJPG->currentIndex()); }));
    // Captures follow the format list also when it is set from code.
    connect(cb_PNGorJPG, &QComboBox::currentIndexChanged, this, [this](int index) { capture_->imageFormatShown(index); });
    ON(cb_Timer, &QComboBox::activated, ([this] { capture_->chooseTimerEntry(cb_Timer->currentIndex()); }));
    ON(cb_Key1, &QComboBox::activated,
       ([this] { hotkeys_->changeSelection(CaptureWay::FixedRectangle, shownHotkeySelections()); }));
    ON(cb_KeyAdd1, &QComboBox::activated,
       ([this] { hotkeys_->changeSelection(CaptureWay::FixedRectangle, shownHotkeySelections()); }));
    ON(cb_Key2, &QComboBox::activated,
       ([this] { hotkeys_->changeSelection(CaptureWay::MarkedRegion, shownHotkeySelections()); }));
    ON(cb_KeyAdd2, &QComboBox::activated,
       ([this] { hotkeys_->changeSelection(CaptureWay::MarkedRegion, shownHotkeySelections()); }));
    ON(cb_Key3, &QComboBox::activated,
       ([this] { hotkeys_->changeSelection(CaptureWay::WholeDesktop, shownHotkeySelections()); }));
    ON(cb_KeyAdd3, &QComboBox::activated,
       ([this] { hotkeys_->changeSelection(CaptureWay::WholeDesktop, shownHotkeySelections()); }));
    ON(cmb_Sound, &QComboBox::activated, ([this] { captureSound_->chooseSound(cmb_Sound->currentIndex()); }));
    ON(cmb_Color, &QComboBox::activated, ([this] { themeSwitcher_->chooseTheme(cmb_Color->currentText()); }));
    // The sound owner follows every change of the shown selection, so that what
    // plays is what is shown.
    connect(cmb_Sound, &QComboBox::currentIndexChanged, this, [this](int index) { captureSound_->followSelection(index); });
    // Buttons.
    ON(btn_Folder, &QPushButton::clicked, imageLibrary_->chooseFolder);
    ON(btn_OpenFolder, &QPushButton::clicked, imageLibrary_->openFolder);
    ON(btn_Editor, &QPushButton::clicked, imageListActions_->chooseEditorProgram);
    ON(btn_SetRect, &QPushButton::clicked, ([this] { capture_->markFixedRectangle(); }));
    ON(btn_ShotRect, &QPushButton::clicked, ([this] { capture_->shootFixedRectangle(); }));
    ON(btn_Capture, &QPushButton::clicked, ([this] { capture_->captureMarkedRegionByButton(0); }));
    ON(btn_Capture3, &QPushButton::clicked, ([this] { capture_->captureMarkedRegionByButton(3000); }));
    ON(btn_Capture10, &QPushButton::clicked, ([this] { capture_->captureMarkedRegionByButton(10000); }));
    ON(btn_3Capture, &QPushButton::clicked, ([this] { capture_->captureWholeDesktopByButton(0); }));
    ON(btn_3Capture3, &QPushButton::clicked, ([this] { capture_->captureWholeDesktopByButton(3000); }));
    ON(btn_3Capture10, &QPushButton::clicked, ([this] { capture_->captureWholeDesktopByButton(10000); }));
    ON(btn_Play, &QPushButton::clicked, ([this] { captureSound_->play(); }));
    ON(btn_ExecUO, &QPushButton::clicked, ([this] { gameLauncher_->chooseGameProgram(); }));
    // Labels: the three file labels open the image folder.
    ON(lbl_Folder, &TLabel::clicked, imageLibrary_->openFolder);
    ON(lbl_Editor, &TLabel::clicked, imageLibrary_->openFolder);
    ON(lbl_ExecUO, &TLabel::clicked, imageLibrary_->openFolder);
    ON(lbl_SoundRnd, &TLabel::clicked, ([this] { captureSound_->chooseRandomFolders(); }));
    connect(lbl_TimerMinSec, &TLabel::mouseDown, this,
            [this](Qt::MouseButton b) { runHandler(platform_.dialogs(), [&] { capture_->timerUnitClicked(b); }); });
    connect(Label6, &TLabel::mouseDown, this,
            [this](Qt::MouseButton b) { runHandler(platform_.dialogs(), [&] { capture_->timerUnitClicked(b); }); });
    // Image list and size cap field.
    ON(lb_PicList, &TListBox::dblClick, imageListActions_->openSelected);
    connect(lb_PicList, &TListBox::mouseDown, this, [this](Qt::MouseButton b) {
        runHandler(platform_.dialogs(), [&] { imageListActions_->pressOnList(b); });
    });
    // The library keeps the field's text as it is now, typed or set.
    connect(edt_Capa, &TEdit::textChanged, this, [this](const QString& text) { imageLibrary_->setSizeCapText(text); });
    ON(edt_Capa, &TEdit::exited, imageLibrary_->normaliseSizeCap);
    ON(edt_Capa, &TEdit::mouseLeft, imageLibrary_->storeSizeCap);
    // Timers.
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
    // 2. Initial working state: each owner starts empty.
    lbl_Size->clear();
    // 3, 4. Hints.
    assignHints();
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
    restoreSettings(*settings_);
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
    hotkeys_->releaseAll();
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
