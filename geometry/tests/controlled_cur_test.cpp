// The smooth curve built click by click: knots, the open curve's moving
// window and the closed curve's loop, straight segments by Shift with Alt,
// leaving the view, the painting windows and the stored form.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/error_slots.h"
#include "foundation/tests/mem_pers_file.h"
#include "geometry/controlled_cur.h"
#include "geometry/float_point_array.h"
#include "geometry/shape_events.h"
#include "geometry/tests/outline_layer.h"
#include "geometry/shape_services.h"

namespace {

// Feeds a CONTROLLED_CUR with hand-made pointer and key events and compares its knots, its pointer
// window and the points drawn on an OUTLINE_LAYER with expected lists. The fixture's helpers send
// the events and check the done flag; finish() sends an ending event and completes the
// construction only when the curve reports done. The error state and the construction flag are
// global, so the fixture resets them around the tests. Where a layer is used, it is declared
// before the curve and so outlives it.
std::vector<FLOAT_POINT> pts(std::initializer_list<std::pair<float, float>> xy)
{
    std::vector<FLOAT_POINT> out;
    for (const auto &p : xy) out.emplace_back(p.first, p.second);
    return out;
}

class ControlledCur : public ::testing::Test {
protected:
    void SetUp() override { resetErrorState(); }
    void TearDown() override
    {
        // The flag is static, so a test that stops in the middle of a construction would otherwise
        // leave it set for the next one.
        ANALYTIC_SHAPE::constructionFlag = FALSE;
        resetErrorState();
    }
    static void click(CONTROLLED_CUR &c, float x, float y)
    {
        // Starts TRUE so that the first check proves the handler wrote FALSE instead of leaving
        // the flag alone.
        Boolean done = TRUE;
        DOWN_EVENT down(FLOAT_POINT(x, y));
        c.handleEvent(down, &done);
        EXPECT_FALSE(done);
        UP_EVENT up(FLOAT_POINT(x, y));
        c.handleEvent(up, &done);
        EXPECT_FALSE(done);
    }
    static void move(CONTROLLED_CUR &c, float x, float y, int16_t k1 = 0, int16_t k2 = 0)
    {
        MOTION_EVENT motion(FLOAT_POINT(x, y), k1, k2);
        c.handleEvent(motion);
    }
    static bool finish(CONTROLLED_CUR &c, bool with_return, float x, float y)
    {
        // Starts FALSE, so an event the curve ignores counts as not ending it.
        Boolean done = FALSE;
        if (with_return) {
            TY_KEY_EVENT key(FLOAT_POINT(x, y), EVENT_KEY_RETURN);
            c.handleEvent(key, &done);
        } else {
            MULTI_CLICK_EVENT dbl(FLOAT_POINT(x, y));
            c.handleEvent(dbl, &done);
        }
        // A refused ending must leave the construction running, since LeavingTheViewHoldsTheCurve
        // goes on clicking after two of them.
        if (done) c.endConstruction();
        return done;
    }
};

TEST_F(ControlledCur, KnotsAndTheTwoEndings)
{
    // The ending event is at (4, 14) in each row, yet only Return after a move adds that point. A
    // double click drops the pointer position, and Return without a preceding motion adds nothing,
    // although the key event itself carries (4, 14).
    const struct {
        const char *name;
        bool with_return;
        bool move_last;
        std::vector<FLOAT_POINT> knots;
    } cases[] = {
        {"double click", false, true, pts({{0, 0}, {10, 0}, {10, 10}})},
        {"return after moving", true, true, pts({{0, 0}, {10, 0}, {10, 10}, {4, 14}})},
        {"return without moving", true, false, pts({{0, 0}, {10, 0}, {10, 10}})},
    };
    for (bool with_layer : {false, true}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(::testing::Message() << c.name << (with_layer ? " with a layer" : ""));
            OUTLINE_LAYER layer;
            CONTROLLED_CUR curve(FALSE);
            if (with_layer) curve.setRbandLayer(&layer);
            click(curve, 0, 0);
            move(curve, 5, 2);
            click(curve, 10, 0);
            click(curve, 10, 0);  // on the last knot: nothing
            move(curve, 10, 6);
            click(curve, 10, 10);
            if (c.move_last) move(curve, 4, 14);
            EXPECT_TRUE(finish(curve, c.with_return, 4, 14));
            ASSERT_FALSE(errorPending());
            EXPECT_EQ(knotsOf(curve), c.knots);
            EXPECT_FALSE(curve.isUnderConstruction());
            // A stray release afterwards keeps the curve.
            Boolean done = TRUE;
            UP_EVENT up(FLOAT_POINT(1, 1));
            curve.handleEvent(up, &done);
            EXPECT_EQ(knotsOf(curve), c.knots);
            curve.setRbandLayer(nullptr);
        }
    }
}

