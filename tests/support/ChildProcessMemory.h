#pragma once
// Whether memory of this process reaches a child process started now.
#include <cerrno>

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ChildProcessMemory {

// Forks a child that reports whether the page at `address` is mapped in it, and waits for it.
inline bool childHasPage(const void* address) {
    const pid_t child = fork();
    if (child == 0) {
        const long page = sysconf(_SC_PAGESIZE);
        void* start = reinterpret_cast<void*>(reinterpret_cast<unsigned long>(address) & ~(unsigned long)(page - 1));
        // msync fails with ENOMEM on an address that is not mapped.
        const bool mapped = msync(start, size_t(page), MS_ASYNC) == 0 || errno != ENOMEM;
        _exit(mapped ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

}  // namespace ChildProcessMemory
