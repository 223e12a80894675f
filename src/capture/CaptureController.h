#pragma once
// The capture controller: the three capture ways (fixed rectangle, marked
// region, whole desktop), their triggers (hotkey, buttons with their delays,
// the interval timer), the checks before a capture and their messages, and
// the choices of image format and clipboard copy.
#include "capture/OpenPickers.h"
#include "capture/Capture.h"
#include "capture/IntervalTimer.h"
#include "capture/SaveQueue.h"

#include <QObject>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

class Clipboard;
class CaptureView;
class DialogService;
class ScreenGrabber;
class SettingsStore;

// The fixed rectangle as stored: left, top, width and height.
struct FixedRectangle {
    int left = 0, top = 0, width = 0, height = 0;
    // All four zero: never chosen.
    bool isSet() const { return left != 0 || top != 0 || width != 0 || height != 0; }
};

// What became of one capture, told to whoever asked for it (a capture
// command waits for it): its picture was grabbed and queued for saving, it
// was refused (why, as the message box says it), or the user cancelled the
// marking.
struct CaptureOutcome {
    enum class Kind { Queued, Refused, Cancelled };
    Kind kind = Kind::Refused;
    QString reason;
};

class CaptureController : public QObject {
    Q_OBJECT
public:
    // The image folder belongs to the image library; it is asked for at each capture.
    using ImageFolder = std::function<QString()>;

    // Pictures waiting to be saved are held up to `maxPendingBytes`; past it a
    // capture waits for room.
    CaptureController(SettingsStore& settings, ScreenGrabber& screen, Clipboard& clipboard, DialogService& dialogs,
                      CaptureView& view, ImageFolder imageFolder,
                      qint64 maxPendingBytes = SaveQueue::kDefaultPendingBytes);
    // Writes every pending picture first.
    ~CaptureController() override;

    // ---- Start-up pieces, in the order the start-up sequence calls them ----
    void fillLists();               // the format and interval lists
    void restoreTimerUnit();
    void restoreFixedRectangle();
    void restoreImageFormat();
    void restoreIntervalTimer();    // entry and switch
    void restoreClipboardCopies();
    void settleIntervalTimer();     // interval and controls after the restore

    // ---- Captures ----
    // Told once per capture, as soon as its outcome is known (before any
    // message box about it opens).
    using OutcomeReport = std::function<void(const CaptureOutcome&)>;
    // A capture now, without the main window being moved (hotkey, timer tick).
    void capture(CaptureWay way, CaptureTrigger trigger, OutcomeReport report = {});
    // The buttons: the main window goes out of the picture and comes back.
    void shootFixedRectangle();
    void captureMarkedRegionByButton(int delayMs);
    void captureWholeDesktopByButton(int delayMs);
    // The user marks the fixed rectangle in the region picker; a cancel changes nothing.
    void markFixedRectangle();
    // A new fixed rectangle: shown and stored.
    void setFixedRectangle(const FixedRectangle& rectangle);

    // ---- Choices ----
    // The format list's selection changed (also from code): captures follow it.
    void imageFormatShown(int index);
    // The user's choice of format: followed and stored.
    void chooseImageFormat(int index);
    void setCopyToClipboard(CaptureWay way, bool on);

    // ---- Interval timer ----
    void setTimerOn(bool on) { intervalTimer_.setOn(on); }
    void chooseTimerEntry(int index) { intervalTimer_.chooseEntry(index); }
    void timerUnitClicked(Qt::MouseButton button) { intervalTimer_.unitClicked(button); }
    // One tick: a fixed-rectangle capture, or the timer off with a message.
    void timerTick();

    // ---- Saving in the background ----
    // Waits until every picture taken so far is written, then reports each
    // finished save as its turn comes (clipboard, error box or captureFinished).
    // The program calls it before it ends.
    void finishPendingSaves();
    // Pictures taken and not yet written.
    int pendingSaves() const { return saveQueue_->pendingCount(); }
    // Their files, the one being written first.
    QStringList pendingFiles() const { return saveQueue_->pendingFiles(); }
    // The program closes: no capture starts any more (the interval timer
    // stops, without its switch being stored); pending ones are still saved.
    void endCaptures();
    // The process is being ended from outside the event loop (the display is
    // gone): waits until the pending pictures are written, without reporting
    // them, giving up only when no save finished for `quietLimitMs`.
    void writePendingSavesBeforeExit(int quietLimitMs);
    // Captures waiting for room in the save queue right now.
    int capturesWaitingForRoom() const { return saveQueue_->addsWaitingForRoom(); }

    FixedRectangle fixedRectangle() const { return rectangle_; }
    bool timerInSeconds() const { return intervalTimer_.inSeconds(); }
    int timerEntryValue() const { return intervalTimer_.entryValue(); }

signals:
    // After a capture that was not refused, once its file is written (captures
    // report in the order they were taken): the image list and the sound
    // follow. `fileSaved` is false when nothing was made (an empty rectangle,
    // a cancel). A save that failed reports its error in a box instead.
    void captureFinished(bool fileSaved);

private:
    class Outcome;
    void captureWithoutMarking(CaptureWay way, CaptureTrigger trigger, Outcome* outcome = nullptr);
    void captureMarkedRegion(CaptureTrigger trigger, int delayMs, Outcome* outcome = nullptr);
    // Hands a grabbed capture to the save queue (encoding, file, then clipboard).
    void queueSave(Capture capture, bool copyToClipboard);
    // Reports the finished saves in order, on the user-interface thread.
    void reportFinishedSaves();
    // False, with the message shown, when the image folder cannot take images.
    bool imageFolderReady(Outcome* outcome = nullptr);
    // Refuses the capture: the outcome first, then the message box.
    void refuse(Outcome* outcome, const QString& message);
    bool& copiesToClipboard(CaptureWay way);

    SettingsStore& settings_;
    ScreenGrabber& screen_;
    OpenPickers openPickers_;
    Clipboard& clipboard_;
    DialogService& dialogs_;
    CaptureView& view_;
    ImageFolder imageFolder_;
    IntervalTimer intervalTimer_;
    FixedRectangle rectangle_;
    int imageFormatIndex_ = -1;
    std::array<bool, 3> copyToClipboard_{};
    bool tickRunning_ = false;
    bool ended_ = false;
    std::atomic<bool> reportPosted_ = false;
    // Boxes of failed saves open now (ticks wait while one is open).
    int saveErrorsShown_ = 0;
    // Last: made after everything its reports use, gone first.
    std::unique_ptr<SaveQueue> saveQueue_;
};
