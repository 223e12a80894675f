/*
 * Names the calling thread, keeping the sixteenth byte zero so a cut name stays terminated.
 */
#include "platform/process/ThreadName.h"

#include <cstring>

#include <pthread.h>

void ThreadName::nameThisThread(const char* name) {
    char shortened[16] = {};
    std::strncpy(shortened, name, sizeof shortened - 1);
    pthread_setname_np(pthread_self(), shortened);  // a refusal changes nothing else
}
