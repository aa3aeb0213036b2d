// Border bands of outline sets and the set of a box.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "foundation/bbox.h"
#include "shapesets/shape_set_cal.h"
#include "shapesets/tests/loop_test_support.h"

namespace {

std::unique_ptr<SHAPE_SET_CAL> borderSetOf(const std::vector<Pts> &rings)
{
    auto *list = new LOOP_LIST;
    for (const Pts &r : rings) {
        FLOAT_POINT_ARRAY array(r.data(), int32_t(r.size()), FLOAT_POINT_ARRAY::newArgs());
        list->_addAtEnd(0, int32_t(r.size()), &array);
    }
    return std::make_unique<SHAPE_SET_CAL>(&list);
}

std::vector<float> areasOf(SHAPE_SET_CAL *set)
{
    std::vector<float> out;
    for (LOOP *loop : set->loop_list_ptr->members())
        out.push_back(loop->viewArea());
    return out;
}

class ShapeSetBorder : public LibraryTest {};

TEST_F(ShapeSetBorder, BandAroundOneHoleGivesFourNestedLoops)
{
    // A 40 square with a 20 square hole in its middle; band from 1 to 3.
    auto set = borderSetOf({square(0, 0, 40), square(10, 10, 20)});
    SHAPE_SET_CAL *band = nullptr;
    Boolean vanished = set->viewBorderShapeSetCal(&band, 1.0f, 3.0f);
    ASSERT_FALSE(errorPending());
    EXPECT_FALSE(vanished);
    EXPECT_EQ(set->loop_list_ptr, nullptr);
    ASSERT_NE(band, nullptr);
    ASSERT_EQ(band->loopCount(), 4);
    // Outer boundary offset by 3 and by 1, the hole by 1 and by 3; each
    // inside the one before, signs alternating.
    const float sides[] = {46, 42, 18, 14};
    for (int i = 0; i < 4; ++i) {
        LOOP *loop = band->loop_list_ptr->at(i);
        EXPECT_EQ(loop->depth, i);
        EXPECT_NEAR(loop->viewArea(), (i % 2 ? -1 : 1) * sides[i] * sides[i], 1e-2) << i;
        if (i > 0) {
            EXPECT_EQ(loop->parent_loop_ptr, band->loop_list_ptr->at(i - 1));
        }
    }
    delete band;
}

TEST_F(ShapeSetBorder, BandsOfOneLoop)
{
    struct CASE {
        float inner, outer;
        Boolean flag;
        std::vector<float> areas;
    } cases[] = {
        {1, 2, FALSE, {24 * 24, -22 * 22}},
        {-2, 1, FALSE, {22 * 22, -16 * 16}},
        {2, 2, FALSE, {24 * 24}},
        {0, 0, FALSE, {400}},
        // The inner offset vanishes: only the outer boundary stays.
        {-15, 1, TRUE, {22 * 22}},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(testing::Message() << c.inner << " to " << c.outer);
        auto set = borderSetOf({square(0, 0, 20)});
        SHAPE_SET_CAL *band = nullptr;
        EXPECT_EQ(set->viewBorderShapeSetCal(&band, c.inner, c.outer), c.flag);
        ASSERT_NE(band, nullptr);
        std::vector<float> got = areasOf(band);
        ASSERT_EQ(got.size(), c.areas.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.areas[i], 1e-2);
        delete band;
    }
}

TEST_F(ShapeSetBorder, InnerAboveOuterGivesNothingAndKeepsTheLoops)
{
    auto set = borderSetOf({square(0, 0, 20)});
    SHAPE_SET_CAL *band = nullptr;
    EXPECT_TRUE(set->viewBorderShapeSetCal(&band, 3.0f, 1.0f));
    EXPECT_EQ(band, nullptr);
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(set->loopCount(), 1);

    SHAPE_SET_CAL empty;
    SHAPE_SET_CAL *none = nullptr;
    EXPECT_TRUE(empty._viewBorder(1.0f, &none));
    EXPECT_EQ(none, nullptr);
}

TEST_F(ShapeSetBorder, BoxLoopTakesTheLastPixelIn)
{
    struct CASE {
        BBOX box;
        FLOAT_BBOX want;
    } cases[] = {
        {BBOX(2, 3, 10, 8), FLOAT_BBOX(2, 3, 10.9375f, 8.9375f)},
        {BBOX(5, 5, 5, 5), FLOAT_BBOX(5, 5, 5.9375f, 5.9375f)},
    };
    for (CASE &c : cases) {
        SHAPE_SET_CAL set(c.box);
        ASSERT_EQ(set.loopCount(), 1);
        LOOP *loop = set.loop_list_ptr->first();
        EXPECT_EQ(loop->elementCount(), 4);
        EXPECT_EQ(loop->shape_set_ptr, &set);
        EXPECT_EQ(set.viewBBox(), c.want);
        EXPECT_NEAR(loop->viewArea(), (c.want.right - c.want.left) * (c.want.bottom - c.want.top), 1e-4);
    }
}

// Knot edits on a set.  The set holds the outline as edited; editKnot
// rebuilds the loop's earlier form from the knot's former place, decides the
// nesting with it, gives the edited loop that nesting, and records where the
// loops now cross.
class ShapeSetKnotEdits : public LibraryTest {};

double evenOdd(SHAPE_SET_CAL *set)
{
    set->loop_list_ptr->computeDepths();
    double sum = 0;
    for (LOOP *loop : set->loop_list_ptr->members())
        sum += (loop->depth % 2 == 0 ? 1 : -1) * std::fabs(double(loop->viewArea()));
    return sum;
}

TEST_F(ShapeSetKnotEdits, KnotMovedWithoutCrossing)
{
    // Knot 2 of the first square went from (10, 10) to (10, 20).
    auto set = borderSetOf({{fp(0, 0), fp(10, 0), fp(10, 20), fp(0, 10)}, square(40, 0, 10)});
    LOOP *edited = nullptr;
    Boolean crossed = TRUE;
    set->editKnot(0, 0, 2, fp(10, 10), 1, fp(0, 0), fp(0, 0), &edited, &crossed);
    ASSERT_FALSE(errorPending());
    EXPECT_FALSE(crossed);
    ASSERT_NE(edited, nullptr);
    EXPECT_TRUE(set->loop_list_ptr->contains(edited));
    EXPECT_NEAR(std::fabs(edited->viewArea()), 150, 1e-3);
    SHAPE_SET_CAL *after = nullptr;
    set->changeShapeByKnotEdit(edited, &after);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->loopCount(), 2);
    EXPECT_NEAR(evenOdd(after), 250, 1e-3);
    delete after;
}

