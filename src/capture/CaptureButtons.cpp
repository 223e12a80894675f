// The capture buttons with their delays, and the interval timer's tick.
#include "capture/CaptureController.h"

#include "capture/CaptureMessages.h"
#include "capture/CaptureSteps.h"
#include "capture/CaptureView.h"
#include "platform/DialogService.h"
#include "platform/HandlerGuard.h"

void CaptureController::shootFixedRectangle() {
    // No folder check here: the capture makes it, after the window has gone.
    view_.minimiseWindow();
    CaptureSteps::blockingWait(200);
    captureWithoutMarking(CaptureWay::FixedRectangle, CaptureTrigger::Button);
    CaptureSteps::blockingWait(200);
    view_.restoreWindow();
}

void CaptureController::captureMarkedRegionByButton(int delayMs) {
    if (!imageFolderReady())
        return;
    view_.minimiseWindow();
    CaptureSteps::blockingWait(200);
    // The delay comes after the marking: the marked part is grabbed afresh.
    captureMarkedRegion(CaptureTrigger::Button, delayMs);
    CaptureSteps::blockingWait(200);
    view_.restoreWindow();
}

void CaptureController::captureWholeDesktopByButton(int delayMs) {
    if (!imageFolderReady())
        return;
    view_.minimiseWindow();
    CaptureSteps::blockingWait(200);
    CaptureSteps::blockingWait(delayMs);
    captureWithoutMarking(CaptureWay::WholeDesktop, CaptureTrigger::Button);
    CaptureSteps::blockingWait(200);
    view_.restoreWindow();
}

void CaptureController::timerTick() {
    // A tick that falls due while an earlier tick still shows its message (or
    // an error of its capture, also one whose file failed in the background)
    // is skipped: boxes must not pile up one a second.
    if (ended_ || tickRunning_ || saveErrorsShown_ > 0)
        return;
    tickRunning_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{tickRunning_};

    if (!imageFolderUsable(imageFolder_())) {
        intervalTimer_.pause();
        dialogs_.showMessage(CaptureMessages::folderMissing);
        intervalTimer_.switchOff();
        return;
    }
    if (rectangle_.isSet()) {
        // The main window stays as it is: it may be part of the image.
        runHandler(dialogs_, [this] { captureWithoutMarking(CaptureWay::FixedRectangle, CaptureTrigger::Timer); });
        return;
    }
    intervalTimer_.pause();
    dialogs_.showMessage(CaptureMessages::rectangleNotSet);
    intervalTimer_.switchOff();
}
