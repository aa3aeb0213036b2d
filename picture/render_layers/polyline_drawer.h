// Where inverted polylines go: the canvas, which hands them to its view.
// Points are display coordinates; drawing the same polyline twice takes it
// off again.
#pragma once

#include <cstdint>

#include "foundation/long_point.h"

class POLYLINE_DRAWER {
public:
    virtual ~POLYLINE_DRAWER() = default;
    virtual void drawPolyline(const LONG_POINT *points, int32_t count, int32_t colour, int16_t pen_style) = 0;
};
