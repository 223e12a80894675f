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
    // Only the part of the root inside `area`, the same pixels as a whole grab
    // has there; a null image when none of `area` is on the root.
    QImage grabPart(const QRect& area);

    // For tests: whether the last grab went through shared memory, and the
    // server's id of the segment now attached (0 when none).
    bool lastGrabShared() const { return lastShared_; }
    uint32_t segmentId() const { return shm_ ? shm_->id() : 0; }

private:
    QImage grabArea(const std::optional<QRect>& area);
    bool connect();
    std::optional<QSize> rootSize() const;
    XPixelLayout rootLayout() const;
    bool grabShared(QSize root, QImage& image, QPoint origin);
    bool grabPlain(QImage& image, QPoint origin);
    QImage grabInPlace(QSize root, const QRect& part);
    bool ensureSegment(QSize root);

    bool allowShm_;
    std::shared_ptr<X11Display> display_;
    std::shared_ptr<ShmSegment> shm_;
    bool useShm_ = false;
    bool lastShared_ = false;
    XPixelLayout layout_;
};