TEST_F(ControlledCur, OpenWindowHoldsTheNewestKnotsAndThePointer)
{
    OUTLINE_LAYER layer;
    CONTROLLED_CUR curve(FALSE);
    curve.setRbandLayer(&layer);
    click(curve, 0, 0);
    move(curve, 1, 1);
    EXPECT_EQ(curve.viewWindowSize(), 5);
    // Five copies of the first point, then the pointer twice at the end.
    EXPECT_EQ(curve.viewWindowPoint(0), FLOAT_POINT(0, 0));
    EXPECT_EQ(curve.viewWindowPoint(3), FLOAT_POINT(1, 1));
    EXPECT_EQ(curve.viewWindowPoint(4), FLOAT_POINT(1, 1));
    click(curve, 10, 0);
    move(curve, 11, 1);
    click(curve, 20, 0);
    move(curve, 21, 1);
    click(curve, 30, 0);
    move(curve, 31, 1);
    // With four knots the window has dropped (0, 0): the three newest knots fill places 0 to 2 and
    // the pointer takes 3 and 4.
    const std::vector<FLOAT_POINT> want = pts({{10, 0}, {20, 0}, {30, 0}, {31, 1}, {31, 1}});
    for (int i = 0; i < 5; ++i) EXPECT_EQ(curve.viewWindowPoint(i), want[size_t(i)]) << i;
    EXPECT_TRUE(finish(curve, false, 31, 1));
    curve.setRbandLayer(nullptr);
}

TEST_F(ControlledCur, ClosedLoopBands)
{
    OUTLINE_LAYER layer;
    CONTROLLED_CUR curve(TRUE);
    curve.setRbandLayer(&layer);
    click(curve, 0, 0);
    move(curve, 5, 5);
    // The loop is the knots plus the pointer, followed by up to three of its first points again.
    // One knot gives 2 points and repeats both, so 4.
    EXPECT_EQ(layer.drawn.back(), pts({{0, 0}, {5, 5}, {0, 0}, {5, 5}}));
    click(curve, 10, 0);
    move(curve, 6, 6);
    EXPECT_EQ(layer.drawn.back(), pts({{0, 0}, {10, 0}, {6, 6}, {0, 0}, {10, 0}, {6, 6}}));
    click(curve, 10, 10);
    move(curve, 0, 10);
    // Four loop points, but still only three repeated, so 7 and not 8.
    EXPECT_EQ(layer.drawn.back(), pts({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {10, 0}, {10, 10}}));
    EXPECT_TRUE(finish(curve, true, 0, 10));
    // Three clicks plus the pointer position that Return adds; the band's repeated points do not
    // become knots.
    EXPECT_EQ(curve.viewKnotCount(), 4);
    EXPECT_TRUE(curve.isClosed());
    curve.setRbandLayer(nullptr);
}

TEST_F(ControlledCur, ShiftAltMakesTheNextSegmentStraight)
{
    CONTROLLED_CUR curve(FALSE);
    click(curve, 0, 0);
    move(curve, 5, 0);
    click(curve, 10, 0);
    // The keys come with the motion only, as click() passes none, so the state at the last move
    // decides the segment that the next click fixes.
    move(curve, 15, 5, -1, EVENT_KEY_SHIFT);
    click(curve, 20, 10);
    EXPECT_TRUE(finish(curve, false, 20, 10));
    EXPECT_FALSE(curve._isStrline(0));
    EXPECT_TRUE(curve._isStrline(1));
}

