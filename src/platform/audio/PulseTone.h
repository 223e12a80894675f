#pragma once
// A plain sine tone through the audio server, the way a beep is heard.
#include <cstdint>
#include <vector>

namespace PulseTone {

constexpr int kRate = 48000;

// The samples of a mono tone at `rate`, with short fades at both ends so the
// tone starts and stops without a click.
std::vector<int16_t> sineWave(int frequencyHz, int durationMs, int rate = kRate);

// Plays the tone and returns once it has been heard to its end. Returns false,
// without waiting long, when there is no audio server or it does not answer.
bool play(int frequencyHz, int durationMs);

}  // namespace PulseTone
