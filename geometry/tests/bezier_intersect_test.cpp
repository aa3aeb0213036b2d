/*
 * Checks crossings, sameness, overlap and length of cubic Bezier curves on small shapes whose
 * answers can be worked out by hand. The main shape is an arch 30 wide with y = 90t(1-t), so it
 * peaks at (15, 22.5) when t is 0.5. An intersect call fills a kind, a count and parallel arrays
 * of points and parameters, and the tests read those arrays only up to the count. Errors arrive
 * through shared error state, which the fixture clears around each test so that one failure can't
 * show up in the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "foundation/error_slots.h"
#include "geometry/bezier_curve.h"

namespace {

class BezierIntersect : public ::testing::Test {
protected:
    void SetUp() override { resetErrorState(); }
    void TearDown() override { resetErrorState(); }
};

// The caller owns the result. The constructor gets a bare pointer with no length, so the list must
// hold the four controls of a cubic.
BEZIER_CURVE *curveOf(std::initializer_list<std::pair<float, float>> xy)
{
    std::vector<FLOAT_POINT> p;
    for (const auto &q : xy) p.emplace_back(q.first, q.second);
    return new BEZIER_CURVE(p.data(), BEZIER_FROM_CUBIC);
}

TEST_F(BezierIntersect, CurveAgainstLine)
{
    std::unique_ptr<BEZIER_CURVE> arch(curveOf({{0, 0}, {0, 30}, {30, 30}, {30, 0}}));
    // Both start at values no correct answer has, so an output left unwritten by the first call
    // shows up.
    int16_t kind = -1;
    uint16_t count = 99;
    // Three slots are enough, since a line crosses a cubic at most three times.
    FLOAT_POINT pts[3];
    PARAMETER t[3], u[3];

    // Beyond the control box, or with all controls on one side: nothing.
    arch->intersectWithLine(FLOAT_POINT(40, -5), FLOAT_POINT(40, 50), &kind, &count, pts, t, u);
    EXPECT_EQ(kind, BEZIER_NO_INTERSECTION);
    EXPECT_EQ(count, 0);
    // This line does pass through the control box, at y = 29.25 over x = 30, but the curve itself
    // gets no higher than 22.5.
    arch->intersectWithLine(FLOAT_POINT(-5, 31), FLOAT_POINT(35, 29), &kind, &count, pts, t, u);
    EXPECT_EQ(count, 0);

    // Across both legs: two points, parameters on both.
    arch->intersectWithLine(FLOAT_POINT(-5, 10), FLOAT_POINT(35, 10), &kind, &count, pts, t, u);
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(kind, BEZIER_INTERSECTING);
    ASSERT_EQ(count, 2);
    for (uint16_t i = 0; i < count; ++i) {
        // The point is held to the line within 0.001 but to the curve only within 0.1.
        EXPECT_NEAR(pts[i].y, 10.0f, 1e-3f);
        FLOAT_POINT on;
        arch->viewPointOnCur(t[i], on);
        EXPECT_NEAR(on.x, pts[i].x, 0.1f);
        // u is the fraction of the way from the line's first point to its second: the left
        // crossing, near x = 1.3, has u of about 0.16.
        EXPECT_NEAR(-5 + 40 * u[i], pts[i].x, 1e-3f);
    }
    // Crossings come in order along the curve; 90t(1-t) = 10 gives t of about 0.13 and 0.87.
    EXPECT_LT(t[0], 0.5f);
    EXPECT_GT(t[1], 0.5f);

    // Through the apex, where two chords meet: one point.
    arch->intersectWithLine(FLOAT_POINT(15, -5), FLOAT_POINT(15, 50), &kind, &count, pts, t, u);
    EXPECT_EQ(count, 1);
    EXPECT_NEAR(t[0], 0.5f, 0.01f);

    // A caller with room for one point gets one.
    arch->intersectWithLine(FLOAT_POINT(-5, 10), FLOAT_POINT(35, 10), &kind, &count, pts, t, u, 1);
    EXPECT_EQ(count, 1);
}

TEST_F(BezierIntersect, CurveAgainstCurve)
{
    std::unique_ptr<BEZIER_CURVE> arch(curveOf({{0, 0}, {0, 30}, {30, 30}, {30, 0}}));
    std::unique_ptr<BEZIER_CURVE> copy(curveOf({{0, 0}, {0, 30}, {30, 30}, {30, 0}}));
    std::unique_ptr<BEZIER_CURVE> reverse(curveOf({{30, 0}, {30, 30}, {0, 30}, {0, 0}}));
    // The bowl dips from y = 25 to 10 at x = 15, below the arch's peak of 22.5, so it cuts the
    // arch once on each side.
    std::unique_ptr<BEZIER_CURVE> bowl(curveOf({{5, 25}, {5, 5}, {25, 5}, {25, 25}}));
    std::unique_ptr<BEZIER_CURVE> far(curveOf({{100, 100}, {110, 100}, {120, 100}, {130, 100}}));
    int16_t kind = -1;
    uint16_t count = 0;
    FLOAT_POINT pts[BEZIER_CURVE_CROSSINGS];
    PARAMETER t[BEZIER_CURVE_CROSSINGS], u[BEZIER_CURVE_CROSSINGS];
    // Coincident curves share endless points, so they are told apart by kind and report a count of
    // 0.
    const struct {
        BEZIER_CURVE *other;
        int16_t kind;
        uint16_t count;
        const char *name;
    } cases[] = {
        {copy.get(), BEZIER_COINCIDENT, 0, "itself"},
        {reverse.get(), BEZIER_COINCIDENT, 0, "its reverse"},
        {bowl.get(), BEZIER_INTERSECTING, 2, "a bowl across it"},
        {far.get(), BEZIER_NO_INTERSECTION, 0, "a far curve"},
    };
    for (const auto &c : cases) {
        arch->intersectWithCurve(*c.other, &kind, &count, pts, t, u);
        ASSERT_FALSE(errorPending()) << c.name;
        EXPECT_EQ(kind, c.kind) << c.name;
        EXPECT_EQ(count, c.count) << c.name;
    }
    // Each point lies on both curves at its parameters.
    arch->intersectWithCurve(*bowl, &kind, &count, pts, t, u);
    for (uint16_t i = 0; i < count; ++i) {
        FLOAT_POINT on_arch, on_bowl;
        arch->viewPointOnCur(t[i], on_arch);
        bowl->viewPointOnCur(u[i], on_bowl);
        EXPECT_NEAR(on_arch.x, pts[i].x, 0.1f) << i;
        EXPECT_NEAR(on_arch.y, pts[i].y, 0.1f) << i;
        EXPECT_NEAR(on_bowl.x, pts[i].x, 0.1f) << i;
        EXPECT_NEAR(on_bowl.y, pts[i].y, 0.1f) << i;
    }

    // Two curves a hair apart cross along their whole length: the result
    // never outgrows its arrays.
    std::unique_ptr<BEZIER_CURVE> hair(curveOf({{0, 0.02f}, {0.02f, 30}, {30, 29.98f}, {30, 0.02f}}));
    arch->intersectWithCurve(*hair, &kind, &count, pts, t, u);
    EXPECT_LE(count, BEZIER_CURVE_CROSSINGS);
}

TEST_F(BezierIntersect, SamenessOverlapAndLength)
{
    std::unique_ptr<BEZIER_CURVE> arch(curveOf({{0, 0}, {0, 30}, {30, 30}, {30, 0}}));
    std::unique_ptr<BEZIER_CURVE> copy(curveOf({{0, 0}, {0, 30}, {30, 30}, {30, 0}}));
    std::unique_ptr<BEZIER_CURVE> reverse(curveOf({{30, 0}, {30, 30}, {0, 30}, {0, 0}}));
    // Same shape one unit higher: sameness includes position.
    std::unique_ptr<BEZIER_CURVE> moved(curveOf({{0, 1}, {0, 31}, {30, 31}, {30, 1}}));
    Boolean same = FALSE, reversed = FALSE;
    arch->isSameAs(*copy, &same, &reversed);
    EXPECT_TRUE(same);
    EXPECT_FALSE(reversed);
    arch->isSameAs(*reverse, &same, &reversed);
    EXPECT_TRUE(same);
    EXPECT_TRUE(reversed);
    arch->isSameAs(*moved, &same, &reversed);
    EXPECT_FALSE(same);

    EXPECT_TRUE(arch->isOverlapping(*copy));
    // A gentle S moved 1.0 across itself does not run along itself.
    std::unique_ptr<BEZIER_CURVE> s(curveOf({{0, 0}, {10, 5}, {20, -5}, {30, 0}}));
    std::unique_ptr<BEZIER_CURVE> s_copy(curveOf({{0, 0}, {10, 5}, {20, -5}, {30, 0}}));
    // With evenly spaced x controls, x = 30t on both curves, so the moved one lies exactly 1.0
    // above at each x. Their boxes overlap, since the S swings about 1.44 either way, which makes
    // this a test of more than the boxes.
    std::unique_ptr<BEZIER_CURVE> s_moved(curveOf({{0, 1}, {10, 6}, {20, -4}, {30, 1}}));
    EXPECT_TRUE(s->isOverlapping(*s_copy));
    EXPECT_FALSE(s->isOverlapping(*s_moved));

    std::unique_ptr<BEZIER_CURVE> straight(curveOf({{0, 0}, {10, 0}, {20, 0}, {30, 0}}));
    EXPECT_NEAR(straight->viewLength(), 30.0f, 1e-3f);
}

} // namespace
