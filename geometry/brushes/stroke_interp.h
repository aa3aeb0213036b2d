// STROKE_INTERP: the small common base of the brush family and of the line
// brush.  It makes the interpreter a brush (kind 801; the line brush sets
// 803), answers the current source point from the interpreted shape, and
// copies only what GEOM_INTERP holds.  Its level of a stored record is the
// 4-byte header alone (layout line 312); it is never made by itself.
#pragma once

#include <cstdint>

#include "geometry/geom_interp.h"

constexpr int32_t STROKE_INTERP_LEVEL_TYPE = 312;
constexpr int32_t BRUSH_KIND = 801;
constexpr int32_t LINE_BRUSH_KIND = 803;

class STROKE_INTERP : public GEOM_INTERP {
public:
    ~STROKE_INTERP() override;
    // The shape's source point; (0, 0) without a shape.
    void viewCurrentSrcPoint(LONG_POINT &point) override;

protected:
    explicit STROKE_INTERP(const ImplConstr &args);
    // This interpreter's copies in two keyframe files: TRUE when both files
    // hold it and both were read.
    Boolean viewKeyframeObjects(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, PERS_OBJECT **a, PERS_OBJECT **b);
};
