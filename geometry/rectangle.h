// RECTANGLE: the closed, axis-aligned box given by two corners.
//
// So far a rectangle holds its corners and hands out its interior inside
// window 2 as rows of fully covered pixels.
#pragma once

#include <cstdint>

#include "geometry/geom_comp.h"
#include "foundation/long_point.h"

constexpr int32_t RECTANGLE_TYPE = 64;
constexpr int32_t RECTANGLE_BODY_BYTES = 72;
constexpr int32_t RECTANGLE_REF_BYTES = 16;

class RECTANGLE : public GEOM_COMP {
public:
    // A new rectangle (no file) has the corners (0, 0) and (20, 10).
    explicit RECTANGLE(const ImplConstr &args);
    ~RECTANGLE() override;

    // Upper-left and lower-right corners, in either order.
    void setCorners(const LONG_POINT &ul, const LONG_POINT &lr);
    void viewCorners(LONG_POINT &ul, LONG_POINT &lr) const;

    Boolean isClosed() override;
    void setInteriorBBox(const BBOX &box) override;
    void initForLoadInterior(int32_t reduceFactor) override;
    void loadInterior(PIX_VEC_LIST *list, Boolean *complete) override;

private:
    // The box of the pixels inside: window 2 clipped to the corners.
    BBOX interiorBox() const;

    LONG_POINT upperLeft;
    LONG_POINT lowerRight;
    // The pass's position: the next row, and where in it to go on after a
    // full bucket.
    Boolean rowsStarted = FALSE;
    int32_t nextRow = 0;
    int32_t nextColumn = 0;
};
