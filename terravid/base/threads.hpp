#pragma once
// How many threads work that is shared out over the machine's cores may use.
//
// TERRAVID_THREADS, for tests and benchmarks only, sets the count: "1" keeps every such piece of work on
// the calling thread, a larger number uses that many workers and takes the parallel road even for
// inputs that are otherwise too small to be worth it.
namespace terravid {

// TERRAVID_THREADS when it holds a number from 1 to 256, otherwise the machine's hardware threads
// capped at `cap` (at least 1).
unsigned worker_threads(unsigned cap);

// True when TERRAVID_THREADS holds a number from 1 to 256.
bool threads_forced();

}  // namespace terravid
