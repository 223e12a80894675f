#pragma once
// The desktop's own event sounds (freedesktop sound theme through libcanberra).

namespace SystemSound {

enum class Kind {
    Default,   // the desktop's default sound ("bell")
    Critical,  // the critical-stop sound ("dialog-error")
};

// Asks for the sound and returns at once; it plays on a background thread.
// Without an audio server nothing is heard; a server that comes back is used
// again (each sound makes its own connection).
void play(Kind kind);

// True when every request so far has been handed to the audio server (or
// given up): nothing waits or is being connected. Sounds may still be heard.
bool idle();

// The event id of the freedesktop sound theme that stands for `kind`.
const char* eventId(Kind kind);

}  // namespace SystemSound
