#pragma once

// How a crashing test module gives up, chosen when it is built: a fault, an abort, an exit
// of the whole process, or an exception let out of its entry.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

namespace kx::test {

inline volatile uintptr_t nowhere = 0;

[[maybe_unused]] inline void giveUp() {
#if defined(KX_CRASH_SEGFAULT)
    *reinterpret_cast<volatile int*>(nowhere) = 1;
#elif defined(KX_CRASH_ABORT)
    std::abort();
#elif defined(KX_CRASH_EXIT)
    std::exit(3);  // NOLINT(concurrency-mt-unsafe)
#elif defined(KX_CRASH_THROW)
    throw std::runtime_error("the crashing module gives up");
#else
#error "choose how the module crashes"
#endif
}

// Loading runs this: the module's own code before any entry.
#if defined(KX_CRASH_IN_LOAD)
inline const bool crashedOnLoad = (giveUp(), true);
#endif

}  // namespace kx::test
