#include "platform/x11/ShmSegmentPool.h"

#include "platform/process/LargeBuffers.h"

#include <utility>

ShmSegmentPool::~ShmSegmentPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    // The maker finishes the segment in hand and lets it go.
    if (maker_.joinable())
        maker_.join();
}

std::vector<std::unique_ptr<ShmSegment>> ShmSegmentPool::setSize(size_t bytes) {
    std::vector<std::unique_ptr<ShmSegment>> stale;
    if (bytes == bytes_)
        return stale;
    bytes_ = bytes;
    alive_ = 0;  // those of the old size are let go as they come back
    stale = std::move(free_);
    free_.clear();
    return stale;
}

void ShmSegmentPool::prepare(size_t bytes, Warm warm) {
    std::vector<std::unique_ptr<ShmSegment>> stale;  // let go outside the lock
    {
        std::lock_guard lock(mutex_);
        stale = setSize(bytes);
        warm_ = std::move(warm);
        if (stopping_ || making_ || alive_ >= kReady)
            return;
        making_ = true;
    }
    if (maker_.joinable())
        maker_.join();  // it has made its last segment
    maker_ = std::thread([this] { makeSegments(); });
}

void ShmSegmentPool::makeSegments() {
    std::unique_lock lock(mutex_);
    while (!stopping_ && alive_ < kReady) {
        const size_t bytes = bytes_;
        const Warm warm = warm_;
        ++alive_;
        lock.unlock();
        std::unique_ptr<ShmSegment> segment = ShmSegment::create(display_->connection(), bytes);
        if (segment) {
            // Its pages are made here in one call, and the server's warming
            // then only maps them; this process reads them without faults too.
            prefaultBuffer(segment->data(), bytes);
            if (warm)
                warm(*segment);
            // Read once here, off the presses' path: on a virtual machine the
            // first read of each page cost the copy of the first copied
            // picture 40-60 ms, the populated mapping above notwithstanding.
            readEveryPage(segment->data(), bytes);
        }
        lock.lock();
        const bool current = bytes == bytes_;
        if (segment && current && !stopping_) {
            free_.push_back(std::move(segment));
            changed_.notify_all();
            continue;
        }
        if (current)
            --alive_;
        if (!segment)
            break;  // no memory, or the server shares none with us: grabs make their own
        lock.unlock();
        segment.reset();  // of a size no grab asks for any more
        lock.lock();
    }
    making_ = false;
    changed_.notify_all();
}

ShmSegmentPool::Taken ShmSegmentPool::take(size_t bytes) {
    std::vector<std::unique_ptr<ShmSegment>> stale;  // let go outside the lock
    Taken taken;
    {
        std::unique_lock lock(mutex_);
        stale = setSize(bytes);
        // One being made is ready sooner than a new one, and the server warms
        // it a band at a time instead of in the grab.
        changed_.wait(lock, [this] { return !free_.empty() || !making_ || stopping_; });
        if (!free_.empty()) {
            taken.segment = std::move(free_.front());
            free_.erase(free_.begin());
            taken.last = free_.empty() && !making_;  // one being made is the next press's
            return taken;
        }
        ++alive_;
    }
    taken.segment = ShmSegment::create(display_->connection(), bytes);
    taken.last = true;
    if (!taken.segment) {
        std::lock_guard lock(mutex_);
        if (bytes == bytes_)
            --alive_;
    }
    return taken;
}

void ShmSegmentPool::giveBack(std::unique_ptr<ShmSegment> segment) {
    std::unique_ptr<ShmSegment> letGo;  // detached outside the lock
    std::lock_guard lock(mutex_);
    if (segment->size() != bytes_) {
        letGo = std::move(segment);
    } else if (stopping_ || free_.size() >= kReady) {
        letGo = std::move(segment);
        --alive_;
    } else {
        free_.push_back(std::move(segment));
        changed_.notify_all();
    }
}

namespace {
// What an image made over a segment holds: the segment and the pool it goes back to.
struct SegmentLease {
    std::shared_ptr<ShmSegmentPool> pool;
    std::unique_ptr<ShmSegment> segment;
};
void endLease(void* opaque) {
    auto* lease = static_cast<SegmentLease*>(opaque);
    lease->pool->giveBack(std::move(lease->segment));
    delete lease;
}
}  // namespace

QImage ShmSegmentPool::imageOver(std::unique_ptr<ShmSegment> segment, QSize size, qsizetype stride,
                                 QImage::Format format) {
    uchar* data = segment->data();
    auto* lease = new SegmentLease{shared_from_this(), std::move(segment)};
    QImage image(data, size.width(), size.height(), stride, format, endLease, lease);
    if (image.isNull())
        endLease(lease);
    return image;
}

std::vector<uint32_t> ShmSegmentPool::freeIds() const {
    std::lock_guard lock(mutex_);
    std::vector<uint32_t> ids;
    for (const std::unique_ptr<ShmSegment>& segment : free_)
        ids.push_back(segment->id());
    return ids;
}

void ShmSegmentPool::waitUntilPrepared() const {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !making_; });
}
