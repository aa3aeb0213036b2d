// The point-set shape: construction by presses, the point path in slices,
// knot edits, copies and the stored form.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/error_slots.h"
#include "foundation/tests/mem_pers_file.h"
#include "geometry/point_array.h"
#include "geometry/polypoint.h"
#include "geometry/shape_events.h"
#include "geometry/tests/shape_fixtures.h"

namespace {

// Exercises a point-set shape from building to storage. Each test drives the shape through its
// public calls and compares the resulting counts, coordinates, flags and boxes with fixed values.
// The press and release helpers send one event and return the completion flag the shape answers
// with, while pathOf turns a point array into a vector that compares in one step. The error slots
// are shared by the whole program, so they are reset around each test to keep one test's error out
// of the next.
class Polypoint : public ::testing::Test {
protected:
    void SetUp() override { resetErrorState(); }
    void TearDown() override { resetErrorState(); }
    static Boolean press(POLYPOINT &s, float x, float y)
    {
        // Starts as TRUE, so a FALSE result proves that the handler wrote the flag.
        Boolean done = TRUE;
        DOWN_EVENT down(FLOAT_POINT(x, y));
        s.handleEvent(down, &done);
        return done;
    }
    static Boolean release(POLYPOINT &s)
    {
        Boolean done = TRUE;
        // The release position is arbitrary: the tests expect knots from the presses, and none at
        // (0, 0) from the release.
        UP_EVENT up(FLOAT_POINT(0, 0));
        s.handleEvent(up, &done);
        return done;
    }
};

std::vector<LONG_POINT> pathOf(POINT_ARRAY &a)
{
    std::vector<LONG_POINT> out;
    for (int32_t i = 0; i < a.viewUsedCount(); ++i) out.push_back(a.viewPoint(i));
    return out;
}

TEST_F(Polypoint, NewShape)
{
    const LONG_POINT pts[2] = {LONG_POINT(1, 2), LONG_POINT(5, 9)};
    POLYPOINT shape(pts, 2);
    EXPECT_EQ(shape.viewType(), SHAPE_CODE_POLYPOINT);
    EXPECT_FALSE(shape.isClosed());
    EXPECT_TRUE(shape.viewOutlineFlag());
    EXPECT_TRUE(shape.viewShowKnotsSetting());
    FLOAT_BBOX box;
    shape.viewBBox(box);
    EXPECT_EQ(box.left, 1);
    // Bottom is the larger y, since y grows downwards: the knots at y 2 and 9 give 9.
    EXPECT_EQ(box.bottom, 9);
    POINT_ARRAY band(4, POINT_ARRAY::newArgs());
    // Both flags start opposite to the expected answer, so a call that left them alone would fail.
    Boolean inter = TRUE, complete = FALSE;
    shape.loadRubberBand(&band, &inter, &complete);
    EXPECT_EQ(band.viewUsedCount(), 0);
    EXPECT_FALSE(inter);
    EXPECT_TRUE(complete);
}

TEST_F(Polypoint, PressesAndCompletion)
{
    // Defaults: a press and a release complete a one-point shape; two
    // presses at the same integer position add one point.
    POLYPOINT one(nullptr, 0);
    EXPECT_FALSE(press(one, 3.2f, 4.7f));
    // Both presses cut down to (3, 4), which is why the count stays at 1 and the knot's x is 3.
    EXPECT_FALSE(press(one, 3.9f, 4.1f));
    EXPECT_EQ(one.viewConstructionCount(), 1);
    EXPECT_TRUE(release(one));
    one.endConstruction();
    ASSERT_EQ(one.viewKnotCount(), 1);
    EXPECT_EQ(one.viewKnot(0).x, 3);

    // A required count of 3: releases and double clicks wait for it.
    POLYPOINT three(nullptr, 0);
    three.setRequiredCount(3);
    Boolean done = TRUE;
    MULTI_CLICK_EVENT dbl(FLOAT_POINT(0, 0));
    for (int i = 0; i < 3; ++i) {
        press(three, float(i * 10), 0);
        // The third press meets the required count, so its release is left for the check after the
        // loop, which expects TRUE.
        if (i < 2) {
            EXPECT_FALSE(release(three));
            three.handleEvent(dbl, &done);
            EXPECT_FALSE(done);
        }
    }
    EXPECT_TRUE(release(three));
    three.endConstruction();
    EXPECT_EQ(three.viewKnotCount(), 3);

    // A kind-9 event after a drag adds the drag position even when it
    // repeats the last point.
    POLYPOINT kind9(nullptr, 0);
    kind9.setCompleteOnRelease(FALSE);
    press(kind9, 5, 5);
    DRAG_EVENT drag(FLOAT_POINT(5, 5));
    kind9.handleEvent(drag);
    KIND9_EVENT nine(FLOAT_POINT(0, 0));
    kind9.handleEvent(nine);
    // One point from the press and one from the kind-9 event; the drag by itself adds none.
    EXPECT_EQ(kind9.viewConstructionCount(), 2);
    EXPECT_FALSE(release(kind9));
    // Presses after leaving the view add nothing until it comes back.
    EXIT_EVENT exit(FLOAT_POINT(0, 0));
    kind9.handleEvent(exit, &done);
    press(kind9, 8, 8);
    EXPECT_EQ(kind9.viewConstructionCount(), 2);
    CURSOR_EVENT back(FLOAT_POINT(0, 0));
    kind9.handleEvent(back);
    press(kind9, 8, 8);
    EXPECT_EQ(kind9.viewConstructionCount(), 3);
    ASSERT_FALSE(errorPending());
}

TEST_F(Polypoint, PointPathResumesAndNeedsAnOpener)
{
    const LONG_POINT pts[5] = {LONG_POINT(1, 1), LONG_POINT(50, 50), LONG_POINT(2, 2), LONG_POINT(3, 3),
                               LONG_POINT(4, 4)};
    POLYPOINT shape(pts, 5);
    // Leaves (50, 50) outside the window, so four of the five knots are due and an array of two
    // needs two calls.
    shape.setDisplayBBox(BBOX(0, 0, 10, 10));
    POINT_ARRAY array(2, POINT_ARRAY::newArgs());
    Boolean complete = TRUE;
    shape.initForDisplay();
    shape.loadPointPath(&array, &complete);
    EXPECT_FALSE(complete);
    EXPECT_EQ(pathOf(array), (std::vector<LONG_POINT>{LONG_POINT(1, 1), LONG_POINT(2, 2)}));
    // The next call continues where the array filled up: no knot is lost.
    shape.loadPointPath(&array, &complete);
    EXPECT_TRUE(complete);
    EXPECT_EQ(pathOf(array), (std::vector<LONG_POINT>{LONG_POINT(3, 3), LONG_POINT(4, 4)}));
    // The pass ended with the complete call above, so another call without initForDisplay must
    // raise the error.
    shape.loadPointPath(&array, &complete);
    EXPECT_EQ(errorCode[errorLevel], ERR_POLYPOINT_PATH_INIT);
    resetErrorState();

    // Knots all outside the window: empty and complete.
    shape.setDisplayBBox(BBOX(100, 100, 200, 200));
    shape.initForDisplay();
    shape.loadPointPath(&array, &complete);
    EXPECT_TRUE(complete);
    EXPECT_EQ(array.viewUsedCount(), 0);
}

TEST_F(Polypoint, KnotEditsAndCopies)
{
    const LONG_POINT pts[3] = {LONG_POINT(0, 0), LONG_POINT(10, 0), LONG_POINT(10, 10)};
    POLYPOINT shape(pts, 3);
    BBOX damage;
    FLOAT_POINT at(10, 0);
    int32_t index = -1;
    ASSERT_TRUE(shape.isKnotAt(at, &index));
    // Asked before the move, this covers the old and new x, 10 and 20, with a margin of 3 on each
    // side: 7 to 23. The move itself reports the bare 10 to 20.
    shape.compKnotMoveDamage(FLOAT_POINT(20, 5), damage);
    EXPECT_EQ(damage.left, 10 - 3);
    EXPECT_EQ(damage.right, 20 + 3);
    // No index is passed: the shape moves the knot that isKnotAt found.
    shape.moveKnotTo(FLOAT_POINT(20, 5), damage);
    EXPECT_EQ(shape.viewKnot(index).x, 20);
    EXPECT_EQ(damage.left, 10);
    EXPECT_EQ(damage.right, 20);
    // The knot is picked by position, and the damage shrinks to that one point.
    shape.deleteKnot(FLOAT_POINT(0, 0), damage, FALSE);
    EXPECT_EQ(shape.viewKnotCount(), 2);
    EXPECT_EQ(damage.left, 0);
    EXPECT_EQ(damage.right, 0);

    // Neither setting matches the defaults seen with a new shape, so the duplicate can only show
    // them if they were copied.
    shape.setRequiredCount(4);
    shape.setCompleteOnRelease(FALSE);
    GEOM_COMP *copy = nullptr;
    shape.duplicate(&copy);
    ASSERT_FALSE(errorPending());
    POLYPOINT *dup = dynamic_cast<POLYPOINT *>(copy);
    ASSERT_NE(dup, nullptr);
    EXPECT_EQ(dup->viewRequiredCount(), 4);
    EXPECT_FALSE(dup->viewCompleteOnRelease());
    EXPECT_EQ(dup->viewKnotCount(), 2);
    // The duplicate belongs to the caller.
    delete copy;
    // Into another kind only the base fields go.
    TEST_POLYSTR other(TRUE, floatPoints({{0, 0}, {1, 0}, {1, 1}}));
    shape.copyTo(&other);
    ASSERT_FALSE(errorPending());

    MEM_PERS_FILE file;
    POLYPOINT *stored = new POLYPOINT(pts, 3);
    stored->storeTree(&file);
    // Take the id before unloading: afterwards the object is reached through the file by id, and
    // the old pointer is not used again.
    const int32_t id = stored->viewObjectId();
    file.unloadObjects();
    PERS_OBJECT *loaded = nullptr;
    file.viewObject(id, &loaded);
    ASSERT_FALSE(errorPending());
    POLYPOINT *back = dynamic_cast<POLYPOINT *>(loaded);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->viewKnotCount(), 3);
    EXPECT_FALSE(back->isClosed());
    file.unloadObjects();
}

} // namespace
