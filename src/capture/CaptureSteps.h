#pragma once
// Steps shared by the region picker's callers and the capture buttons.
#include "capture/RegionPicker.h"

#include <QDateTime>
#include <QImage>
#include <QString>

#include <optional>

class ScreenGrabber;

namespace CaptureSteps {

// A plain blocking wait on the UI thread. Requests made just before (a
// minimise, a hide) reach the X server first, so the window manager acts on
// them while we wait.
void blockingWait(int ms);

// The fixed rectangle as lbl_XYWH shows it: "[X]10 [Y]10 [幅]40 [高]50".
QString rectangleText(int left, int top, int width, int height);

// The each-time capture's marking: grabs the desktop, shows the picker and,
// when the user marked two points, cuts the normalised rectangle out of the
// snapshot. With delayMs > 0 the rectangle is cut from a fresh grab taken
// that long after the marking instead. nullopt when the user cancelled.
// `grabbedAt`, when given, receives the moment of the grab that was cut.
std::optional<QImage> markAndCut(ScreenGrabber& screen, OpenPickers& openPickers, int delayMs, QDateTime* grabbedAt = nullptr);

}  // namespace CaptureSteps