TEST_F(ControlledCur, LeavingTheViewHoldsTheCurve)
{
    CONTROLLED_CUR curve(FALSE);
    click(curve, 0, 0);
    Boolean done = TRUE;
    EXIT_EVENT exit(FLOAT_POINT(50, 50));
    curve.handleEvent(exit, &done);
    EXPECT_FALSE(done);
    EXPECT_TRUE(curve.isPointerLeft());
    click(curve, 10, 10);  // ignored while away
    // Neither ending works while the pointer is away, and the curve stays under construction.
    EXPECT_FALSE(finish(curve, false, 10, 10));
    EXPECT_FALSE(finish(curve, true, 10, 10));
    // Ends the away state without adding a knot: (12, 12) is absent from the final list, as is the
    // ignored (10, 10).
    CURSOR_EVENT back(FLOAT_POINT(12, 12));
    curve.handleEvent(back);
    click(curve, 20, 0);
    EXPECT_TRUE(finish(curve, false, 20, 0));
    EXPECT_EQ(knotsOf(curve), pts({{0, 0}, {20, 0}}));
}

TEST_F(ControlledCur, PaintedWhileBuiltHandsOverTheNewestSegments)
{
    CONTROLLED_CUR curve(FALSE);
    curve.setPaintedWhileBuilt(TRUE);
    click(curve, 0, 0);
    move(curve, 1, 1);
    Boolean done = FALSE;
    // Sent without click() so that the knots can be read straight after the press, before a
    // release.
    DOWN_EVENT second(FLOAT_POINT(10, 0));
    curve.handleEvent(second, &done);
    // The full window of the newest four knots, the earliest repeated.
    EXPECT_EQ(knotsOf(curve), pts({{0, 0}, {0, 0}, {0, 0}, {10, 0}}));
    move(curve, 12, 3);
    // The window has moved on by one with the last knot doubled; the pointer at (12, 3) is not
    // part of it yet.
    EXPECT_EQ(knotsOf(curve), pts({{0, 0}, {0, 0}, {10, 0}, {10, 0}}));  // the end window
    TY_KEY_EVENT key(FLOAT_POINT(12, 3), EVENT_KEY_RETURN);
    curve.handleEvent(key, &done);
    EXPECT_TRUE(done);
    EXPECT_EQ(knotsOf(curve), pts({{0, 0}, {0, 0}, {10, 0}, {12, 3}, {12, 3}}));  // the final window
    // Until this call the knots read as a window for painting; afterwards they are the whole curve
    // without repeats.
    curve.endConstruction();
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(knotsOf(curve), pts({{0, 0}, {10, 0}, {12, 3}}));
}

TEST_F(ControlledCur, DestroyedWhileBuiltAndStored)
{
    {
        OUTLINE_LAYER layer;
        CONTROLLED_CUR curve(TRUE);
        curve.setRbandLayer(&layer);
        click(curve, 0, 0);
        move(curve, 3, 3);
        click(curve, 5, 0);
        move(curve, 5, 5);
    }
    // The curve went out of scope without endConstruction(), so its destructor has to clear the
    // flag. The layer was still attached and alive then, because locals are destroyed in reverse
    // order.
    EXPECT_FALSE(ANALYTIC_SHAPE::constructionFlag);

    CONTROLLED_CUR *curve = new CONTROLLED_CUR(FALSE);
    click(*curve, 0, 0);
    move(*curve, 3, 3);
    click(*curve, 7, 1);
    ASSERT_TRUE(finish(*curve, false, 7, 1));
    GEOM_COMP *copy = nullptr;
    curve->duplicate(&copy);
    ASSERT_FALSE(errorPending());
    // The copy comes back through a base pointer, so the cast checks that it kept its real type.
    ASSERT_NE(dynamic_cast<CONTROLLED_CUR *>(copy), nullptr);
    delete copy;
    MEM_PERS_FILE file;
    curve->storeTree(&file);
    // Taken before the unloading, as the curve is not touched after that and the id alone finds
    // the stored form.
    const int32_t id = curve->viewObjectId();
    file.unloadObjects();
    PERS_OBJECT *loaded = nullptr;
    file.viewObject(id, &loaded);
    ASSERT_FALSE(errorPending());
    CONTROLLED_CUR *back = dynamic_cast<CONTROLLED_CUR *>(loaded);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(knotsOf(*back), pts({{0, 0}, {7, 1}}));
    file.unloadObjects();
}

} // namespace
