// Image-calculation and blend-if routines of the tile operations.
//
// `imageCalcTable`[tile Otype][calculation] combines the pixels of up to
// three images into the tile's pixel (add, subtract, multiply, blend and the
// other calculations of the image-calculation dialog).  Rows RGB, CMYK and
// grey are filled; the others are null.
//
// `blendIfTable`[source list Otype][tile Otype] runs before the compositing
// routine of a painting or lens operation: it compares the paint with the
// pixel underneath, applies the blend mode (replace, subtract, add, or a mix
// of hue, saturation and brightness) and hands the compositing routine a
// replaced source and colour pixel, or a transparent one when the
// condition fails.  The replacements are scratch pixels of the routine,
// valid until its next call; the caller's pixels are never written.
//
// Colour channels of the document types are stored premultiplied by their
// alpha: both families divide by the alpha where they need the colour
// itself (never above 255) and scale by it again when they write.
#pragma once

#include <cstdint>

#include "foundation/types.h"
#include "kernels/otype.h"

enum ImageCalculation : int {
    CALC_ADD = 0,        // scale
    CALC_SUBTRACT = 1,   // scale, offset
    CALC_INTENSITY = 2,  // offset
    CALC_MULTIPLY = 3,
    CALC_DIFFERENCE = 4,
    CALC_BLEND = 5,      // weight
    CALC_COMPOSITE = 6,  // the mask pixel
    CALC_LIGHTER = 7,
    CALC_DARKER = 8,
    CALC_EXTRACT = 9,    // weight, the other pixel
};
constexpr int IMAGE_CALC_COUNT = 10;

// The parameters of Subtract and Intensity.  Add takes a pointer to the
// scale alone (this record, whose first member is the scale, serves too);
// Blend and Extract a pointer to the weight, a float 0..255.
struct IMAGE_CALC_PARAMS {
    float scale;
    int32_t offset;
};

// (first, second, mask, out, other, params): writes the colour channels of
// out, never its alpha.  mask is read at byte 1.  Arguments a calculation
// does not use may be null.  Add and Subtract refuse a scale of 0: out is
// left as it was and code -3 is reported (once, while no error is pending).
typedef void (*ImageCalcRoutine)(const uint8_t *first, const uint8_t *second, const uint8_t *mask, uint8_t *out,
                                 const uint8_t *other, const void *params);

extern ImageCalcRoutine const (&imageCalcTable)[OTYPE_COUNT][IMAGE_CALC_COUNT];

// Blend modes and the bits of the channel flags of the blend-if step.
enum BlendMode : uint8_t { BLEND_REPLACE = 0, BLEND_SUBTRACT = 1, BLEND_ADD = 2, BLEND_HSB_MIX = 3 };
constexpr uint8_t BLEND_HSB_FROM_SOURCE = 0x07;  // bits 0..2: hue, saturation, brightness
constexpr uint8_t BLEND_HSB_FROM_COLOUR = 0x38;  // bits 3..5, which win over bits 0..2

// (source pointer, previous pixel, destination pixel, colour pointer,
// colour given, blend-if mode, blend mode, channel flags, range).  The
// blend-if mode is the condition: 1 underlying luminance >= paint
// luminance, 2 the reverse, 3 both within the bounds of the range (bytes
// from the least significant: paint low, paint high, underlying low,
// underlying high); any other value always holds.  A blend mode above 3
// changes nothing.
typedef void (*BlendIfRoutine)(const uint8_t **srcPtrPtr, const uint8_t *previousPixel, const uint8_t *destPixel,
                               const uint8_t **colourPtrPtr, Boolean colourGiven, uint8_t blendIfMode,
                               uint8_t blendMode, uint8_t channelFlags, uint32_t blendIfRange);

extern BlendIfRoutine const (&blendIfTable)[OTYPE_COUNT][OTYPE_COUNT];
