#include "platform/ShmSegmentPool.h"

#include <algorithm>
#include <utility>

ShmSegmentPool::~ShmSegmentPool() {
    if (spareMaker_.joinable())
        spareMaker_.join();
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

std::unique_ptr<ShmSegment> ShmSegmentPool::take(size_t bytes, const Warm& warm) {
    std::unique_ptr<ShmSegment> segment;
    std::vector<std::unique_ptr<ShmSegment>> stale;  // let go outside the lock
    bool spareWanted = false;
    {
        std::lock_guard lock(mutex_);
        bytes_ = bytes;
        for (auto it = free_.begin(); it != free_.end();) {
            if ((*it)->size() != bytes) {
                std::erase(untouchedSpares_, (*it)->id());
                stale.push_back(std::move(*it));
                it = free_.erase(it);
            } else if (!segment) {
                segment = std::move(*it);
                std::erase(untouchedSpares_, segment->id());
                it = free_.erase(it);
            } else {
                ++it;
            }
        }
        spareWanted = warm && free_.empty() && !makingSpare_;
        if (spareWanted)
            makingSpare_ = true;
    }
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

void ShmSegmentPool::keep(std::unique_ptr<ShmSegment> segment, bool untouched) {
    std::unique_ptr<ShmSegment> letGo;  // detached outside the lock
    std::lock_guard lock(mutex_);
    if (segment->size() != bytes_) {
        letGo = std::move(segment);
    } else if (free_.size() < kMaxFree) {
        free_.push_back(std::move(segment));
    } else if (!untouched && !untouchedSpares_.empty()) {
        // A segment this process has drawn into already is the faster one to
        // grab into again: it takes the place of a spare not yet used.
        auto spare = std::find_if(free_.begin(), free_.end(),
                                  [&](const auto& s) { return s->id() == untouchedSpares_.back(); });
        letGo = std::exchange(*spare, std::move(segment));
    } else {
        letGo = std::move(segment);
    }
    if (untouched && !letGo)
        untouchedSpares_.push_back(free_.back()->id());
    if (letGo)
        std::erase(untouchedSpares_, letGo->id());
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
