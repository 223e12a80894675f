#pragma once
#include "platform/x11/ShmSegmentPool.h"
#include "platform/x11/SparePictureBuffer.h"
#include "platform/x11/X11Display.h"
#include "platform/x11/XPixelLayout.h"

#include <QImage>
#include <QRect>

#include <memory>
#include <optional>
#include <vector>

// The root window grab. One X connection for the life of the grabber, and its
// shared memory segments kept in a pool (see ShmSegmentPool): attaching a new
// segment, and the server's first touch of it, cost far more than a grab, so
// segments are made ahead and reused (made again only when the root changes
// size). Without MIT-SHM (a remote display) plain GetImage requests are used
// instead.
//
// Where the server's pixels are already 32-bit 0x??RRGGBB words, the image a
// grab of the whole root returns is the segment itself (no copy of the whole
// desktop is made): the image holds the segment while any copy of it lives,
// and the next grab draws into another segment, so an earlier snapshot never
// changes. When no other segment is free, the picture is copied out instead,
// so that the next press still finds one ready, into memory made ready
// beside the segments and again after each press that took it (see
// SparePictureBuffer). A part is always copied out, and
// its segment is free again at once.
class RootGrabber {
public:
    explicit RootGrabber(bool allowSharedMemory = true) : allowShm_(allowSharedMemory) {}
    // Connects and starts making the segments for the first grabs, in the
    // background; false when the server cannot be reached.
    bool prepare();
    // The root window's rectangle; empty when the server cannot be reached.
    QRect rootRect();
    // The whole root (QImage::Format_RGB32, opaque). Throws FotomaruError.
    // The image may be the shared segment itself (see above).
    QImage grab();
    // Only the part of the root inside `area`, the same pixels as a whole grab
    // has there; a null image when none of `area` is on the root.
    QImage grabPart(const QRect& area);

    // For tests: whether the last grab went through shared memory, the
    // server's id of the segment it used (0 when none), and the ids of the
    // free segments kept for the next grabs.
    bool lastGrabShared() const { return lastShared_; }
    uint32_t segmentId() const { return lastSegment_; }
    std::vector<uint32_t> freeSegmentIds() const { return pool_ ? pool_->freeIds() : std::vector<uint32_t>(); }
    // For tests: waits until the segments made ahead are ready.
    void waitUntilPrepared() const {
        if (pool_)
            pool_->waitUntilPrepared();
    }
    // For tests: whether the last whole-root grab's picture was copied out of its segment.
    bool lastGrabCopied() const { return lastCopied_; }
    // For tests: the size of the memory made or being made for the next
    // copied picture (empty when none).
    QSize spareSize() const { return spare_.heldSize(); }

private:
    QImage grabArea(const std::optional<QRect>& area);
    bool connect();
    std::optional<QSize> rootSize() const;
    XPixelLayout rootLayout() const;
    bool grabShared(QSize root, QImage& image, QPoint origin);
    bool grabPlain(QImage& image, QPoint origin);
    QImage grabInPlace(QSize root, const QRect& part);
    // Whether a whole-root picture can be its segment (the server's pixels are ours).
    bool inPlaceLayout(QSize root) const;
    size_t segmentBytes(QSize root) const;
    // Keeps the pool making segments for a root of this size.
    void prepareSegments(QSize root);
    // A segment for one grab (see ShmSegmentPool::take).
    ShmSegmentPool::Taken takeSegment(QSize root);

    bool allowShm_;
    std::shared_ptr<X11Display> display_;
    std::shared_ptr<ShmSegmentPool> pool_;
    uint32_t lastSegment_ = 0;
    bool useShm_ = false;
    bool lastShared_ = false;
    bool lastCopied_ = false;
    XPixelLayout layout_;
    SparePictureBuffer spare_;
};
