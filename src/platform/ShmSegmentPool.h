#pragma once
#include "platform/ShmSegment.h"
#include "platform/X11Display.h"

#include <QImage>

#include <memory>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// The shared memory segments of one X connection, so that a grab's picture can
// be the segment the server drew into (no copy of the whole desktop) while the
// next grab still finds a segment ready for it.
//
// A grab takes a free segment, or makes one when every segment is held by a
// picture still waiting to be saved. The picture gives its segment back when
// its last copy goes, which may be on any thread. A returned segment is kept
// when no other is free, else let go: at most one free segment stays attached
// between captures, so an idle program holds one desktop's worth of shared
// memory, and a single capture never holds two.
class ShmSegmentPool : public std::enable_shared_from_this<ShmSegmentPool> {
public:
    // How many free segments are kept between grabs.
    static constexpr size_t kMaxFree = 1;

    // Fills a new spare once, so that its pages exist before a grab needs it.
    using Warm = std::function<void(ShmSegment&)>;
    explicit ShmSegmentPool(std::shared_ptr<X11Display> display) : display_(std::move(display)) {}
    ~ShmSegmentPool();
    ShmSegmentPool(const ShmSegmentPool&) = delete;
    ShmSegmentPool& operator=(const ShmSegmentPool&) = delete;

    // A segment of `bytes` for one grab: a free one, else a new one. Free
    // segments of another size (the root changed size) are let go. Nullptr
    // when the server cannot share memory with us.
    std::unique_ptr<ShmSegment> take(size_t bytes, const Warm& warm = {});
    // A segment back from a grab (kept or let go, see above).
    void giveBack(std::unique_ptr<ShmSegment> segment);
    // An image over the segment's first bytes that gives the segment back when
    // its last copy goes.
    QImage imageOver(std::unique_ptr<ShmSegment> segment, QSize size, qsizetype stride, QImage::Format format);

    // For tests: the server's ids of the free segments.
    std::vector<uint32_t> freeIds() const;

private:
    void makeSpare(size_t bytes, Warm warm);
    void spareNotWanted();
    void keep(std::unique_ptr<ShmSegment> segment, bool untouched);
    const std::shared_ptr<X11Display> display_;
    std::thread spareMaker_;
    bool makingSpare_ = false;  // under mutex_
    mutable std::mutex mutex_;
    size_t bytes_ = 0;  // the size the latest grab asked for
    std::vector<std::unique_ptr<ShmSegment>> free_;
    std::vector<uint32_t> untouchedSpares_;  // free spares this process has not yet drawn into
};
