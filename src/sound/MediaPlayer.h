#pragma once
#include <QString>

// Plays one MP3 file at a time through the audio server.
class MediaPlayer {
public:
    virtual ~MediaPlayer() = default;
    QString FileName;
};
