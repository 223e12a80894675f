#pragma once
#include "platform/ShmSegment.h"
#include "platform/X11Display.h"

#include <QImage>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The shared memory segments of one X connection, so that a grab's picture can
// be the segment the server drew into (no copy of the whole desktop) while the
// next grab still finds a segment ready for it.
//
// A grab takes a free segment, or makes one when every segment is held by a
// picture still waiting to be saved. Making one in the grab's path is slow (the
// server's first touch of 33 MB at 4K takes 60-70 ms), so when a grab leaves no
// free segment and is given a way to warm one, a spare is made at once on a
// thread of its own and warmed. A picture gives its segment back when its last
// copy goes, which may be on any thread.
//
// Between grabs up to kMaxFree free segments stay attached, so that captures
// close together (a burst, a short timer) find a warmed spare instead of each
// warming a new one (which costs the server and the cores as much as a slow
// grab). Once no grab has come for `spareKeptFor`, only one stays: one this
// process has already drawn into, as it draws into it again without first
// touching its pages.
class ShmSegmentPool : public std::enable_shared_from_this<ShmSegmentPool> {
public:
    static constexpr size_t kMaxFree = 2;
    static constexpr std::chrono::milliseconds kSpareKeptFor{60'000};

    // Fills a new spare once, so that its pages exist before a grab needs it.
    using Warm = std::function<void(ShmSegment&)>;
    explicit ShmSegmentPool(std::shared_ptr<X11Display> display,
                            std::chrono::milliseconds spareKeptFor = kSpareKeptFor)
        : display_(std::move(display)), spareKeptFor_(spareKeptFor) {}
    ~ShmSegmentPool();
    ShmSegmentPool(const ShmSegmentPool&) = delete;
    ShmSegmentPool& operator=(const ShmSegmentPool&) = delete;

    // A segment of `bytes` for one grab: a free one (one drawn into before
    // first), else a new one. Free segments of another size (the root changed
    // size) are let go. Nullptr when the server cannot share memory with us.
    std::unique_ptr<ShmSegment> take(size_t bytes, const Warm& warm = {});
    // A segment back from a grab (kept or let go, see above).
    void giveBack(std::unique_ptr<ShmSegment> segment);
    // An image over the segment's first bytes that gives the segment back when
    // its last copy goes.
    QImage imageOver(std::unique_ptr<ShmSegment> segment, QSize size, qsizetype stride, QImage::Format format);

    // For tests: the server's ids of the free segments.
    std::vector<uint32_t> freeIds() const;

private:
    using Clock = std::chrono::steady_clock;
    void makeSpare(size_t bytes, Warm warm);
    void spareDone();
    // `drawnInto`: by this process (a grab's), not a spare only the server has filled.
    void keep(std::unique_ptr<ShmSegment> segment, bool drawnInto);
    void trimWhenIdle();
    const std::shared_ptr<X11Display> display_;
    const std::chrono::milliseconds spareKeptFor_;
    std::thread spareMaker_;
    std::thread trimmer_;  // started with the first second free segment
    std::condition_variable wake_;
    bool stopping_ = false;     // under mutex_
    bool makingSpare_ = false;  // under mutex_
    mutable std::mutex mutex_;
    size_t bytes_ = 0;  // the size the latest grab asked for
    Clock::time_point lastTake_;
    struct FreeSegment {
        std::unique_ptr<ShmSegment> segment;
        bool drawnInto = false;
    };
    std::vector<FreeSegment> free_;  // those drawn into first
};
