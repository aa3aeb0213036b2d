// A stored curve kind for the tests of poly-curves: the curve under the
// layout of the constrained curve (type 16, no bytes or references of its
// own), and helpers that pull whole point paths and bands.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/error_slots.h"
#include "geometry/float_point.h"
#include "geometry/point_array.h"
#include "geometry/polycur.h"

class TEST_POLYCUR : public POLYCUR {
public:
    static constexpr int32_t TYPE = 16;
    static ImplConstr newArgs() { return newPersArgs(TYPE, 80, 36); }
    static ImplConstr loadArgs(PERS_OBJECT_FILE *file, int32_t id) { return ImplConstr{file, id, TYPE, 80, 36, -1, -1}; }
    explicit TEST_POLYCUR(const ImplConstr &args) : POLYCUR(args) {}
    TEST_POLYCUR(Boolean closed, const std::vector<FLOAT_POINT> &points)
        : POLYCUR(closed, points.data(), int32_t(points.size()), newArgs())
    {
    }
    using ANALYTIC_SHAPE::setNumPtsOfLoops;
    using ANALYTIC_SHAPE::insertKnotAt;
    void setCurrentKnot(int32_t k) { currentKnot = k; }
    std::vector<FLOAT_POINT> knots()
    {
        std::vector<FLOAT_POINT> out;
        for (int32_t i = 0; i < viewKnotCount(); ++i) out.push_back(viewKnot(i));
        return out;
    }
};

// The whole point path in slices of `capacity` points.
inline std::vector<LONG_POINT> wholePath(GEOM_COMP &shape, int32_t capacity = 4096, int32_t *slices = nullptr)
{
    std::vector<LONG_POINT> out;
    POINT_ARRAY array(capacity, POINT_ARRAY::newArgs());
    shape.initForDisplay();
    Boolean complete = FALSE;
    int32_t count = 0;
    while (!complete && !errorPending() && count < 100000) {
        shape.loadPointPath(&array, &complete);
        for (int32_t i = 0; i < array.viewUsedCount(); ++i) out.push_back(array.viewPoint(i));
        ++count;
    }
    shape.endDisplay();
    if (slices != nullptr) *slices = count;
    return out;
}

// The whole rubber band in slices of `capacity` points.
inline std::vector<LONG_POINT> wholeBand(GEOM_COMP &shape, float scale, int32_t capacity = 4096,
                                         Boolean *interconnected = nullptr)
{
    std::vector<LONG_POINT> out;
    POINT_ARRAY array(capacity, POINT_ARRAY::newArgs());
    shape.initForRubberBand(scale);
    Boolean complete = FALSE, joined = FALSE;
    int32_t count = 0;
    while (!complete && !errorPending() && count < 100000) {
        shape.loadRubberBand(&array, &joined, &complete);
        for (int32_t i = 0; i < array.viewUsedCount(); ++i) out.push_back(array.viewPoint(i));
        ++count;
    }
    if (interconnected != nullptr) *interconnected = joined;
    return out;
}

inline std::vector<std::pair<int32_t, int32_t>> xyOf(const std::vector<LONG_POINT> &points)
{
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const LONG_POINT &p : points) out.emplace_back(p.x, p.y);
    return out;
}
