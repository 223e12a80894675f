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
            keep(std::move(spare), true);
        }
        spareDone();
    });
}

void ShmSegmentPool::spareDone() {
    std::lock_guard lock(mutex_);
    makingSpare_ = false;
}

bool ShmSegmentPool::untouched(uint32_t id) const {
    return std::find(untouchedSpares_.begin(), untouchedSpares_.end(), id) != untouchedSpares_.end();
}

std::unique_ptr<ShmSegment> ShmSegmentPool::take(size_t bytes, const Warm& warm) {
    std::unique_ptr<ShmSegment> segment;
    std::vector<std::unique_ptr<ShmSegment>> stale;  // let go outside the lock
    bool spareWanted = false;
    {
        std::lock_guard lock(mutex_);
        bytes_ = bytes;
        lastTake_ = Clock::now();
        for (auto it = free_.begin(); it != free_.end();) {
            if ((*it)->size() != bytes) {
                std::erase(untouchedSpares_, (*it)->id());
                stale.push_back(std::move(*it));
                it = free_.erase(it);
            } else {
                ++it;
            }
        }
        if (!free_.empty()) {
            const auto drawnInto =
                std::find_if(free_.begin(), free_.end(), [&](const auto& s) { return !untouched(s->id()); });
            const auto chosen = drawnInto != free_.end() ? drawnInto : free_.begin();
            segment = std::move(*chosen);
            free_.erase(chosen);
            std::erase(untouchedSpares_, segment->id());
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
    keep(std::move(segment), false);
}

void ShmSegmentPool::keep(std::unique_ptr<ShmSegment> segment, bool untouchedSpare) {
    std::unique_ptr<ShmSegment> letGo;  // detached outside the lock
    std::lock_guard lock(mutex_);
    if (segment->size() != bytes_ || stopping_) {
        letGo = std::move(segment);
    } else if (free_.size() < kMaxFree) {
        free_.push_back(std::move(segment));
    } else if (!untouchedSpare && !untouchedSpares_.empty()) {
        // A segment this process has drawn into already is the faster one to
        // grab into again: it takes the place of a spare not yet used.
        auto spare = std::find_if(free_.begin(), free_.end(),
                                  [&](const auto& s) { return s->id() == untouchedSpares_.back(); });
        letGo = std::exchange(*spare, std::move(segment));
    } else {
        letGo = std::move(segment);
    }
    if (untouchedSpare && !letGo)
        untouchedSpares_.push_back(free_.back()->id());
    if (letGo)
        std::erase(untouchedSpares_, letGo->id());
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
        // No grab for a while: one free segment stays, one drawn into if any.
        std::stable_partition(free_.begin(), free_.end(), [&](const auto& s) { return !untouched(s->id()); });
        std::vector<std::unique_ptr<ShmSegment>> letGo;
        while (free_.size() > 1) {
            std::erase(untouchedSpares_, free_.back()->id());
            letGo.push_back(std::move(free_.back()));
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
    for (const auto& segment : free_)
        ids.push_back(segment->id());
    return ids;
}
