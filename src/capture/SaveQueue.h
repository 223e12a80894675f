#pragma once
// The save queue: pictures grabbed on the user-interface thread are encoded
// and written here, one after the other on one worker thread, so that the
// files appear in the order of the presses and the window never waits for an
// encoder. Pending pictures are held in memory up to a bound in bytes; past
// it, adding waits until the worker has made room: a picture is never dropped.
#include "capture/CaptureSave.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>

class SaveQueue {
public:
    // Eight 3840x2160 pictures (8 x 33.2 MB) wait at most: a burst of presses
    // on a 4K desktop never waits for the encoder.
    static constexpr qint64 kDefaultPendingBytes = qint64(256) * 1024 * 1024;
    // For this long after a capture is added (a press), the encoder's strips
    // run only on processors nothing else wants: the next presses' grabs, the
    // X server and the game come first. Afterwards, and while a press waits
    // for room, they take their share again, so that a busy machine still
    // gets its pictures written.
    static constexpr int kYieldAfterAddMs = 1000;

    // Saves one capture on the worker thread; the default encodes and writes it.
    using SaveStep = std::function<WrittenCapture(const Capture&, const SaveSettings&)>;
    // Called on the worker thread each time a save has finished (or failed):
    // the owner hands the news to its own thread and takes the result there.
    using Notify = std::function<void()>;

    explicit SaveQueue(Notify notify, qint64 maxPendingBytes = kDefaultPendingBytes, SaveStep save = writeCapture);
    // Writes every pending picture before it returns.
    ~SaveQueue();
    SaveQueue(const SaveQueue&) = delete;
    SaveQueue& operator=(const SaveQueue&) = delete;

    // Queues a capture; waits while the pending pictures would pass the bound
    // (a picture larger than the bound alone waits until the queue is empty).
    void add(Capture capture, SaveSettings settings);
    // The oldest finished save not taken yet, in the order they were added.
    std::optional<WrittenCapture> takeFinished();
    // Waits until every capture added so far is finished.
    void waitUntilIdle();
    // As waitUntilIdle, for at most `ms` milliseconds; true when idle.
    bool waitUntilIdleFor(int ms);

    // Captures added and not yet finished.
    int pendingCount() const;
    qint64 pendingBytes() const;
    // The files (paths) of the captures not finished yet, the one being written
    // first, in the order they will be written.
    QStringList pendingFiles() const;
    // Adds waiting for room right now (tests watch a press wait).
    int addsWaitingForRoom() const;
    // Whether the encoder yields now: a capture was added within the last
    // kYieldAfterAddMs and no add waits for room.
    bool yieldToPresses() const;

private:
    struct Job {
        Capture capture;
        SaveSettings settings;
        qint64 bytes = 0;
    };
    void work();
    static QString filePathOf(const Job& job);

    Notify notify_;
    const qint64 maxPendingBytes_;
    SaveStep save_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> jobs_;
    std::deque<WrittenCapture> finished_;
    // The file of the capture the worker is saving now (empty between saves).
    QString writing_;
    qint64 pendingBytes_ = 0;
    int pendingCount_ = 0;
    int waitingForRoom_ = 0;
    // When the last add began, on the steady clock (read by the encoder's threads).
    std::atomic<qint64> lastAddMs_{std::numeric_limits<qint64>::min() / 2};
    bool stopping_ = false;
    std::thread worker_;
};
