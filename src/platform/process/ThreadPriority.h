#pragma once

// The calling thread's share of the processors, for work that should come
// after everything the user sees (encoding a picture while a game runs).
namespace ThreadPriority {

// Lowers the calling thread by `step` nice levels (at most to 19). Failing
// changes nothing else.
void lowerThisThread(int step);

// Puts the calling thread at the lowest priority of the ordinary threads
// (nice 19): on a processor that other work wants it gets a small share
// (about 1.5% against one thread at nice 0), so the X server, the game and
// our own grabs come first, yet its work still ends on a machine kept busy
// (the idle scheduling class would give it nothing at all there, holding a
// picture's last strip back for as long as the load lasts). One way: an
// ordinary process cannot raise it again, so only threads that end soon are
// put there. False when the system refused.
bool lowerThisThreadToTheLeast();

// Asks for long turns on a processor for the calling thread of background
// work, keeping its policy and nice level. The scheduler of recent kernels
// (6.12 on) lets a waking thread whose turn is shorter (the ordinary turn of
// a game's, of the X server's) take the processor at once; with equal turns
// it waited until the running one's turn was over, up to a timer tick (4 ms)
// each time it woke. Elsewhere, or when refused, nothing changes.
void takeLongTurns();

}  // namespace ThreadPriority
