#include "platform/ShmSegmentPool.h"

#include <algorithm>
#include <utility>

ShmSegmentPool::~ShmSegmentPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    // The spare maker lets its spare go now and starts no trimmer.
    if (spareMaker_.joinable())
        spareMaker_.join();
    wake_.notify_all();
    if (trimmer_.joinable())
        trimmer_.join();
}

void ShmSegmentPool::makeSpare(size_t bytes, Warm warm) {
    if (spareMaker_.joinable())
        spareMaker_.join();
    spareMaker_ = std::thread([this, bytes, warm = std::move(warm)] {
        std::unique_ptr<ShmSegment> spare = ShmSegment::create(display_->connection(), bytes);
        if (spare) {
            warm(*spare);
            keep(std::move(spare), false);
        }
        spareDone();
    });
}

void ShmSegmentPool::spareDone() {
    std::lock_guard lock(mutex_);
    makingSpare_ = false;
}

std::unique_ptr<ShmSegment> ShmSegmentPool::take(size_t bytes, const Warm& warm) {
    std::unique_ptr<ShmSegment> segment;
    std::vector<std::unique_ptr<ShmSegment>> stale;  // let go outside the lock
    bool spareWanted = false;
    {
        std::lock_guard lock(mutex_);
        bytes_ = bytes;
        lastTake_ = Clock::now();
        for (FreeSegment& f : free_)
            if (f.segment->size() != bytes)
                stale.push_back(std::move(f.segment));
        std::erase_if(free_, [](const FreeSegment& f) { return !f.segment; });
        if (!free_.empty()) {
            segment = std::move(free_.front().segment);  // one drawn into, if any
            free_.erase(free_.begin());
        }
        spareWanted = warm && free_.empty() && !makingSpare_;
        if (spareWanted)
            makingSpare_ = true;
    }
    wake_.notify_all();  // the trimmer counts its time from this grab
    stale.clear();
    if (!segment)
        segment = ShmSegment::create(display_->connection(), bytes);
    if (spareWanted) {
        if (segment)
            makeSpare(bytes, warm);
        else
            spareDone();
    }
    return segment;
}

void ShmSegmentPool::giveBack(std::unique_ptr<ShmSegment> segment) {
    keep(std::move(segment), true);
}

void ShmSegmentPool::keep(std::unique_ptr<ShmSegment> segment, bool drawnInto) {
    std::unique_ptr<ShmSegment> letGo;  // detached outside the lock
    std::lock_guard lock(mutex_);
    if (segment->size() != bytes_ || stopping_) {
        letGo = std::move(segment);
    } else if (free_.size() < kMaxFree || (drawnInto && !free_.back().drawnInto)) {
        // A segment this process has drawn into already is the faster one to
        // grab into again: it may take the place of a spare not yet used, and
        // goes after the others drawn into (the first given back is the next taken).
        if (free_.size() == kMaxFree) {
            letGo = std::move(free_.back().segment);
            free_.pop_back();
        }
        const auto spares = std::find_if(free_.begin(), free_.end(), [](const FreeSegment& f) { return !f.drawnInto; });
        free_.insert(drawnInto ? spares : free_.end(), FreeSegment{std::move(segment), drawnInto});
    } else {
        letGo = std::move(segment);
    }
    if (free_.size() > 1 && !trimmer_.joinable() && !stopping_)
        trimmer_ = std::thread([this] { trimWhenIdle(); });
    wake_.notify_all();
}

void ShmSegmentPool::trimWhenIdle() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (free_.size() <= 1) {
            wake_.wait(lock);
            continue;
        }
        const Clock::time_point due = lastTake_ + spareKeptFor_;
        if (Clock::now() < due) {
            wake_.wait_until(lock, due);
            continue;
        }
        // No grab for a while: only the first stays (one drawn into, if any).
        std::vector<std::unique_ptr<ShmSegment>> letGo;
        while (free_.size() > 1) {
            letGo.push_back(std::move(free_.back().segment));
            free_.pop_back();
        }
        lock.unlock();
        letGo.clear();
        lock.lock();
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
    for (const FreeSegment& f : free_)
        ids.push_back(f.segment->id());
    return ids;
}
