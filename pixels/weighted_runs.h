// A source's pixels weighted by the coverage a run carries: the load of a
// raster source into runs of the source's own four-byte type (alpha first),
// where the colour pass (the source's colours times the run's coverage) and
// the alpha pass (the coverage times the source's alpha) come to one step.
// Every byte of the run becomes (source byte x coverage + 127) / 255, the
// coverage being the run pixel's alpha byte before the step.
#pragma once

#include <cstddef>
#include <cstdint>

// n pixels, source and run packed (four bytes apart).
void weightPackedRun(const uint8_t *source, uint8_t *run, int32_t n);

// n pixels, source_step and run_step bytes apart.
void weightRun(const uint8_t *source, ptrdiff_t source_step, uint8_t *run, ptrdiff_t run_step, int32_t n);
