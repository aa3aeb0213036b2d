// Sanitized builds run some thirty times slower than optimised ones: a few
// long tables of cases take a share of their cases there, and every other
// build runs them whole.
#pragma once

#include <cstdint>

#include "foundation/address_sanitizer.h"

#ifdef LW_ADDRESS_SANITIZER
constexpr int64_t SANITIZED_SHARE = 4;
#else
constexpr int64_t SANITIZED_SHARE = 1;
#endif

// Whether a sanitized build leaves out the case numbered `index` of a
// table.  The cases kept are spread by a hash of the number, so that no
// column of a nested table is always the one left out.
inline bool sanitizedSkips(uint64_t index)
{
    return SANITIZED_SHARE > 1 && ((index * 0x9E3779B97F4A7C15ull) >> 59) % uint64_t(SANITIZED_SHARE) != 0;
}
