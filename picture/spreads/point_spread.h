// POINT_SPREAD: the blend of up to four values held at four points.  A
// pixel weighs value i by the product of its distances to all the other
// points, so each value holds exactly at its own point.
//
// Stored (type 32, 108 bytes, no reference): the spread slice, then point j
// at 60 + 12 j as a FLOAT_POINT (int16 tag, 2 reserved, float x, float y).
// The value count (offset 8) is the number of points.  A stored point that
// is not a number is refused as damaged.
#pragma once

#include "picture/spreads/spread.h"

constexpr int32_t POINT_SPREAD_TYPE = 32;
constexpr int32_t POINT_SPREAD_BODY = 108;

class POINT_SPREAD : public SPREAD {
public:
    POINT_SPREAD(int16_t type_of_source, const ImplConstr &args);
    explicit POINT_SPREAD(const ImplConstr &args);
    static ImplConstr newArgs() { return newPersArgs(POINT_SPREAD_TYPE, POINT_SPREAD_BODY, 4); }

    // Point j (0 to 3) and the number in use.
    FLOAT_POINT viewPoint(int32_t j) const;
    void setPoints(const FLOAT_POINT *points, int32_t count);

    // The point kind builds no ramp: a mask byte is scaled by the blend of
    // the first channels at its pixel.
    void applySpreadOnMask(void *ignored, unsigned char *mask, const BBOX &area, const int32_t *step_ptr) override;
    void duplicate(SPREAD **dup_spread_ptr_ptr, OP_RASTER_MGR *mgr, Boolean *is_new_ptr) override;
    void _copyTo(SPREAD *target) override;
    void moveBy(const FLOAT_POINT &delta) override;
    void rotate(float angle, const FLOAT_POINT &centre) override;
    void flip(float angle, const FLOAT_POINT &centre) override;
    void shear(float x_factor, float y_factor, const FLOAT_POINT &centre, float *angle_ptr) override;
    void scale(float x_factor, float y_factor, const FLOAT_POINT &centre) override;
    void bilinear(const LONG_POINT &a, const LONG_POINT &b, const LONG_POINT &c, const LONG_POINT &d) override;
    void perspective(const float m[9], float *angle_ptr) override;
    void _computeCoeffsFor(int32_t x, int32_t y) override;

private:
    void setPoint(int32_t j, const FLOAT_POINT &point);
    int32_t pointCount() const;
    // Every point in use through the 3 x 3 matrix, tags cleared.
    void mapPoints(const double m[9]);
};
