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
    // A capture now, without the main window being moved (hotkey, timer tick).
    void capture(CaptureWay way, CaptureTrigger trigger);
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
    void captureWithoutMarking(CaptureWay way, CaptureTrigger trigger);
    void captureMarkedRegion(CaptureTrigger trigger, int delayMs);
    // Hands a grabbed capture to the save queue (encoding, file, then clipboard).
    void queueSave(Capture capture, bool copyToClipboard);
    // Reports the finished saves in order, on the user-interface thread.
    void reportFinishedSaves();
    // False, with the message shown, when the image folder cannot take images.
    bool imageFolderReady();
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
    std::atomic<bool> reportPosted_ = false;
    // Boxes of failed saves open now (ticks wait while one is open).
    int saveErrorsShown_ = 0;
    // Last: made after everything its reports use, gone first.
    std::unique_ptr<SaveQueue> saveQueue_;
};
