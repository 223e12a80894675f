#pragma once
// The interval timer: a fixed-rectangle capture every so many minutes (or
// seconds), its switch, its list entry and its unit, each stored as chosen.
#include <QObject>
#include <QTimer>

class CaptureView;
class DialogService;
class SettingsStore;

class IntervalTimer : public QObject {
    Q_OBJECT
public:
    IntervalTimer(SettingsStore& settings, DialogService& dialogs, CaptureView& view, QObject* parent);

    // Fills the interval list; its first entry is selected.
    void fillEntries();
    // The stored unit, shown.
    void restoreUnit();
    // The stored entry (one the list does not hold falls back to the default
    // entry) and the stored switch; switching on starts a full interval.
    void restoreEntryAndSwitch();
    // The interval from the entry and unit, and whether the controls can be used.
    void settle();

    // The switch, as the user set it: the count starts afresh, the state is stored.
    void setOn(bool on);
    // The user's choice of entry: stored, and a different interval restarts the count.
    void chooseEntry(int index);
    // Shift + right click flips the unit, stores it and tells what it means.
    void unitClicked(Qt::MouseButton button);
    // The count stops; the switch stays as it is.
    void pause();
    // The timer off for good: the switch cleared, its controls disabled, the off state stored.
    void switchOff();

    bool inSeconds() const { return inSeconds_; }
    // The number of the selected entry (minutes or seconds), 0 without one.
    int entryValue() const;

signals:
    void tick();

private:
    void applyInterval();
    void showControlsEnabled();
    SettingsStore& settings_;
    DialogService& dialogs_;
    CaptureView& view_;
    QTimer timer_;
    int entry_ = -1;
    bool on_ = false;
    bool inSeconds_ = false;
};
