// Small builders for the loop tests: polygons from point tables, and reads
// of a loop's elements as point pairs.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/tests/library_test.h"
#include "geometry/float_point_array.h"
#include "shapesets/planar.h"
#include "shapesets/loop.h"
#include "shapesets/loop_list.h"
#include "shapesets/shape_line.h"
#include "shapesets/shape_set_cal.h"

using Pts = std::vector<FLOAT_POINT>;

inline FLOAT_POINT fp(float x, float y) { return FLOAT_POINT(x, y); }

// A polygon loop through the points (the constructor from a point array),
// its elements attached.
inline std::unique_ptr<LOOP> polygon(const Pts &points)
{
    FLOAT_POINT_ARRAY array(points.data(), int32_t(points.size()), FLOAT_POINT_ARRAY::newArgs());
    auto loop = std::make_unique<LOOP>(0, int32_t(points.size()), &array);
    loop->attachElmts();
    return loop;
}

inline Pts square(float x0, float y0, float size)
{
    return {fp(x0, y0), fp(x0 + size, y0), fp(x0 + size, y0 + size), fp(x0, y0 + size)};
}

// Each element's start and end.
inline std::vector<std::pair<FLOAT_POINT, FLOAT_POINT>> ends(const LOOP &loop)
{
    std::vector<std::pair<FLOAT_POINT, FLOAT_POINT>> out;
    if (loop.elmt_list_ptr)
        for (SHAPE_ELMT *e : loop.elmt_list_ptr->members())
            out.emplace_back(e->viewStartPoint(), e->viewEndPoint());
    return out;
}

inline Pts vertices(const LOOP &loop) { return Pts(loop.vertex_ptr, loop.vertex_ptr + loop.vertex_count); }

// Every element ends where the next one starts (the last where the first
// starts), within the tolerance.
inline bool ringClosed(const LOOP &loop, float tolerance = 1e-5f)
{
    auto e = ends(loop);
    for (size_t i = 0; i < e.size(); ++i) {
        const FLOAT_POINT &end = e[i].second, &next = e[(i + 1) % e.size()].first;
        if (std::fabs(end.x - next.x) > tolerance || std::fabs(end.y - next.y) > tolerance)
            return false;
    }
    return true;
}

#define EXPECT_POINT(actual, ex, ey)                  \
    do {                                              \
        FLOAT_POINT expect_point_ = (actual);         \
        EXPECT_NEAR(expect_point_.x, (ex), 1e-4);     \
        EXPECT_NEAR(expect_point_.y, (ey), 1e-4);     \
    } while (0)

// A set of polygon loops (outer boundaries and holes alike; nesting sorts
// them out).
inline std::unique_ptr<SHAPE_SET_CAL> setOfRings(const std::vector<Pts> &rings)
{
    auto *list = new LOOP_LIST;
    for (const Pts &r : rings) {
        FLOAT_POINT_ARRAY array(r.data(), int32_t(r.size()), FLOAT_POINT_ARRAY::newArgs());
        list->_addAtEnd(0, int32_t(r.size()), &array);
    }
    return std::make_unique<SHAPE_SET_CAL>(&list);
}
