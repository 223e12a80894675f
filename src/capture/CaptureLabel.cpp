/*
 * Builds the label that captureFileName puts into a file name: the way of capture, then its
 * trigger in brackets.
 */
#include "capture/Capture.h"

QString captureLabel(CaptureWay way, CaptureTrigger trigger) {
    // Any trigger other than Key or Button gets the timer's suffix.
    const QString suffix = trigger == CaptureTrigger::Key      ? QStringLiteral("(キー)")
                           : trigger == CaptureTrigger::Button ? QStringLiteral("(ボタン)")
                                                               : QStringLiteral("(タイマー)");
    switch (way) {
    case CaptureWay::FixedRectangle:
        return QStringLiteral("固定範囲") + suffix;
    case CaptureWay::MarkedRegion:
        // The key names the marking in full; the button's name is the short one.
        return (trigger == CaptureTrigger::Button ? QStringLiteral("毎回範囲") : QStringLiteral("毎回範囲指定")) +
               suffix;
    case CaptureWay::WholeDesktop:
        break;
    }
    // Outside the switch, so that every path returns a label.
    return QStringLiteral("全画面") + suffix;
}
