// LINE_SPREAD: the linear gradient.  The first value holds up to the start
// line (through the start point, across the baseline), the second from the
// end line on; in between the ramp index falls with the distance from the
// end line.
//
// Stored (type 33, 68 bytes, one reference): the spread slice, then
//   60  byte   baseline flag (1 once a baseline is set)
//   64  float  baseline length
// Slot 1: the baseline, an outline of two knots (a STRAIGHT_LINE when made
// here), owned.
//
// The corner points, lengths and per-pixel increments are rebuilt from the
// baseline by every transform and preparation.
#pragma once

#include <vector>

#include "picture/spreads/spread.h"

class ANALYTIC_SHAPE;

constexpr int32_t LINE_SPREAD_TYPE = 33;
constexpr int32_t LINE_SPREAD_BODY = 68;
constexpr int32_t LINE_SPREAD_REF_SLOTS = 1;

class LINE_SPREAD : public SPREAD {
public:
    LINE_SPREAD(int16_t type_of_source, const ImplConstr &args);
    explicit LINE_SPREAD(const ImplConstr &args);
    ~LINE_SPREAD() override;
    static ImplConstr newArgs() { return newPersArgs(LINE_SPREAD_TYPE, LINE_SPREAD_BODY, 4 * (LINE_SPREAD_REF_SLOTS + 1)); }

    // Start (first value) and end (second value).  Coinciding ends act as
    // a baseline one pixel long to the right.
    void setBaseline(const FLOAT_POINT &start_pt, const FLOAT_POINT &end_pt);
    ANALYTIC_SHAPE *viewBaseline() const;
    Boolean hasBaseline() const;
    float viewLength() const;

    void duplicate(SPREAD **dup_spread_ptr_ptr, OP_RASTER_MGR *mgr, Boolean *is_new_ptr) override;
    void _copyTo(SPREAD *target) override;
    void moveBy(const FLOAT_POINT &delta) override;
    void rotate(float angle, const FLOAT_POINT &centre) override;
    void flip(float angle, const FLOAT_POINT &centre) override;
    void shear(float x_factor, float y_factor, const FLOAT_POINT &centre, float *angle_ptr) override;
    void scale(float x_factor, float y_factor, const FLOAT_POINT &centre) override;
    void bilinear(const LONG_POINT &a, const LONG_POINT &b, const LONG_POINT &c, const LONG_POINT &d) override;
    void perspective(const float m[9], float *angle_ptr) override;
    Boolean interpolate(PERS_OBJECT_FILE *first, PERS_OBJECT_FILE *second, float t) override;
    void _computeCoeffsFor(int32_t x, int32_t y) override;
    bool _computeRunIndices(int32_t x, int32_t y, int32_t count, uint8_t *indices) override;
    // Both end lines upright: the row adds nothing to either distance.
    bool runsIgnoreRow() const override { return d0.x == 0.0f && d1.x == 0.0f; }

protected:
    void _initForSpread(int sc_fact) override;

private:
    // The corner points and length from the two ends.
    void setGeometry(const FLOAT_POINT &start_pt, const FLOAT_POINT &end_pt);
    // setBaseline from the baseline's own knots; false without two knots.
    bool rebuild();
    // After a shape transform: the rebuild, or nothing when it failed.
    void afterTransform();
    // The direction of the baseline in radians, whole degrees 0 to 359.
    float viewDirection() const;
    // The index of the distances to the two end lines.
    int32_t indexAt(float dist_start, float dist_end) const;

    FLOAT_POINT p0, p1, p2, p3;
    float l0 = 0, l1 = 0, invL0 = 0, invL1 = 0;
    float length = 0, scale255 = 0;
    FLOAT_POINT d0, d1;
    float distStart = 0, distEnd = 0, incStart = 0, incEnd = 0;
    // Where both end lines stand upright (their direction has no x part)
    // a run's walk does not depend on its row: the last run's indices and
    // end distances serve the next run with the same start, length and
    // step.  Any change of geometry forgets them.
    struct ROW_WALK {
        bool valid = false;
        int32_t x = 0, count = 0, step = 0;
        float distStart = 0, distEnd = 0;
        std::vector<uint8_t> indices;
    } lastRow;
};
