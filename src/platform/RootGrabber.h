#pragma once
#include "platform/ShmSegment.h"
#include "platform/X11Display.h"
#include "platform/XPixelLayout.h"

#include <QImage>
#include <QRect>

#include <memory>
#include <optional>

// The root window grab. One X connection and one shared memory segment for the
// life of the grabber: attaching a new segment costs far more than the grab, so
// the segment is made once and again only when the root changes size. Without
// MIT-SHM (a remote display) plain GetImage requests are used instead.
//
// Where the server's pixels are already 32-bit 0x??RRGGBB words, the image a
// grab returns is the segment itself (no copy of the whole desktop is made):
// the image holds the segment while any copy of it lives, and a grab that
// finds it still held draws into a new segment instead, so an earlier
// snapshot never changes.
class RootGrabber {
public:
    explicit RootGrabber(bool allowSharedMemory = true) : allowShm_(allowSharedMemory) {}
    // The root window's rectangle; empty when the server cannot be reached.
    QRect rootRect();
    // The whole root (QImage::Format_RGB32, opaque). Throws FotomaruError.
    // The image may be the shared segment itself (see above).
    QImage grab();

    // For tests: whether the last grab went through shared memory, and the
    // server's id of the segment now attached (0 when none).
    bool lastGrabShared() const { return lastShared_; }
    uint32_t segmentId() const { return shm_ ? shm_->id() : 0; }

private:
    bool connect();
    std::optional<QSize> rootSize() const;
    XPixelLayout rootLayout() const;
    bool grabShared(QImage& image);
    bool grabPlain(QImage& image);
    QImage grabInPlace(QSize size);
    bool ensureSegment(size_t bytes);

    bool allowShm_;
    std::shared_ptr<X11Display> display_;
    std::shared_ptr<ShmSegment> shm_;
    bool useShm_ = false;
    bool lastShared_ = false;
    XPixelLayout layout_;
};
