#include "capture/IntervalTimer.h"

#include "settings/SettingsStore.h"
#include "capture/CaptureView.h"
#include "capture/TimerList.h"
#include "platform/DialogService.h"
#include "platform/x11/PointerState.h"

IntervalTimer::IntervalTimer(SettingsStore& settings, DialogService& dialogs, CaptureView& view, QObject* parent)
    : QObject(parent), settings_(settings), dialogs_(dialogs), view_(view), timer_(this) {
    // The object name is how tests and the soak find the timer.
    timer_.setObjectName(QStringLiteral("Timer1"));
    timer_.setInterval(100000);
    timer_.setTimerType(Qt::PreciseTimer);  // ticks on time, not up to 5% early
    connect(&timer_, &QTimer::timeout, this, &IntervalTimer::tick);
}

void IntervalTimer::fillEntries() {
    view_.showTimerEntries(TimerList::captions());
    entry_ = 0;
}

void IntervalTimer::restoreUnit() {
    inSeconds_ = settings_.value(Setting::timerInSeconds);
    view_.showTimerUnit(inSeconds_);
}

void IntervalTimer::restoreEntryAndSwitch() {
    const int stored = settings_.value(Setting::timerEntry);
    entry_ = stored >= 0 && stored < TimerList::captions().size() ? stored : Setting::timerEntry.fallback;
    view_.showTimerEntry(entry_);
    // Checking the switch runs its handler, as a user's check would.
    if (settings_.value(Setting::timerOn)) {
        view_.showTimerOn(true);
        setOn(true);
    }
    showControlsEnabled();
}

void IntervalTimer::settle() {
    applyInterval();
    showControlsEnabled();
}

int IntervalTimer::entryValue() const {
    const QStringList entries = TimerList::captions();
    return entry_ >= 0 && entry_ < entries.size() ? entries[entry_].toInt() : 0;
}

void IntervalTimer::applyInterval() {
    const int interval = TimerList::intervalMs(entryValue(), inSeconds_);
    // A different interval restarts the count; the same one changes nothing.
    if (interval > 0 && interval != timer_.interval())
        timer_.setInterval(interval);
}

void IntervalTimer::showControlsEnabled() {
    view_.showTimerControlsEnabled(on_);
}

void IntervalTimer::setOn(bool on) {
    on_ = on;
    showControlsEnabled();
    if (on)
        timer_.start();  // a new full interval
    else
        timer_.stop();
    settings_.set(Setting::timerOn, on);
}

void IntervalTimer::chooseEntry(int index) {
    settings_.set(Setting::timerEntry, index);
    entry_ = index;
    applyInterval();
}

void IntervalTimer::unitClicked(Qt::MouseButton button) {
    // Shift as the server has it at this moment, not as the event recorded it.
    if (button != Qt::RightButton || !queryPointer().shift)
        return;
    const bool seconds = !inSeconds_;
    settings_.set(Setting::timerInSeconds, seconds);
    inSeconds_ = seconds;
    view_.showTimerUnit(seconds);
    dialogs_.showMessage(seconds ? TimerList::secondsModeMessage() : TimerList::minutesModeMessage());
    chooseEntry(entry_);
}

void IntervalTimer::pause() {
    timer_.stop();
}

void IntervalTimer::switchOff() {
    timer_.stop();
    // Cleared quietly; the switch's handler runs once and stores the off state.
    view_.showTimerOn(false);
    setOn(false);
}
