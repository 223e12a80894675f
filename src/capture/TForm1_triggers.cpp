// Capture buttons, their delays, and the interval timer.
#include "app/Settings.h"
#include "app/TForm1.h"
#include "app/widgets/TLabel.h"
#include "capture/TimerList.h"

#include <QCheckBox>
#include <QComboBox>

void TForm1::btn_ShotRectClick() {}
void TForm1::btn_CaptureClick() {}
void TForm1::btn_Capture3Click() {}
void TForm1::btn_Capture10Click() {}
void TForm1::btn_3CaptureClick() {}
void TForm1::btn_3Capture3Click() {}
void TForm1::btn_3Capture10Click() {}

void TForm1::updateTimerControls() {
    const bool on = chk_Timer->isChecked();
    cb_Timer->setEnabled(on);
    lbl_Timer->setEnabled(on);
    lbl_TimerMinSec->setEnabled(on);
}

void TForm1::showTimerUnit() {
    lbl_Timer->setText(blTimerSecMode ? QStringLiteral("秒毎") : QStringLiteral("分毎"));
    QPalette p = lbl_Timer->palette();
    if (blTimerSecMode)
        p.setColor(QPalette::WindowText, Qt::red);
    else
        p = QPalette();
    lbl_Timer->setPalette(p);
}

void TForm1::applyTimerInterval() {
    const int interval = TimerList::intervalMs(cb_Timer->currentText().toInt(), blTimerSecMode);
    if (interval > 0 && interval != Timer1->interval())
        Timer1->setInterval(interval);
}

void TForm1::chk_TimerClick() {
    updateTimerControls();
    if (chk_Timer->isChecked())
        Timer1->start();
    else
        Timer1->stop();
    writeSettings([&](SettingsWriter& w) { w.write(Keys::TimerEnabled, chk_Timer->isChecked()); });
}

void TForm1::cb_TimerChange() {}
void TForm1::lbl_TimerMouseDown(Qt::MouseButton) {}
void TForm1::Timer1Timer() {}
void TForm1::stopIntervalTimer() {
    Timer1->stop();
    chk_Timer->setChecked(false);
    updateTimerControls();
}
