#pragma once

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

// Runs doStrip(k) for every k in [0, strips) on up to `threads` threads, the
// calling thread included; each thread takes the next strip not yet taken.
// When the system refuses another thread, the ones already running do the work.
template <typename DoStrip>
void runStrips(int strips, int threads, DoStrip doStrip) {
    std::atomic<int> next{0};
    const auto work = [&] {
        for (int k; (k = next.fetch_add(1)) < strips;)
            doStrip(k);
    };
    std::vector<std::thread> helpers;
    for (int t = 1; t < std::min(threads, strips); ++t) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break;
        }
    }
    work();
    for (std::thread& t : helpers)
        t.join();
}
