#pragma once
// Small helpers of the benchmark: medians, clocks, and this process's memory.
#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace Stats {

inline double median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The spread of the runs: (max - min) / median, in percent.
inline double spreadPercent(const std::vector<double>& v) {
    if (v.empty())
        return 0;
    const double m = median(v);
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    return m > 0 ? (*hi - *lo) / m * 100 : 0;
}

inline double nowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// CPU time of this process, all threads, in milliseconds.
inline double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// A field of /proc/<pid>/status in kB ("VmRSS", "VmHWM"); -1 when unreadable.
inline long statusKb(const char* field, const QByteArray& pid = "self") {
    QFile f(QByteArray("/proc/" + pid + "/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toLong();
    return -1;
}

// One figure for the summary: "FIGURE key value" on standard output.
inline void figure(const std::string& key, double value) {
    std::printf("FIGURE %s %.3f\n", key.c_str(), value);
    std::fflush(stdout);
}

}  // namespace Stats
