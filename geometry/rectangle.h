// The ready-made polygon kinds of the shape tools, all constrained
// polylines (CONSTRAINED_STR) with their knots laid out by two corners or
// two ends:
// - RECTANGLE: the closed axis-aligned box of two corners; it keeps its
//   own stored type (64), so a stored rectangle comes back a rectangle.
// - SQUARE: a closed four-knot box that keeps its width and height equal
//   while dragged (the keep-aspect flag); stored as a constrained polyline.
// - STRAIGHT_LINE: the open line of two ends; stored as a constrained
//   polyline.
// The regular polygons and stars are in regular_polygon.h.
#pragma once

#include <cstdint>

#include "foundation/long_point.h"
#include "geometry/constrained_str.h"

constexpr int32_t RECTANGLE_TYPE = 64;
constexpr int32_t RECTANGLE_BODY_BYTES = 72;
constexpr int32_t RECTANGLE_REF_BYTES = 16;

class RECTANGLE : public CONSTRAINED_STR {
public:
    static ImplConstr newArgs() { return newPersArgs(RECTANGLE_TYPE, RECTANGLE_BODY_BYTES, RECTANGLE_REF_BYTES); }
    // A new rectangle (no file) has the corners (0, 0) and (20, 10); a
    // loaded one keeps its knots.
    explicit RECTANGLE(const ImplConstr &args);
    RECTANGLE(const LONG_POINT &ul, const LONG_POINT &lr, const ImplConstr &args);
    ~RECTANGLE() override;

    // The knots (ul.x, ul.y), (lr.x, ul.y), (lr.x, lr.y), (ul.x, lr.y); the
    // corners are not reordered.
    void setCorners(const FLOAT_POINT &ul_pt, const FLOAT_POINT &lr_pt);
    void setCorners(const LONG_POINT &ul_pt, const LONG_POINT &lr_pt);
    // The smallest and the largest x and y over the knots.
    void viewCorners(FLOAT_POINT &ul_pt, FLOAT_POINT &lr_pt);
    void duplicate(GEOM_COMP **copy_ptr) override;

private:
    void _setCorners(const FLOAT_POINT &ul_pt, const FLOAT_POINT &lr_pt);
    void _viewCorners(FLOAT_POINT &ul_pt, FLOAT_POINT &lr_pt);
};

class SQUARE : public CONSTRAINED_STR {
public:
    // Corners (0, 0) and (10, 10).
    SQUARE();
    void setCorners(const LONG_POINT &a, const LONG_POINT &b);

private:
    void _setCorners(const LONG_POINT &a, const LONG_POINT &b);
};

class STRAIGHT_LINE : public CONSTRAINED_STR {
public:
    // The open line from (0, 0) to (50, 50).
    STRAIGHT_LINE();
    void setEnds(const FLOAT_POINT &start_pt, const FLOAT_POINT &end_pt);
    void setEnds(const LONG_POINT &start_pt, const LONG_POINT &end_pt);
    // Whole degrees counter-clockwise from the x axis (y grows downwards),
    // -180 to 180, truncated toward zero.
    void viewAngle(int *angle);
    // Scales the line about the box's centre until its first knot lies on
    // the box's border.  An empty box leaves the line as it is.
    void fitInto(const BBOX &box);

private:
    void _setEnds(const FLOAT_POINT &start_pt, const FLOAT_POINT &end_pt);
};
