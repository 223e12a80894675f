#pragma once
#include <QStringList>

// How the capture sound shows its state in the main window. Pure display: an
// implementation sets its controls without running their handlers.
class CaptureSoundView {
public:
    virtual ~CaptureSoundView() = default;
    // The sound list's entries; the first entry is selected afterwards.
    virtual void showSoundNames(const QStringList& names) = 0;
    // The sound switch, and whether the list, the play button and the random
    // sound link can be used.
    virtual void showSoundEnabled(bool on) = 0;
    // The selected entry of the sound list (-1: none).
    virtual void showSelectedSound(int index) = 0;
};
