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

class PICTURE;
class PIX_STORE;
class REGION;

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

// The region mask of the lenses the current editor's selection lists (a
// lens, a group's members, several of both): while the object lives their
// regions are in the picture's region layer and its mask is brought up to
// date; what it added it takes out again, and the mask follows.  No mask
// with the whole-picture flag set, without an editor, or when the selection
// lists no lens with a region.
// A pixel (opacity, red, green, blue) seen through a mask level over a
// colour: the colour at 0, the pixel at 255, rounded between.
inline void compositeOntoColor(uint8_t pixel[4], uint8_t level, const uint8_t color[4])
{
    const uint32_t inside = level, outside = 255u - inside;
    for (int c = 0; c < 4; ++c)
        pixel[c] = uint8_t((pixel[c] * inside + color[c] * outside + 127u) / 255u);
}

class SELECTED_REGIONS_MASK {
public:
    explicit SELECTED_REGIONS_MASK(Boolean whole_picture);
    ~SELECTED_REGIONS_MASK();
    SELECTED_REGIONS_MASK(const SELECTED_REGIONS_MASK &) = delete;
    SELECTED_REGIONS_MASK &operator=(const SELECTED_REGIONS_MASK &) = delete;
    // One byte a pixel in the picture's coordinates: 255 inside the
    // regions, 0 outside, between on soft edges.
    PIX_STORE *viewMask() const { return mask; }

private:
    PICTURE *picture = nullptr;
    std::vector<REGION *> added;
    PIX_STORE *mask = nullptr;
};

// An area of a store scaled to fit a preview control, nearest pixel, its
// aspect kept: 4-byte pixels (opacity, red, green, blue) and, with a mask
// store, the mask's levels scaled the same way.
struct SCALED_AREA {
    uint32_t sourceWidth = 0;
    uint32_t sourceHeight = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> levels;  // empty without a mask
};
// Fills *scaled from the area of the store (opened and closed here); an
// empty area leaves it empty.  Failures are reported.
void scaleAreaToFit(PIX_STORE *store, const BBOX &area, PIX_STORE *mask, uint32_t control_width,
                    uint32_t control_height, SCALED_AREA *scaled);

class STORE_BANDS {
public:
    // The area is in the store's pixel coordinates, inclusive.
    STORE_BANDS(PIX_STORE *store, const BBOX &area, Otype type = 1);
    // Rows then come composited onto `color` (opacity, red, green, blue)
    // through the mask (one byte a pixel, same coordinates as the store):
    // the colour where the mask is 0, the pixel where it is 255.  Pixels
    // of type 1 only; a null mask leaves the rows as they are.
    void compositeOnto(PIX_STORE *mask_store, const uint8_t color[4]);
    // Row y of the area (0 its top row); null after a failure.
    const uint8_t *row(uint32_t y);
    uint32_t width() const { return areaWidth; }
    uint32_t height() const { return areaHeight; }
    uint32_t pixelBytes() const { return bytes; }

    // The whole store as an inclusive box.
    static BBOX wholeBox(PIX_STORE *store);

private:
    void compositeBand();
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
    PIX_STORE *mask = nullptr;
    uint8_t maskColor[4] = {};
    std::vector<char> maskLevels;
};
