// CURLINE: one smooth segment of a curve, the cubic from a start knot to an
// end knot shaped by the knot before the start and the knot after the end
// (a Catmull-Rom segment; BEZIER_LINE supplies Bezier coefficients
// instead).  It answers what STRLINE answers: exact box and extremes,
// crossings with horizontal and vertical lines and with any line, and
// points along it at a spacing, clipped, numbered and resumable.
//
// The segment is P(t) = (ax t^3 + bx t^2 + cx t + dx, ay t^3 + ...) for t
// from 0 (start) to 1 (end), in double precision.  The exact box is
// computed once per `set`.  Points along the curve are the cubic evaluated
// in double precision at each step's parameter, so that a walk can begin at
// any step: a load clipped to a box walks only the stretches of steps that
// can meet it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "geometry/line.h"

class POINT_ARRAY;

// Clip statuses of the point path.
constexpr int16_t CURLINE_PARTLY = 200;
constexpr int16_t CURLINE_INSIDE = 201;
constexpr int16_t CURLINE_OUTSIDE = 202;

class CURLINE : public LINE {
public:
    CURLINE() = default;
    CURLINE(const CURLINE &) = default;
    CURLINE &operator=(const CURLINE &other) { return static_cast<CURLINE &>(operator=(static_cast<const LINE &>(other))); }

    // Takes the four knots (start and end without their tags) and computes
    // the cubic.
    void set(const FLOAT_POINT &previous, const FLOAT_POINT &start, const FLOAT_POINT &end,
             const FLOAT_POINT &next);

    void viewBBox(FLOAT_BBOX &box) override;
    void viewBBox(BBOX &box) override;
    int32_t viewMaxY() override;
    int32_t viewMinY() override;
    float viewFloatMaxY() override;
    float viewFloatMinY() override;
    int32_t viewMinX() override;
    int32_t viewMaxX() override;
    float viewFloatMaxX() override;
    float viewFloatMinX() override;
    // The height of the exact box (never negative).
    int32_t viewDeltaY() override;
    float viewFloatDeltaY() override;
    void viewPrevY(float &y, Boolean &is_available) override;
    void viewNextY(float &y, Boolean &is_available) override;
    float viewEndY() override { return end.y; }
    float viewStartY() override { return start.y; }
    // Copies the cubic, start and end, the valid flags and the box of
    // another curved line; neither the neighbour knots nor a pending load.
    LINE &operator=(const LINE &other) override;
    // Up to three crossings with x, end code and tangent; a crossing whose
    // x is not a number (a knot that is not one) is left out.
    void calXIntersect(float y_coord, X_INTERSECT *intersect_ptr, int32_t *no_of_intersects_ptr,
                       Boolean flag) override;
    int16_t lineType() override { return LINE_KIND_CURLINE; }
    float viewStartX() override { return start.x; }
    float viewEndX() override { return end.x; }
    virtual void _calCoefficients(const FLOAT_POINT &previous, const FLOAT_POINT &start, const FLOAT_POINT &end,
                                  const FLOAT_POINT &next);

    void viewChordLength(double *length_ptr);
    // The y values where the segment crosses the column x_coord, in the x
    // fields of up to three records.
    void calYIntersect(int32_t x_coord, X_INTERSECT *intersect_ptr, int32_t *no_of_intersects_ptr);
    // The first crossing (by root order) with the infinite line through two
    // points.
    void viewIntersection(const LONG_POINT &start_pt, const LONG_POINT &end_pt, FLOAT_POINT &intersection_pt,
                          Boolean &is_intersecting);
    // The nearest crossing with the horizontal or vertical line through a
    // point; signed difference, 1000000 and (0, 0) when there is none.
    void viewNearestAxisPoint(const FLOAT_POINT &point, double *distance_ptr, FLOAT_POINT *nearest_pt);
    // Points along the segment (the start never), those in the box, tagged
    // with consecutive numbers from `tag`.  When the array fills up the
    // load stays pending in this line and the next call continues it.
    void loadPointPath(const BBOX &clip_box, int32_t spacing, POINT_ARRAY *point_array_ptr,
                       Boolean *is_complete_ptr, int16_t &tag);
    // The same points, each numbered by its place along the segment
    // whatever the box lets through: `first_slot` + its step, the end point
    // one past the last step (numbers kept to 16 bits).  Once a load has
    // begun, viewSlotCount() is how many numbers the whole segment takes.
    void loadSlottedPath(const BBOX &clip_box, int32_t spacing, POINT_ARRAY *point_array_ptr,
                         Boolean *is_complete_ptr, uint32_t first_slot);
    uint32_t viewSlotCount() const { return uint32_t(step.stepCount) + 1u; }

    // The point at a parameter, in double precision.
    void viewPointAt(double t, double *x, double *y) const;

protected:
    double ax = 0, ay = 0, bx = 0, by = 0, cx = 0, cy = 0, dx = 0, dy = 0;
    FLOAT_POINT previousKnot;
    FLOAT_POINT nextKnot;
    FLOAT_POINT start;
    FLOAT_POINT end;
    Boolean coefficientsValid = FALSE;

private:
    // The stepping state a pending load keeps between calls.
    struct STEP_STATE {
        LONG_POINT last;
        int32_t stepIndex = 0;
        int32_t stepCount = 0;
        // The stretches of steps [first, last] that can meet the box, in
        // order, and the one the walk is in.
        std::vector<std::pair<int32_t, int32_t>> stretches;
        size_t stretch = 0;
        int16_t clipStatus = CURLINE_PARTLY;
        Boolean noLoadPending = TRUE;
        Boolean endRefused = FALSE;
        int32_t spacing = 0;
        Boolean slotted = FALSE;  // numbered by step, from firstSlot
        uint32_t firstSlot = 0;
    };
    // Appends the point at step `step_index` (stepCount + 1 for the end
    // point), numbered as the load numbers its points.
    Boolean appendStep(POINT_ARRAY *array, const LONG_POINT &point, int64_t step_index, int16_t &tag);
    void runLoad(const BBOX &clip_box, int32_t spacing, POINT_ARRAY *point_array_ptr, Boolean *is_complete_ptr,
                 int16_t &tag);

    void _calBBox();
    void _ensureBBox();
    // The truncated point at step k of the current load.
    LONG_POINT pointAtStep(int64_t k) const;
    // Adds the stretches of steps in [k0, k1] whose piece of the curve can
    // meet the box (its control polygon, widened by two, does).
    void collectStretches(const BBOX &clip_box, int64_t k0, int64_t k1);
    // Widens [lo, hi] by the extremes of one coordinate's cubic in (0, 1).
    static void widenByExtremes(double a, double b, double c, double d, double &lo, double &hi);
    Boolean isStraight() const;
    Boolean stepPoints(const BBOX &clip_box, POINT_ARRAY *array, int16_t &tag);

    Boolean boxValid = FALSE;
    FLOAT_BBOX box;
    STEP_STATE step;
};
