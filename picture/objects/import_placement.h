// IMPORT_PLACEMENT: where a library page puts an imported operation list or
// animation on the picture, as the pages fill it: the offset (whole pixels)
// and the two scales, a scale of 0 standing for 1.  It lives in memory only
// and is never stored; the import itself takes it as an OP_LIST_TRANSFORM.
#pragma once

#include <cstdint>

#include "picture/objects/op_list_import.h"

struct IMPORT_PLACEMENT {
    int32_t xOffset = 0;
    int32_t yOffset = 0;
    float xScale = 0.0f;
    float yScale = 0.0f;
    uint32_t reserved = 0;
    uint8_t reservedBytes[2] = {0, 0};
    // The offset again, as the pages give it twice.
    int32_t xOrigin = 0;
    int32_t yOrigin = 0;

    IMPORT_PLACEMENT() = default;
    IMPORT_PLACEMENT(int32_t x_offset, int32_t y_offset, float x_scale, float y_scale)
        : xOffset(x_offset), yOffset(y_offset), xScale(x_scale), yScale(y_scale), xOrigin(x_offset),
          yOrigin(y_offset)
    {
    }

    // A scale of 0 (or below) leaves its axis unscaled in the import too.
    OP_LIST_TRANSFORM viewTransform() const { return OP_LIST_TRANSFORM{xOffset, yOffset, xScale, yScale}; }
};
