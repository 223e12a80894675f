/*
 * Plays 16-bit PCM through a PulseAudio server, on a main loop that turns only inside waitUntil().
 * open() connects a context and then a stream on it; write() and drain() need that stream, and all
 * three wait by turning the loop until their condition holds, the deadline passes, the connection
 * fails or interrupt() is called. The loop has no lock of its own, so one thread at a time may use
 * the object; interrupt() alone may come from another thread meanwhile.
 */
#include "platform/audio/PulseOutput.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <climits>

PulseOutput::PulseOutput() : loop_(pa_mainloop_new()) {}

PulseOutput::~PulseOutput() {
    disconnect();
    if (loop_)
        pa_mainloop_free(loop_);
}

bool PulseOutput::failed() const {
    if (context_ && !PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)))
        return true;
    return stream_ && !PA_STREAM_IS_GOOD(pa_stream_get_state(stream_));
}

// The condition is tested first, so one that already holds succeeds even after the deadline or an
// interrupt.
bool PulseOutput::waitUntil(const std::function<bool()>& done, Clock::time_point deadline) {
    for (;;) {
        if (done())
            return true;
        if (failed() || interrupted_.load())
            return false;
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        // The timeout is an int of microseconds: a wait beyond INT_MAX (about 35 minutes) is cut
        // to that, and the loop goes round again.
        if (pa_mainloop_prepare(loop_, int(std::min<long long>(left, INT_MAX))) < 0 || pa_mainloop_poll(loop_) < 0 ||
            pa_mainloop_dispatch(loop_) < 0)
            return false;
    }
}

bool PulseOutput::open(const char* streamName, int rate, int channels, int bufferMs, Clock::time_point deadline) {
    if (!loop_ || context_)
        return false;
    context_ = pa_context_new(pa_mainloop_get_api(loop_), "Fotomaru");
    if (!context_)
        return false;
    // Never start a server of our own: without one the program stays silent.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return false;
    if (!waitUntil([this] { return pa_context_get_state(context_) == PA_CONTEXT_READY; }, deadline))
        return false;

    pa_sample_spec sampleSpec;
    sampleSpec.format = PA_SAMPLE_S16LE;
    sampleSpec.rate = uint32_t(rate);
    sampleSpec.channels = uint8_t(channels);
    if (!pa_sample_spec_valid(&sampleSpec))
        return false;
    stream_ = pa_stream_new(context_, streamName, &sampleSpec, nullptr);
    if (!stream_)
        return false;
    pa_buffer_attr attr;
    attr.maxlength = uint32_t(-1);
    // The queue length wanted in the server, in bytes: 1000 ms of 44100 Hz stereo is 44100 * 2 * 2
    // = 176400.
    attr.tlength = uint32_t(pa_usec_to_bytes(pa_usec_t(bufferMs) * PA_USEC_PER_MSEC, &sampleSpec));
    attr.prebuf = uint32_t(-1);
    attr.minreq = uint32_t(-1);
    attr.fragsize = uint32_t(-1);
    if (pa_stream_connect_playback(stream_, nullptr, &attr, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr) < 0)
        return false;
    return waitUntil([this] { return pa_stream_get_state(stream_) == PA_STREAM_READY; }, deadline);
}

bool PulseOutput::write(const void* data, std::size_t bytes, Clock::time_point deadline) {
    if (!stream_)
        return false;
    const auto* p = static_cast<const char*>(data);
    while (bytes > 0) {
        std::size_t room = 0;
        const bool ready = waitUntil(
            [&] {
                // size_t(-1) means an error; taken as room, it would let all remaining bytes
                // through at once.
                room = pa_stream_writable_size(stream_);
                return room > 0 && room != std::size_t(-1);
            },
            deadline);
        if (!ready)
            return false;
        const std::size_t n = std::min(room, bytes);
        if (pa_stream_write(stream_, p, n, nullptr, 0, PA_SEEK_RELATIVE) < 0)
            return false;
        p += n;
        bytes -= n;
    }
    return true;
}

bool PulseOutput::drain(Clock::time_point deadline) {
    if (!stream_)
        return false;
    int result = 0;  // 1 drained, -1 failed
    pa_operation* op = pa_stream_drain(
        stream_, [](pa_stream*, int success, void* userdata) { *static_cast<int*>(userdata) = success ? 1 : -1; },
        &result);
    if (!op)
        return false;
    const bool answered = waitUntil([&] { return result != 0; }, deadline);
    if (!answered)
        pa_operation_cancel(op);  // the callback must not run after `result` is gone
    pa_operation_unref(op);
    return answered && result > 0;
}

// The stream goes before the context it was made on. Clearing both pointers makes a repeated call,
// such as the destructor's, harmless.
void PulseOutput::disconnect() {
    if (stream_) {
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
        stream_ = nullptr;
    }
    if (context_) {
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        context_ = nullptr;
    }
}

// The flag is set before the wakeup, so a poll that returns because of it finds the flag in the
// next round of waitUntil().
void PulseOutput::interrupt() {
    interrupted_.store(true);
    if (loop_)
        pa_mainloop_wakeup(loop_);
}
