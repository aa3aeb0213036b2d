// FILTER: the test by which growing a bit-mask map by colour accepts or
// refuses pixels of a store.  The grow hands over a row of candidate bits;
// the filter reads the candidates' pixels from the tile and clears the bits
// whose pixel its test refuses.  A filter kind supplies `passes` (the
// pixel's three colour values) and `_initForFiltering`; a kind that can
// judge the stored bytes itself may also take whole words of candidates
// (`_passWord`), which spares one call per pixel.
#pragma once

#include <cstdint>

#include "foundation/types.h"
#include "kernels/otype.h"

class BIT_ROW;
class TILE;

class FILTER {
public:
    explicit FILTER(Otype pixel_type) : pixelType(pixel_type) {}
    virtual ~FILTER() = default;

    Otype viewPixelType() const { return pixelType; }

    // The test, given the pixel's three colour values (red, green, blue
    // for the RGB type; a one-channel type gives its value three times).
    // The base accepts nothing.
    virtual Boolean passes(const int32_t *colour);

    // Candidates are bits from .. to of `candidates`; bit i stands for the
    // stored pixel (x0 + i, y) (picture coordinates times the tile's scale).
    // Every candidate whose pixel is refused is cleared; no bit is ever set,
    // and bits outside from .. to and pixels outside the tile are left
    // alone.  `_initForFiltering` runs first; when it reports an error no
    // bit changes.
    void filterRow(BIT_ROW *candidates, TILE *tile, int32_t x0, int32_t y, int32_t from, int32_t to);

protected:
    // Runs once per row before the pixels are tested.  A kind must supply
    // it: the base reports -3.
    virtual void _initForFiltering();
    // The bits of `bits` whose pixel passes; the pixel of the word's top
    // bit (bit 31) is at `first`, each lower bit `bytes` further on.  Only
    // pixels whose bit is set may be read.  The base reads each pixel's
    // colour values in the tile's type and asks `passes`.
    virtual uint32_t _passWord(const unsigned char *first, int32_t bytes, uint32_t bits);

    // The tile's type while a row is filtered.
    Otype rowType = 0;

private:
    Otype pixelType;
};
