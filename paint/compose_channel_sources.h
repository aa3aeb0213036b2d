// composeChannelSources: the result preview of a fill dialog's Replace What
// group.  From a base run (the picture as it is), an optional second run
// (the fill's source) and one colour it builds result pixels whose hue,
// saturation and brightness each come from the second run, the colour or
// the base.  Pixels are 4 bytes, alpha first, then red, green, blue.
//
// The component flags form one byte: components from the second run set
// bits 0 to 2, from the colour bits 3 to 5; without a second run the colour
// bits are copied into bits 0 to 2 as well.  Flag byte 0 copies the base,
// 7 (with a second run) copies the second run at alpha 255, 56 and 63 fill
// with the colour (alpha 255, each channel x 255 truncated); any other
// byte merges pixel by pixel and lays the merged pixel over the result
// with premultiplied alpha.
//
// The second run's alpha bytes are set to 255.  `count` pixels are
// written, whatever its size; a count of 0 or below writes nothing.  When
// the colour cannot be read nothing is written.  The mode and extra values
// are handed on to the merge unchanged (the preview passes 0 for both).
#pragma once

#include <cstdint>

#include "foundation/types.h"

class COLOR;

// The flag byte the component choices make.
uint8_t componentFlags(Boolean has_second, Boolean second1, Boolean second2, Boolean second3, Boolean color1,
                       Boolean color2, Boolean color3);

void composeChannelSources(const uint8_t *base, uint8_t *second, Boolean second1, Boolean second2, Boolean second3,
                           COLOR *color, Boolean color1, Boolean color2, Boolean color3, uint8_t *result, void *unused,
                           int32_t mode, int32_t count, int32_t extra);
