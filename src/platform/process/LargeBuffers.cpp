#include "platform/process/LargeBuffers.h"

#include <cstdint>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // Linux 5.14; older kernels refuse it
#endif

void returnLargeBuffersToTheSystem() {
    // A fixed threshold also ends glibc's dynamic raising of it.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
}

namespace {
// The whole pages inside a buffer, [from, to): madvise takes nothing else.
struct WholePages {
    uintptr_t page, from, to;
    WholePages(void* data, size_t bytes)
        : page(uintptr_t(sysconf(_SC_PAGESIZE))),
          from((uintptr_t(data) + page - 1) & ~(page - 1)),
          to((uintptr_t(data) + bytes) & ~(page - 1)) {}
    bool empty() const { return to <= from; }
    int advise(int advice) const { return madvise(reinterpret_cast<void*>(from), to - from, advice); }
};
}  // namespace

void prefaultBuffer(void* data, size_t bytes) {
    const WholePages pages(data, bytes);
    if (pages.empty() || pages.advise(MADV_POPULATE_WRITE) == 0)
        return;
    // An older kernel: one write a page, each writing back what is there.
    for (uintptr_t at = pages.from; at < pages.to; at += pages.page) {
        auto* byte = reinterpret_cast<volatile uint8_t*>(at);
        *byte = *byte;
    }
}

void keepOutOfChildProcesses(void* data, size_t bytes) {
    const WholePages pages(data, bytes);
    if (!pages.empty())
        pages.advise(MADV_DONTFORK);  // a refusal changes nothing else
}

void readEveryPage(const void* data, size_t bytes) {
    const auto page = size_t(sysconf(_SC_PAGESIZE));
    const auto* memory = static_cast<const volatile uint8_t*>(data);
    uint8_t sink = 0;
    for (size_t at = 0; at < bytes; at += page)
        sink ^= memory[at];
    static_cast<void>(sink);
}

void writeEveryPage(void* data, size_t bytes) {
    const auto page = size_t(sysconf(_SC_PAGESIZE));
    auto* memory = static_cast<volatile uint8_t*>(data);
    for (size_t at = 0; at < bytes; at += page)
        memory[at] = memory[at];
}
