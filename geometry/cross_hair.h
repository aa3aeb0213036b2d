// CROSS_HAIR: the plus-shaped marker that painting tools with a source
// point (clone and the like) show over that point.  Its arms keep their
// length on the screen whatever the magnification: the band scales only
// the centre.  The session makes one of 20 by 20 pixels and owns it.
//
// A transient constrained polyline (type 13, never stored) of four
// vertices: the ends of the vertical arm, then of the horizontal one.
#pragma once

#include <cstdint>

#include "foundation/long_point.h"
#include "geometry/constrained_str.h"

constexpr int32_t ERR_CROSS_HAIR_BAND_INIT = -7104; // "loadRubberBand(...) has not been initialized"

class CROSS_HAIR : public CONSTRAINED_STR {
public:
    CROSS_HAIR(int32_t width, int32_t height);
    ~CROSS_HAIR() override;

    // Moves the marker so that the centre of its integer box lies on p.
    void centreAt(const LONG_POINT &p);
    void initForRubberBand(float factor) override;
    void loadRubberBand(POINT_ARRAY *points, Boolean *is_interconnected_ptr, Boolean *is_complete_ptr) override;
    using CONSTRAINED_STR::loadRubberBand;

    int32_t viewWidth() const { return width; }
    int32_t viewHeight() const { return height; }

private:
    int32_t width;
    int32_t height;
    // A band load has begun since initForRubberBand.
    Boolean bandLoadStarted = FALSE;
};
