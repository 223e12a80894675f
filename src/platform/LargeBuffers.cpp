#include "platform/LargeBuffers.h"

#include <malloc.h>

void returnLargeBuffersToTheSystem() {
    // A fixed threshold also ends glibc's dynamic raising of it.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
}
