#pragma once
#include "platform/x11/ShmSegment.h"
#include "platform/x11/X11Display.h"

#include <QImage>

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
// A new segment is slow to grab into: the server touches each of its pages
// for the first time, one fault at a time (60-70 ms for the 33 MB of a 4K
// root, and the server serves no other program meanwhile). So the segments are
// made before any press needs them: kReady of them, on a thread of their own,
// each warmed by the server a band at a time, and then kept for the life of
// the pool. No segment is made while presses come: a grab that takes the last
// free segment has its picture copied out of it and gives it back at once
// (copying costs this process a little time, the server none), so every press
// of a burst finds a warmed segment. A picture held in a segment gives it back
// when its last copy goes, which may be on any thread.
class ShmSegmentPool : public std::enable_shared_from_this<ShmSegmentPool> {
public:
    // Segments made ahead and kept: the first press's picture stays in one, and
    // the other is there for the next press.
    static constexpr size_t kReady = 2;

    // Fills a new segment once, so that its pages exist before a grab needs it.
    using Warm = std::function<void(ShmSegment&)>;
    explicit ShmSegmentPool(std::shared_ptr<X11Display> display) : display_(std::move(display)) {}
    ~ShmSegmentPool();
    ShmSegmentPool(const ShmSegmentPool&) = delete;
    ShmSegmentPool& operator=(const ShmSegmentPool&) = delete;

    // Makes segments of `bytes` in the background, each warmed, until kReady
    // of that size are alive (free or held by a picture). Segments of another
    // size (the root changed size) are let go.
    void prepare(size_t bytes, Warm warm);

    struct Taken {
        std::unique_ptr<ShmSegment> segment;  // nullptr when the server cannot share memory with us
        // No other segment is free or being made: the grab's picture is copied
        // out and the segment given back at once.
        bool last = false;
    };
    // A segment of `bytes` for one grab: a free one; while one is being made
    // and none is free, that one once it is ready; else a new one, made now.
    Taken take(size_t bytes);
    // A segment back from a grab or a picture.
    void giveBack(std::unique_ptr<ShmSegment> segment);
    // An image over the segment's first bytes that gives the segment back when
    // its last copy goes.
    QImage imageOver(std::unique_ptr<ShmSegment> segment, QSize size, qsizetype stride, QImage::Format format);

    // For tests: the server's ids of the free segments; waits until the
    // segments being made are ready.
    std::vector<uint32_t> freeIds() const;
    void waitUntilPrepared() const;

private:
    void makeSegments();
    // Takes the segments of another size out of the free list (let go by the caller).
    std::vector<std::unique_ptr<ShmSegment>> setSize(size_t bytes);
    const std::shared_ptr<X11Display> display_;
    std::thread maker_;
    mutable std::condition_variable changed_;
    mutable std::mutex mutex_;
    bool stopping_ = false;  // under mutex_, as all below
    bool making_ = false;
    size_t bytes_ = 0;  // the size of the root's segments
    size_t alive_ = 0;  // segments of that size: free, held, or being made
    Warm warm_;         // for segments of that size
    std::vector<std::unique_ptr<ShmSegment>> free_;
};
