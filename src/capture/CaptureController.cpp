// The captures without marking, the shared save step, the choices and the
// start-up pieces of the capture controller.
#include "capture/CaptureController.h"

#include "settings/SettingsStore.h"
#include "capture/CaptureCut.h"
#include "capture/CaptureGrab.h"
#include "capture/CaptureMessages.h"
#include "capture/CaptureSave.h"
#include "capture/CaptureSteps.h"
#include "capture/CaptureView.h"
#include "platform/Clipboard.h"
#include "platform/DialogService.h"
#include "platform/FotomaruError.h"
#include "platform/HandlerGuard.h"

#include <QFileInfo>

bool imageFolderUsable(const QString& folder) {
    // A link counts by its target.
    return folder.size() >= 2 && QFileInfo(folder).isDir();
}

CaptureController::CaptureController(SettingsStore& settings, ScreenGrabber& screen, Clipboard& clipboard,
                                     DialogService& dialogs, CaptureView& view, ImageFolder imageFolder,
                                     qint64 maxPendingBytes)
    : settings_(settings),
      screen_(screen),
      clipboard_(clipboard),
      dialogs_(dialogs),
      view_(view),
      imageFolder_(std::move(imageFolder)),
      intervalTimer_(settings, dialogs, view, this) {
    // The worker's news reaches this thread as a queued call; one pending call
    // is enough however many saves finished meanwhile.
    saveQueue_ = std::make_unique<SaveQueue>(
        [this] {
            if (!reportPosted_.exchange(true))
                QMetaObject::invokeMethod(this, [this] { reportFinishedSaves(); }, Qt::QueuedConnection);
        },
        maxPendingBytes);
    // An error of a timed capture is shown; the timer keeps running.
    connect(&intervalTimer_, &IntervalTimer::tick, this, [this] { runHandler(dialogs_, [this] { timerTick(); }); });
}

CaptureController::~CaptureController() {
    // The queue writes what is pending before this object goes.
    saveQueue_.reset();
}

// ---- Start-up pieces ----

void CaptureController::fillLists() {
    view_.showImageFormats({QStringLiteral("PNG"), QStringLiteral("JPG")});
    imageFormatIndex_ = 0;
    intervalTimer_.fillEntries();
}

void CaptureController::restoreTimerUnit() {
    intervalTimer_.restoreUnit();
}

void CaptureController::restoreFixedRectangle() {
    rectangle_ = {settings_.value(Setting::rectangleLeft), settings_.value(Setting::rectangleTop),
                  settings_.value(Setting::rectangleWidth), settings_.value(Setting::rectangleHeight)};
    view_.showFixedRectangle(
        CaptureSteps::rectangleText(rectangle_.left, rectangle_.top, rectangle_.width, rectangle_.height));
}

void CaptureController::restoreImageFormat() {
    // An index the list does not hold leaves it without a selection.
    const int stored = settings_.value(Setting::imageFormat);
    imageFormatIndex_ = stored == 0 || stored == 1 ? stored : -1;
    view_.showImageFormat(imageFormatIndex_);
}

void CaptureController::restoreIntervalTimer() {
    intervalTimer_.restoreEntryAndSwitch();
}

void CaptureController::restoreClipboardCopies() {
    // Checking a box runs its handler, as a user's check would.
    const std::pair<CaptureWay, const BoolSetting&> boxes[] = {
        {CaptureWay::FixedRectangle, Setting::fixedRectangleToClipboard},
        {CaptureWay::MarkedRegion, Setting::markedRegionToClipboard},
        {CaptureWay::WholeDesktop, Setting::wholeDesktopToClipboard}};
    for (const auto& [way, setting] : boxes) {
        if (!settings_.value(setting))
            continue;
        view_.showCopyToClipboard(way, true);
        setCopyToClipboard(way, true);
    }
}

void CaptureController::settleIntervalTimer() {
    intervalTimer_.settle();
}

// ---- Choices ----

void CaptureController::imageFormatShown(int index) {
    imageFormatIndex_ = index;
}

void CaptureController::chooseImageFormat(int index) {
    imageFormatIndex_ = index;
    settings_.set(Setting::imageFormat, index);
}

bool& CaptureController::copiesToClipboard(CaptureWay way) {
    return copyToClipboard_[std::size_t(way)];
}

void CaptureController::setCopyToClipboard(CaptureWay way, bool on) {
    copiesToClipboard(way) = on;
    const BoolSetting& setting = way == CaptureWay::FixedRectangle ? Setting::fixedRectangleToClipboard
                                 : way == CaptureWay::MarkedRegion ? Setting::markedRegionToClipboard
                                                                   : Setting::wholeDesktopToClipboard;
    settings_.set(setting, on);
}

// ---- Captures ----

// Tells the capture's outcome to whoever asked, once: the first outcome
// counts. A capture that ends without one (an error thrown past it) is told
// as refused with that error's text by capture(); one that ends quietly
// (the program closing) as refused.
class CaptureController::Outcome {
public:
    explicit Outcome(OutcomeReport report) : report_(std::move(report)) {}
    ~Outcome() { tell(CaptureOutcome::Kind::Refused, QStringLiteral("the capture did not run")); }
    Outcome(const Outcome&) = delete;
    Outcome& operator=(const Outcome&) = delete;

    void tell(CaptureOutcome::Kind kind, const QString& reason = QString()) {
        if (!report_)
            return;
        const OutcomeReport report = std::move(report_);
        report_ = nullptr;
        report(CaptureOutcome{kind, reason});
    }

private:
    OutcomeReport report_;
};

void CaptureController::refuse(Outcome* outcome, const QString& message) {
    if (outcome)
        outcome->tell(CaptureOutcome::Kind::Refused, message);
    dialogs_.showMessage(message);
}

