/*
 * Builds a mono sine tone in memory, then plays it through a PulseOutput in one blocking call.
 */
#include "platform/audio/PulseTone.h"

#include "platform/audio/PulseOutput.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace PulseTone {

std::vector<int16_t> sineWave(int frequencyHz, int durationMs, int rate) {
    // Multiplied in 64 bits, since 48000 * 60000 ms already overflows an int. A negative duration
    // gives no samples.
    const int count = int(std::int64_t(rate) * std::max(durationMs, 0) / 1000);
    const int fade = std::min(rate * 5 / 1000, count / 2);  // 5 ms
    constexpr double amplitude = 0.4 * 32767.0;
    std::vector<int16_t> samples(std::size_t(std::max(count, 0)));
    const double step = 2.0 * std::numbers::pi * frequencyHz / rate;
    for (int i = 0; i < count; ++i) {
        double gain = 1.0;
        // Distance to the nearer end, so one formula fades both in and out, from gain 0 at the
        // outermost samples. When fade is 0 the branch is never taken, which also avoids dividing
        // by zero.
        const int edge = std::min(i, count - 1 - i);
        if (edge < fade)
            gain = 0.5 - 0.5 * std::cos(std::numbers::pi * edge / fade);
        samples[std::size_t(i)] = int16_t(std::lround(amplitude * gain * std::sin(step * i)));
    }
    return samples;
}

bool play(int frequencyHz, int durationMs) {
    using Clock = PulseOutput::Clock;
    const std::vector<int16_t> samples = sineWave(frequencyHz, durationMs);
    // Bounded waits: a frozen server costs at most about a second.
    const auto start = Clock::now();
    PulseOutput out;
    // The whole tone fits the server's buffer: written at once, it cannot break up.
    if (!out.open("Fotomaru tone", kRate, 1, std::max(durationMs, 20), start + std::chrono::milliseconds(1000)))
        return false;
    // Counted from after the connection, so slow connecting takes nothing from the playing time.
    const auto end = Clock::now() + std::chrono::milliseconds(durationMs + 1000);
    return out.write(samples.data(), samples.size() * sizeof(int16_t), end) && out.drain(end);
}

}  // namespace PulseTone
