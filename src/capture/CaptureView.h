#pragma once
// What the capture controller shows of its state, and the main window's part
// in a capture (out of the picture and back). Pure display: nothing here runs
// a handler.
#include "capture/Capture.h"

#include <QStringList>

class CaptureView {
public:
    virtual ~CaptureView() = default;

    // The main window out of the picture, and back to normal and active.
    virtual void minimiseWindow() = 0;
    virtual void restoreWindow() = 0;
    // Shows a hidden main window without activating it; a minimised one stays minimised.
    virtual void showWindowWithoutActivating() = 0;

    // The fixed rectangle as text ("[X]10 [Y]10 [幅]40 [高]50").
    virtual void showFixedRectangle(const QString& text) = 0;
    virtual void showImageFormats(const QStringList& names) = 0;
    // -1: no selection.
    virtual void showImageFormat(int index) = 0;
    virtual void showCopyToClipboard(CaptureWay way, bool on) = 0;

    // The interval timer: its list, selection, switch, unit and whether its
    // controls can be used.
    virtual void showTimerEntries(const QStringList& entries) = 0;
    virtual void showTimerEntry(int index) = 0;
    virtual void showTimerOn(bool on) = 0;
    virtual void showTimerControlsEnabled(bool enabled) = 0;
    // "秒毎" in red or "分毎" in the normal colour.
    virtual void showTimerUnit(bool seconds) = 0;
};
