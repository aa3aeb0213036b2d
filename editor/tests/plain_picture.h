// A real picture of one colour, for the tests that show pictures in editors.
#pragma once

#include <cstdint>

#include "kernels/otype.h"
#include "picture/picture/picture.h"
#include "pixels/color.h"

// Creates the picture (its path already given) at width x height, every
// pixel the colour of red, green and blue (0 to 1); errors stay pending.
inline void createPlainPicture(PICTURE &picture, uint32_t width, uint32_t height, float red, float green, float blue)
{
    RGB_COLOR colour(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    colour.setRGB(red, green, blue);
    picture.create(width, height, OTYPE_RGBA, 72.0f, &colour);
}
