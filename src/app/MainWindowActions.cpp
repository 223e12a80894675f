// The window's user actions, each handed to the subsystem that owns it.
#include "app/MainWindow.h"

#include "app/widgets/ReportingLineEdit.h"
#include "app/widgets/ClickableLabel.h"
#include "app/widgets/ImageListWidget.h"
#include "app/widgets/RadioGroup.h"
#include "capture/CaptureController.h"
#include "hotkeys/HotkeyService.h"
#include "integration/GameLauncher.h"
#include "integration/LogonStart.h"
#include "integration/ThemeSwitcher.h"
#include "library/ImageLibrary.h"
#include "library/ImageListActions.h"
#include "platform/HandlerGuard.h"
#include "sound/CaptureSound.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

// Connects a control's signal to an action. An error escaping the action is
// shown and ends it; during the start-up sequence it ends the sequence instead.
#define ON(sender, signal, handler)                                    \
    connect(sender, signal, this, [this, s](auto&&...) {               \
        if (startingUp_)                                               \
            handler();                                                 \
        else                                                           \
            runHandler(dialogs_, [&] { handler(); });                  \
    })

// Wires the controls to the subsystems. buildLayout must have run before, since it creates the
// senders, and a second call would make each action run twice. Each lambda keeps its own copy of
// s, so the argument may go away afterwards, but whatever its members refer to must outlive the
// connections. startingUp_ is read when a signal arrives, not when it is connected. The show
// methods that set a check box or a list block its signals, so displaying a state does not come
// back here as an action.
void MainWindow::connectTo(const Subsystems& s) {
    // Check boxes run their click handler whenever their state changes, also from code.
    ON(cb_Key1_ToClipboard, &QCheckBox::toggled,
       ([this, s] { s.capture.setCopyToClipboard(CaptureWay::FixedRectangle, cb_Key1_ToClipboard->isChecked()); }));
    // The extra parentheses around the lambda keep it one macro argument: the preprocessor would
    // otherwise split it at the comma in [this, s].
    ON(cb_Key2_ToClipboard, &QCheckBox::toggled,
       ([this, s] { s.capture.setCopyToClipboard(CaptureWay::MarkedRegion, cb_Key2_ToClipboard->isChecked()); }));
    ON(cb_Key3_ToClipboard, &QCheckBox::toggled,
       ([this, s] { s.capture.setCopyToClipboard(CaptureWay::WholeDesktop, cb_Key3_ToClipboard->isChecked()); }));
    // ON drops the signal's own bool, so the handler asks the box; toggled is sent after the state
    // has changed, so isChecked() gives the new one.
    ON(chk_Timer, &QCheckBox::toggled, ([this, s] { s.capture.setTimerOn(chk_Timer->isChecked()); }));
    // Only the library is told here. The field edt_Capa is switched on and off through
    // enableSizeCapField, not by this connection.
    ON(chk_Capa, &QCheckBox::toggled, ([this, s] { s.imageLibrary.setSizeCapOn(chk_Capa->isChecked()); }));
    ON(chk_Sound, &QCheckBox::toggled, ([this, s] { s.captureSound.setSoundEnabled(chk_Sound->isChecked()); }));
    ON(cb_AutoStart, &QCheckBox::toggled, ([this, s] { s.logonStart.setStartAtLogon(cb_AutoStart->isChecked()); }));
    ON(chk_ExecUO, &QCheckBox::toggled, ([this, s] { s.gameLauncher.setLaunchAtStart(chk_ExecUO->isChecked()); }));
    // Index 0 is ペイント and 1 is 任意, the order in which buildLayout lists the choices.
    ON(rdo_Editor, &RadioGroup::clicked, ([this, s] { s.imageListActions.chooseEditor(rdo_Editor->itemIndex()); }));
    // Drop-down lists: only a user's choice runs the change handler.
    ON(cb_PNGorJPG, &QComboBox::activated, ([this, s] { s.capture.chooseImageFormat(cb_PNGorJPG->currentIndex()); }));
    // Captures follow the format list also when it is set from code.
    connect(cb_PNGorJPG, &QComboBox::currentIndexChanged, this, [this, s](int index) { s.capture.imageFormatShown(index); });
    // activated also comes when the user picks the entry already shown, so the handlers can be
    // called with an unchanged selection.
    ON(cb_Timer, &QComboBox::activated, ([this, s] { s.capture.chooseTimerEntry(cb_Timer->currentIndex()); }));
    // Both lists of a capture way lead to the same call: the way says which pair was touched, and
    // the array carries all three pairs as shown now, the new choice included.
    ON(cb_Key1, &QComboBox::activated,
       ([this, s] { s.hotkeys.changeSelection(CaptureWay::FixedRectangle, shownHotkeySelections()); }));
    ON(cb_KeyAdd1, &QComboBox::activated,
       ([this, s] { s.hotkeys.changeSelection(CaptureWay::FixedRectangle, shownHotkeySelections()); }));
    ON(cb_Key2, &QComboBox::activated,
       ([this, s] { s.hotkeys.changeSelection(CaptureWay::MarkedRegion, shownHotkeySelections()); }));
    ON(cb_KeyAdd2, &QComboBox::activated,
       ([this, s] { s.hotkeys.changeSelection(CaptureWay::MarkedRegion, shownHotkeySelections()); }));
    ON(cb_Key3, &QComboBox::activated,
       ([this, s] { s.hotkeys.changeSelection(CaptureWay::WholeDesktop, shownHotkeySelections()); }));
    ON(cb_KeyAdd3, &QComboBox::activated,
       ([this, s] { s.hotkeys.changeSelection(CaptureWay::WholeDesktop, shownHotkeySelections()); }));
    // On a user's choice currentIndexChanged comes first, so followSelection below has already had
    // the new index when chooseSound runs.
    ON(cmb_Sound, &QComboBox::activated, ([this, s] { s.captureSound.chooseSound(cmb_Sound->currentIndex()); }));
    // The theme goes by its shown name, unlike the sound, which goes by index: renaming an entry
    // changes what chooseTheme gets.
    ON(cmb_Color, &QComboBox::activated, ([this, s] { s.themeSwitcher.chooseTheme(cmb_Color->currentText()); }));
    // The sound owner follows every change of the shown selection, so that what
    // plays is what is shown.
    connect(cmb_Sound, &QComboBox::currentIndexChanged, this, [this, s](int index) { s.captureSound.followSelection(index); });
    // Buttons.
    ON(btn_Folder, &QPushButton::clicked, s.imageLibrary.chooseFolder);
    // Without a lambda the macro puts () behind the text it was given, so this becomes a member
    // call on the lambda's copy of s; nothing is called while connecting.
    ON(btn_OpenFolder, &QPushButton::clicked, s.imageLibrary.openFolder);
    ON(btn_Editor, &QPushButton::clicked, s.imageListActions.chooseEditorProgram);
    ON(btn_SetRect, &QPushButton::clicked, ([this, s] { s.capture.markFixedRectangle(); }));
    ON(btn_ShotRect, &QPushButton::clicked, ([this, s] { s.capture.shootFixedRectangle(); }));
    // The argument is the delay in milliseconds: 3000 belongs to the button labelled 3秒後, 10000 to
    // 10秒後 and 0 to the one that shoots at once.
    ON(btn_Capture, &QPushButton::clicked, ([this, s] { s.capture.captureMarkedRegionByButton(0); }));
    ON(btn_Capture3, &QPushButton::clicked, ([this, s] { s.capture.captureMarkedRegionByButton(3000); }));
    ON(btn_Capture10, &QPushButton::clicked, ([this, s] { s.capture.captureMarkedRegionByButton(10000); }));
    ON(btn_3Capture, &QPushButton::clicked, ([this, s] { s.capture.captureWholeDesktopByButton(0); }));
    ON(btn_3Capture3, &QPushButton::clicked, ([this, s] { s.capture.captureWholeDesktopByButton(3000); }));
    ON(btn_3Capture10, &QPushButton::clicked, ([this, s] { s.capture.captureWholeDesktopByButton(10000); }));
    ON(btn_Play, &QPushButton::clicked, ([this, s] { s.captureSound.play(); }));
    ON(btn_ExecUO, &QPushButton::clicked, ([this, s] { s.gameLauncher.chooseGameProgram(); }));
    // Labels: the three file labels open the image folder.
    ON(lbl_Folder, &ClickableLabel::clicked, s.imageLibrary.openFolder);
    ON(lbl_Editor, &ClickableLabel::clicked, s.imageLibrary.openFolder);
    ON(lbl_ExecUO, &ClickableLabel::clicked, s.imageLibrary.openFolder);
    ON(lbl_SoundRnd, &ClickableLabel::clicked, ([this, s] { s.captureSound.chooseRandomFolders(); }));
    // Connected without ON, which drops signal arguments, because the handler needs the mouse
    // button. startingUp_ is not asked here, so an error goes through runHandler in either case.
    connect(lbl_TimerMinSec, &ClickableLabel::mouseDown, this,
            [this, s](Qt::MouseButton b) { runHandler(dialogs_, [&] { s.capture.timerUnitClicked(b); }); });
    connect(Label6, &ClickableLabel::mouseDown, this,
            [this, s](Qt::MouseButton b) { runHandler(dialogs_, [&] { s.capture.timerUnitClicked(b); }); });
    // Image list and size cap field.
    ON(lb_PicList, &ImageListWidget::dblClick, s.imageListActions.openSelected);
    connect(lb_PicList, &ImageListWidget::mouseDown, this, [this, s](Qt::MouseButton b) {
        runHandler(dialogs_, [&] { s.imageListActions.pressOnList(b); });
    });
    // The library keeps the field's text as it is now, typed or set.
    connect(edt_Capa, &ReportingLineEdit::textChanged, this, [this, s](const QString& text) { s.imageLibrary.setSizeCapText(text); });
    ON(edt_Capa, &ReportingLineEdit::exited, s.imageLibrary.normaliseSizeCap);
    ON(edt_Capa, &ReportingLineEdit::mouseLeft, s.imageLibrary.storeSizeCap);
}
#undef ON
