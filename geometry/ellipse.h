// ELLIPSE and CIRCLE: closed poly-curves of 12 knots placed from a fixed
// template outline (knot k at k x 30 degrees on an ellipse of half-width 100
// and half-height 50, or on a circle of radius 100, about the origin).  They
// are constrained curves, stored as their base; the template is not stored.
//
// Placing a shape maps the template, which stays as it is, onto the centre
// and size asked for: placing twice with the same arguments gives the same
// shape.  A circle's drag keeps width and height equal: the corner of its
// drag box lies the radius away from the anchor on both axes.
#pragma once

#include <cstdint>

#include "geometry/constrained_cur.h"

class FLOAT_POINT_ARRAY;

class ELLIPSE : public CONSTRAINED_CUR {
public:
    ELLIPSE();
    ~ELLIPSE() override;
    void _createTemplate();
    // Half-width width / 2 and half-height height / 2 about the centre.
    void setCenterAndSize(const LONG_POINT &center, int32_t width, int32_t height);
    const FLOAT_POINT_ARRAY *viewTemplateKnots() const { return shapeTemplate; }

private:
    FLOAT_POINT_ARRAY *shapeTemplate = nullptr;
};

class CIRCLE : public CONSTRAINED_CUR {
public:
    CIRCLE();
    ~CIRCLE() override;
    void _createTemplate();
    void setCenterAndRadius(const LONG_POINT &center, int32_t radius);
    // The drag from the anchor sets the radius: the corner is the anchor
    // moved by the radius on both axes.
    void constrainCorner(const FLOAT_POINT &dragged, FLOAT_POINT &constrained) override;
    const FLOAT_POINT_ARRAY *viewTemplateKnots() const { return shapeTemplate; }
    const FLOAT_POINT &viewConstraintOffset() const { return constraintOffset; }

private:
    FLOAT_POINT_ARRAY *shapeTemplate = nullptr;
    FLOAT_POINT constraintOffset;
};
