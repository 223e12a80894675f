#pragma once
// Qt's X11 plugin ends the process with exit(1) when the connection to the X
// server breaks (the server ends at logout, XWayland ends with its
// compositor). The objects of main() are then never destroyed, and the static
// ones go while other threads still run. While a hook lives, such an exit on
// its thread first runs the hook (the pictures still pending are written),
// then ends the process at once with the same status, leaving the rest of
// the half-torn program alone.
#include <functional>
#include <thread>

class ProcessExitHook {
public:
    explicit ProcessExitHook(std::function<void()> beforeExit);
    ~ProcessExitHook();
    ProcessExitHook(const ProcessExitHook&) = delete;
    ProcessExitHook& operator=(const ProcessExitHook&) = delete;

private:
    static void onExit(int status, void*);

    std::function<void()> beforeExit_;
    std::thread::id thread_;
};
