#pragma once
// The grab of the two captures that need no marking.
#include "capture/Capture.h"
#include "capture/CaptureCut.h"

class ScreenGrabber;

// The whole desktop, at the moment of the call.
Capture grabWholeDesktop(ScreenGrabber& screen, CaptureTrigger trigger);

// The fixed rectangle's image. Only the part of the desktop the rectangle
// covers is grabbed, and the rectangle is cut from that part: the same pixels
// as cut from a snapshot of the whole desktop, white where the rectangle
// leaves the desktop. An empty rectangle gives an empty picture.
Capture grabFixedRectangle(ScreenGrabber& screen, const CaptureRect& rect, CaptureTrigger trigger);
