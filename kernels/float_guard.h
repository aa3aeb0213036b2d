// Float-to-integer conversion for values that come from callers (fractions,
// opacities, percentages) and may be NaN, infinite or out of range.
#pragma once

#include <cmath>
#include <cstdint>

// Truncates toward zero; NaN gives 0, values beyond the 32-bit range give
// the nearest end of it.
inline int32_t truncToInt32(double x)
{
    if (!(x == x)) return 0;
    if (x >= 2147483647.0) return INT32_MAX;
    if (x <= -2147483648.0) return INT32_MIN;
    return int32_t(x);
}
