// Coverage bytes laid out as the pixels of a run list: what a brush does
// with every row of its tip.  Each pixel of `bytes_per_pixel` bytes takes
// the coverage in its first byte and zeros in the rest; with an opacity
// the coverage is first weakened to c x opacity / 255 (truncated).
#pragma once

#include <cstdint>

void spreadCoverage(const uint8_t *coverage, uint8_t *pixels, int32_t n, int32_t bytes_per_pixel);
void spreadCoverageWeakened(const uint8_t *coverage, uint8_t *pixels, int32_t n, int32_t bytes_per_pixel,
                            int32_t opacity);