TEST_F(ShapeSetKnotEdits, KnotDraggedAcrossAnotherLoop)
{
    // Knot 2 of the first square dragged from (10, 10) into the second.
    auto set = borderSetOf({{fp(0, 0), fp(10, 0), fp(25, 5), fp(0, 10)}, square(20, 0, 10)});
    LOOP *edited = nullptr;
    Boolean crossed = FALSE;
    set->editKnot(1, 0, 2, fp(10, 10), 1, fp(0, 0), fp(0, 0), &edited, &crossed);
    ASSERT_FALSE(errorPending());
    EXPECT_TRUE(crossed);
    SHAPE_SET_CAL *after = nullptr;
    set->changeShapeByKnotEdit(edited, &after);
    ASSERT_NE(after, nullptr);
    // One outline: the quadrilateral (150) and the square (100) less the
    // triangle they share (20 / 3).
    EXPECT_EQ(after->loopCount(), 1);
    EXPECT_NEAR(evenOdd(after), 250 - 20.0 / 3, 1e-2);
    delete after;
}

TEST_F(ShapeSetKnotEdits, EditedLoopReplacedBySelfCrossingResolution)
{
    // Knot 2 dragged from (10, 10) across the square's far side: the loop
    // crosses itself and the resolution replaces it; the loop handed back
    // is then null rather than a deleted one.
    auto set = borderSetOf({{fp(0, 0), fp(10, 0), fp(-5, 8), fp(0, 10)}});
    LOOP *edited = reinterpret_cast<LOOP *>(set.get());
    Boolean crossed = TRUE;
    set->editKnot(0, 0, 2, fp(10, 10), 1, fp(0, 0), fp(0, 0), &edited, &crossed);
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(edited, nullptr);
    ASSERT_EQ(set->loopCount(), 1);
    SHAPE_SET_CAL *after = nullptr;
    set->changeShapeByKnotEdit(edited, &after);
    ASSERT_FALSE(errorPending());
    delete after;

    // A loop ordinal beyond the set: nothing.
    LOOP *none = nullptr;
    set->editKnot(0, 5, 0, fp(0, 0), 1, fp(0, 0), fp(0, 0), &none, &crossed);
    EXPECT_EQ(none, nullptr);
    EXPECT_FALSE(crossed);
}

