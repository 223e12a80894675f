#include "platform/process/ThreadPriority.h"

#include <algorithm>
#include <cerrno>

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

bool lowerThisThreadToTheLeast() {
    return setpriority(PRIO_PROCESS, id_t(gettid()), 19) == 0;
}

}  // namespace ThreadPriority
