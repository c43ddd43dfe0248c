// A library that loads but offers the host no entry it knows.
#include "common/boundary.h"

extern "C" KX_EXPORT int KX_ENTRY KX_CDECL unrelatedEntry() noexcept { return 0; }
