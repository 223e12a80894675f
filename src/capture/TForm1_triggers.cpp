// Capture buttons, their delays, and the interval timer.
#include "platform/HandlerGuard.h"
#include "app/SettingsStore.h"
#include "app/TForm1.h"
#include "app/widgets/TLabel.h"
#include "capture/CaptureMessages.h"
#include "capture/CaptureSteps.h"
#include "capture/TimerList.h"
#include "library/ImageLibrary.h"
#include "platform/PlatformServices.h"
#include "platform/PointerState.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSignalBlocker>

#include <utility>

namespace {
// The delay of a delayed button belongs to the one capture it was asked for:
// when the handler returns (saved, cancelled, refused or failed) it is 0 again.
class PendingDelay {
public:
    PendingDelay(int& field, int ms) : field_(field) { field_ = ms; }
    ~PendingDelay() { field_ = 0; }
    PendingDelay(const PendingDelay&) = delete;
    PendingDelay& operator=(const PendingDelay&) = delete;

private:
    int& field_;
};
}  // namespace

// ---- Buttons ----

void TForm1::btn_ShotRectClick() {
    // No folder check here: CapSave makes it, after the window has gone.
    CaptureSteps::minimiseWindow(this);
    CaptureSteps::blockingWait(200);
    tTxtScshoType = QStringLiteral("固定範囲(ボタン)");
    CapSave();
    CaptureSteps::blockingWait(200);
    CaptureSteps::restoreWindow(this);
}

void TForm1::btn_CaptureClick() {
    if (!imageFolderUsable(imageLibrary().imageFolder())) {
        platform_.dialogs().showMessage(CaptureMessages::folderMissing);
        return;
    }
    CaptureSteps::minimiseWindow(this);
    CaptureSteps::blockingWait(200);
    tTxtScshoType = QStringLiteral("毎回範囲(ボタン)");
    // A pending delay makes CropCapSave wait after the marking and grab again.
    CropCapSave();
    CaptureSteps::blockingWait(200);
    CaptureSteps::restoreWindow(this);
}

void TForm1::btn_Capture3Click() {
    PendingDelay delay(intCaptureTimer, 3000);
    btn_CaptureClick();
}

void TForm1::btn_Capture10Click() {
    PendingDelay delay(intCaptureTimer, 10000);
    btn_CaptureClick();
}

void TForm1::btn_3CaptureClick() {
    if (!imageFolderUsable(imageLibrary().imageFolder())) {
        platform_.dialogs().showMessage(CaptureMessages::folderMissing);
        return;
    }
    CaptureSteps::minimiseWindow(this);
    CaptureSteps::blockingWait(200);
    CaptureSteps::blockingWait(std::exchange(intCaptureTimer, 0));
    tTxtScshoType = QStringLiteral("全画面(ボタン)");
    CapSave();
    CaptureSteps::blockingWait(200);
    CaptureSteps::restoreWindow(this);
}

void TForm1::btn_3Capture3Click() {
    PendingDelay delay(intCaptureTimer, 3000);
    btn_3CaptureClick();
}

void TForm1::btn_3Capture10Click() {
    PendingDelay delay(intCaptureTimer, 10000);
    btn_3CaptureClick();
}

// ---- Interval timer ----

void TForm1::updateTimerControls() {
    const bool on = chk_Timer->isChecked();
    cb_Timer->setEnabled(on);
    lbl_Timer->setEnabled(on);
    lbl_TimerMinSec->setEnabled(on);
}

void TForm1::showTimerUnit() {
    lbl_Timer->setText(blTimerSecMode ? QStringLiteral("秒毎") : QStringLiteral("分毎"));
    if (blTimerSecMode) {
        QPalette p = lbl_Timer->palette();
        p.setColor(QPalette::WindowText, Qt::red);
        lbl_Timer->setPalette(p);
    } else {
        // An empty palette: the label follows the window's normal text colour again.
        lbl_Timer->setPalette(QPalette());
    }
    lbl_Timer->adjustSize();
}

void TForm1::applyTimerInterval() {
    const int interval = TimerList::intervalMs(cb_Timer->currentText().toInt(), blTimerSecMode);
    // A different interval restarts the count; the same one changes nothing.
    if (interval > 0 && interval != Timer1->interval())
        Timer1->setInterval(interval);
}

void TForm1::chk_TimerClick() {
    updateTimerControls();
    if (chk_Timer->isChecked())
        Timer1->start();  // a new full interval
    else
        Timer1->stop();
    settings().set(Setting::timerOn, chk_Timer->isChecked());
}

void TForm1::cb_TimerChange() {
    settings().set(Setting::timerEntry, cb_Timer->currentIndex());
    iTimerMin = cb_Timer->currentText().toInt();
    applyTimerInterval();
}

void TForm1::lbl_TimerMouseDown(Qt::MouseButton button) {
    // Shift as the server has it at this moment, not as the event recorded it.
    if (button != Qt::RightButton || !queryPointer().shift)
        return;
    const bool secondsMode = !blTimerSecMode;
    settings().set(Setting::timerInSeconds, secondsMode);
    blTimerSecMode = secondsMode;
    showTimerUnit();
    platform_.dialogs().showMessage(secondsMode ? TimerList::secondsModeMessage() : TimerList::minutesModeMessage());
    cb_TimerChange();
}

void TForm1::Timer1Timer() {
    // A tick that falls due while an earlier tick still shows its message (or
    // an error of its capture) is skipped: boxes must not pile up one a second.
    static bool tickRunning = false;
    if (tickRunning)
        return;
    tickRunning = true;
    struct Reset {
        ~Reset() { tickRunning = false; }
    } reset;

    if (!imageFolderUsable(imageLibrary().imageFolder())) {
        Timer1->stop();
        platform_.dialogs().showMessage(CaptureMessages::folderMissing);
        stopIntervalTimer();
        return;
    }
    if (iCapLeft != 0 || iCapTop != 0 || iCapWidth != 0 || iCapHeight != 0) {
        // The main window stays as it is: it may be part of the image.
        tTxtScshoType = QStringLiteral("固定範囲(タイマー)");
        // An error of a timed capture is shown; the timer keeps running.
        runHandler(platform_.dialogs(), [this] { CapSave(); });
        return;
    }
    Timer1->stop();
    platform_.dialogs().showMessage(CaptureMessages::rectangleNotSet);
    stopIntervalTimer();
}

void TForm1::stopIntervalTimer() {
    Timer1->stop();
    {
        // Unchecked quietly; the click handler runs once below and stores the off state.
        const QSignalBlocker quiet(chk_Timer);
        chk_Timer->setChecked(false);
    }
    updateTimerControls();
    chk_TimerClick();
}
