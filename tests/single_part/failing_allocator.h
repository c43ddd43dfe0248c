#pragma once

namespace kx::test {

// Makes one nothrow allocation fail: the one that comes after `skipped` further nothrow
// allocations. Plug-ins allocate only with nothrow new; the host's own allocations throw
// and never fail here.
void failNothrowAllocation(int skipped = 0);

// True until the planned failure has happened.
bool allocationFailurePending();

// How many nothrow allocations were asked for since the program started.
long nothrowAllocations();

}  // namespace kx::test
