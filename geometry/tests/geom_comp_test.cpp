/*
 * Exercises the behaviour that shapes inherit from GEOM_COMP, using a small test shape and a layer
 * that counts how often it is asked to draw. The tests cover stored settings, the four clipping
 * windows and the passes that open and close them, rubber band loading, comparison and copying.
 * Errors go to global slots, so the fixture clears these around each test. Tests that provoke an
 * error read its code and clear it before going on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "foundation/error_slots.h"
#include "geometry/point_path_reader.h"
#include "geometry/tests/shape_fixtures.h"
#include "geometry/transform_object.h"

namespace {

class GeomComp : public ::testing::Test {
protected:
    void SetUp() override { resetErrorState(); }
    void TearDown() override { resetErrorState(); }
    // Reads the latest error code and clears the state in one step, so a later no-error check in
    // the same test sees just what happened after this call.
    static int32_t takeCode()
    {
        int32_t code = errorCode[errorLevel];
        resetErrorState();
        return code;
    }
};

TEST_F(GeomComp, NewShapeStartsWithIdentityEmptyListAndIdleWindows)
{
    TEST_SHAPE shape;
    ASSERT_NO_SHAPE_ERROR();
    float *m = nullptr;
    shape.viewTransform(&m);
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(m[i], identity[i]) << i;
    // A new shape has a transform list from the start, though an empty one, so callers can add to
    // it without creating it.
    ASSERT_NE(shape.viewTransformObjectList(), nullptr);
    EXPECT_EQ(shape.viewTransformObjectList()->viewCount(), 0);
    EXPECT_EQ(shape.viewSubSampling(), 1);
    EXPECT_EQ(shape.viewType(), SHAPE_CODE_NONE);
    EXPECT_EQ(shape.viewPersType(), 64);
    EXPECT_TRUE(shape.isBandHighlighted());
    EXPECT_FALSE(shape.isDashedBand());
    EXPECT_FALSE(shape.isAntiAliased());
    for (SHAPE_WINDOW w : {DISPLAY_WINDOW, INTERIOR_WINDOW, RBAND_WINDOW, KNOT_WINDOW}) {
        // Idle and empty are separate conditions: after a pass a window is idle again but can keep
        // its rectangle.
        EXPECT_TRUE(shape.isWindowIdle(w));
        EXPECT_TRUE(shape.viewWindow(w).isEmpty());
    }
    EXPECT_EQ(shape.viewRbandScale(), 1.0f);
    EXPECT_EQ(shape.viewNumPoints(), -1);
}

TEST_F(GeomComp, NegativeIntervalAndBrushLengthAreRefusedAndKeepTheOldValues)
{
    TEST_SHAPE shape;
    shape.setFrequency(2.5f);
    shape.setFrequency(-0.5f);
    EXPECT_EQ(takeCode(), ERR_GEOM_COMP);
    EXPECT_EQ(shape.viewFrequency(), 2.5f);
    // Zero is the lowest interval accepted; just negative values are refused.
    shape.setFrequency(0.0f);
    ASSERT_NO_SHAPE_ERROR();
    EXPECT_EQ(shape.viewFrequency(), 0.0f);

    shape.setBrushShape(4, 5, 6);
    shape.setBrushShape(-1, 2, 3);
    EXPECT_EQ(takeCode(), ERR_GEOM_COMP);
    float l, p, a;
    shape.viewBrushShape(l, p, a);
    // The refused call (-1, 2, 3) must not store its valid arguments either, so all three old
    // values are expected.
    EXPECT_EQ(l, 4);
    EXPECT_EQ(p, 5);
    EXPECT_EQ(a, 6);
    // The length alone is checked for sign; the other two arguments are stored as given, even when
    // negative.
    shape.setBrushShape(1, -2, -3);
    ASSERT_NO_SHAPE_ERROR();
    shape.viewBrushShape(l, p, a);
    EXPECT_EQ(l, 1);
    EXPECT_EQ(p, -2);
    EXPECT_EQ(a, -3);
}

TEST_F(GeomComp, AntiAliasSetsSubSamplingAndTheStoredByte)
{
    TEST_SHAPE shape;
    shape.setAntiAlias(TRUE);
    EXPECT_EQ(shape.viewSubSampling(), 4);
    // The setting is also kept in the stored bytes of the shape, so setter and stored form must
    // agree.
    EXPECT_EQ(shape.viewBody()[geom_comp_body::ANTI_ALIAS], 1);
    shape.setSubSampling(2);
    EXPECT_EQ(shape.viewSubSampling(), 2);
    // Switching off returns sub-sampling to 1 even though 2 was set in between; the earlier value
    // is not restored.
    shape.setAntiAlias(FALSE);
    EXPECT_EQ(shape.viewSubSampling(), 1);
    // The percentage is not limited to 100.
    shape.setDisplayPercent(250);
    EXPECT_EQ(shape.viewDisplayPercent(), 250);
}

// Every visible flag change is framed by two layer updates; a call that
// changes nothing, or one asked not to update, draws nothing.
TEST_F(GeomComp, BandFlagChangesAreFramedByTwoUpdates)
{
    struct Case {
        const char *name;
        std::function<void(TEST_SHAPE &)> prepare;
        std::function<void(TEST_SHAPE &)> change;
        // A visible change takes one update before the flag changes and one after. On a layer that
        // inverts, the first removes the band in its old style and the second draws it in the new
        // one; a single update would leave traces.
        int updates;
        std::function<bool(TEST_SHAPE &)> after;
    };
    auto nothing = [](TEST_SHAPE &) {};
    const Case cases[] = {
        {"dash a solid band", nothing, [](TEST_SHAPE &s) { s.setDashedBand(TRUE); }, 2,
         [](TEST_SHAPE &s) { return s.isDashedBand() != 0; }},
        {"dash a dashed band", [](TEST_SHAPE &s) { s.setDashedBand(FALSE); },
         [](TEST_SHAPE &s) { s.setDashedBand(TRUE); }, 0, [](TEST_SHAPE &s) { return s.isDashedBand() != 0; }},
        {"dash without update", nothing, [](TEST_SHAPE &s) { s.setDashedBand(FALSE); }, 0,
         [](TEST_SHAPE &s) { return s.isDashedBand() != 0; }},
        {"solid a dashed band", [](TEST_SHAPE &s) { s.setDashedBand(FALSE); },
         [](TEST_SHAPE &s) { s.setSolidBand(TRUE); }, 2, [](TEST_SHAPE &s) { return !s.isDashedBand(); }},
        {"solid a solid band", nothing, [](TEST_SHAPE &s) { s.setSolidBand(TRUE); }, 0,
         [](TEST_SHAPE &s) { return !s.isDashedBand(); }},
        {"clear the highlight", nothing, [](TEST_SHAPE &s) { s.clearBandHighlight(TRUE); }, 2,
         [](TEST_SHAPE &s) { return !s.isBandHighlighted(); }},
        {"highlight a highlighted band", nothing, [](TEST_SHAPE &s) { s.setBandHighlight(TRUE); }, 0,
         [](TEST_SHAPE &s) { return s.isBandHighlighted() != 0; }},
        {"highlight again", [](TEST_SHAPE &s) { s.clearBandHighlight(FALSE); },
         [](TEST_SHAPE &s) { s.setBandHighlight(TRUE); }, 2, [](TEST_SHAPE &s) { return s.isBandHighlighted() != 0; }},
    };
    for (const Case &c : cases) {
        RECORDING_LAYER layer; // outlives the shape it shows
        TEST_SHAPE shape;
        // Runs before the layer is attached, so the updates counted below come from the change
        // alone.
        c.prepare(shape);
        shape.setRbandLayer(&layer);
        c.change(shape);
        ASSERT_NO_SHAPE_ERROR();
        EXPECT_EQ(layer.updates, c.updates) << c.name;
        EXPECT_TRUE(c.after(shape)) << c.name;
    }
}

TEST_F(GeomComp, KnotsAreShownAndHiddenOnlyWithTheSettingOn)
{
    for (Boolean setting : {FALSE, TRUE}) {
        RECORDING_LAYER layer; // outlives the shape it shows
        TEST_SHAPE shape;
        shape.setRbandLayer(&layer);
        shape.setShowKnotsSetting(setting);
        shape.showKnots();
        // With the setting off, showKnots must not mark the knots as shown, or hideKnots would
        // then draw knots that were never on the screen.
        EXPECT_EQ(shape.areKnotsShown(), setting);
        shape.showKnots();
        // The second showKnots finds the knots already shown and draws nothing. On an inverting
        // layer a repeated drawing would erase them.
        EXPECT_EQ(layer.knotDraws, setting ? 1 : 0);
        shape.hideKnots();
        EXPECT_FALSE(shape.areKnotsShown());
        // Hiding draws the knots once more to take them off, which makes two drawings in all.
        EXPECT_EQ(layer.knotDraws, setting ? 2 : 0);
    }
}

TEST_F(GeomComp, BoxQueriesTruncateTowardZeroAndExcludeRightAndBottom)
{
    TEST_SHAPE shape;
    shape.setBox(FLOAT_BBOX(-0.5f, -2.9f, 2.9f, 10.0f));
    BBOX box;
    shape.viewBBox(box);
    // Truncation takes -0.5 to 0 and -2.9 to -2, where rounding down would give -1 and -3.
    EXPECT_EQ(box, BBOX(0, -2, 2, 10));

    shape.setBox(FLOAT_BBOX(0, 0, 10, 10));
    const struct {
        int32_t x, y;
        // The box covers 0 up to but not including 10, so 9 is inside and 10 is outside in both
        // directions.
        bool in;
    } points[] = {{0, 0, true}, {9, 9, true}, {10, 5, false}, {5, 10, false}, {-1, 5, false}, {5, 0, true}};
    for (const auto &p : points) EXPECT_EQ(shape.isInBBox(LONG_POINT(p.x, p.y)) != 0, p.in) << p.x << "," << p.y;

    // Sides beyond 32 bits or not numbers at all do not reach the integers
    // undefined.
    shape.setBox(FLOAT_BBOX(-1e20f, std::nanf(""), 1e20f, 3.0f));
    shape.viewBBox(box);
    // Values out of range stop at the nearest 32-bit limit and a side that is not a number becomes
    // 0, since converting such floats directly has no defined result in C++.
    EXPECT_EQ(box, BBOX(INT32_MIN, 0, INT32_MAX, 3));
}

TEST_F(GeomComp, WindowsOpenAndCloseWithTheirPasses)
{
    TEST_SHAPE shape;
    // Setting the display, interior or knot box opens that window, while the band window is opened
    // by initForRubberBand without a box.
    shape.setDisplayBBox(BBOX(0, 0, 10, 10));
    shape.setInteriorBBox(BBOX(1, 1, 9, 9));
    shape.setKnotBBox(BBOX(2, 2, 8, 8));
    shape.initForRubberBand(2.0f);
    for (SHAPE_WINDOW w : {DISPLAY_WINDOW, INTERIOR_WINDOW, RBAND_WINDOW, KNOT_WINDOW})
        EXPECT_FALSE(shape.isWindowIdle(w)) << w;
    EXPECT_EQ(shape.viewRbandScale(), 2.0f);
    shape.initForKnots(0.5f);
    // The knot scale is separate from the band scale, so both passes can be open at different
    // zooms.
    EXPECT_EQ(shape.viewKnotScale(), 0.5f);
    shape.endDisplay();
    shape.endLoadInterior();
    shape.endKnots();
    shape.endRubberBand(FALSE);
    for (SHAPE_WINDOW w : {DISPLAY_WINDOW, INTERIOR_WINDOW, RBAND_WINDOW, KNOT_WINDOW})
        EXPECT_TRUE(shape.isWindowIdle(w)) << w;
    // Ending a pass makes the window idle but keeps its rectangle.
    EXPECT_EQ(shape.viewWindow(INTERIOR_WINDOW), BBOX(1, 1, 9, 9));
}

// A shape without an outline given an empty band window is clipped by the
// display window instead: its box grown by 5.
TEST_F(GeomComp, EmptyBandWindowOfAShapeWithoutOutlineUsesTheDisplayWindow)
{
    TEST_SHAPE shape;
    shape.setBox(FLOAT_BBOX(10, 20, 30, 40));
    shape.setRbandBBox(BBOX());
    // The band window itself is not opened in this case, so code that looks just at its state
    // would miss the pass that is running.
    EXPECT_TRUE(shape.isWindowIdle(RBAND_WINDOW));
    EXPECT_FALSE(shape.isWindowIdle(DISPLAY_WINDOW));
    // Each side moves out by 5: 10 and 20 become 5 and 15, 30 and 40 become 35 and 45.
    EXPECT_EQ(shape.viewWindow(DISPLAY_WINDOW), BBOX(5, 15, 35, 45));
    // Ending the band ends that display pass too.
    shape.endRubberBand(FALSE);
    EXPECT_TRUE(shape.isWindowIdle(DISPLAY_WINDOW));
}

TEST_F(GeomComp, BandWithLoopCounts)
{
    // Shared by the cases without being emptied, so a load has to reset the count itself: the last
    // case expects 0 points after earlier ones left 3.
    POINT_ARRAY points(16, POINT_ARRAY::newArgs());
    struct Case {
        const char *name;
        BBOX window;
        float scale;
        uint32_t loops;
        std::vector<LONG_POINT> expected;
        // Tells the two sources of points apart: 0 means the band came from the point path, 1 that
        // the shape's own band loader was asked.
        int32_t bandLoads;
    };
    const Case cases[] = {
        // No window: the point path at the band's scale.
        {"no window", BBOX(), 2.0f, 1, {LONG_POINT(2, 4), LONG_POINT(20, 4), LONG_POINT(20, 12)}, 0},
        // The scaled box (2..20) meets the window: the kind's band.
        {"overlapping window", BBOX(0, 0, 5, 5), 2.0f, 1,
         {LONG_POINT(1, 2), LONG_POINT(10, 2), LONG_POINT(10, 6)}, 1},
        // Wholly outside: nothing asked, nothing loaded.
        {"window outside", BBOX(100, 100, 200, 200), 2.0f, 0, {}, 0},
    };
    for (const Case &c : cases) {
        TEST_SHAPE shape;
        shape.setBox(FLOAT_BBOX(1, 1, 10, 6));
        shape.path = {LONG_POINT(1, 2), LONG_POINT(10, 2), LONG_POINT(10, 6)};
        shape.initForRubberBand(c.scale);
        // An empty window is not passed on, because setting one would open the display window
        // instead and test another path.
        if (!c.window.isEmpty()) shape.setRbandBBox(c.window);
        // The outputs start at the opposite of what is expected, and the loop count at 99, so a
        // value that is not written fails the check.
        Boolean interconnected = TRUE, complete = FALSE;
        uint32_t loops = 99, *counts = nullptr;
        shape.loadRubberBand(&points, &interconnected, &complete, loops, &counts);
        ASSERT_NO_SHAPE_ERROR();
        EXPECT_EQ(loops, c.loops) << c.name;
        EXPECT_FALSE(interconnected) << c.name;
        EXPECT_TRUE(complete) << c.name;
        // The counts must be available even when there are no loops, as the next check reads the
        // first of them and expects 0.
        ASSERT_NE(counts, nullptr) << c.name;
        EXPECT_EQ(counts[0], uint32_t(c.expected.size())) << c.name;
        ASSERT_EQ(points.viewUsedCount(), int32_t(c.expected.size())) << c.name;
        for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(points.viewPoint(int32_t(i)), c.expected[i]) << c.name;
        EXPECT_EQ(shape.bandLoads, c.bandLoads) << c.name;
    }
}

// Equal boxes (or both empty) let the kind decide; a bit-mask shape decides
// whichever side it is on; different boxes are never the same.
TEST_F(GeomComp, SamenessAsksTheBitMaskShapeOnEitherSide)
{
    struct Case {
        const char *name;
        FLOAT_BBOX a, b;
        int16_t codeA, codeB;
        // How often the comparison of each side is called. A result alone would not show which of
        // the two shapes made the decision.
        int asksA, asksB;
        bool same;
    };
    const FLOAT_BBOX box(0, 0, 10, 10), other(0, 0, 10, 11);
    const Case cases[] = {
        {"equal boxes", box, box, 0, 0, 1, 0, true},
        {"both empty", FLOAT_BBOX(), FLOAT_BBOX(), 0, 0, 1, 0, true},
        {"bit mask other", box, box, 0, SHAPE_CODE_PIX_MAP, 0, 1, true},
        {"bit mask this", box, box, SHAPE_CODE_PIX_MAP, 0, 1, 0, true},
        {"different boxes", box, other, 0, 0, 0, 0, false},
        {"one empty", box, FLOAT_BBOX(), 0, 0, 0, 0, false},
    };
    for (const Case &c : cases) {
        TEST_SHAPE a, b;
        a.setBox(c.a);
        b.setBox(c.b);
        a.setCode(c.codeA);
        b.setCode(c.codeB);
        Boolean same = FALSE;
        a.isSame(&b, &same);
        // The call is made on the first shape, so normally that one is asked. A bit mask passed as
        // the argument reverses the roles, and a difference in boxes settles the answer without
        // asking either.
        EXPECT_EQ(same != 0, c.same) << c.name;
        EXPECT_EQ(a.sameAsks, c.asksA) << c.name;
        EXPECT_EQ(b.sameAsks, c.asksB) << c.name;
    }
}

TEST_F(GeomComp, CopyCarriesTheStoredPartFlagsAndTheTransformList)
{
    TEST_SHAPE source, dest;
    source.setBox(FLOAT_BBOX(1, 2, 3, 4));
    source.setFrequency(3.0f);
    source.setShowKnotsSetting(TRUE);
    source.setDisplayPercent(40);
    source.setAntiAlias(TRUE);
    source.setDashedBand(FALSE);
    source.clearBandHighlight(FALSE);
    source.setInteriorBBox(BBOX(5, 6, 7, 8));
    // Changes one entry of the matrix, so that a copy still holding the identity would fail the
    // byte comparison if the matrix is part of the stored bytes.
    source.transformValues()[2] = 7.0f;
    source.viewTransformObjectList()->addAtEnd(new SCALE_OBJECT(2, 3, SCALE_OBJECT::newArgs()));
    // Kept to compare addresses and never dereferenced, because the copy replaces the list of the
    // destination.
    TRANSFORM_OBJECT_LIST *old_list = dest.viewTransformObjectList();
    source.copyTo(&dest);
    ASSERT_NO_SHAPE_ERROR();
    // Compares bytes 4 to 63; the first four are left out of the comparison.
    EXPECT_EQ(std::memcmp(dest.viewBody() + 4, source.viewBody() + 4, 60), 0);
    EXPECT_EQ(dest.viewFrequency(), 3.0f);
    EXPECT_TRUE(dest.isDashedBand());
    EXPECT_FALSE(dest.isBandHighlighted());
    EXPECT_EQ(dest.viewSubSampling(), 4);
    EXPECT_EQ(dest.viewWindow(INTERIOR_WINDOW), BBOX(5, 6, 7, 8));
    TRANSFORM_OBJECT_LIST *list = dest.viewTransformObjectList();
    ASSERT_NE(list, nullptr);
    EXPECT_NE(list, old_list);
    EXPECT_NE(list, source.viewTransformObjectList());
    ASSERT_EQ(list->viewCount(), 1);
    EXPECT_TRUE(list->viewMemberAt(0)->isSame(source.viewTransformObjectList()->viewMemberAt(0)));
    // The member is equal but is a separate object, so source and destination can change or
    // destroy their lists independently.
    EXPECT_NE(list->viewMemberAt(0), source.viewTransformObjectList()->viewMemberAt(0));
}

TEST_F(GeomComp, WhichOperandPrefersTheThirdThenFirstThenSecond)
{
    const uint32_t flags_a[2] = {0x1, 0x4}, flags_b[2] = {0x4, 0x4}, flags_c[1] = {0x4};
    struct Case {
        // The bit number is followed by one index into each of the three flag arrays, and then the
        // element count that is claimed for the third array.
        int32_t bit, ia, ib, ic, countC;
        // The answer is 0 for the third operand, 1 for the first and 2 for the second. If none has
        // the bit, the output keeps the -7 it started with.
        int16_t expected;
    };
    const Case cases[] = {
        {2, 1, 0, 0, 1, 0},     // third has it
        {2, 1, 0, 0, 0, 1},     // third out of its count: first
        {34, 1, 0, 0, 0, 1},    // bit taken modulo 32
        {0, 1, 1, 0, 0, -7},    // nobody: unchanged
        {2, 0, 1, 5, 1, 2},     // first lacks it, third beyond count: second
    };
    for (const Case &c : cases) {
        int16_t out = -7;
        GEOM_COMP::_whichOperand(c.bit, c.ia, flags_a, 2, c.ib, flags_b, 2, c.ic, flags_c, c.countC, out);
        EXPECT_EQ(out, c.expected) << c.bit << " " << c.ia << " " << c.ib << " " << c.ic;
    }
}

TEST_F(GeomComp, DisplayCursorEndsThePassItBegan)
{
    TEST_SHAPE shape;
    // Creating a cursor does not begin a pass, so deleting one that was never used has nothing to
    // end.
    POINT_PATH_READER *idle = shape.newDisplayCursor();
    delete idle;
    EXPECT_TRUE(shape.isWindowIdle(DISPLAY_WINDOW));
    POINT_PATH_READER *cursor = shape.newDisplayCursor();
    POINT_ARRAY points(4, POINT_ARRAY::newArgs());
    // The first load begins the display pass even though it delivers no points. The cursor's
    // destructor ends that pass, so the cursor must be deleted while its shape still exists.
    EXPECT_EQ(cursor->loadNext(&points), 0);
    EXPECT_FALSE(shape.isWindowIdle(DISPLAY_WINDOW));
    delete cursor;
    EXPECT_TRUE(shape.isWindowIdle(DISPLAY_WINDOW));
}

// Operations a kind has not supplied refuse with their own signature; the
// construction overloads with a flag say "not complete" first.
TEST_F(GeomComp, AbstractOperationsReportTheirSignature)
{
    TEST_SHAPE shape;
    alignas(8) unsigned char event_bytes[64] = {};
    BBOX damage;
    FLOAT_POINT fp;
    LONG_POINT lp;
    const struct {
        std::function<void()> call;
        // The text is compared literally, so it is part of what callers can observe. Both
        // viewCentroid overloads report the same text, which means it does not tell them apart.
        const char *where;
    } cases[] = {
        {[&] { shape.moveBy(1, 2); }, "GEOM_COMP::moveBy( long delta_x, long delta_y )"},
        {[&] { shape.scale(2, 2); }, "GEOM_COMP::scale( float x_factor, float y_factor )"},
        {[&] { shape.scale(2, 2, fp); }, "GEOM_COMP::scale( float x_factor, float y_factor, const LONG_POINT& anchor_point )"},
        {[&] { shape.rotate(1.0f); }, "GEOM_COMP::rotate( float angle_in_radians )"},
        {[&] { shape.viewCentroid(lp); }, "GEOM_COMP::viewCentroid( LONG_POINT& centroid )"},
        {[&] { shape.viewCentroid(fp); }, "GEOM_COMP::viewCentroid( LONG_POINT& centroid )"},
        {[&] { shape.moveKnotTo(fp, damage); }, "GEOM_COMP::moveKnotTo( const FLOAT_POINT&, BBOX& )"},
        {[&] { shape.deleteKnot(lp, damage, FALSE); }, "GEOM_COMP::deleteKnot( const FLOAT_POINT&, BBOX&, const Boolean )"},
        {[&] { shape.transform(); }, "GEOM_COMP::transform( )"},
        {[&] { shape.duplicate(nullptr); }, "GEOM_COMP::duplicate( GEOM_COMP ** )"},
        {[&] {
             GEOM_COMP &base = shape;
             // The qualified name calls the base version directly; an ordinary call would reach
             // the test shape's own comparison, which does not refuse.
             base.GEOM_COMP::_isSame(nullptr, nullptr);
         },
         "GEOM_COMP::_isSame( GEOM_COMP *, Boolean * )"},
    };
    for (const auto &c : cases) {
        c.call();
        EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION) << c.where;
        EXPECT_EQ(std::string(errorWhere[errorLevel]), c.where);
        resetErrorState();
    }

    // Starts TRUE so that the refusing call has to write FALSE. A caller that looks just at the
    // flag then does not take the construction for finished.
    Boolean completed = TRUE;
    shape.handleEvent(*reinterpret_cast<DOWN_EVENT *>(event_bytes), &completed);
    EXPECT_FALSE(completed);
    EXPECT_EQ(takeCode(), ERR_INVALID_INVOCATION);
    completed = TRUE;
    shape.handleEvent(*reinterpret_cast<TY_KEY_EVENT *>(event_bytes), &completed);
    EXPECT_FALSE(completed);
    EXPECT_EQ(takeCode(), ERR_INVALID_INVOCATION);
    shape.handleEvent(*reinterpret_cast<DRAG_EVENT *>(event_bytes));
    // Unlike the press and key events, a drag without completion flag is ignored by the base and
    // raises no error.
    ASSERT_NO_SHAPE_ERROR();

    FLOAT_POINT hit;
    Boolean intersecting = TRUE;
    shape.viewIntersection(lp, lp, hit, intersecting);
    // The refused query also clears its flag, so the hit point is not mistaken for a result.
    EXPECT_FALSE(intersecting);
    EXPECT_EQ(takeCode(), ERR_INVALID_INVOCATION);
}

} // namespace
