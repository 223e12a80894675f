#pragma once
#include <cstddef>

// Makes every large allocation (at least 256 KiB) its own mapping, given back
// to the system as soon as it is freed. glibc's default raises that limit as
// large blocks are freed, so that after the first capture the encoder's
// megabyte-sized strips come from the heap and stay with the process: a 4K PNG
// capture left about 26 MB behind, and its peak was as much higher. Call once,
// before any thread starts.
void returnLargeBuffersToTheSystem();

// Makes the pages of a new buffer exist at once, with one call, instead of one
// fault at a time as they are first written: for a 33 MB picture, a few times
// faster. The buffer's contents stay as they are.
void prefaultBuffer(void* data, size_t bytes);

// One byte of every page read, or written (the contents stay as they are).
// On a virtual machine whose host gives the guest memory lazily, a page the
// kernel has mapped can still cost a fault in the host at its first read or
// write (measured: 33 MB copied into mapped but unwritten memory 47-57 ms,
// into memory written once 3 ms); done ahead, off the presses' path, that
// cost is not paid by a press.
void readEveryPage(const void* data, size_t bytes);
void writeEveryPage(void* data, size_t bytes);

// Leaves the buffer's pages out of child processes: after a fork (starting
// another program, a library starting a helper) every page the child shares
// is write-protected in this process too, and a buffer kept for later would
// take one fault a page at its next write (measured on a virtual machine: a
// 33 MB copy into a spare picture 40-80 ms instead of 3). The child never
// needs our pictures.
void keepOutOfChildProcesses(void* data, size_t bytes);
