#include "capture/SaveQueue.h"

#include "platform/FotomaruError.h"
#include "platform/process/ThreadName.h"
#include "platform/process/ThreadPriority.h"

#include <algorithm>
#include <chrono>

namespace {
// How much lower than the rest of the program the encoder runs: a press
// while a large picture is being encoded is still grabbed at once.
constexpr int kNiceStep = 5;
}  // namespace

QString SaveQueue::filePathOf(const Job& job) {
    return job.settings.imageFolder + QLatin1Char('/') + captureFileName(job.capture, job.settings);
}

SaveQueue::SaveQueue(Notify notify, qint64 maxPendingBytes, SaveStep save)
    : notify_(std::move(notify)), maxPendingBytes_(maxPendingBytes), save_(std::move(save)) {
    worker_ = std::thread([this] { work(); });
}

SaveQueue::~SaveQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    worker_.join();
}

namespace {
qint64 steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
}  // namespace

bool SaveQueue::yieldToPresses() const {
    if (steadyMs() - lastAddMs_.load(std::memory_order_relaxed) >= kYieldAfterAddMs)
        return false;
    // A press waiting for room waits for the encoder: it must not yield then.
    std::lock_guard lock(mutex_);
    return waitingForRoom_ == 0;
}

void SaveQueue::add(Capture capture, SaveSettings settings) {
    lastAddMs_.store(steadyMs(), std::memory_order_relaxed);
    settings.yieldToPresses = [this] { return yieldToPresses(); };
    const qint64 bytes = capture.picture.sizeInBytes();
    std::unique_lock lock(mutex_);
    const auto hasRoom = [&] { return pendingCount_ == 0 || pendingBytes_ + bytes <= maxPendingBytes_; };
    if (!hasRoom()) {
        ++waitingForRoom_;
        changed_.notify_all();
        changed_.wait(lock, hasRoom);
        --waitingForRoom_;
    }
    jobs_.push_back(Job{std::move(capture), std::move(settings), bytes});
    pendingBytes_ += bytes;
    ++pendingCount_;
    changed_.notify_all();
}

std::optional<WrittenCapture> SaveQueue::takeFinished() {
    std::lock_guard lock(mutex_);
    if (finished_.empty())
        return std::nullopt;
    WrittenCapture next = std::move(finished_.front());
    finished_.pop_front();
    return next;
}

void SaveQueue::waitUntilIdle() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return pendingCount_ == 0; });
}

bool SaveQueue::waitUntilIdleFor(int ms) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return pendingCount_ == 0; });
}

int SaveQueue::pendingCount() const {
    std::lock_guard lock(mutex_);
    return pendingCount_;
}

qint64 SaveQueue::pendingBytes() const {
    std::lock_guard lock(mutex_);
    return pendingBytes_;
}

QStringList SaveQueue::pendingFiles() const {
    std::lock_guard lock(mutex_);
    QStringList files;
    if (!writing_.isEmpty())
        files << writing_;
    for (const Job& job : jobs_)
        files << filePathOf(job);
    return files;
}

int SaveQueue::addsWaitingForRoom() const {
    std::lock_guard lock(mutex_);
    return waitingForRoom_;
}

void SaveQueue::work() {
    ThreadName::nameThisThread("fotomaru-save");
    ThreadPriority::lowerThisThread(kNiceStep);
    ThreadPriority::takeLongTurns();
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            // Stopping still writes what is queued: closing loses no picture.
            changed_.wait(lock, [this] { return !jobs_.empty() || stopping_; });
            if (jobs_.empty())
                return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
            writing_ = filePathOf(job);
        }
        WrittenCapture done;
        try {
            done = save_(job.capture, job.settings);
        } catch (const FotomaruError& e) {
            done.error = e.message();
        } catch (const std::exception& e) {
            done.error = QString::fromLocal8Bit(e.what());
        }
        // The clipboard, used on the user-interface thread, keeps the picture;
        // the queue lets go of its own reference now.
        job.capture.picture = QImage();
        {
            std::lock_guard lock(mutex_);
            finished_.push_back(std::move(done));
        }
        // Told before the save counts as finished: whoever waits for the
        // queue to be idle finds every save announced.
        if (notify_)
            notify_();
        {
            std::lock_guard lock(mutex_);
            writing_.clear();
            pendingBytes_ -= job.bytes;
            --pendingCount_;
        }
        changed_.notify_all();
    }
}
