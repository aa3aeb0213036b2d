// Six tables that turn a pixel's colour into numbers of a colour model and
// numbers of a model back into a pixel, each [pixel type 0..14][model
// 0..14].  The model is an Otype code used as the name of a model: 1 RGB,
// 3..5 one RGB channel, 6..8 one complement channel (cyan, magenta,
// yellow), 9..11 one HSB channel, 12 CMYK, 13 grey, 14 HSB.  Value arrays
// hold 0..255 per value (with the alpha first where the table says so);
// fraction arrays hold 0.0..1.0.
//
// Callers reach only filled cells; rows 0 and 2 and columns 0 and 2 are
// empty.  A stub cell prints "This operation is not yet implemented.." and
// reports the failure through the error slots, leaving pixel and values
// as they were.
#pragma once

#include <cstdint>

#include "kernels/otype.h"

typedef void (*PixelToValuesRoutine)(const uint8_t *pixel, int32_t *values);
typedef void (*ValuesToPixelRoutine)(uint8_t *pixel, const int32_t *values);
typedef void (*PixelToFractionsRoutine)(uint8_t *pixel, float *fractions);
typedef void (*FractionsToPixelRoutine)(uint8_t *pixel, const float *fractions);

// The pixel's colour in the model (no alpha).
extern PixelToValuesRoutine const (&pixelToValues)[OTYPE_COUNT_WITH_HSB][OTYPE_COUNT_WITH_HSB];
// The pixel's alpha, then its colour in the model.
extern PixelToValuesRoutine const (&pixelToValuesWithAlpha)[OTYPE_COUNT_WITH_HSB][OTYPE_COUNT_WITH_HSB];
// The colour channels from values of the model; the pixel's alpha is kept
// and scales converted values.
extern ValuesToPixelRoutine const (&valuesToPixel)[OTYPE_COUNT_WITH_HSB][OTYPE_COUNT_WITH_HSB];
// The alpha and the colour channels from an alpha-first array, unscaled.
extern ValuesToPixelRoutine const (&valuesWithAlphaToPixel)[OTYPE_COUNT_WITH_HSB][OTYPE_COUNT_WITH_HSB];
// The pixel's colour as fractions of the model.  Cells [1][12], [1][13],
// [12][13] and [14][13] write instead: they take fractions of the row's
// model and write a CMYK ([1][12]) or grey pixel scaled by its alpha.
extern PixelToFractionsRoutine const (&pixelToFractions)[OTYPE_COUNT_WITH_HSB][OTYPE_COUNT_WITH_HSB];
// The colour channels from fractions of the model, scaled by the alpha.
extern FractionsToPixelRoutine const (&fractionsToPixel)[OTYPE_COUNT_WITH_HSB][OTYPE_COUNT_WITH_HSB];
