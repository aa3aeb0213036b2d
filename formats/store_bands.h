// STORE_BANDS: the rows of an area of a pixel store as pixels of one type
// (by default 4-byte pixels of type 1: opacity, red, green, blue), read a band of tile-height rows at a
// time into one buffer that every band reuses.  Stores of other pixel types
// are converted by the store as they are read.  The store must be open for
// reading; failures are reported through the error slots.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/bbox.h"
#include "foundation/float_bbox.h"
#include "foundation/types.h"

class PIX_STORE;

// The selection leaves nothing of the picture to write.
constexpr int32_t ERR_EMPTY_SAVE_AREA = -5806;

// The area a save writes: the store's box; with a selection (mode other
// than 0), its box (truncated) united with the selected items' box when
// that is not empty, then clipped to the store's box.  Empty when they do
// not meet.
BBOX selectionSaveArea(const BBOX &store_box, int32_t mode, const FLOAT_BBOX &selection, const BBOX &items);
// The area of a save of the store: the whole store, or with the
// whole-picture flag clear the part under the current editor's selection.
// An empty area is refused (ERR_EMPTY_SAVE_AREA).
BBOX savedArea(PIX_STORE *store, Boolean whole_picture);

class STORE_BANDS {
public:
    // The area is in the store's pixel coordinates, inclusive.
    STORE_BANDS(PIX_STORE *store, const BBOX &area, Otype type = 1);
    // Row y of the area (0 its top row); null after a failure.
    const uint8_t *row(uint32_t y);
    uint32_t width() const { return areaWidth; }
    uint32_t height() const { return areaHeight; }
    uint32_t pixelBytes() const { return bytes; }

    // The whole store as an inclusive box.
    static BBOX wholeBox(PIX_STORE *store);

private:
    PIX_STORE *store;
    BBOX area;
    Otype type;
    uint32_t bytes = 4;
    uint32_t areaWidth = 0;
    uint32_t areaHeight = 0;
    uint32_t band = 1;
    uint32_t bandTop = 0;
    uint32_t bandRows = 0;
    std::vector<char> pixels;
};
