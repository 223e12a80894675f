#pragma once

// Makes every large allocation (at least 256 KiB) its own mapping, given back
// to the system as soon as it is freed. glibc's default raises that limit as
// large blocks are freed, so that after the first capture the encoder's
// megabyte-sized strips come from the heap and stay with the process: a 4K PNG
// capture left about 26 MB behind, and its peak was as much higher. Call once,
// before any thread starts.
void returnLargeBuffersToTheSystem();