bool CaptureController::imageFolderReady(Outcome* outcome) {
    if (imageFolderUsable(imageFolder_()))
        return true;
    refuse(outcome, CaptureMessages::folderMissing);
    return false;
}

void CaptureController::capture(CaptureWay way, CaptureTrigger trigger, OutcomeReport report) {
    Outcome outcome(std::move(report));
    if (ended_)
        return;
    // An error (the screen could not be read) is told, then shown as before.
    try {
        if (way == CaptureWay::MarkedRegion)
            captureMarkedRegion(trigger, 0, &outcome);
        else
            captureWithoutMarking(way, trigger, &outcome);
    } catch (const FotomaruError& e) {
        outcome.tell(CaptureOutcome::Kind::Refused, e.message());
        throw;
    } catch (const std::exception& e) {
        outcome.tell(CaptureOutcome::Kind::Refused, QString::fromLocal8Bit(e.what()));
        throw;
    }
}

void CaptureController::captureWithoutMarking(CaptureWay way, CaptureTrigger trigger, Outcome* outcome) {
    if (ended_ || !imageFolderReady(outcome))
        return;
    const bool wholeDesktop = way == CaptureWay::WholeDesktop;
    const FixedRectangle r = rectangle_;
    if (!wholeDesktop && !r.isSet()) {
        // The timer goes off before the message box opens, so that its ticks do
        // not pile up more boxes behind this one.
        intervalTimer_.switchOff();
        refuse(outcome, CaptureMessages::rectangleNotSet);
        return;
    }
    const CaptureRect fixed = CaptureRect::fromLeftTopSize(r.left, r.top, r.width, r.height);
    if (!wholeDesktop && exceedsCaptureBound(fixed)) {
        // Refused like a missing rectangle: every tick would ask for the same gigabytes.
        intervalTimer_.switchOff();
        refuse(outcome, CaptureMessages::rectangleTooLarge(r.width, r.height));
        return;
    }
    // The whole desktop is copied when either its own box or the fixed rectangle's is checked.
    const bool copy = copiesToClipboard(CaptureWay::FixedRectangle) ||
                      (wholeDesktop && copiesToClipboard(CaptureWay::WholeDesktop));
    Capture grabbed = wholeDesktop ? grabWholeDesktop(screen_, trigger) : grabFixedRectangle(screen_, fixed, trigger);
    const bool gotPicture = !grabbed.picture.isNull();
    queueSave(std::move(grabbed), copy);
    if (outcome) {
        if (gotPicture)
            outcome->tell(CaptureOutcome::Kind::Queued);
        else
            outcome->tell(CaptureOutcome::Kind::Refused, QStringLiteral("the screen gave no picture"));
    }
}

void CaptureController::captureMarkedRegion(CaptureTrigger trigger, int delayMs, Outcome* outcome) {
    if (ended_ || !imageFolderReady(outcome))
        return;
    CaptureSteps::blockingWait(200);
    QDateTime grabbedAt;
    // The delay belongs to this capture alone: one started while the picker is
    // open (a hotkey, a tick) neither waits for it nor takes it.
    std::optional<QImage> cut = CaptureSteps::markAndCut(screen_, openPickers_, delayMs, &grabbedAt);
    view_.showWindowWithoutActivating();
    if (cut) {
        queueSave(Capture{CaptureWay::MarkedRegion, trigger, grabbedAt, std::move(*cut)},
                  copiesToClipboard(CaptureWay::MarkedRegion));
        if (outcome)
            outcome->tell(CaptureOutcome::Kind::Queued);
    } else {
        if (outcome)
            outcome->tell(CaptureOutcome::Kind::Cancelled, QStringLiteral("cancelled"));
        emit captureFinished(false);
    }
    view_.showWindowWithoutActivating();
}

void CaptureController::queueSave(Capture capture, bool copyToClipboard) {
    const SaveSettings settings{imageFolder_(), imageFormatForIndex(imageFormatIndex_), copyToClipboard, {}};
    // Waits here only when the pending pictures fill their bound.
    saveQueue_->add(std::move(capture), settings);
}

void CaptureController::endCaptures() {
    ended_ = true;
    intervalTimer_.pause();
}

void CaptureController::writePendingSavesBeforeExit(int quietLimitMs) {
    int pending = saveQueue_->pendingCount();
    while (!saveQueue_->waitUntilIdleFor(quietLimitMs)) {
        const int now = saveQueue_->pendingCount();
        if (now >= pending)
            return;  // nothing finished for that long: the folder hangs
        pending = now;
    }
}

void CaptureController::finishPendingSaves() {
    saveQueue_->waitUntilIdle();
    reportFinishedSaves();
}

void CaptureController::reportFinishedSaves() {
    reportPosted_ = false;
    // One at a time: an error box opened here runs a nested event loop, in which
    // the next report may already be made; each is made once, in order.
    while (std::optional<WrittenCapture> done = saveQueue_->takeFinished()) {
        // The clipboard is the user-interface thread's; a clipboard we cannot
        // take never costs the image file, and a failed file still leaves the
        // picture on the clipboard.
        if (!done->clipboardImage.isNull())
            runHandler(dialogs_, [&] {
                if (!clipboard_.putImage(done->clipboardImage, done->clipboardPng))
                    dialogs_.showError(CaptureMessages::clipboardFailed);
            });
        if (!done->error.isEmpty()) {
            ++saveErrorsShown_;
            struct Closed {
                int& open;
                ~Closed() { --open; }
            } closed{saveErrorsShown_};
            dialogs_.showError(done->error);
            continue;
        }
        emit captureFinished(done->fileSaved);
    }
}
