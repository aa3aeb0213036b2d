// The raw form of a container page stores each pixel's colour bytes only
// (without its first, opacity byte unless the owner keeps it), rows packed
// to the stored width.  Reading a page back spreads them in place to whole
// pixels on rows of the tile's width, from the last pixel back, giving an
// opacity byte of 255 where none was stored; the rest of each row is left
// as it was.
#pragma once

#include <cstdint>

// `colour` stored bytes a pixel, `lead` 1 when the opacity byte was left
// out (0 when stored), `tile_width` pixels a row in the page.
void spreadRawPixels(unsigned char *data, int32_t width, int32_t height, int32_t tile_width, int32_t colour,
                     int32_t lead);
// The same, one pixel at a time for any layout: what the faster roads of
// spreadRawPixels must give.
void spreadRawPixelsEach(unsigned char *data, int32_t width, int32_t height, int32_t tile_width, int32_t colour,
                         int32_t lead);
