#include "platform/process/ThreadPriority.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace ThreadPriority {

void lowerThisThread(int step) {
    const auto thread = id_t(gettid());
    errno = 0;
    const int now = getpriority(PRIO_PROCESS, thread);
    if (errno == 0)
        setpriority(PRIO_PROCESS, thread, std::min(now + step, 19));
}

namespace {
// The kernel's struct sched_attr, first version (the C library has no wrapper).
struct SchedulingAttributes {
    uint32_t size = sizeof(SchedulingAttributes);
    uint32_t policy = 0;
    uint64_t flags = 0;
    int32_t nice = 0;
    uint32_t realtimePriority = 0;
    uint64_t runtimeNs = 0;  // for the ordinary policy: the turn asked for
    uint64_t deadlineNs = 0;
    uint64_t periodNs = 0;
};
constexpr uint64_t kKeepPolicy = 0x08;                  // SCHED_FLAG_KEEP_POLICY
constexpr uint64_t kLongTurnNs = 20ull * 1000 * 1000;  // the kernel allows 0.1-100 ms
}  // namespace

void takeLongTurns() {
    SchedulingAttributes attributes;
    attributes.flags = kKeepPolicy;
    errno = 0;
    attributes.nice = getpriority(PRIO_PROCESS, id_t(gettid()));  // the call sets the nice level too
    if (errno != 0)
        return;
    attributes.runtimeNs = kLongTurnNs;
    syscall(SYS_sched_setattr, 0, &attributes, 0);
}

bool lowerThisThreadToTheLeast() {
    return setpriority(PRIO_PROCESS, id_t(gettid()), 19) == 0;
}

}  // namespace ThreadPriority
