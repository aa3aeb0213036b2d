// FILTER: the test by which growing a bit-mask map by colour accepts or
// refuses pixels of a store.  The grow hands over a row of candidate bits;
// the filter reads the candidates' pixels from the tile and clears the bits
// whose pixel its test refuses.  A filter kind supplies the test; the base
// does the reading.
#pragma once

#include <cstdint>

#include "foundation/types.h"

class BIT_ROW;
class TILE;

class FILTER {
public:
    virtual ~FILTER() = default;

    // Candidates are bits from .. to of `candidates`; bit i stands for the
    // stored pixel (x0 + i, y) (picture coordinates times the tile's scale).
    // Every candidate whose pixel is refused is cleared; bits outside
    // from .. to and pixels outside the tile are left alone.
    virtual void filterRow(BIT_ROW *candidates, TILE *tile, int32_t x0, int32_t y, int32_t from, int32_t to);

protected:
    // Runs once per row before the pixels are tested.
    virtual void _initForFiltering() {}
    // Whether the filter accepts the pixel of `bytes` bytes.
    virtual Boolean _accepts(const unsigned char *pixel, int32_t bytes) = 0;
};
