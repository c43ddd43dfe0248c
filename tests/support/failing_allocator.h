#pragma once

namespace kx::test {

// Makes one nothrow allocation fail: the one that comes after `skipped` further nothrow
// allocations. Plug-ins allocate only with nothrow new; the host's own allocations throw
// and never fail here.
void failNothrowAllocation(int skipped = 0);

// While set, every nothrow allocation fails.
void refuseNothrowAllocations(bool refuse);

// True until the planned failure has happened.
bool allocationFailurePending();

// How many nothrow allocations were asked for since the program started.
long nothrowAllocations();

// How many calls of the heap were made since the program started, by anyone in the
// process: every form of operator new and delete, and malloc, calloc, realloc, free and
// the aligned allocators. The test program defines them all, so the libraries it loads
// reach the heap through them too.
long heapCalls();

}  // namespace kx::test
