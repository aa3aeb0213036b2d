// Foreign pixel layouts: the byte layouts in which foreign image files
// (TIFF, BMP, Targa, Photoshop, Scitex, raw, MacPaint, EPS) keep their
// pixels, and the routines that turn one file pixel into one store pixel
// and back.
//
// A foreign file records one layout code for its pixel data; its tile
// reader takes `foreignReadTable`[layout][Otype] and its writer
// `foreignWriteTable`[Otype][layout].  Empty cells are null.  A reader that
// does not name the alpha byte leaves it as it was, so the caller sets it
// first.
#pragma once

#include <cstdint>

#include "kernels/otype.h"

enum ForeignLayout : int {
    FOREIGN_NONE = 0,
    FOREIGN_BGRA = 1,        // blue, green, red, alpha
    FOREIGN_LAYOUT_2 = 2,    // four bytes, no routines
    FOREIGN_BGR = 3,         // blue, green, red
    FOREIGN_RGB = 4,         // red, green, blue
    FOREIGN_LAYOUT_5 = 5,    // five bytes, no routines
    FOREIGN_CMYK = 6,        // cyan, magenta, yellow, black
    FOREIGN_CMYK_INVERTED = 7,  // each ink stored as 255 minus itself
    FOREIGN_GRAY = 8,        // one byte, 0 is black
    FOREIGN_GRAY_INVERTED = 9,  // one byte, 0 is white
    FOREIGN_RGB555 = 10,     // little-endian word: red bits 10-14, green 5-9, blue 0-4
};
constexpr int FOREIGN_LAYOUT_COUNT = 11;

// Bytes per file pixel of each layout.
extern const int32_t (&foreignLayoutBytes)[FOREIGN_LAYOUT_COUNT];

typedef void (*ForeignPixelRoutine)(const uint8_t *from, uint8_t *to);

extern ForeignPixelRoutine const (&foreignReadTable)[FOREIGN_LAYOUT_COUNT][OTYPE_COUNT];
extern ForeignPixelRoutine const (&foreignWriteTable)[OTYPE_COUNT][FOREIGN_LAYOUT_COUNT];

// A run of `count` packed pixels (file pixels at the layout's size, store
// pixels at the type's) through the cell's pixel routine: the same bytes
// as the routine applied to each pixel in turn, without a call a pixel.
// The cells filled are those of the pixel tables.
typedef void (*ForeignRunRoutine)(const uint8_t *from, uint8_t *to, uint32_t count);

extern ForeignRunRoutine const (&foreignReadRunTable)[FOREIGN_LAYOUT_COUNT][OTYPE_COUNT];
extern ForeignRunRoutine const (&foreignWriteRunTable)[OTYPE_COUNT][FOREIGN_LAYOUT_COUNT];
