#pragma once

#include "platform/process/ThreadName.h"
#include "platform/process/ThreadPriority.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <system_error>
#include <thread>
#include <type_traits>
#include <vector>

// Asked as each strip of an encoding starts: true while presses are coming
// (their grabs, the X server and the game then come before the encoder).
using YieldToPresses = std::function<bool()>;

// Runs doStrip(k) for every k in [0, strips) on up to `threads` threads; each
// thread takes the next strip not yet taken. When the system refuses another
// thread, the ones already running do the work. A doStrip(k, slot) is also
// told its thread's slot, in [0, threads): no two threads running at the same
// time share one, so a slot's buffers can serve each strip its thread takes.
//
// Without `yieldNow` the calling thread is one of them. With it, the strips
// run on threads of their own, and a thread that finds presses coming moves
// to the lowest priority (nice 19) before its next strip; as that cannot be
// undone, once presses stop coming the lowered threads end at their next
// strip and new ones, at the caller's priority, do the rest.
template <typename DoStrip>
void runStrips(int strips, int threads, DoStrip doStrip, const YieldToPresses& yieldNow = {}) {
    std::atomic<int> next{0};
    const auto work = [&](int slot, bool mayYield) {
        bool idle = false;
        for (;;) {
            if (mayYield) {
                const bool yield = yieldNow();
                if (yield && !idle)
                    idle = ThreadPriority::lowerThisThreadToTheLeast();
                else if (!yield && idle)
                    return;  // a new thread goes on at the usual priority
            }
            const int k = next.fetch_add(1);
            if (k >= strips)
                return;
            if constexpr (std::is_invocable_v<DoStrip&, int, int>)
                doStrip(k, slot);
            else
                doStrip(k);
        }
    };
    // Up to `count` threads running `work`, fewer when the system refuses more.
    // Slots from `firstSlot` on.
    const auto startHelpers = [&](int count, int firstSlot, bool mayYield) {
        std::vector<std::thread> helpers;
        for (int t = 0; t < count; ++t) {
            try {
                helpers.emplace_back([&work, slot = firstSlot + t, mayYield] {
                    ThreadName::nameThisThread("fotomaru-strip");
                    ThreadPriority::takeLongTurns();  // background work: a waking game comes first
                    work(slot, mayYield);
                });
            } catch (const std::system_error&) {
                break;
            }
        }
        return helpers;
    };
    const int wanted = std::min(threads, strips);
    if (!yieldNow) {
        std::vector<std::thread> helpers = startHelpers(wanted - 1, 1, false);
        work(0, false);
        for (std::thread& t : helpers)
            t.join();
        return;
    }
    while (next.load() < strips) {
        std::vector<std::thread> helpers = startHelpers(wanted, 0, true);
        if (helpers.empty())
            work(0, false);  // no thread to be had: this one does it all
        for (std::thread& t : helpers)
            t.join();
    }
}
