#pragma once
// The monitors' PipeWire video streams of a ScreenCast session, connected
// while the program runs but paused between grabs, so the compositor copies
// nothing for us while we wait. A grab starts them, takes the first frame of
// each that came after the press (a compositor sends one at once when a
// stream starts), composes them, each at its monitor's place, and pauses them
// again. Runs its own PipeWire thread.
//
// Formats: 32-bit BGRx, BGRA, RGBx and RGBA in memory buffers (MemFd or
// MemPtr); GPU buffers (DMA-BUF) are not asked for, so the compositor hands
// memory it has copied into.
#include <QImage>
#include <QRect>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class PipeWireScreens final {
public:
    // One stream of the session: its node and where the desktop says the
    // monitor lies (position and size in the desktop's layout units).
    struct Stream {
        uint32_t nodeId = 0;
        QRect logical;
    };

    // Connects through the remote the portal opened (the descriptor is taken
    // over) and starts every stream. Null, with the reason in *error, when
    // PipeWire refuses.
    static std::unique_ptr<PipeWireScreens> open(int remoteFd, const std::vector<Stream>& streams, QString* error);
    ~PipeWireScreens();
    PipeWireScreens(const PipeWireScreens&) = delete;
    PipeWireScreens& operator=(const PipeWireScreens&) = delete;

    // The desktop rectangle in the monitors' pixels, once every stream has
    // said its frame size (waits up to waitMs for that). Empty before.
    QRect desktopRect(int waitMs);
    // Frames made after this call composed over the area, an opaque
    // Format_RGB32 picture. Waits up to waitMs for every stream's frame. A
    // null image with the reason in *error when a stream failed or stayed
    // silent.
    QImage grab(const QRect& area, int waitMs, QString* error);
    // Frames received from the compositor since open, every stream together.
    uint64_t framesReceived();

    struct State;

private:
    explicit PipeWireScreens(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};