// Freehand strokes fitted into one loop of quadratic pieces.
class ShapeSetFreehand : public LibraryTest {};

Pts circleStroke(int n, float r)
{
    Pts out;
    for (int i = 0; i < n; ++i)
        out.push_back(fp(50 + r * float(std::cos(2 * M_PI * i / n)), 50 + r * float(std::sin(2 * M_PI * i / n))));
    return out;
}

TEST_F(ShapeSetFreehand, CircleStrokeBecomesOneCurvedLoop)
{
    Pts stroke = circleStroke(72, 30);
    // The stroke comes back to its start: the closing samples are trimmed.
    stroke.push_back(fp(80.2f, 50.1f));
    SHAPE_SET_CAL set(stroke.data(), int32_t(stroke.size()), 1.0f);
    ASSERT_FALSE(errorPending());
    ASSERT_EQ(set.loopCount(), 1);
    LOOP *loop = set.loop_list_ptr->first();
    EXPECT_GT(loop->elementCount(), 3);
    EXPECT_LT(loop->elementCount(), 72);
    EXPECT_EQ(set.viewShapeType(), LOOP_CURVED);
    EXPECT_NEAR(std::fabs(loop->viewArea()), M_PI * 900, 0.05 * M_PI * 900);
    EXPECT_FALSE(set.viewBBox().isEmpty());
}

TEST_F(ShapeSetFreehand, StraightRunsBecomeFewPieces)
{
    // A square traced with a sample every unit: each side's collinear run
    // is gathered into pieces of more than 3 e, not one piece per sample.
    Pts stroke;
    for (int i = 0; i < 40; ++i) stroke.push_back(fp(float(i), 0));
    for (int i = 0; i < 40; ++i) stroke.push_back(fp(40, float(i)));
    for (int i = 0; i < 40; ++i) stroke.push_back(fp(float(40 - i), 40));
    for (int i = 0; i < 40; ++i) stroke.push_back(fp(0, float(40 - i)));
    SHAPE_SET_CAL set(stroke.data(), int32_t(stroke.size()), 1.5f);
    ASSERT_EQ(set.loopCount(), 1);
    LOOP *loop = set.loop_list_ptr->first();
    EXPECT_GT(loop->elementCount(), 3);
    EXPECT_LT(loop->elementCount(), 40);
    EXPECT_NEAR(std::fabs(loop->viewArea()), 1600, 160);
}

TEST_F(ShapeSetFreehand, StrokesThatGiveNoLoop)
{
    const Pts three = {fp(0, 0), fp(10, 0), fp(5, 8)};
    const Pts circle = circleStroke(40, 20);
    struct CASE {
        const char *name;
        const Pts &points;
        float epsilon;
    } cases[] = {
        {"fewer than four points", three, 1.0f},
        {"tolerance beyond the stroke", circle, 1e30f},
        {"tolerance not a number", circle, std::nanf("")},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        SHAPE_SET_CAL set(c.points.data(), int32_t(c.points.size()), c.epsilon);
        EXPECT_FALSE(errorPending());
        EXPECT_EQ(set.loopCount(), 0);
    }
}

} // namespace
