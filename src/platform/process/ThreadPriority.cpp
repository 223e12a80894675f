#include "platform/process/ThreadPriority.h"

#include <algorithm>
#include <cerrno>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace ThreadPriority {

void lowerThisThread(int step) {
    const auto thread = id_t(gettid());
    errno = 0;
    const int now = getpriority(PRIO_PROCESS, thread);
    if (errno == 0)
        setpriority(PRIO_PROCESS, thread, std::min(now + step, 19));
}

bool runThisThreadOnlyWhenIdle() {
    sched_param param{};
    param.sched_priority = 0;
    // Linux applies the policy to the thread whose id is given.
    return sched_setscheduler(gettid(), SCHED_IDLE, &param) == 0;
}

}  // namespace ThreadPriority
