/*
 * Forwards the first report of a press at once and swallows the matching report from the other
 * source if it follows within kSamePressMs.
 */
#include "hotkeys/HotkeyPressCombiner.h"

#include <QDeadlineTimer>

#include <algorithm>

HotkeyPressCombiner::HotkeyPressCombiner(HotkeyGrabber::Handler forward, Clock clock)
    : forward_(std::move(forward)), clock_(std::move(clock)) {
    if (!clock_)
        clock_ = [] { return QDeadlineTimer::current().deadline(); };
}

void HotkeyPressCombiner::press(Source source, int id) {
    const qint64 now = clock_();
    // Entries are appended in clock order, so expired ones sit at the front; a gap of exactly 300
    // ms still counts as the same press.
    while (!unmatched_.empty() && now - unmatched_.front().at > kSamePressMs)
        unmatched_.pop_front();
    // The oldest press of the other source with this id is this very press.
    const auto same = std::find_if(unmatched_.begin(), unmatched_.end(),
                                   [&](const Unmatched& u) { return u.id == id && u.source != source; });
    // A grab at 1000 and a portal report at 1040 pair up here; with the entry erased, a grab at
    // 1100 is forwarded as a new press.
    if (same != unmatched_.end()) {
        unmatched_.erase(same);
        return;
    }
    unmatched_.push_back({source, id, now});
    forward_(id);
}
