#pragma once
// One playback stream to the desktop's audio server (PulseAudio, or PipeWire's
// PulseAudio service), on a private main loop that only the calling thread
// turns. Every wait has a deadline, so a frozen server never holds a thread
// for the library's own 30 s timeout, and another thread can interrupt a wait.
// A new connection is made for each stream: a server that died and came back
// is simply used again.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>

struct pa_mainloop;
struct pa_context;
struct pa_stream;

class PulseOutput {
public:
    using Clock = std::chrono::steady_clock;

    PulseOutput();
    ~PulseOutput();  // disconnects: what is still queued stops at once
    PulseOutput(const PulseOutput&) = delete;
    PulseOutput& operator=(const PulseOutput&) = delete;

    // Connects and opens a stream of signed 16-bit little-endian samples whose
    // server-side buffer holds about `bufferMs`; playback starts once it is full
    // (or when drained). False when there is no server, it refused, or it did
    // not answer in time.
    bool open(const char* streamName, int rate, int channels, int bufferMs, Clock::time_point deadline);
    // Queues the bytes, waiting for room in the server's buffer.
    bool write(const void* data, std::size_t bytes, Clock::time_point deadline);
    // Waits until everything queued has been played.
    bool drain(Clock::time_point deadline);
    // Ends the stream and the connection (the destructor does this too).
    void disconnect();

    // Thread-safe: makes the current wait and every later one return false at once.
    void interrupt();

private:
    bool waitUntil(const std::function<bool()>& done, Clock::time_point deadline);
    bool failed() const;

    pa_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    std::atomic<bool> interrupted_{false};
};
