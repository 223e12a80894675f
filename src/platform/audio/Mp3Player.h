#pragma once
// Plays one MP3 file at a time: libmpg123 decodes, a worker thread feeds the
// audio server. Opening checks the file at once, so a missing or unplayable
// file is reported when it is opened, not later.
#include <QString>

#include <atomic>
#include <memory>
#include <thread>

class PulseOutput;

class Mp3Player {
public:
    Mp3Player();
    ~Mp3Player();  // stops and closes
    Mp3Player(const Mp3Player&) = delete;
    Mp3Player& operator=(const Mp3Player&) = delete;

    // Opens the file and checks that it holds MP3 audio. Throws FotomaruError
    // whose text names the file and the reason. An open file is closed first.
    void open(const QString& path);
    // Starts playback from the beginning and returns at once; what is playing
    // stops first. Does nothing when no file is open or there is no audio server.
    void play();
    // Stops playback (the sound ends at once) and closes the file. Does nothing
    // when no file is open.
    void close();

    bool isOpen() const;
    // True while the worker still plays (tests).
    bool isPlaying() const;

    struct Decoder;

private:
    void stop();

    std::unique_ptr<Decoder> decoder_;
    std::unique_ptr<PulseOutput> output_;
    std::thread worker_;
    std::shared_ptr<std::atomic<bool>> playing_;
};
