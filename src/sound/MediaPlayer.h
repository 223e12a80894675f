#pragma once
#include "platform/Mp3Player.h"

#include <QString>

// The main window's invisible media player: set FileName, then Close, Open
// and Play, as a capture does.
class MediaPlayer {
public:
    QString FileName;

    // Stops and closes what is open; nothing when nothing is.
    void Close() { player_.close(); }
    // Opens FileName. A missing or unplayable file raises an error naming the
    // file and the reason.
    void Open() { player_.open(FileName); }
    // Plays from the beginning and returns at once; its own failures are ignored.
    void Play() { player_.play(); }

    bool isOpen() const { return player_.isOpen(); }
    bool isPlaying() const { return player_.isPlaying(); }

private:
    Mp3Player player_;
};
