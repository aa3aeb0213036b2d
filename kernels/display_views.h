// Display channel views: how the canvas shows a picture normally, as grey,
// as one colour channel or as a preview of its CMYK separation.
//
// Two tables indexed [canvas Otype 0..13][display mode 0..12]: a per-pixel
// routine that converts one display pixel in place, and a block routine
// over a strided buffer of display pixels (block_conversions.h).  The
// canvas takes both when its mode is set and uses the block routine where
// the entry is not null, else the per-pixel routine for each pixel.
//
// Only an RGB canvas has views; a CMYK or grey canvas shows every mode as
// it is, the single-channel types have no entries, and mode 0 is no mode.
#pragma once

#include <cstdint>

#include "kernels/block_conversions.h"
#include "kernels/otype.h"

enum DisplayMode : int {
    DISPLAY_NORMAL = 1,
    DISPLAY_GRAY = 2,
    DISPLAY_RED = 3,
    DISPLAY_GREEN = 4,
    DISPLAY_BLUE = 5,
    DISPLAY_CYAN = 6,
    DISPLAY_MAGENTA = 7,
    DISPLAY_YELLOW = 8,
    DISPLAY_HUE = 9,
    DISPLAY_SATURATION = 10,
    DISPLAY_BRIGHTNESS = 11,
    DISPLAY_CMYK = 12,
};
constexpr int DISPLAY_MODE_COUNT = 13;

typedef void (*DisplayPixelRoutine)(uint8_t *pixel);

extern DisplayPixelRoutine const (&displayPixelTable)[OTYPE_COUNT][DISPLAY_MODE_COUNT];
extern DisplayBlockRoutine const (&displayBlockTable)[OTYPE_COUNT][DISPLAY_MODE_COUNT];
