#pragma once
// Captures named by the label their file carries ("全画面(キー)"), for tests
// that run a capture the way its trigger would.
#include "capture/Capture.h"
#include "capture/CaptureController.h"
#include "support/FormFixture.h"

#include <utility>

// The capture way and trigger whose file label is `label`; the test ends when none has it.
inline std::pair<CaptureWay, CaptureTrigger> wayAndTriggerOf(const QString& label) {
    for (CaptureWay way : {CaptureWay::FixedRectangle, CaptureWay::MarkedRegion, CaptureWay::WholeDesktop})
        for (CaptureTrigger trigger : {CaptureTrigger::Key, CaptureTrigger::Button, CaptureTrigger::Timer})
            if (captureLabel(way, trigger) == label)
                return {way, trigger};
    qFatal("no capture is labelled %s", qPrintable(label));
    return {};
}

// Runs the capture labelled `label` now, as a hotkey or a timer tick does (the
// main window stays where it is), and waits until its file is written and
// reported (list, sound, or the error box). Errors of the grab escape.
inline void captureLabelled(CaptureController& controller, const QString& label) {
    const auto [way, trigger] = wayAndTriggerOf(label);
    controller.capture(way, trigger);
    controller.finishPendingSaves();
}

// A fixed rectangle as a QRect (left, top, width, height).
inline QRect fixedRectangleOf(const CaptureController& controller) {
    const FixedRectangle r = controller.fixedRectangle();
    return QRect(r.left, r.top, r.width, r.height);
}
inline void setFixedRectangle(CaptureController& controller, const QRect& r) {
    controller.setFixedRectangle({r.x(), r.y(), r.width(), r.height()});
}
