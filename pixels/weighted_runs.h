// A source's pixels weighted by the coverage a run carries: the load of a
// raster source into runs of the source's own four-byte type (alpha first),
// where the colour pass (the source's colours times the run's coverage) and
// the alpha pass (the coverage times the source's alpha) come to one step.
// Every byte of the run becomes (source byte x coverage + 127) / 255, the
// coverage being the run pixel's alpha byte before the step.
//
// The weighted pixels may instead go OVER a destination at once, as the
// plain composite of the loaded run would put them: where the weighted
// alpha w0 is above 1, every destination byte d becomes
// w + (d x (255 - w0) + 127) / 255, kept to its low 8 bits; elsewhere the
// destination stays.  The run is only read.
#pragma once

#include <cstddef>
#include <cstdint>

// n pixels, source and run packed (four bytes apart).
void weightPackedRun(const uint8_t *source, uint8_t *run, int32_t n);

// n pixels, source_step and run_step bytes apart.
void weightRun(const uint8_t *source, ptrdiff_t source_step, uint8_t *run, ptrdiff_t run_step, int32_t n);

// The weighted source OVER the destination: n pixels, all packed.
void weightOverPackedRun(const uint8_t *source, const uint8_t *run, uint8_t *dest, int32_t n);

// The same with the pixels source_step, run_step and dest_step bytes apart.
void weightOverRun(const uint8_t *source, ptrdiff_t source_step, const uint8_t *run, ptrdiff_t run_step,
                   uint8_t *dest, ptrdiff_t dest_step, int32_t n);
