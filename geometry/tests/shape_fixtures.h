// Small concrete shapes and a recording rubber-band layer for the tests of
// the shape base, the outline shapes and the polygon strings.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/error_slots.h"
#include "geometry/float_point.h"
#include "geometry/float_point_array.h"
#include "geometry/geom_comp.h"
#include "geometry/point_array.h"
#include "geometry/polystr.h"
#include "geometry/shape_services.h"

#define ASSERT_NO_SHAPE_ERROR() ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel]

// A stored polygon kind: the polygon string under the layout of the
// constrained polygon (type 13, no bytes or references of its own).
class TEST_POLYSTR : public POLYSTR {
public:
    static constexpr int32_t TYPE = 13;
    static ImplConstr newArgs() { return newPersArgs(TYPE, 72, 16); }
    static ImplConstr loadArgs(PERS_OBJECT_FILE *file, int32_t id)
    {
        return ImplConstr{file, id, TYPE, 72, 16, -1, -1};
    }
    explicit TEST_POLYSTR(const ImplConstr &args) : POLYSTR(args) {}
    TEST_POLYSTR(Boolean closed, const std::vector<FLOAT_POINT> &points)
        : POLYSTR(closed, points.data(), int32_t(points.size()), newArgs())
    {
    }
    TEST_POLYSTR(Boolean closed, const std::vector<LONG_POINT> &points)
        : POLYSTR(closed, points.data(), int32_t(points.size()), newArgs())
    {
    }
    using GEOM_COMP::transformValues;
    using GEOM_COMP::_composeTransformChange;
    using GEOM_COMP::_shouldRecordTransform;
    std::vector<FLOAT_POINT> knots()
    {
        std::vector<FLOAT_POINT> out;
        for (int32_t i = 0; i < viewKnotCount(); ++i) out.push_back(viewKnot(i));
        return out;
    }
};

// A shape without an outline of its own: fixed points for its point path
// and band, a settable box and type code, and a record of what was asked.
class TEST_SHAPE : public GEOM_COMP {
public:
    static ImplConstr newArgs() { return newPersArgs(64, 68, 8); }
    TEST_SHAPE() : GEOM_COMP(newArgs()) {}
    explicit TEST_SHAPE(const ImplConstr &args) : GEOM_COMP(args) {}

    void setBox(const FLOAT_BBOX &box) { storeBBox(box); }
    void setCode(int16_t code) { typeCode = code; }
    using GEOM_COMP::transformValues;
    using GEOM_COMP::_composeTransformChange;

    std::vector<LONG_POINT> path;
    int32_t bandLoads = 0;
    int32_t sameAsks = 0;
    Boolean sameAnswer = TRUE;

    void loadPointPath(POINT_ARRAY *points, Boolean *is_complete_ptr) override
    {
        points->empty();
        for (const LONG_POINT &p : path) {
            Boolean ok = TRUE;
            points->append(p, ok);
        }
        *is_complete_ptr = TRUE;
    }
    void loadRubberBand(POINT_ARRAY *points, Boolean *, Boolean *is_complete_ptr) override
    {
        ++bandLoads;
        loadPointPath(points, is_complete_ptr);
    }
    using GEOM_COMP::loadRubberBand;
    void _isSame(GEOM_COMP *, Boolean *is_same_ptr) override
    {
        ++sameAsks;
        *is_same_ptr = sameAnswer;
    }
    // Boxes of perspective composition: the box itself.
    void _calPerspectiveBBox(const float[9], FLOAT_BBOX &box) override { viewBBox(box); }
};

class RECORDING_LAYER : public SHAPE_BAND_LAYER {
public:
    int32_t updates = 0;
    int32_t knotDraws = 0;
    void updateShape(GEOM_COMP *, Boolean) override { ++updates; }
    void drawKnots(GEOM_COMP *) override { ++knotDraws; }
};

inline std::vector<FLOAT_POINT> floatPoints(std::initializer_list<std::pair<float, float>> xy)
{
    std::vector<FLOAT_POINT> out;
    for (const auto &p : xy) out.emplace_back(p.first, p.second);
    return out;
}
