/*
 * Checks the knots that ellipses and circles report in three situations: as new shapes, after
 * being placed by centre and size or radius, and, for the circle, during a pointer drag. A shared
 * helper compares leading knots within a tolerance. The fixture clears the global error state
 * around each test, so one test's error cannot show up in the next.
 */
#include <gtest/gtest.h>

#include <vector>

#include "foundation/error_slots.h"
#include "geometry/ellipse.h"
#include "geometry/float_point_array.h"
#include "geometry/shape_events.h"

namespace {

class EllipseCircle : public ::testing::Test {
protected:
    void SetUp() override { resetErrorState(); }
    void TearDown() override { resetErrorState(); }
};

void expectKnots(ANALYTIC_SHAPE &shape, const std::vector<std::pair<float, float>> &expected, float tolerance,
                 const char *name)
{
    // The count is checked first so the loop cannot ask for a knot the shape lacks. A failed
    // ASSERT leaves this helper but not the calling test.
    ASSERT_GE(shape.viewKnotCount(), int32_t(expected.size())) << name;
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(shape.viewKnot(int32_t(i)).x, expected[i].first, tolerance) << name << " knot " << i;
        EXPECT_NEAR(shape.viewKnot(int32_t(i)).y, expected[i].second, tolerance) << name << " knot " << i;
    }
}

TEST_F(EllipseCircle, NewShapesShowTheirTemplates)
{
    ELLIPSE ellipse;
    CIRCLE circle;
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(ellipse.viewKnotCount(), 12);
    EXPECT_TRUE(ellipse.isClosed());
    // Knots run in 30 degree steps: 100 x cos 30 = 86.6 and 50 x sin 30 = 25.
    expectKnots(ellipse, {{100, 0}, {86.6f, 25}, {50, 43.3f}, {0, 50}, {-50, 43.3f}}, 0.01f, "ellipse");
    expectKnots(circle, {{100, 0}, {86.6f, 50}, {50, 86.6f}, {0, 100}}, 0.01f, "circle");
    EXPECT_TRUE(circle.viewProportionalFlag());
    EXPECT_TRUE(circle.viewCentredFlag());
    EXPECT_FALSE(ellipse.viewProportionalFlag());
    EXPECT_TRUE(ellipse.viewCentredFlag());
    EXPECT_EQ(ellipse.viewPersType(), CONSTRAINED_CUR_TYPE);
}

TEST_F(EllipseCircle, PlacingTwiceGivesTheSameShape)
{
    ELLIPSE ellipse;
    for (int round = 0; round < 2; ++round) {
        ellipse.setCenterAndSize(LONG_POINT(200, 100), 40, 20);
        ASSERT_FALSE(errorPending());
        // Width 40 and height 20 are full sizes, so knot 1 is 200 + 20 x 0.866 = 217.32 and 100 +
        // 10 x 0.5 = 105. A second round working from already placed knots would drift.
        expectKnots(ellipse, {{220, 100}, {217.32f, 105}, {210, 108.66f}, {200, 110}}, 0.01f, "ellipse");
    }
    // The template itself is untouched.
    EXPECT_EQ(ellipse.viewTemplateKnots()->viewPoint(0).x, 100.0f);
    FLOAT_BBOX box;
    ellipse.viewBBox(box);
    EXPECT_NEAR(box.left, 180.0f, 0.5f);
    EXPECT_NEAR(box.right, 220.0f, 0.5f);

    CIRCLE circle;
    for (int round = 0; round < 2; ++round) {
        circle.setCenterAndRadius(LONG_POINT(-30, 40), 10);
        expectKnots(circle, {{-20, 40}, {-21.34f, 45}, {-25, 48.66f}, {-30, 50}}, 0.01f, "circle");
    }
    circle.setCenterAndRadius(LONG_POINT(7, 9), 0);
    for (int32_t i = 0; i < 12; ++i) {
        EXPECT_EQ(circle.viewKnot(i).x, 7.0f) << i;
        EXPECT_EQ(circle.viewKnot(i).y, 9.0f) << i;
    }
}

TEST_F(EllipseCircle, CircleDragSetsTheRadiusFromTheAnchor)
{
    CIRCLE circle;
    Boolean done = TRUE;
    DOWN_EVENT down(FLOAT_POINT(99.4f, 99.7f)); // anchor (100, 100)
    circle.handleEvent(down, &done);
    const struct {
        FLOAT_POINT dragged;
        // A distance of 5 (3 across, 4 down) gives 100 + 5 + 1 = 106, and 10 gives 111; no
        // distance leaves the anchor itself.
        float corner;
    } cases[] = {{FLOAT_POINT(103, 104), 106}, {FLOAT_POINT(100, 100), 100}, {FLOAT_POINT(90, 100), 111}};
    for (const auto &c : cases) {
        FLOAT_POINT corner;
        circle.constrainCorner(c.dragged, corner);
        EXPECT_EQ(corner.x, c.corner) << c.dragged.x;
        EXPECT_EQ(corner.y, c.corner) << c.dragged.x;
    }
    // Left by the last case: 10 is positive although the drag went left.
    EXPECT_EQ(circle.viewConstraintOffset().x, 10.0f);
    EXPECT_EQ(circle.viewConstraintOffset().y, 0.0f);
    // The release ends the construction: the flag is shared by every
    // analytic shape, and a drag left open changes how others number their
    // points.
    UP_EVENT up(FLOAT_POINT(90, 100));
    circle.handleEvent(up, &done);
    EXPECT_TRUE(done);
}

} // namespace
