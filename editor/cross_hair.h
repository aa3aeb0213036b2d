// CROSS_HAIR: the mark the clone tool shows over its source point, a cross
// of a fixed width and height centred on a point.
#pragma once

#include <cstdint>

#include "foundation/long_point.h"

class CROSS_HAIR {
public:
    CROSS_HAIR(int32_t width, int32_t height) : width(width), height(height) {}

    int32_t viewWidth() const { return width; }
    int32_t viewHeight() const { return height; }
    const LONG_POINT &viewCenter() const { return center; }
    void setCenter(const LONG_POINT &point) { center = point; }

private:
    int32_t width;
    int32_t height;
    LONG_POINT center;
};
