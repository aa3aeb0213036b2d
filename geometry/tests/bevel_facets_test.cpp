// Bevel and extrusion facets of a polygon, and the line crossing under them.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundation/error_slots.h"
#include "foundation/pers_linked_list.h"
#include "geometry/controlled_str.h"
#include "geometry/tests/shape_fixtures.h"

namespace {

class BevelFacets : public ::testing::Test {
protected:
    // The error slots outlive a single test, so they are cleared on both sides; an error left by
    // one test would otherwise trip the errorPending checks of the next.
    void SetUp() override { resetErrorState(); }
    void TearDown() override { resetErrorState(); }
};

// Walks from the head, so the result keeps list order, which the extrusion test relies on. The
// pointers are the members themselves, not copies, and a member of another class would come back
// as null.
std::vector<CONTROLLED_STR *> facetsOf(PERS_OBJECT_LIST &list)
{
    std::vector<CONTROLLED_STR *> out;
    PERS_OBJECT *member = nullptr;
    Boolean found = FALSE;
    for (list.viewFirst(&member, &found); found; list.viewNext(&member, &found))
        out.push_back(dynamic_cast<CONTROLLED_STR *>(member));
    return out;
}

// The pointers are collected into a vector before the first delete, so the walk never steps
// through a freed member. removeAll then drops the entries that still point at them.
void clear(PERS_OBJECT_LIST &list)
{
    for (CONTROLLED_STR *f : facetsOf(list)) delete f;
    list.removeAll();
}

TEST_F(BevelFacets, IntersectSegments)
{
    // The first pair crosses half way along both segments, yet t is expected as -0.5 there, while
    // the shared-end rows expect a plain 0 or 1.
    const struct {
        FLOAT_POINT a, b, c, d;
        bool found;
        FLOAT_POINT point;
        float s, t;
    } cases[] = {
        {FLOAT_POINT(0, 0), FLOAT_POINT(2, 0), FLOAT_POINT(1, -1), FLOAT_POINT(1, 1), true, FLOAT_POINT(1, 0), 0.5f, -0.5f},
        // Parallel lines meet only at shared ends.
        {FLOAT_POINT(0, 0), FLOAT_POINT(2, 0), FLOAT_POINT(5, 0), FLOAT_POINT(2, 0), true, FLOAT_POINT(2, 0), 1, 1},
        {FLOAT_POINT(0, 0), FLOAT_POINT(2, 0), FLOAT_POINT(0, 0), FLOAT_POINT(-3, 0), true, FLOAT_POINT(0, 0), 0, 0},
        {FLOAT_POINT(0, 0), FLOAT_POINT(2, 0), FLOAT_POINT(0, 1), FLOAT_POINT(2, 1), false, FLOAT_POINT(9, 9), 9, 9},
    };
    for (const auto &c : cases) {
        Boolean found = FALSE;
        // The outputs start at 9, so the last row, which expects 9 throughout, shows that they are
        // left untouched when nothing is found.
        FLOAT_POINT p(9, 9);
        float s = 9, t = 9;
        POLYSTR::_intersectSegments(&found, &p, &s, c.a, c.b, &t, c.c, c.d);
        EXPECT_EQ(bool(found), c.found);
        EXPECT_FLOAT_EQ(p.x, c.point.x);
        EXPECT_FLOAT_EQ(p.y, c.point.y);
        EXPECT_FLOAT_EQ(s, c.s);
        EXPECT_FLOAT_EQ(t, c.t);
    }
}

TEST_F(BevelFacets, ExtrusionPutsFacetsFacingTheDirectionFirst)
{
    TEST_POLYSTR square(TRUE, floatPoints({{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
    square.setAntiAlias(TRUE);
    PERS_OBJECT_LIST list(PERS_OBJECT_LIST::newArgs());
    const FLOAT_POINT L(1, 0);
    square.loadBevelFacets(&list, 5, &L);
    ASSERT_FALSE(errorPending());
    const std::vector<CONTROLLED_STR *> facets = facetsOf(list);
    // Fatal on a mismatch, because the checks below index the first four entries.
    ASSERT_EQ(facets.size(), 4u);
    // Facets facing along L (or across it) are put at the head as they
    // come, the one facing against it at the tail.
    const float normals[4][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(facets[size_t(i)]->viewFacetNormal()->x, normals[i][0]) << i;
        EXPECT_EQ(facets[size_t(i)]->viewFacetNormal()->y, normals[i][1]) << i;
    }
    for (CONTROLLED_STR *f : facets) {
        EXPECT_TRUE(f->isClosed());
        EXPECT_EQ(f->viewKnotCount(), 4);
        EXPECT_TRUE(f->isAntiAliased());
    }
    // The +x edge (0, 0) -> (10, 0) starts half a unit back and is swept 5
    // along x.
    EXPECT_FLOAT_EQ(facets[1]->viewKnot(0).x, -0.5f);
    // The far end is 10 + 5 = 15. With the half unit added here too it would be 15.5.
    EXPECT_FLOAT_EQ(facets[1]->viewKnot(2).x, 15.0f);
    clear(list);
}

TEST_F(BevelFacets, BevelBandsFollowEachEdge)
{
    TEST_POLYSTR square(TRUE, floatPoints({{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
    PERS_OBJECT_LIST list(PERS_OBJECT_LIST::newArgs());
    square.loadBevelFacets(&list, 2, nullptr);
    ASSERT_FALSE(errorPending());
    const std::vector<CONTROLLED_STR *> facets = facetsOf(list);
    ASSERT_EQ(facets.size(), 4u);
    for (CONTROLLED_STR *f : facets) {
        ASSERT_EQ(f->viewKnotCount(), 4);
        // The flag follows the polygon: this square never had setAntiAlias called, unlike the one
        // in the extrusion test.
        EXPECT_FALSE(f->isAntiAliased());
        // The normal is a unit vector across the facet's own edge.
        const FLOAT_POINT *n = f->viewFacetNormal();
        ASSERT_NE(n, nullptr);
        const FLOAT_POINT e = f->viewKnot(1) - f->viewKnot(0);
        EXPECT_NEAR(std::hypot(n->x, n->y), 1.0, 1e-6);
        EXPECT_NEAR(n->x * e.x + n->y * e.y, 0.0, 1e-4);
        // The inner corners lie 2 inside the square.
        for (int k = 2; k < 4; ++k) {
            const FLOAT_POINT p = f->viewKnot(k);
            // The nested minimum is the distance to the nearest side. For (8, 2) it is min(min(8,
            // 2), min(2, 8)) = 2.
            EXPECT_NEAR(std::fmin(std::fmin(p.x, 10 - p.x), std::fmin(p.y, 10 - p.y)), 2.0, 1e-4);
        }
    }
    clear(list);
}

TEST_F(BevelFacets, NearKnotsAndDegenerateInputs)
{
    // A repeated knot adds no facet in either mode.
    TEST_POLYSTR repeated(TRUE, floatPoints({{0, 0}, {10, 0}, {10.001f, 0}, {10, 10}, {0, 10}}));
    PERS_OBJECT_LIST list(PERS_OBJECT_LIST::newArgs());
    const FLOAT_POINT L(0, 1);
    repeated.loadBevelFacets(&list, 3, &L);
    // Five knots make five edges, but the one from (10, 0) to (10.001, 0) is short enough to count
    // as a repeat, which leaves four.
    EXPECT_EQ(facetsOf(list).size(), 4u);
    clear(list);
    repeated.loadBevelFacets(&list, 3, nullptr);
    EXPECT_EQ(facetsOf(list).size(), 4u);
    clear(list);

    TEST_POLYSTR line(FALSE, floatPoints({{0, 0}, {10, 0}}));
    TEST_POLYSTR square(TRUE, floatPoints({{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
    const FLOAT_POINT zero(0, 0);
    line.loadBevelFacets(&list, 3, nullptr);
    square.loadBevelFacets(&list, 0, nullptr);
    square.loadBevelFacets(&list, 3, &zero);
    // One count covers all three calls: an open two-knot line, a depth of 0 and a zero direction
    // each add nothing, and none of them raises an error.
    EXPECT_EQ(list.viewCount(), 0u);
    ASSERT_FALSE(errorPending());
}

} // namespace
