// Vector forms of the busiest RGB block operations over a packed run of n
// pixels (four bytes each, alpha first).  Each runs whole groups of four
// (SSE2) or eight (AVX2) pixels and answers how many pixels it did; the
// caller walks the rest.  Every byte is what the plain walk gives.
#pragma once

#include <cstdint>

// OP_COMPOSITE: where the source alpha is above 1,
// d = s + (d x (255 - s0) + 127) / 255, kept to its low 8 bits.
int32_t overRun(const uint8_t *s, uint8_t *d, int32_t n);
// OP_COMPOSITE_WITH_OPACITY for o in 0..255: where the source alpha is
// above 1, d = (s x o x 255 + 32512 + d x (65025 - s0 x o)) / 65025, low 8
// bits.
int32_t overWithOpacityRun(const uint8_t *s, uint8_t *d, int32_t n, int32_t o);
// OP_MASK_IN: where the source alpha is not 255, d = s0 x d / 255.
int32_t maskInRun(const uint8_t *s, uint8_t *d, int32_t n);
// OP_CONVERT_INSIDE: d = (s x d0 + 127) / 255 in the colour bytes, the
// destination's alpha kept.
int32_t convertInsideRun(const uint8_t *s, uint8_t *d, int32_t n);
