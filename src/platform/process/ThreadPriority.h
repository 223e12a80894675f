#pragma once

// The calling thread's share of the processors, for work that should come
// after everything the user sees (encoding a picture while a game runs).
namespace ThreadPriority {

// Lowers the calling thread by `step` nice levels (at most to 19). Failing
// changes nothing else.
void lowerThisThread(int step);

// Makes the calling thread run only on a processor that nothing else of the
// system wants (the idle scheduling class): the X server, the game and our
// own grabs always come first. One way: an ordinary process cannot lift a
// thread out of it again, so only threads that end soon are put there. False
// when the system refused.
bool runThisThreadOnlyWhenIdle();

}  // namespace ThreadPriority
