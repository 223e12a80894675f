#include "platform/process/ProcessExitHook.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {
// exit() takes plain functions only: the hook alive now, if any.
std::atomic<ProcessExitHook*> activeHook{nullptr};
}  // namespace

ProcessExitHook::ProcessExitHook(std::function<void()> beforeExit)
    : beforeExit_(std::move(beforeExit)), thread_(std::this_thread::get_id()) {
    // Registered once per process; it does nothing while no hook lives.
    static const bool registered = ::on_exit(&ProcessExitHook::onExit, nullptr) == 0;
    if (registered)
        activeHook = this;
}

ProcessExitHook::~ProcessExitHook() {
    ProcessExitHook* self = this;
    activeHook.compare_exchange_strong(self, nullptr);
}

void ProcessExitHook::onExit(int status, void*) {
    ProcessExitHook* hook = activeHook.exchange(nullptr);
    // Another thread's exit cannot wait for work that may run on that thread.
    if (!hook || hook->thread_ != std::this_thread::get_id())
        return;
    hook->beforeExit_();
    std::fflush(nullptr);
    ::_exit(status);
}
