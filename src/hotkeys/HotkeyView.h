#pragma once
// What the hotkey service shows: the key and modifier lists of the three
// capture ways and their selections. Pure display.
#include "capture/Capture.h"
#include "hotkeys/HotkeyTables.h"

#include <QStringList>

class HotkeyView {
public:
    virtual ~HotkeyView() = default;
    // Fills the key list and the modifier list of every capture way.
    virtual void showHotkeyLists(const QStringList& keys, const QStringList& modifiers) = 0;
    // -1 leaves a list without a selection.
    virtual void showHotkeySelection(CaptureWay way, Hotkeys::Selection selection) = 0;
};
