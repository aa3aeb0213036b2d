// Run routines of the block conversion tables that belong with the
// document kernels: plain copies of runs of one type and the alpha scaling
// of an RGBA run.  The count is a signed 16-bit number of pixels; 0 or
// less does nothing.
#pragma once

#include <cstdint>

void copyRgbRun(const uint8_t *src, uint8_t *dst, int32_t count);
void copyCmykRun(const uint8_t *src, uint8_t *dst, int32_t count);
void copyTwoByteRun(const uint8_t *src, uint8_t *dst, int32_t count);
// alpha = alpha x value / 255 for count pixels four bytes apart.
void scaleRgbRunAlpha(uint8_t *pixels, int32_t value, int32_t count);
