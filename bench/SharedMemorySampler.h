#pragma once
// The program's shared memory segments (System V, as the X grab uses them)
// whose pages it has not touched itself. A spare segment the X server has
// drawn into is memory the program holds, but it is not in its RSS until the
// program reads it; the peaks the benchmark reports count it.
#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

namespace Stats {

// kB of SysV shared memory mapped by `pid` and not in its RSS (Size - Rss of
// every "/SYSV" mapping in /proc/<pid>/smaps); 0 when unreadable.
inline long untouchedSharedKb(const QByteArray& pid) {
    QFile f(QByteArray("/proc/" + pid + "/smaps"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    long total = 0, size = 0;
    bool inSegment = false;
    const auto field = [](const QByteArray& line) {
        return line.mid(line.indexOf(':') + 1).trimmed().split(' ').first().toLong();
    };
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        // A mapping's first line starts with its address (lower-case hex); its fields with a capital.
        const bool header = !std::isupper(static_cast<unsigned char>(line[0]));
        if (header) {
            inSegment = line.contains(" /SYSV");
            continue;
        }
        if (!inSegment)
            continue;
        if (line.startsWith("Size:"))
            size = field(line);
        else if (line.startsWith("Rss:"))
            total += std::max(0L, size - field(line));
    }
    return total;
}

// Polls untouchedSharedKb every `everyMs` on a thread of its own and keeps the
// most seen. Reading smaps walks the program's page tables: at every 10 ms it
// made a 4K JPEG capture about 20 ms slower, so timed turns go without it.
// The thread runs at the lowest priority: a walk takes several milliseconds
// of processor time, which at the ordinary priority it took from the X
// server and the drawing window it is measuring beside.
class SharedMemorySampler {
public:
    explicit SharedMemorySampler(QByteArray pid, int everyMs) : pid_(std::move(pid)) {
        thread_ = std::thread([this, everyMs] {
            setpriority(PRIO_PROCESS, id_t(gettid()), 19);
            while (!stop_) {
                most_ = std::max<long>(most_, untouchedSharedKb(pid_));
                std::this_thread::sleep_for(std::chrono::milliseconds(everyMs));
            }
        });
    }
    ~SharedMemorySampler() { stop(); }
    // The most seen so far, in kB; sampling stops.
    long stop() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        return most_;
    }

private:
    QByteArray pid_;
    std::atomic<bool> stop_{false};
    std::atomic<long> most_{0};
    std::thread thread_;
};

}  // namespace Stats
