// A rubber-band layer that records the knots each redraw would show.
#pragma once

#include <vector>

#include "geometry/analytic_shape.h"
#include "geometry/shape_services.h"

class OUTLINE_LAYER : public SHAPE_BAND_LAYER {
public:
    // Each updateShape call adds one entry, in call order; a shape that is not an ANALYTIC_SHAPE
    // adds an empty one, so size() still counts the calls.
    std::vector<std::vector<FLOAT_POINT>> drawn;
    void updateShape(GEOM_COMP *shape, Boolean) override
    {
        std::vector<FLOAT_POINT> pts;
        ANALYTIC_SHAPE *a = dynamic_cast<ANALYTIC_SHAPE *>(shape);
        for (int32_t i = 0; a != nullptr && i < a->viewKnotCount(); ++i) pts.push_back(a->viewKnot(i));
        drawn.push_back(pts);
    }
    void drawKnots(GEOM_COMP *) override {}
};

// Copies the knots, so the result can be compared after the shape has changed.
inline std::vector<FLOAT_POINT> knotsOf(ANALYTIC_SHAPE &shape)
{
    std::vector<FLOAT_POINT> out;
    for (int32_t i = 0; i < shape.viewKnotCount(); ++i) out.push_back(shape.viewKnot(i));
    return out;
}
