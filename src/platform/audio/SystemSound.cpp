#include "platform/audio/SystemSound.h"

#include <canberra.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace SystemSound {

const char* eventId(Kind kind) {
    return kind == Kind::Critical ? "dialog-error" : "bell";
}

namespace {

using Clock = std::chrono::steady_clock;

// Plays the requested sounds one connection each, off the main thread: opening
// a connection waits for the server, which must never hold the window. A frozen
// server holds only this thread; requests beyond a few are then dropped.
class Player {
public:
    Player() : thread_([this] { run(); }) { thread_.detach(); }

    bool idle() {
        std::lock_guard lock(mutex_);
        return queue_.empty() && !busy_;
    }

    void request(Kind kind) {
        {
            std::lock_guard lock(mutex_);
            if (queue_.size() >= kMaxQueued)
                return;
            queue_.push_back(kind);
        }
        wake_.notify_one();
    }

private:
    static constexpr std::size_t kMaxQueued = 4;
    static constexpr std::size_t kMaxPlaying = 4;
    static constexpr auto kLongest = std::chrono::seconds(30);

    struct Playing {
        ca_context* context = nullptr;
        Clock::time_point started;
        bool done = false;  // guarded by mutex_
        Player* owner = nullptr;
    };

    static void finished(ca_context*, uint32_t, int, void* userdata) {
        auto* p = static_cast<Playing*>(userdata);
        {
            std::lock_guard lock(p->owner->mutex_);
            p->done = true;
        }
        p->owner->wake_.notify_one();
    }

    void run() {
        for (;;) {
            std::deque<Kind> requests;
            std::vector<std::unique_ptr<Playing>> ended;
            {
                std::unique_lock lock(mutex_);
                wake_.wait_for(lock, std::chrono::seconds(1), [this] { return !queue_.empty() || anyDone(); });
                requests.swap(queue_);
                busy_ = !requests.empty();
                const auto now = Clock::now();
                for (auto it = playing_.begin(); it != playing_.end();) {
                    if ((*it)->done || now - (*it)->started > kLongest) {
                        ended.push_back(std::move(*it));
                        it = playing_.erase(it);
                    } else {
                        ++it;
                    }
                }
            }
            // Destroyed outside the lock: it may call `finished` for a sound cut short.
            for (auto& p : ended)
                ca_context_destroy(p->context);
            ended.clear();
            for (Kind kind : requests)
                start(kind);
            std::lock_guard lock(mutex_);
            busy_ = false;
        }
    }

    bool anyDone() const {
        for (const auto& p : playing_)
            if (p->done)
                return true;
        return false;
    }

    void start(Kind kind) {
        {
            std::lock_guard lock(mutex_);
            if (playing_.size() >= kMaxPlaying)
                return;
        }
        ca_context* context = nullptr;
        if (ca_context_create(&context) != CA_SUCCESS)
            return;
        // The audio server only: no fall-back to another output.
        if (ca_context_set_driver(context, "pulse") != CA_SUCCESS ||
            ca_context_change_props(context, CA_PROP_APPLICATION_NAME, "Fotomaru", nullptr) != CA_SUCCESS ||
            ca_context_open(context) != CA_SUCCESS) {
            ca_context_destroy(context);
            return;
        }
        auto playing = std::make_unique<Playing>();
        playing->context = context;
        playing->started = Clock::now();
        playing->owner = this;
        ca_proplist* props = nullptr;
        if (ca_proplist_create(&props) != CA_SUCCESS) {
            ca_context_destroy(context);
            return;
        }
        ca_proplist_sets(props, CA_PROP_EVENT_ID, eventId(kind));
        ca_proplist_sets(props, CA_PROP_EVENT_DESCRIPTION, "Fotomaru");
        // Keep the playing record before the call: `finished` may run at once.
        Playing* raw = playing.get();
        {
            std::lock_guard lock(mutex_);
            playing_.push_back(std::move(playing));
        }
        const int result = ca_context_play_full(context, 1, props, &Player::finished, raw);
        ca_proplist_destroy(props);
        if (result != CA_SUCCESS) {
            std::lock_guard lock(mutex_);
            raw->done = true;
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Kind> queue_;
    bool busy_ = false;  // requests taken from the queue are being started
    std::vector<std::unique_ptr<Playing>> playing_;
    std::thread thread_;
};

Player& player() {
    // Never destroyed: the thread may be waiting on a frozen server at exit.
    static Player* instance = new Player;
    return *instance;
}

}  // namespace

void play(Kind kind) {
    player().request(kind);
}

bool idle() {
    return player().idle();
}

}  // namespace SystemSound
