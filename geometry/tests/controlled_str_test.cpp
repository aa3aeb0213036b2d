// The polyline built click by click: vertices, the Shift directions, the
// three ways to end it, closed polylines, painting while built, and the
// stored form.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "foundation/error_slots.h"
#include "foundation/tests/mem_pers_file.h"
#include "geometry/controlled_str.h"
#include "geometry/float_point_array.h"
#include "geometry/shape_events.h"
#include "geometry/tests/outline_layer.h"
#include "geometry/tests/shape_fixtures.h"

namespace {

// Records what each redraw would show.

class ControlledStr : public ::testing::Test {
protected:
    void SetUp() override { resetErrorState(); }
    void TearDown() override
    {
        ANALYTIC_SHAPE::constructionFlag = FALSE;
        resetErrorState();
    }
    static void click(CONTROLLED_STR &s, float x, float y, int16_t key = 0)
    {
        Boolean done = TRUE;
        DOWN_EVENT down(FLOAT_POINT(x, y), key);
        s.handleEvent(down, &done);
        EXPECT_FALSE(done);
        UP_EVENT up(FLOAT_POINT(x, y));
        s.handleEvent(up, &done);
        EXPECT_FALSE(done);
    }
    static void move(CONTROLLED_STR &s, float x, float y, int16_t key = 0)
    {
        MOTION_EVENT motion(FLOAT_POINT(x, y), key);
        s.handleEvent(motion);
    }
};

TEST_F(ControlledStr, ClicksAddVerticesAndADoubleClickEnds)
{
    for (bool with_layer : {false, true}) {
        SCOPED_TRACE(with_layer ? "with a layer" : "without a layer");
        OUTLINE_LAYER layer;
        CONTROLLED_STR shape(FALSE);
        if (with_layer) shape.setRbandLayer(&layer);
        click(shape, 0, 0);
        EXPECT_TRUE(shape.isUnderConstruction());
        EXPECT_TRUE(ANALYTIC_SHAPE::constructionFlag);
        move(shape, 5, 5);
        click(shape, 10, 0);
        click(shape, 10, 0);  // on the last vertex: nothing
        move(shape, 10, 8);
        click(shape, 10, 8);
        Boolean done = FALSE;
        MULTI_CLICK_EVENT dbl(FLOAT_POINT(10, 8));
        shape.handleEvent(dbl, &done);
        EXPECT_TRUE(done);
        shape.endConstruction();
        ASSERT_NO_SHAPE_ERROR();
        EXPECT_EQ(knotsOf(shape), (std::vector<FLOAT_POINT>{FLOAT_POINT(0, 0), FLOAT_POINT(10, 0), FLOAT_POINT(10, 8)}));
        EXPECT_FALSE(shape.isClosed());
        EXPECT_TRUE(shape.isOpenOutline());  // painted as it grows
        EXPECT_FALSE(ANALYTIC_SHAPE::constructionFlag);
        if (with_layer) {
            // The band follows the pointer: its last showing ran from the
            // last vertex to the pointer.
            ASSERT_FALSE(layer.drawn.empty());
            EXPECT_GT(layer.drawn.size(), 6u);
        }
        shape.setRbandLayer(nullptr);
    }
}

TEST_F(ControlledStr, ShiftKeepsHorizontalVerticalOrDiagonal)
{
    const struct {
        float x, y;
        FLOAT_POINT want;
    } cases[] = {
        {10, 4, FLOAT_POINT(10, 0)},   // 2 x 4 <= 10: horizontal
        {10, 5, FLOAT_POINT(10, 0)},   // 2 ay = ax counts as horizontal
        {10, 6, FLOAT_POINT(6, 6)},    // diagonal: x distance made the y distance
        {-10, 6, FLOAT_POINT(-6, 6)},
        {3, 10, FLOAT_POINT(0, 10)},   // vertical
    };
    for (const auto &c : cases) {
        CONTROLLED_STR shape(FALSE);
        click(shape, 0, 0, EVENT_KEY_SHIFT);  // the first click is never constrained
        click(shape, c.x, c.y, EVENT_KEY_SHIFT);
        Boolean done = FALSE;
        MULTI_CLICK_EVENT dbl(FLOAT_POINT(c.x, c.y));
        shape.handleEvent(dbl, &done);
        shape.endConstruction();
        ASSERT_NO_SHAPE_ERROR();
        ASSERT_EQ(shape.viewKnotCount(), 2);
        EXPECT_EQ(shape.viewKnot(0), FLOAT_POINT(0, 0));
        EXPECT_EQ(shape.viewKnot(1), c.want) << c.x << ", " << c.y;
    }
}

TEST_F(ControlledStr, ReturnAndLeavingAddThePointerPosition)
{
    const struct {
        const char *name;
        int how;  // 0 Return elsewhere, 1 Return on the last vertex, 2 leaving
        size_t count;
    } cases[] = {{"return", 0, 3}, {"return at the last vertex", 1, 2}, {"exit", 2, 3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CONTROLLED_STR shape(FALSE);
        click(shape, 1, 1);
        click(shape, 20, 1);
        Boolean done = FALSE;
        const FLOAT_POINT at = c.how == 1 ? FLOAT_POINT(20, 1) : FLOAT_POINT(20, 30);
        if (c.how == 2) {
            EXIT_EVENT exit(at);
            shape.handleEvent(exit, &done);
        } else {
            TY_KEY_EVENT key(at, EVENT_KEY_RETURN);
            shape.handleEvent(key, &done);
        }
        EXPECT_TRUE(done);
        shape.endConstruction();
        ASSERT_NO_SHAPE_ERROR();
        EXPECT_EQ(size_t(shape.viewKnotCount()), c.count);
    }
    // Other keys, and events outside a construction, do nothing.
    CONTROLLED_STR idle(FALSE);
    Boolean done = TRUE;
    TY_KEY_EVENT other(FLOAT_POINT(1, 1), 65);
    idle.handleEvent(other, &done);
    EXPECT_FALSE(done);
    MULTI_CLICK_EVENT dbl(FLOAT_POINT(1, 1));
    idle.handleEvent(dbl, &done);
    EXPECT_FALSE(done);
    EXPECT_EQ(idle.viewKnotCount(), 0);
}

TEST_F(ControlledStr, ClosedPolylineReadsOpenWhileBuilt)
{
    OUTLINE_LAYER layer;
    CONTROLLED_STR shape(TRUE);
    shape.setRbandLayer(&layer);
    click(shape, 0, 0);
    EXPECT_FALSE(shape.isClosed());
    move(shape, 4, 4);
    click(shape, 10, 0);
    move(shape, 8, 8);
    click(shape, 10, 10);
    move(shape, 0, 10);
    // The closed band: the vertices, the pointer and back to the start.
    ASSERT_FALSE(layer.drawn.empty());
    EXPECT_EQ(layer.drawn.back(), (std::vector<FLOAT_POINT>{FLOAT_POINT(0, 0), FLOAT_POINT(10, 0), FLOAT_POINT(10, 10),
                                                            FLOAT_POINT(0, 10), FLOAT_POINT(0, 0)}));
    Boolean done = FALSE;
    TY_KEY_EVENT key(FLOAT_POINT(0, 10), EVENT_KEY_RETURN);
    shape.handleEvent(key, &done);
    EXPECT_TRUE(done);
    shape.endConstruction();
    ASSERT_NO_SHAPE_ERROR();
    EXPECT_TRUE(shape.isClosed());
    EXPECT_EQ(shape.viewKnotCount(), 4);
    shape.setRbandLayer(nullptr);
}

// A painting operation paints what the vertex reference holds after each
// event: the band after the first click, then the segment just fixed.
TEST_F(ControlledStr, PaintedWhileBuiltHandsOverEachSegment)
{
    CONTROLLED_STR shape(FALSE);
    shape.setPaintedWhileBuilt(TRUE);
    Boolean done = FALSE;
    DOWN_EVENT first(FLOAT_POINT(2, 3));
    shape.handleEvent(first, &done);
    EXPECT_EQ(shape.viewKnotCount(), 2);
    move(shape, 6, 3);
    DOWN_EVENT second(FLOAT_POINT(7, 3));
    shape.handleEvent(second, &done);
    EXPECT_EQ(knotsOf(shape), (std::vector<FLOAT_POINT>{FLOAT_POINT(2, 3), FLOAT_POINT(7, 3)}));
    TY_KEY_EVENT key(FLOAT_POINT(7, 9), EVENT_KEY_RETURN);
    shape.handleEvent(key, &done);
    EXPECT_TRUE(done);
    // The last segment, then the whole polyline after the hook.
    EXPECT_EQ(knotsOf(shape), (std::vector<FLOAT_POINT>{FLOAT_POINT(7, 3), FLOAT_POINT(7, 9)}));
    shape.endConstruction();
    ASSERT_NO_SHAPE_ERROR();
    EXPECT_EQ(knotsOf(shape),
              (std::vector<FLOAT_POINT>{FLOAT_POINT(2, 3), FLOAT_POINT(7, 3), FLOAT_POINT(7, 9)}));
}

// Destroying a shape in the middle of its construction frees its working
// arrays once.
TEST_F(ControlledStr, DestroyedWhileBuilt)
{
    auto shape = std::make_unique<CONTROLLED_STR>(TRUE);
    click(*shape, 0, 0);
    click(*shape, 5, 0);
    move(*shape, 5, 5);
    shape.reset();
    EXPECT_FALSE(ANALYTIC_SHAPE::constructionFlag);
}

TEST_F(ControlledStr, StoredAndDuplicated)
{
    const FLOAT_POINT pts[3] = {FLOAT_POINT(0, 0), FLOAT_POINT(4, 1), FLOAT_POINT(2, 5)};
    CONTROLLED_STR *shape = new CONTROLLED_STR(TRUE, pts, 3, CONTROLLED_STR::newArgs());
    GEOM_COMP *copy = nullptr;
    shape->duplicate(&copy);
    ASSERT_NO_SHAPE_ERROR();
    ASSERT_NE(dynamic_cast<CONTROLLED_STR *>(copy), nullptr);
    EXPECT_EQ(knotsOf(*dynamic_cast<CONTROLLED_STR *>(copy)), knotsOf(*shape));
    delete copy;

    MEM_PERS_FILE file;
    shape->storeTree(&file);
    const int32_t id = shape->viewObjectId();
    file.unloadObjects();
    PERS_OBJECT *loaded = nullptr;
    file.viewObject(id, &loaded);
    ASSERT_NO_SHAPE_ERROR();
    CONTROLLED_STR *back = dynamic_cast<CONTROLLED_STR *>(loaded);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(knotsOf(*back), (std::vector<FLOAT_POINT>(pts, pts + 3)));
    EXPECT_TRUE(back->isClosed());
    file.unloadObjects();
}

} // namespace
