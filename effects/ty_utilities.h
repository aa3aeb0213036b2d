// TY_UTILITIES: routines the tone effects share, called through an
// instance made on the stack.  Here: the rendering of tone curves from
// their control points into tables of curve points.
//
// A curve is 2 to 16 control points, fractions 0 to 1 with x rising
// strictly, either straight segments between them (type 0) or a smooth
// curve through them (any other type): each segment a cubic Bezier whose
// inner control points follow the neighbouring points (one sixth of the
// chord from the point before to the point after), sampled at every whole
// level of the rendering range.  Failures are reported through the error
// slots and leave the output untouched.
#pragma once

#include <cstdint>

#include "foundation/types.h"

constexpr int32_t ERR_TONE_CURVE_POINTS = -38002; // point count outside 2 to 16
constexpr int32_t ERR_TONE_CURVE_ORDER = -38003;  // x not strictly rising
constexpr int32_t TONE_CURVE_MAX_POINTS = 16;

// One channel's control points (136 bytes as stored).
struct ToneCastChannelSpec {
    int32_t curveType = 0;
    uint32_t numPts = 2;
    float x[TONE_CURVE_MAX_POINTS] = {0.0f, 1.0f};
    float y[TONE_CURVE_MAX_POINTS] = {0.0f, 1.0f};
};
static_assert(sizeof(ToneCastChannelSpec) == 136);

// A rendered curve at 256 levels, fractions 0 to 1.
struct ToneCastCurve {
    int32_t count = 0;
    float x[256] = {};
    float y[256] = {};
};

// A rendered curve at up to 1024 levels; `count` on input asks for the
// number of points (which picks the rendering range).
struct RenderedCurveArr {
    int32_t count = 0;
    float x[1024] = {};
    float y[1024] = {};
};

class TY_UTILITIES {
public:
    // The curve at the 256 levels 0 to 255: control points truncated to
    // whole levels; the ends widened to 0 and 255 with the end points' y.
    void handleToneCurve(const ToneCastChannelSpec &src, ToneCastCurve &dst);
    // The curve at the range 255, 500, 750 or 1023 (by the count asked
    // for: up to 256, 500, 750, more): control points not truncated; the
    // left end widened to 0, the right end not.
    void handleAllCurve(const ToneCastChannelSpec &src, RenderedCurveArr &dst);
};
