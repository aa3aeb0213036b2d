// STORE_BANDS: the rows of an area of a pixel store as 4-byte pixels of
// type 1 (opacity, red, green, blue), read a band of tile-height rows at a
// time into one buffer that every band reuses.  Stores of other pixel types
// are converted by the store as they are read.  The store must be open for
// reading; failures are reported through the error slots.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/bbox.h"
#include "foundation/types.h"

class PIX_STORE;

class STORE_BANDS {
public:
    // The area is in the store's pixel coordinates, inclusive.
    STORE_BANDS(PIX_STORE *store, const BBOX &area);
    // Row y of the area (0 its top row); null after a failure.
    const uint8_t *row(uint32_t y);
    uint32_t width() const { return areaWidth; }
    uint32_t height() const { return areaHeight; }

    // The whole store as an inclusive box.
    static BBOX wholeBox(PIX_STORE *store);

private:
    PIX_STORE *store;
    BBOX area;
    uint32_t areaWidth = 0;
    uint32_t areaHeight = 0;
    uint32_t band = 1;
    uint32_t bandTop = 0;
    uint32_t bandRows = 0;
    std::vector<char> pixels;
};
