/*
 * Drives a curve through its public calls and compares the results with numbers worked out by
 * hand, or with a second way of computing the same thing. The tests run from segment flags through
 * the segment walk, point paths, bands, storing, PostScript, knot editing and explicit Bezier mode
 * to loop lists and filled interiors. Most build a small curve, set flags or convert it, start a
 * pass with its box and spacing, and read the points out. The error slots are shared by the whole
 * process, so the fixture clears them around each test, and a test that provokes an error must
 * take it before going on. Stored-curve tests also share one in-memory file, which frees the
 * objects it has loaded when it is unloaded.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_object_table.h"
#include "foundation/persd_array.h"
#include "foundation/tests/mem_pers_file.h"
#include "geometry/bezier_cntrl_line.h"
#include "geometry/float_point_array.h"
#include "geometry/point_path_reader.h"
#include "geometry/tests/polycur_fixtures.h"
#include "geometry/tests/shape_fixtures.h"
#include "geometry/tests/stored_fixtures.h"
#include "kernels/otype.h"
#include "pixels/pix_vec_list.h"

namespace {

// Common ground of the tests. The error state is process-wide, so it is cleared both before and
// after a test: before, so that an error left by other code cannot fail this test, and after, so
// that an error raised here does not travel on.
class PolyCur : public ::testing::Test {
protected:
    void SetUp() override { resetErrorState(); }
    void TearDown() override { resetErrorState(); }
    // Returns the code in the current error slot and clears the state in one step. A test that
    // expects an error uses this so that the later no-error assertions start from nothing pending;
    // a result of 0 means that no error was raised.
    static int32_t takeCode()
    {
        const int32_t code = errorCode[errorLevel];
        resetErrorState();
        return code;
    }
};

// Fetches the box in floating point. The constructor order used throughout is top, left, right,
// bottom, so a box from (0, 5) to (10, 8) is written FLOAT_BBOX(5, 0, 10, 8).
FLOAT_BBOX curveBoxOf(GEOM_COMP &shape)
{
    FLOAT_BBOX box;
    shape.viewBBox(box);
    return box;
}

// Four knots round a square of side 20, used by many tests. Segment i runs from knot i to knot i +
// 1, and segment 3 exists only when the curve is closed.
const std::vector<FLOAT_POINT> kSquare = floatPoints({{0, 0}, {20, 0}, {20, 20}, {0, 20}});

// --- Segment flags

TEST_F(PolyCur, FlagsReadClearOutsideTheirArrays)
{
    TEST_POLYCUR curve(TRUE, kSquare);
    ASSERT_NO_SHAPE_ERROR();
    // Four segments fit in one 32-bit word, and a fresh curve already has that word for its
    // straight flags. The other two flag arrays start absent, as the later reads of them rely on.
    EXPECT_EQ(curve.viewStraightWordCount(), 1);
    curve._setStrlineFlag(3);
    curve._setStrlineFlag(-1);
    // A negative index must be dropped before any array is made: the invisible word count is still
    // expected to be 0 further down.
    curve._setInvisibleFlag(-5);
    const struct {
        std::function<Boolean()> read;
        Boolean expected;
        const char *name;
    } cases[] = {
        {[&] { return curve._isStrline(3); }, TRUE, "set bit"},
        {[&] { return curve._isStrline(2); }, FALSE, "neighbour bit"},
        {[&] { return curve._isStrline(-1); }, FALSE, "negative index"},
        {[&] { return curve._isStrline(32); }, FALSE, "beyond the one word"},
        {[&] { return curve._isInvisible(0); }, FALSE, "absent invisible array"},
        {[&] { return curve._isBezline(3); }, FALSE, "absent Bezier-line array"},
    };
    // The reads are held as closures over the curve, so they run here, after all the setting
    // calls, and not while the table is being built.
    for (const auto &c : cases) EXPECT_EQ(c.read(), c.expected) << c.name;
    EXPECT_EQ(curve.viewInvisibleWordCount(), 0);
    curve._clearStrlineFlag(3);
    // Bit 500 would lie in word 15 (500 / 32), far past the single word there is, so this
    // exercises a clear whose word does not exist.
    curve._clearStrlineFlag(500);
    EXPECT_FALSE(curve._isStrline(3));
}

TEST_F(PolyCur, SettingAFarFlagGrowsTheArrayKeepingTheOldWord)
{
    TEST_POLYCUR curve(FALSE, kSquare);
    curve._setStrlineFlag(1);
    // Bit 100 lies in word 3 (100 / 32 = 3, remainder 4), so the array has to grow from one word
    // to four, with the words between them zero.
    curve._setStrlineFlag(100);
    ASSERT_NO_SHAPE_ERROR();
    EXPECT_EQ(curve.viewStraightWordCount(), 4);
    // Reference slot 4 holds the straight flags. It is fetched after the growth, because growing
    // may put another array in the slot.
    PERSD_ARRAY *flags = dynamic_cast<PERSD_ARRAY *>(curve.viewRef(4));
    ASSERT_NE(flags, nullptr);
    // Flag 1 is the value 1 << 1 = 2 in word 0, which must survive the growth. Flag 100 is bit 4
    // of word 3, found at byte offset 3 * 4 = 12.
    EXPECT_EQ(getU32(flags->viewData(), 0), 2u);
    EXPECT_EQ(getU32(flags->viewData(), 12), 1u << 4);
    EXPECT_TRUE(curve._isStrline(100));
    curve._clearAllStrlineFlags();
    EXPECT_FALSE(curve._isStrline(100));
    EXPECT_FALSE(curve._isStrline(1));
}

// --- Segment walk and box

TEST_F(PolyCur, OpenCurvesHaveOneSegmentFewerThanKnots)
{
    // From one knot to six, so that the degenerate counts 1 and 2 are covered beside the regular
    // ones. Each knot has an x of its own, 10 times its index, which lets the checks below
    // identify a knot by x alone.
    for (int32_t n = 1; n <= 6; ++n) {
        std::vector<FLOAT_POINT> knots;
        for (int32_t i = 0; i < n; ++i) knots.emplace_back(float(10 * i), float(i % 2 == 0 ? 0 : 7));
        for (Boolean closed : {FALSE, TRUE}) {
            TEST_POLYCUR curve(closed, knots);
            std::vector<SEG_WINDOW> segments;
            curve.walkSegments(1.0f, segments);
            // A single knot still gives one segment, and two knots give one even when closed,
            // since there is no separate way back. From three knots on, a closed curve has as many
            // segments as knots and an open one has one fewer: 5 knots give 5 or 4.
            const size_t expected = n == 1 ? 1 : (closed ? (n == 2 ? 1 : n) : n - 1);
            ASSERT_EQ(segments.size(), expected) << n << (closed ? " closed" : " open");
            // The one-knot curve is left out here because its single segment has no second knot to
            // compare with.
            for (size_t s = 0; s < segments.size() && n > 1; ++s) {
                const int32_t seg = segments[s].seg;
                EXPECT_EQ(seg, int32_t(s)) << n;
                // The segment runs from its own knot to the next.
                EXPECT_EQ(segments[s].p1.x, knots[size_t(seg)].x);
                // The modulo serves the closing segment: with n = 4, segment 3 ends at knot 0. In
                // an open curve the last segment is n - 2, so the index never wraps.
                EXPECT_EQ(segments[s].p2.x, knots[size_t((seg + 1) % n)].x);
            }
            if (!closed && n > 1) {
                // The ends repeat their knot as the missing neighbour.
                EXPECT_EQ(segments.front().p0.x, segments.front().p1.x);
                EXPECT_EQ(segments.back().p3.x, segments.back().p2.x);
            }
        }
    }
}

TEST_F(PolyCur, BoxFollowsTheSegments)
{
    // A smooth closed square bulges beyond its knots; straight it does not.
    TEST_POLYCUR smooth(TRUE, kSquare);
    const FLOAT_BBOX s = curveBoxOf(smooth);
    EXPECT_LT(s.left, 0.0f);
    EXPECT_GT(s.right, 20.0f);
    TEST_POLYCUR straight(TRUE, kSquare);
    for (int32_t b = 0; b < 4; ++b) straight._setStrlineFlag(b);
    // The box is recomputed once the flags are set, because the same knots give a larger box while
    // the segments are smooth.
    straight.compBBox();
    EXPECT_EQ(curveBoxOf(straight), FLOAT_BBOX(0, 0, 20, 20));
    // Invisible segments add nothing.
    TEST_POLYCUR gaps(FALSE, floatPoints({{0, 0}, {10, 0}, {50, 50}}));
    gaps._setStrlineFlag(0);
    gaps._setInvisibleFlag(1);
    gaps.compBBox();
    // Only segment 0, from (0, 0) to (10, 0), counts, so the knot at (50, 50) does not widen the
    // box. The segment is flat, and the box gives it a height of one unit: top 0, bottom 1.
    EXPECT_EQ(curveBoxOf(gaps), FLOAT_BBOX(0, 0, 10, 1));
    // All knots on one point: a box of one unit, the point at its top left.
    TEST_POLYCUR point(TRUE, floatPoints({{5, 7}, {5, 7}, {5, 7}}));
    // Read as top 7, left 5, right 6, bottom 8: the point (5, 7) with one unit added to the right
    // and below, so the box never has zero width or height.
    EXPECT_EQ(curveBoxOf(point), FLOAT_BBOX(7, 5, 6, 8));
}

// --- Point paths and bands

TEST_F(PolyCur, PointPathsMatchTheirSegments)
{
    // An open path begins with its first knot, while a closed one leaves it out at the start and
    // gives it once, at the end. In the triangle the side from (10, 10) back to (0, 0) is 14.14
    // long. Steps of 5 move 3.54 along each axis, giving 6.46 and then 2.93, which appear as (6,
    // 6) and (2, 2) because the fractions are cut off, not rounded.
    const struct {
        const char *name;
        Boolean closed;
        std::vector<FLOAT_POINT> knots;
        std::vector<int32_t> straight;
        std::vector<int32_t> invisible;
        float interval;
        std::vector<std::pair<int32_t, int32_t>> expected;
    } cases[] = {
        {"open straight polyline, spacing 5", FALSE, floatPoints({{0, 0}, {10, 0}, {10, 10}}), {0, 1}, {}, 5,
         {{0, 0}, {5, 0}, {10, 0}, {10, 5}, {10, 10}}},
        {"closed straight triangle", TRUE, floatPoints({{0, 0}, {10, 0}, {10, 10}}), {0, 1, 2}, {}, 5,
         {{5, 0}, {10, 0}, {10, 5}, {10, 10}, {6, 6}, {2, 2}, {0, 0}}},
        {"invisible middle segment", FALSE, floatPoints({{0, 0}, {10, 0}, {10, 10}, {20, 10}}), {0, 1, 2}, {1}, 10,
         {{0, 0}, {10, 0}, {20, 10}}},
    };
    for (const auto &c : cases) {
        TEST_POLYCUR curve(c.closed, c.knots);
        // The flags and the spacing have to be in place before the path is pulled, since the pass
        // reads them as it walks. The display box is far larger than any of the curves, so that no
        // point is lost to clipping.
        for (int32_t b : c.straight) curve._setStrlineFlag(b);
        for (int32_t b : c.invisible) curve._setInvisibleFlag(b);
        curve.setFrequency(c.interval);
        curve.setDisplayBBox(BBOX(-100, -100, 100, 100));
        // An invisible segment leaves no mark in the path. In the third case the points jump from
        // (10, 0) to (20, 10), and the start of the visible segment after the gap, (10, 10), is
        // not given either.
        EXPECT_EQ(xyOf(wholePath(curve)), c.expected) << c.name;
        ASSERT_NO_SHAPE_ERROR();
    }
}

TEST_F(PolyCur, PointPathResumesInsideASegment)
{
    // Segments 0 and 2 stay smooth, 1 becomes a Bezier line and 3 straight, so one closed path
    // takes the resume logic through all three drawn kinds.
    TEST_POLYCUR curve(TRUE, floatPoints({{0, 0}, {60, 0}, {60, 40}, {0, 40}}));
    curve._setBezlineFlag(1);
    curve._setStrlineFlag(3);
    curve.setFrequency(2);
    curve.setDisplayBBox(BBOX(-100, -100, 200, 200));
    const std::vector<LONG_POINT> whole = wholePath(curve);
    // A guard on the test itself: with fewer points the slices could end on segment borders, and
    // resuming in the middle of a segment would not be exercised.
    ASSERT_GT(whole.size(), 40u);
    // One point per slice forces a resume after every single point. The capacities 3 and 7 make
    // the slice borders fall at shifting places within the segments. The joined slices must equal
    // the path read in one go, with nothing lost or repeated at a border.
    for (int32_t capacity : {1, 3, 7}) {
        int32_t slices = 0;
        const std::vector<LONG_POINT> sliced = wholePath(curve, capacity, &slices);
        EXPECT_EQ(xyOf(sliced), xyOf(whole)) << capacity;
        EXPECT_GT(slices, 2) << capacity;
    }
}

TEST_F(PolyCur, TwoKnotBandIsTheScaledLine)
{
    TEST_POLYCUR curve(FALSE, floatPoints({{10, 20}, {30, 5}}));
    // The band is clipped to a box of its own, separate from the display box, so it needs setting
    // even where no path is drawn.
    curve.setRbandBBox(BBOX(-1000, -1000, 1000, 1000));
    Boolean joined = FALSE;
    POINT_ARRAY array(16, POINT_ARRAY::newArgs());
    // The start call fixes the scale for the loads that follow. At 2.0 the knots (10, 20) and (30,
    // 5) become (20, 40) and (60, 10), and the band is just these two points although the segment
    // is not flagged straight.
    curve.initForRubberBand(2.0f);
    Boolean complete = FALSE;
    curve.loadRubberBand(&array, &joined, &complete);
    EXPECT_TRUE(complete);
    EXPECT_TRUE(joined);
    std::vector<LONG_POINT> band;
    for (int32_t i = 0; i < array.viewUsedCount(); ++i) band.push_back(array.viewPoint(i));
    EXPECT_EQ(xyOf(band), (std::vector<std::pair<int32_t, int32_t>>{{20, 40}, {60, 10}}));
    // A band already handed out is not handed out again without a new start.
    curve.loadRubberBand(&array, &joined, &complete);
    EXPECT_EQ(takeCode(), ERR_POLYCUR_BAND_INIT);
}

TEST_F(PolyCur, UnknownWindowModeRefusesToWalk)
{
    TEST_POLYCUR curve(TRUE, kSquare);
    // 7 is none of the modes the walk knows. The load must then raise an error and also report the
    // path as complete, because callers loop until the complete flag is set and would otherwise
    // ask again without end.
    curve.setSegWindowMode(7);
    curve.setDisplayBBox(BBOX(-100, -100, 100, 100));
    POINT_ARRAY array(16, POINT_ARRAY::newArgs());
    Boolean complete = FALSE;
    curve.loadPointPath(&array, &complete);
    EXPECT_TRUE(complete);
    EXPECT_EQ(takeCode(), ERR_POLYCUR_NO_INIT_METHOD);
}

} // namespace

namespace {

// --- Stored curves

class StoredCurve : public PolyCur {
protected:
    // Owns the stored bytes and keeps track of the objects loaded from them. A curve that has been
    // stored here or loaded from here is freed by the unload, so a test must not delete it as
    // well.
    MEM_PERS_FILE file;
    void TearDown() override
    {
        // The objects go first and the error state last, so that an error raised while unloading
        // is cleared too and cannot reach the next test.
        file.unloadObjects();
        PolyCur::TearDown();
    }
    void installLayout(const std::vector<std::tuple<int32_t, int32_t, int32_t>> &levels)
    {
        // The assertion ends only this helper and not the test that called it, since a fatal
        // assertion returns from the function it stands in.
        ASSERT_TRUE(installLayoutTable(file, levels));
    }
    int32_t storePoints(const std::vector<FLOAT_POINT> &points) { return storePointArray(file, points); }
    int32_t storeWords(const std::vector<uint32_t> &words) { return storeWordArray(file, words); }
    // Builds the curve from its stored record. A damaged record still yields an object, with the
    // trouble reported in the error slots, so the caller has to look there before using it.
    TEST_POLYCUR *load(int32_t id) { return new TEST_POLYCUR(TEST_POLYCUR::loadArgs(&file, id)); }
    void discard(TEST_POLYCUR *curve)
    {
        // For curves whose load was refused. The file has to forget the object before it is
        // deleted, since the unload in TearDown would otherwise reach for memory that is already
        // gone.
        file.removeLoaded(curve);
        curve->detachForUnload();
        delete curve;
    }
};

TEST_F(StoredCurve, StoreReloadKeepsFlagsControlsAndMode)
{
    TEST_POLYCUR *curve = new TEST_POLYCUR(TRUE, kSquare);
    // Flag 40 belongs to no segment of a four-knot curve. It is set to make a second word
    // necessary (40 / 32 = 1) and to show that such flags are stored and read back like the
    // others.
    curve->_setStrlineFlag(40);
    curve->_setInvisibleFlag(2);
    curve->_setBezlineFlag(1);
    curve->changeToBezierCurve();
    ASSERT_NO_SHAPE_ERROR();
    curve->storeTree(&file);
    ASSERT_NO_SHAPE_ERROR();
    // The id and a copy of the body are taken now because the unload below frees the curve, after
    // which the pointer must not be used.
    const int32_t id = curve->viewObjectId();
    // The copy starts at offset 4 and runs to the end of the 80-byte body; the first four bytes
    // take no part in the comparison.
    const std::vector<unsigned char> body(curve->viewBody() + 4, curve->viewBody() + 80);
    file.unloadObjects();

    std::unique_ptr<TEST_POLYCUR> read(load(id));
    ASSERT_NO_SHAPE_ERROR();
    EXPECT_EQ(std::vector<unsigned char>(read->viewBody() + 4, read->viewBody() + 80), body);
    EXPECT_EQ(read->viewType(), SHAPE_CODE_POLYCUR);
    EXPECT_TRUE(read->viewCurveFlag());
    EXPECT_EQ(read->viewStraightWordCount(), 2);
    EXPECT_TRUE(read->_isStrline(40));
    EXPECT_TRUE(read->_isInvisible(2));
    EXPECT_TRUE(read->_isBezline(1));
    ASSERT_NE(read->inControls(), nullptr);
    // Knot 0 is (0, 0), with (0, 20) before it and (20, 0) after it. The chord between these
    // neighbours is (20, -20), and the in-control lies a sixth of it back from the knot, at
    // (-20/6, 20/6). The values come from the file, so this also shows that the controls went
    // through the round trip.
    EXPECT_NEAR(read->inControls()->viewPoint(0).x, -20.0f / 6.0f, 1e-5f);
    EXPECT_NEAR(read->inControls()->viewPoint(0).y, 20.0f / 6.0f, 1e-5f);
    EXPECT_EQ(read->outControls()->viewMemberCount(), 4);
    // From here the file's unload in TearDown frees the curve. The smart pointer covers only an
    // early return from a failed assertion.
    read.release();
}

// A loaded curve edited so that it holds arrays the file never saw (grown
// flag arrays, new control arrays, a new loop table, a knot array made
// anew) and the file then unloaded without a save: every one of them is
// freed with the curve (the leak checker of the sanitizer build holds the
// test to that), and nothing twice.
TEST_F(StoredCurve, EditsOfALoadedCurveGoWithTheUnloadedFile)
{
    // The loop sizes add up to five, one more than the square has knots. The edits that use them
    // therefore insert a knot first, so that the table matches the knot count at the moment it is
    // set.
    const uint32_t sizes[2] = {2, 3};
    const struct {
        const char *name;
        std::function<void(TEST_POLYCUR &)> edit;
    } cases[] = {
        {"flags grown", [](TEST_POLYCUR &c) {
             c._setStrlineFlag(100);
             c._setInvisibleFlag(70);
             c._setBezlineFlag(33);
         }},
        {"made a Bezier curve", [](TEST_POLYCUR &c) { c.changeToBezierCurve(); }},
        {"knot added, loops set", [&](TEST_POLYCUR &c) {
             c.insertKnotAt(2, FLOAT_POINT(25, 10));
             c.setNumPtsOfLoops(2, sizes);
         }},
        {"all at once", [&](TEST_POLYCUR &c) {
             c._setStrlineFlag(64);
             c.insertKnotAt(1, FLOAT_POINT(10, -5));
             c.setNumPtsOfLoops(2, sizes);
             c.changeToBezierCurve();
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each from a file of its own: replacing a stored array deletes it
        // from the file at once.
        TEST_POLYCUR *stored = new TEST_POLYCUR(TRUE, kSquare);
        // One flag is set and stored so that the reloaded curve has a straight-flag array from the
        // file. Growing it then replaces a stored array, while the invisible and Bezier-line
        // arrays are made from nothing.
        stored->_setStrlineFlag(1);
        stored->storeTree(&file);
        ASSERT_NO_SHAPE_ERROR();
        const int32_t id = stored->viewObjectId();
        file.unloadObjects();
        TEST_POLYCUR *curve = load(id);
        ASSERT_NO_SHAPE_ERROR();
        c.edit(*curve);
        ASSERT_NO_SHAPE_ERROR();
        // There is deliberately no store between the edit and this unload. Arrays made by the edit
        // have no record in the file, so they can only be freed through the curve that holds them.
        file.unloadObjects();
        ASSERT_NO_SHAPE_ERROR();
    }
}

// Written when the curve's part did not exist: the flags and controls are
// absent, the mode off, and the object marked upgraded.
TEST_F(StoredCurve, BodyEndingWithTheOutlinePartIsUpgraded)
{
    // Each level gives a type, the body bytes up to its end and the number of references. The last
    // two levels end where the second one does, at 72 bytes and three references, so a curve read
    // under this table has neither the bytes nor the slots of its own part.
    installLayout({{294, 64, 1}, {283, 72, 3}, {305, 72, 3}, {TEST_POLYCUR::TYPE, 72, 3}});
    const int32_t knots = storePoints(kSquare);
    // The record's data begins at body offset 4, so a body of 72 bytes is written as 68. The same
    // shift turns data index 60 into body offset 64.
    std::vector<unsigned char> data(68, 0);
    data[60] = 1; // closed, body offset 64
    const int32_t id = file.putEntity(TEST_POLYCUR::TYPE, data, {0, knots, 0});
    std::unique_ptr<TEST_POLYCUR> curve(load(id));
    ASSERT_NO_SHAPE_ERROR();
    EXPECT_TRUE(curve->isUpgraded());
    EXPECT_TRUE(curve->isClosed());
    EXPECT_EQ(curve->viewKnotCount(), 4);
    EXPECT_EQ(curve->viewStraightWordCount(), 0);
    EXPECT_FALSE(curve->viewCurveFlag());
    EXPECT_EQ(curve->inControls(), nullptr);
    EXPECT_EQ(curve->outControls(), nullptr);
    // Slots 4 to 8 hold the three flag arrays and the two control arrays. The record has only
    // three references, so all five must read as null and not as leftovers.
    for (int32_t slot = 4; slot <= 8; ++slot) EXPECT_EQ(curve->viewRef(slot), nullptr) << slot;
    curve.release();
}

TEST_F(StoredCurve, DamagedRecordsAreRefused)
{
    // One way of spoiling a record. The references are given as a function because making them
    // stores arrays in the file, which should happen only when the case is run. The message is a
    // fragment of the expected text, and it separates the cases, since all of them raise the same
    // error code.
    struct Case {
        const char *name;
        std::function<std::vector<int32_t>()> refs;
        int16_t straightWords;
        uint8_t bezier;
        const char *message;
    };
    // Every case keeps valid knots in the second reference and spoils one thing about the flags or
    // controls. The flag case with count 3 stores a single word, and the case with too few
    // controls stores one in-control for four knots, so a check that only asks whether the array
    // is there would let both through.
    const Case cases[] = {
        {"flags of another kind",
         [&] { return std::vector<int32_t>{0, storePoints(kSquare), 0, storePoints(kSquare), 0, 0, 0, 0}; }, 1, 0,
         "flags are an object of another kind"},
        {"flags shorter than their count",
         [&] { return std::vector<int32_t>{0, storePoints(kSquare), 0, storeWords({1}), 0, 0, 0, 0}; }, 3, 0,
         "shorter than their count"},
        {"negative count",
         [&] { return std::vector<int32_t>{0, storePoints(kSquare), 0, 0, 0, 0, 0, 0}; }, -2, 0, "negative"},
        {"controls of another kind",
         [&] { return std::vector<int32_t>{0, storePoints(kSquare), 0, 0, 0, 0, storeWords({0}), 0}; }, 0, 0,
         "control points are an object of another kind"},
        {"Bezier mode without controls",
         [&] { return std::vector<int32_t>{0, storePoints(kSquare), 0, 0, 0, 0, 0, 0}; }, 0, 1, "do not match"},
        {"Bezier mode with too few controls",
         [&] {
             return std::vector<int32_t>{0, storePoints(kSquare), 0, 0, 0, 0, storePoints(floatPoints({{0, 0}})),
                                         storePoints(kSquare)};
         },
         0, 1, "do not match"},
        {"Bezier flag out of range",
         [&] { return std::vector<int32_t>{0, storePoints(kSquare), 0, 0, 0, 0, 0, 0}; }, 0, 7, "neither set"},
    };
    for (const Case &c : cases) {
        std::vector<unsigned char> data(76, 0);
        // Data offsets are four less than body offsets. The count of straight words goes to body
        // offset 72 and the Bezier mode to offset 78, both beyond the 72 bytes where the outline
        // part ends.
        putInt16(data.data(), 68, c.straightWords);
        data[74] = c.bezier;
        const int32_t id = file.putEntity(TEST_POLYCUR::TYPE, data, c.refs());
        TEST_POLYCUR *curve = load(id);
        EXPECT_EQ(errorCode[errorLevel], ERR_DAMAGED_OBJECT) << c.name;
        EXPECT_NE(std::string(errorMessage[errorLevel]).find(c.message), std::string::npos)
            << c.name << ": " << errorMessage[errorLevel];
        // Cleared before the discard so that taking the object apart does not run with the load
        // error pending, and again afterwards so that the next case starts clean.
        resetErrorState();
        discard(curve);
        resetErrorState();
    }
}

} // namespace

namespace {

// --- PostScript paths

std::vector<std::string> psBuffers(POLYCUR &curve, Boolean *started = nullptr)
{
    // Collects the path one buffer per call, which lets the tests check where one call's text ends
    // and the next begins, not just the joined text. The first entry comes from the start call and
    // each later one from a next call.
    std::vector<std::string> out;
    char buffer[PS_PATH_LINE_BYTES];
    buffer[0] = '\0';
    int32_t more = 0;
    curve.loadPSPathStart(buffer, &more);
    if (started != nullptr) *started = more != 0;
    // The count is initialised to 0 and the start call leaves it alone when there is no path, so
    // zero here means that nothing was begun and no next call may follow.
    if (!more) return out;
    out.emplace_back(buffer);
    // The bound ends the test if the curve never reports the end of its path.
    for (int guard = 0; guard < 1000; ++guard) {
        // A marker is put into the buffer before each call. A segment that writes nothing must
        // still leave an empty string: if a call did not touch the buffer, "X" would turn up in
        // the result. The gap test depends on this.
        buffer[0] = 'X';
        buffer[1] = '\0';
        curve.loadPSPathNext(buffer, &more);
        if (!more) break;
        out.emplace_back(buffer);
    }
    return out;
}

TEST_F(PolyCur, PostScriptOfTheStraightTriangleIsExact)
{
    TEST_POLYCUR curve(TRUE, floatPoints({{0, 0}, {10, 0}, {10, 10}}));
    for (int32_t b = 0; b < 3; ++b) curve._setStrlineFlag(b);
    // These are the exact bytes of the buffers, so both percent signs are part of the output. The
    // moveto shares a buffer with the first lineto and the closepath with the last, which makes
    // four buffers for three segments.
    const std::vector<std::string> expected = {
        "%% start a new path\n",
        "0.000000 0.000000 moveto\n10.000000 0.000000 lineto\n",
        "10.000000 10.000000 lineto\n",
        "0.000000 0.000000 lineto\nclosepath\n",
    };
    EXPECT_EQ(psBuffers(curve), expected);
}

TEST_F(PolyCur, PostScriptSegmentsByKind)
{
    // Equally spaced collinear knots: the smooth segment's controls lie at
    // one and two thirds of it.
    TEST_POLYCUR line(FALSE, floatPoints({{0, 0}, {3, 0}, {6, 0}, {9, 0}}));
    std::vector<std::string> out = psBuffers(line);
    ASSERT_EQ(out.size(), 4u);
    // Segment 1 runs from 3 to 6 with neighbours 0 and 9. Its controls are 3 + (6 - 0) / 6 = 4 and
    // 6 - (9 - 3) / 6 = 5.
    EXPECT_EQ(out[2], "4.000000 0.000000 5.000000 0.000000 6.000000 0.000000 curveto\n");
    // Segment 0 has no knot before it, so its own start stands in as the neighbour: the first
    // control is 0 + (3 - 0) / 6 = 0.5, and the second is 3 - (6 - 0) / 6 = 2.
    EXPECT_EQ(out[1], "0.000000 0.000000 moveto\n0.500000 0.000000 2.000000 0.000000 3.000000 0.000000 curveto\n");

    // A Bezier-line segment takes its outer knots as controls.
    TEST_POLYCUR bez(FALSE, floatPoints({{0, 0}, {1, 5}, {9, 5}, {10, 0}}));
    bez._setBezlineFlag(1);
    out = psBuffers(bez);
    // One opening buffer and three segments: the flagged segment uses knots 0 and 3 as controls
    // but does not swallow its neighbours, which are still written as segments of their own.
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[2], "0.000000 0.000000 10.000000 0.000000 9.000000 5.000000 curveto\n");

    // Fewer than two knots: no path, the flag left as the caller set it.
    TEST_POLYCUR dot(FALSE, floatPoints({{4, 4}}));
    char buffer[PS_PATH_LINE_BYTES] = "untouched";
    int32_t more = 7;
    dot.loadPSPathStart(buffer, &more);
    EXPECT_EQ(more, 7);
    EXPECT_STREQ(buffer, "untouched");
}

TEST_F(PolyCur, PostScriptGapStartsANewSubpath)
{
    TEST_POLYCUR curve(TRUE, kSquare);
    for (int32_t b = 0; b < 4; ++b) curve._setStrlineFlag(b);
    // Segment 1 gets an empty buffer of its own. The segment after it has to begin with a moveto,
    // because the current point is still at the end of segment 0.
    curve._setInvisibleFlag(1);
    const std::vector<std::string> expected = {
        "%% start a new path\n",
        "0.000000 0.000000 moveto\n20.000000 0.000000 lineto\n",
        "",
        "20.000000 20.000000 moveto\n0.000000 20.000000 lineto\n",
        // Back at the first knot but not at this subpath's start: no close.
        "0.000000 0.000000 lineto\n",
    };
    EXPECT_EQ(psBuffers(curve), expected);
}

TEST_F(PolyCur, PostScriptOfABezierCurveWritesItsControls)
{
    TEST_POLYCUR curve(TRUE, floatPoints({{0, 0}, {12, 0}, {12, 12}}));
    curve.changeToBezierCurve();
    // Move one control away from the spline's: the path must follow it.
    curve.outControls()->setPoint(0, FLOAT_POINT(3, -9));
    const std::vector<std::string> out = psBuffers(curve);
    ASSERT_EQ(out.size(), 4u);
    // The first control is the one set by hand. The second is the in-control of knot 1, which the
    // conversion placed at (12, 0) - ((12, 12) - (0, 0)) / 6 = (10, -2). The two together show
    // that the stored controls are written and not recomputed from the knots.
    EXPECT_EQ(out[1], "0.000000 0.000000 moveto\n3.000000 -9.000000 10.000000 -2.000000 12.000000 0.000000 curveto\n");
    EXPECT_NE(out[3].find("closepath\n"), std::string::npos);
}

TEST_F(PolyCur, PostScriptNumbersIgnoreTheProcessLocale)
{
    const char *previous = std::setlocale(LC_NUMERIC, nullptr);
    // The name is copied because the pointer returned by setlocale may be overwritten by the next
    // setlocale call.
    const std::string saved = previous != nullptr ? previous : "C";
    // Both locales use a decimal comma, and whichever is installed will do. If neither is, the
    // test still runs in the current locale, and the failure message tells which of the two
    // happened.
    const bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr ||
                       std::setlocale(LC_NUMERIC, "fr_FR.UTF-8") != nullptr;
    TEST_POLYCUR curve(FALSE, floatPoints({{0.5f, 1.25f}, {2, 3}}));
    curve._setStrlineFlag(0);
    const std::vector<std::string> out = psBuffers(curve);
    // The locale is put back before the first assertion. It belongs to the whole process, and a
    // fatal assertion would return without restoring it.
    std::setlocale(LC_NUMERIC, saved.c_str());
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1], "0.500000 1.250000 moveto\n2.000000 3.000000 lineto\n") << (comma ? "comma locale" : "C only");
}

// --- Readers

TEST_F(PolyCur, CurveReaderCompletesAPathLongerThanItsArray)
{
    TEST_POLYCUR curve(TRUE, floatPoints({{0, 0}, {80, 0}, {80, 60}, {0, 60}}));
    curve.setFrequency(1);
    curve.setDisplayBBox(BBOX(-500, -500, 500, 500));
    // The reference path is pulled directly, before the reader exists, so the two passes never
    // hold the display window at the same time.
    const std::vector<LONG_POINT> whole = wholePath(curve);
    POINT_PATH_READER *reader = curve.newDisplayCursor();
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->viewExtra(), nullptr);
    // With a spacing of 1 the path has far more than 16 points, so the reader has to carry its
    // place over many loads.
    POINT_ARRAY array(16, POINT_ARRAY::newArgs());
    std::vector<LONG_POINT> read;
    int slices = 0;
    while (!reader->isComplete() && slices < 10000) {
        ASSERT_EQ(reader->loadNext(&array), 0);
        for (int32_t i = 0; i < array.viewUsedCount(); ++i) read.push_back(array.viewPoint(i));
        ++slices;
    }
    EXPECT_TRUE(reader->isComplete());
    EXPECT_EQ(xyOf(read), xyOf(whole));
    // The reader has to be gone before the window is checked: deleting it must give the display
    // window back, or no later pass could be told from one still running.
    delete reader;
    EXPECT_TRUE(curve.isWindowIdle(DISPLAY_WINDOW));
}

// A shape that counts the pass calls a reader makes.
class COUNTING_SHAPE : public TEST_SHAPE {
public:
    // Counts of opened passes, ended passes and loads. Each override counts first and then
    // forwards to the base, so the shape behaves as it would without the counting.
    int32_t opens = 0, ends = 0, loads = 0;
    void initForDisplay() override
    {
        ++opens;
        TEST_SHAPE::initForDisplay();
    }
    void endDisplay() override
    {
        ++ends;
        TEST_SHAPE::endDisplay();
    }
    void loadPointPath(POINT_ARRAY *points, Boolean *is_complete_ptr) override
    {
        ++loads;
        TEST_SHAPE::loadPointPath(points, is_complete_ptr);
    }
    using TEST_SHAPE::loadPointPath;
};

TEST_F(PolyCur, ShapeReaderOpensAndEndsOnePass)
{
    COUNTING_SHAPE shape;
    shape.path = {LONG_POINT(1, 2), LONG_POINT(3, 4)};
    // A reader that is deleted before its first load must not touch the shape at all. The pass is
    // opened by the first load, not when the reader is made.
    delete shape.newDisplayCursor();
    EXPECT_EQ(shape.opens + shape.ends + shape.loads, 0);

    POINT_PATH_READER *reader = shape.newDisplayCursor();
    POINT_ARRAY array(4, POINT_ARRAY::newArgs());
    EXPECT_EQ(reader->loadNext(&array), 0);
    // The second load runs under the same pass: opens stays at 1 while loads reaches 2.
    EXPECT_EQ(reader->loadNext(&array), 0);
    EXPECT_TRUE(reader->isComplete());
    EXPECT_EQ(shape.opens, 1);
    EXPECT_EQ(shape.loads, 2);
    // After a reset the pass has been ended exactly once and the reader is no longer complete. The
    // next load therefore opens a second pass, and deleting the reader ends that one, which keeps
    // opens and ends equal at 2.
    reader->reset();
    EXPECT_FALSE(reader->isComplete());
    EXPECT_EQ(shape.ends, 1);
    reader->loadNext(&array);
    delete reader;
    EXPECT_EQ(shape.opens, 2);
    EXPECT_EQ(shape.ends, 2);
}

} // namespace

namespace {

// --- Bezier lines

TEST_F(PolyCur, BezierLineCoefficientsAndSplit)
{
    BEZIER_LINE line;
    EXPECT_EQ(line.lineType(), LINE_KIND_BEZIER_LINE);
    const FLOAT_POINT s(0, 0), c1(0, 10), c2(10, 10), e(10, 0);
    // The argument order is control 1, start, end, control 2: the two end points stand in the
    // middle, in the places where a smooth segment has its own two knots.
    line.set(c1, s, e, c2);
    double x[4], y[4];
    line.viewCoefficients(x, y);
    // Coefficients come highest power first. For x, with start 0, controls 0 and 10 and end 10,
    // the cubic term is 10 - 3 * 10 + 3 * 0 - 0 = -20 and the square term is 3 * (0 - 2 * 0 + 10)
    // = 30; the rest is 0.
    EXPECT_EQ(std::vector<double>(x, x + 4), (std::vector<double>{-20, 30, 0, 0}));
    EXPECT_EQ(std::vector<double>(y, y + 4), (std::vector<double>{0, -30, 30, 0}));
    const struct {
        const char *name;
        FLOAT_POINT point;
        std::vector<std::pair<float, float>> expected;
    } cases[] = {
        {"middle", FLOAT_POINT(5, 7.5f), {{0, 5}, {2.5f, 7.5f}, {7.5f, 7.5f}, {10, 5}}},
        // No x root inside the window: t = 0, the start and control 1.
        {"far right", FLOAT_POINT(500, 0), {{0, 0}, {0, 0}, {0, 10}, {10, 10}}},
    };
    for (const auto &c : cases) {
        // The line is set again for each case, so that no case depends on what the split before it
        // left behind. The split is at the middle for (5, 7.5), where t = 0.5, and its four
        // results are the two controls of the first half followed by those of the second.
        line.set(c1, s, e, c2);
        FLOAT_POINT out[4];
        line.splitAtPoint(c.point, c1, s, e, c2, out[0], out[1], out[2], out[3]);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(out[i].x, c.expected[size_t(i)].first, 1e-5f) << c.name << " " << i;
            EXPECT_NEAR(out[i].y, c.expected[size_t(i)].second, 1e-5f) << c.name << " " << i;
        }
    }
    // The exact box of the arch.
    line.set(c1, s, e, c2);
    FLOAT_BBOX box;
    line.viewBBox(box);
    // The arch peaks at t = 0.5, where y = 0.75 * 10 = 7.5. A box drawn round the control points
    // would reach 10, so this tells an exact box from a loose one.
    EXPECT_NEAR(box.bottom, 7.5f, 1e-4f);
    EXPECT_NEAR(box.right, 10.0f, 1e-4f);
}

// --- Explicit Bezier mode

TEST_F(PolyCur, ConversionPutsControlsASixthOfTheChordAway)
{
    TEST_POLYCUR curve(TRUE, floatPoints({{0, 0}, {30, 0}, {0, 60}}));
    curve.changeToBezierCurve();
    ASSERT_TRUE(curve.viewCurveFlag());
    const std::vector<FLOAT_POINT> knots = curve.knots();
    for (int32_t k = 0; k < 3; ++k) {
        // The neighbours are taken cyclically. For knot 0 they are (0, 60) and (30, 0): a sixth of
        // the chord is (5, -10), so the out-control is (5, -10) and the in-control its mirror
        // image (-5, 10).
        const FLOAT_POINT prev = knots[size_t((k + 2) % 3)], next = knots[size_t((k + 1) % 3)];
        const FLOAT_POINT in = curve.inControls()->viewPoint(k), out = curve.outControls()->viewPoint(k);
        EXPECT_NEAR(out.x - knots[size_t(k)].x, (next.x - prev.x) / 6, 1e-4f) << k;
        EXPECT_NEAR(out.y - knots[size_t(k)].y, (next.y - prev.y) / 6, 1e-4f) << k;
        // The two controls add up to twice the knot, which means that the knot lies halfway
        // between them and the curve passes through it without a corner.
        EXPECT_NEAR(in.x + out.x, 2 * knots[size_t(k)].x, 1e-4f) << k;
        EXPECT_NEAR(in.y + out.y, 2 * knots[size_t(k)].y, 1e-4f) << k;
    }
    // A second conversion changes nothing.
    curve.outControls()->setPoint(1, FLOAT_POINT(99, 99));
    curve.changeToBezierCurve();
    EXPECT_EQ(curve.outControls()->viewPoint(1).x, 99.0f);

    // Two loops: neighbours are still taken over the whole array.
    TEST_POLYCUR loops(TRUE, floatPoints({{0, 0}, {6, 0}, {6, 6}, {60, 60}, {66, 60}, {66, 66}}));
    const uint32_t sizes[2] = {3, 3};
    // Knot 3 has knot 2 at x = 6 before it and knot 4 at x = 66 after it, so its out-control is at
    // 60 + 60 / 6 = 70. Neighbours taken within the loop would start from knot 5 at x = 66 and
    // give 60 instead.
    loops.setNumPtsOfLoops(2, sizes);
    loops.changeToBezierCurve();
    // Knot 3 (first of loop 2) uses knot 2 as its predecessor.
    EXPECT_NEAR(loops.outControls()->viewPoint(3).x, 60 + (66.0f - 6.0f) / 6, 1e-4f);
}

TEST_F(PolyCur, BezierScaleRefusesVanishingFactors)
{
    // Zero, negative and tiny factors are refused, with a separate code for each axis. The float
    // epsilon, 1.1920929e-07, is still accepted, while 1e-8 is not. A code of 0 stands for a scale
    // that must succeed.
    const struct {
        float sx, sy;
        int32_t code;
    } cases[] = {{0, 1, ERR_X_SCALE}, {1e-8f, 1, ERR_X_SCALE}, {1, 0, ERR_Y_SCALE}, {-2, 1, ERR_X_SCALE},
                 {1, 1.1920929e-07f, 0}, {2, 3, 0}};
    for (const auto &c : cases) {
        TEST_POLYCUR curve(TRUE, kSquare);
        curve.changeToBezierCurve();
        const std::vector<FLOAT_POINT> before = curve.knots();
        curve.scaleBezierCurve(c.sx, c.sy, LONG_POINT(0, 0));
        // Taking the code also clears it, so that each case is judged by its own error alone.
        EXPECT_EQ(takeCode(), c.code) << c.sx << " " << c.sy;
        if (c.code != 0) {
            // A refused scale must be turned down before any knot has been multiplied.
            EXPECT_EQ(curve.knots()[2].x, before[2].x);
        }
    }
    TEST_POLYCUR curve(TRUE, kSquare);
    curve.changeToBezierCurve();
    const FLOAT_POINT out2 = curve.outControls()->viewPoint(2);
    // Scaling about the origin multiplies each coordinate by its factor, for knots and controls
    // alike: knot 2 goes from (20, 20) to (40, 60).
    curve.scaleBezierCurve(2, 3, LONG_POINT(0, 0));
    ASSERT_NO_SHAPE_ERROR();
    EXPECT_EQ(curve.viewKnot(2).x, 40.0f);
    EXPECT_EQ(curve.viewKnot(2).y, 60.0f);
    EXPECT_NEAR(curve.outControls()->viewPoint(2).x, out2.x * 2, 1e-4f);
    EXPECT_NEAR(curve.outControls()->viewPoint(2).y, out2.y * 3, 1e-4f);
}

TEST_F(PolyCur, BezierMoveShiftsKnotsControlsAndBox)
{
    TEST_POLYCUR curve(TRUE, kSquare);
    curve.changeToBezierCurve();
    curve.compBBox();
    const FLOAT_BBOX box = curveBoxOf(curve);
    const std::vector<FLOAT_POINT> knots = curve.knots();
    // One in-control and one out-control from different knots are remembered, so that a move which
    // forgot one of the two arrays would show.
    const FLOAT_POINT in0 = curve.inControls()->viewPoint(0), out3 = curve.outControls()->viewPoint(3);
    curve.moveBezierCurveBy(FLOAT_POINT(3, -2));
    ASSERT_NO_SHAPE_ERROR();
    for (size_t i = 0; i < knots.size(); ++i) {
        EXPECT_EQ(curve.viewKnot(int32_t(i)).x, knots[i].x + 3);
        EXPECT_EQ(curve.viewKnot(int32_t(i)).y, knots[i].y - 2);
    }
    EXPECT_EQ(curve.inControls()->viewPoint(0).x, in0.x + 3);
    EXPECT_EQ(curve.outControls()->viewPoint(3).y, out3.y - 2);
    // The box moves along with the curve: top and bottom by -2, left and right by 3.
    EXPECT_EQ(curveBoxOf(curve), FLOAT_BBOX(box.top - 2, box.left + 3, box.right + 3, box.bottom - 2));
    float *m = nullptr;
    curve.viewTransform(&m);
    // The move is also recorded in the stored transform, where elements 2 and 5 hold the x and y
    // shift.
    EXPECT_EQ(m[2], 3.0f);
    EXPECT_EQ(m[5], -2.0f);

    // The shape family's own move and scale carry the controls along.
    TEST_POLYCUR moved(TRUE, kSquare);
    moved.changeToBezierCurve();
    const FLOAT_POINT out2 = moved.outControls()->viewPoint(2);
    moved.moveBy(FLOAT_POINT(3, -2));
    moved.scale(2, 2, FLOAT_POINT(0, 0));
    ASSERT_NO_SHAPE_ERROR();
    // The order matters to the expected number: the move comes first and the scale then doubles
    // the moved value, (x + 3) * 2. The other way round it would be x * 2 + 3.
    EXPECT_EQ(moved.outControls()->viewPoint(2).x, (out2.x + 3) * 2);
    EXPECT_EQ(moved.outControls()->viewPoint(2).y, (out2.y - 2) * 2);

    // Keep-knots: only the stored transform changes.
    TEST_POLYCUR kept(TRUE, kSquare);
    kept.changeToBezierCurve();
    kept.setKeepKnots(TRUE);
    kept.moveBezierCurveBy(FLOAT_POINT(3, -2));
    // With keep-knots on, knot 1 stays at x = 20, and the shift of 3 is found only in the
    // transform.
    EXPECT_EQ(kept.viewKnot(1).x, 20.0f);
    kept.viewTransform(&m);
    EXPECT_EQ(m[2], 3.0f);
}

TEST_F(PolyCur, BezierBilinearSendsTheBoxCornersOntoTheTargets)
{
    // Knots on the box (top 10, left 20, right 70, bottom 50); controls on
    // their knots so that the box is the knots'.
    TEST_POLYCUR curve(TRUE, floatPoints({{20, 10}, {70, 10}, {70, 50}, {20, 50}}));
    curve.changeToBezierCurve();
    for (int32_t i = 0; i < 4; ++i) {
        curve.inControls()->setPoint(i, curve.viewKnot(i));
        curve.outControls()->setPoint(i, curve.viewKnot(i));
    }
    // The controls were written straight into their arrays, so the box has to be recomputed before
    // the mapping uses it. The assertion below makes sure the knots really are its corners.
    curve.compBBox();
    ASSERT_EQ(curveBoxOf(curve), FLOAT_BBOX(10, 20, 70, 50));
    // The targets are given as top left, top right, bottom left, bottom right. The knots run round
    // the box instead, so the expected list has the last two swapped: knot 2, the bottom right
    // corner, goes to (90, 66) and knot 3 to (5, 40).
    curve.bilinear(LONG_POINT(5, 3), LONG_POINT(90, -7), LONG_POINT(5, 40), LONG_POINT(90, 66));
    ASSERT_NO_SHAPE_ERROR();
    const std::vector<std::pair<float, float>> expected = {{5, 3}, {90, -7}, {90, 66}, {5, 40}};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(curve.viewKnot(i).x, expected[size_t(i)].first, 1e-3f) << i;
        EXPECT_NEAR(curve.viewKnot(i).y, expected[size_t(i)].second, 1e-3f) << i;
        EXPECT_NEAR(curve.outControls()->viewPoint(i).y, expected[size_t(i)].second, 1e-3f) << i;
    }

    // Corners with neither vertical nor horizontal sides: refused, unchanged.
    const std::vector<FLOAT_POINT> before = curve.knots();
    // The left side would run from x = 0 to x = 2 and the top from y = 0 to y = 3, so neither pair
    // of opposite sides lies along an axis. In the accepted call above, both upright sides are
    // vertical, at x = 5 and x = 90.
    curve.bilinear(LONG_POINT(0, 0), LONG_POINT(10, 3), LONG_POINT(2, 10), LONG_POINT(12, 14));
    EXPECT_EQ(takeCode(), ERR_SILENT_ABORT);
    EXPECT_EQ(curve.knots()[1].x, before[1].x);

    // A flat curve maps through the one-unit height of its box: finite.
    TEST_POLYCUR flat(FALSE, floatPoints({{0, 5}, {10, 5}}));
    flat.changeToBezierCurve();
    for (int32_t i = 0; i < 2; ++i) {
        flat.inControls()->setPoint(i, flat.viewKnot(i));
        flat.outControls()->setPoint(i, flat.viewKnot(i));
    }
    flat.compBBox();
    flat.bilinear(LONG_POINT(5, 3), LONG_POINT(90, -7), LONG_POINT(5, 40), LONG_POINT(90, 66));
    ASSERT_NO_SHAPE_ERROR();
    for (int32_t i = 0; i < 2; ++i) EXPECT_TRUE(std::isfinite(flat.viewKnot(i).y)) << i;
}

TEST_F(PolyCur, BezierPointPathClosesEachLoop)
{
    TEST_POLYCUR curve(TRUE, floatPoints({{0, 0}, {10, 0}, {10, 10}, {50, 50}, {60, 50}, {60, 60}, {50, 60}}));
    const uint32_t sizes[2] = {3, 4};
    // The loop table is set before the conversion. The controls are then put on the knots, which
    // turns every segment into a straight line and makes the expected points easy to state.
    curve.setNumPtsOfLoops(2, sizes);
    curve.changeToBezierCurve();
    for (int32_t i = 0; i < 7; ++i) {
        curve.inControls()->setPoint(i, curve.viewKnot(i));
        curve.outControls()->setPoint(i, curve.viewKnot(i));
    }
    curve.setDisplayBBox(BBOX(-100, -100, 200, 200));
    const std::vector<LONG_POINT> path = wholePath(curve);
    ASSERT_NO_SHAPE_ERROR();
    // Each segment is a straight Bezier: its points start at its start knot
    // and end at its end knot; loop 1 ends back at (0, 0) and loop 2 at
    // (50, 50), never joining (10, 10) to (50, 50).
    const auto xy = xyOf(path);
    for (size_t i = 1; i < xy.size(); ++i) {
        const int32_t jump = std::abs(xy[i].first - xy[i - 1].first) + std::abs(xy[i].second - xy[i - 1].second);
        // Within a loop two neighbouring points can be at most 20 apart in this measure, the full
        // side from (10, 10) to (0, 0). Going from the end of loop 1 at (0, 0) to (50, 50) gives
        // 100, so anything above 20 has to be the change of loop.
        if (jump > 20) {
            EXPECT_EQ(xy[i], std::make_pair(50, 50)) << "only the start of loop 2 jumps";
        }
    }
    EXPECT_EQ(xy.front(), std::make_pair(0, 0));
    EXPECT_EQ(xy.back(), std::make_pair(50, 50));
}

} // namespace

namespace {

// --- Knot editing through the editing window

std::vector<FLOAT_POINT> ringOf(int32_t n, float r = 100)
{
    std::vector<FLOAT_POINT> out;
    // Spaces n knots evenly round a circle about the origin and rounds them to whole numbers, so
    // that they can be compared exactly. With n = 8 and radius 100, knot 1 is (71, 71).
    for (int32_t i = 0; i < n; ++i)
        out.emplace_back(float(std::round(r * std::cos(6.2831853 * i / n))), float(std::round(r * std::sin(6.2831853 * i / n))));
    return out;
}

TEST_F(PolyCur, EditingWindowsCoverTheEditedKnot)
{
    // A short curve is edited as a whole. A longer one gets a run of up to three knots on each
    // side of the edited knot, wrapping round if it is closed. An open curve repeats its end knot
    // where neighbours are missing: editing knot 0 of ten gives 0, 0, 0, 1, 2, 3. The repeats at
    // the far end are fewer, so editing knot 9 gives 6, 7, 8, 9, 9.
    const struct {
        const char *name;
        Boolean closed;
        int32_t n, e;
        std::vector<int32_t> window; // knot indices
        int16_t mode;
    } cases[] = {
        {"closed 4: whole", TRUE, 4, 1, {0, 1, 2, 3}, SEG_MODE_WHOLE},
        {"closed 5: seven repeating", TRUE, 5, 0, {2, 3, 4, 0, 1, 2, 3}, SEG_MODE_RUN},
        {"open 3: whole", FALSE, 3, 1, {0, 1, 2}, SEG_MODE_WHOLE},
        {"open 10 first", FALSE, 10, 0, {0, 0, 0, 1, 2, 3}, SEG_MODE_RUN},
        {"open 10 middle", FALSE, 10, 5, {2, 3, 4, 5, 6, 7, 8}, SEG_MODE_RUN},
        {"open 10 last", FALSE, 10, 9, {6, 7, 8, 9, 9}, SEG_MODE_RUN},
        {"open 10 before last", FALSE, 10, 8, {5, 6, 7, 8, 9, 9}, SEG_MODE_RUN},
    };
    for (const auto &c : cases) {
        std::vector<FLOAT_POINT> knots;
        // The x of each knot is its own index, so reading x out of the window tells directly which
        // knot was copied there.
        for (int32_t i = 0; i < c.n; ++i) knots.emplace_back(float(i), float(i * i));
        TEST_POLYCUR curve(c.closed, knots);
        // The current knot decides which part of the curve the window covers, so it has to be set
        // before the window is built.
        curve.setCurrentKnot(c.e);
        curve._initForEditing();
        ASSERT_NE(curve.viewEditingWindow(), nullptr) << c.name;
        ASSERT_EQ(curve.viewEditingWindow()->viewMemberCount(), int32_t(c.window.size())) << c.name;
        for (size_t j = 0; j < c.window.size(); ++j)
            EXPECT_EQ(curve.viewEditingWindow()->viewPoint(int32_t(j)).x, float(c.window[j])) << c.name << " " << j;
    }
}

TEST_F(PolyCur, MovingAKnotDamagesItsNeighbourhoodAndMovesIt)
{
    // The layer outlives the shapes it shows.
    RECORDING_LAYER layer;
    std::vector<FLOAT_POINT> knots;
    for (int32_t i = 0; i < 10; ++i) knots.emplace_back(float(20 * i), float(i % 2 == 0 ? 0 : 30));
    TEST_POLYCUR curve(FALSE, knots);
    curve.setRbandLayer(&layer);
    curve.setCurrentKnot(0);
    BBOX damage;
    curve.moveKnotTo(FLOAT_POINT(-10, -10), damage);
    ASSERT_NO_SHAPE_ERROR();
    // The window's three copies of knot 0 all moved; the real knot too.
    for (int32_t j = 0; j < 3; ++j) EXPECT_EQ(curve.viewEditingWindow()->viewPoint(j).x, -10.0f) << j;
    EXPECT_EQ(curve.viewKnot(0).x, -10.0f);
    EXPECT_EQ(curve.viewKnotCount(), 10);
    // The damage is the window's box before the move: knots 0 to 3 only.
    EXPECT_LE(damage.right, 61);
    EXPECT_GE(damage.left, -1);
    EXPECT_GE(layer.updates, 2);
    EXPECT_FALSE(curve.isClosed());
    // The edit works on a short run of knots for a while. Afterwards the curve must be back on its
    // whole knot array, with its count, closed flag and mode as they were.
    EXPECT_EQ(curve.viewSegWindowMode(), SEG_MODE_WHOLE);
    curve.setRbandLayer(nullptr);
}

TEST_F(PolyCur, MoveDamageGrowsByThreeScreenPixels)
{
    // The margin is three screen pixels turned into curve units and rounded up: 3 / 0.5 = 6, 3 / 4
    // = 0.75 which becomes 1, and 3 / 1 = 3.
    const struct {
        float scale;
        int32_t margin;
    } cases[] = {{0.5f, 6}, {4.0f, 1}, {1.0f, 3}};
    for (const auto &c : cases) {
        TEST_POLYCUR curve(FALSE, floatPoints({{0, 0}, {10, 0}}));
        for (int32_t b = 0; b < 2; ++b) curve._setStrlineFlag(b);
        // The band start supplies the scale from which the margin is derived, so it comes before
        // the damage is asked for.
        curve.initForRubberBand(c.scale);
        curve.setCurrentKnot(1);
        BBOX damage;
        // The knot is already at (10, 0), so the places before and after are the same and the
        // damage is just the line's box, one unit high, plus the margin on every side.
        curve.compKnotMoveDamage(FLOAT_POINT(10, 0), damage);
        ASSERT_NO_SHAPE_ERROR();
        EXPECT_EQ(damage, BBOX(-c.margin, -c.margin, 10 + c.margin, 1 + c.margin)) << c.scale;
    }
}

TEST_F(PolyCur, DeletingAKnotKeepsTheCurveAsItWasAround)
{
    // The layer outlives the shapes it shows.
    RECORDING_LAYER layer;
    TEST_POLYCUR curve(TRUE, ringOf(8));
    curve._setStrlineFlag(2);
    curve._setStrlineFlag(3);
    curve._setInvisibleFlag(5);
    curve.setRbandLayer(&layer);
    // Knot 3 lies between segments 2 and 3. Deleting it joins them, and the flags of all later
    // segments must move down by one to stay with their segments.
    curve.setCurrentKnot(3);
    BBOX damage;
    curve.deleteKnot(curve.viewKnot(3), damage, FALSE);
    ASSERT_NO_SHAPE_ERROR();
    EXPECT_EQ(curve.viewKnotCount(), 7);
    EXPECT_TRUE(curve.isClosed());
    EXPECT_EQ(curve.viewSegWindowMode(), SEG_MODE_WHOLE);
    // Segments 2 and 3 were both straight: the joined segment 2 stays so;
    // the invisible segment 5 is now segment 4.
    EXPECT_TRUE(curve._isStrline(2));
    // Bit 3 now belongs to what was segment 4, which was smooth. Likewise bit 5 belongs to the
    // former segment 6, which was visible.
    EXPECT_FALSE(curve._isStrline(3));
    EXPECT_TRUE(curve._isInvisible(4));
    EXPECT_FALSE(curve._isInvisible(5));
    EXPECT_FALSE(damage.isEmpty());
    curve.setRbandLayer(nullptr);
}

TEST_F(PolyCur, InsertingAKnotSplitsTheSegmentKeepingItsKind)
{
    // The layer outlives the shapes it shows.
    RECORDING_LAYER layer;
    TEST_POLYCUR curve(FALSE, floatPoints({{0, 0}, {10, 0}, {20, 0}, {30, 10}}));
    curve._setStrlineFlag(0);
    curve._setInvisibleFlag(2);
    BBOX damage;
    // Splitting segment 0 gives its straight flag to both halves and moves the later flags up by
    // one: the smooth segment 1 becomes 2 and the invisible segment 2 becomes 3.
    curve.addKnotBetween(FLOAT_POINT(0, 0), FLOAT_POINT(10, 0), FLOAT_POINT(5, 0), damage);
    ASSERT_NO_SHAPE_ERROR();
    ASSERT_EQ(curve.viewKnotCount(), 5);
    EXPECT_EQ(curve.viewKnot(1).x, 5.0f);
    EXPECT_TRUE(curve._isStrline(0));
    EXPECT_TRUE(curve._isStrline(1));
    EXPECT_FALSE(curve._isStrline(2));
    EXPECT_TRUE(curve._isInvisible(3));
    EXPECT_FALSE(curve._isInvisible(2));
    // The invisible segment adds nothing to the box.
    EXPECT_EQ(damage, BBOX(0, 0, 20, 0));

    // Through the window of a shown curve, by integer points.
    curve.setRbandLayer(&layer);
    // After the first insertion the knots are at x = 0, 5, 10, 20 and 30, so these two ends belong
    // to segment 3, the invisible one. The new knot gets index 4, and both halves, 3 and 4, stay
    // invisible.
    curve.addKnotBetween(LONG_POINT(20, 0), LONG_POINT(30, 10), LONG_POINT(25, 5), damage);
    ASSERT_NO_SHAPE_ERROR();
    EXPECT_EQ(curve.viewKnotCount(), 6);
    EXPECT_EQ(curve.viewKnot(4).x, 25.0f);
    EXPECT_TRUE(curve._isInvisible(3));
    EXPECT_TRUE(curve._isInvisible(4));
    curve.setRbandLayer(nullptr);
}

// --- Circles, ellipses and rays

TEST_F(PolyCur, CircleAndEllipseTests)
{
    // Twelve knots at steps of 30 degrees (0.5235988 radians) on an ellipse with half axes a and b
    // about the centre (cx, cy).
    auto twelve = [](float a, float b, float cx, float cy) {
        std::vector<FLOAT_POINT> out;
        for (int k = 0; k < 12; ++k)
            out.emplace_back(cx + a * std::cos(0.5235988f * k), cy + b * std::sin(0.5235988f * k));
        return out;
    };
    const struct {
        const char *name;
        std::vector<FLOAT_POINT> knots;
        Boolean circle, ellipse;
    } cases[] = {
        // Opposite knots a diameter apart: not taken as a circle; about the
        // origin it passes the ellipse test, far from it it does not.
        {"full circle", twelve(50, 50, 0, 0), FALSE, TRUE},
        {"ellipse about the origin", twelve(100, 50, 0, 0), FALSE, TRUE},
        {"ellipse far from the origin", twelve(100, 50, 1000, 1000), FALSE, FALSE},
        {"collapsed circle", twelve(0.2f, 0.2f, 3, 3), TRUE, FALSE},
        {"flat ellipse at the origin", twelve(1.0f, 0.5f, 0, 0), FALSE, FALSE},
        {"eleven knots", std::vector<FLOAT_POINT>(11, FLOAT_POINT(0, 0)), FALSE, FALSE},
    };
    for (const auto &c : cases) {
        TEST_POLYCUR curve(TRUE, c.knots);
        EXPECT_EQ(curve.isCircle(), c.circle) << c.name;
        EXPECT_EQ(curve.isEllipse(), c.ellipse) << c.name;
    }
}

TEST_F(PolyCur, RaysOfTheGeneralCurve)
{
    TEST_POLYCUR curve(TRUE, floatPoints({{0, 0}, {100, 0}, {100, 100}, {0, 100}}));
    for (int32_t b = 0; b < 4; ++b) curve._setStrlineFlag(b);
    // The start call prepares the curve for rays from this point and has to come before the
    // intersection is asked for.
    curve.initForIntersection(LONG_POINT(50, 50));
    ASSERT_NO_SHAPE_ERROR();
    FLOAT_POINT hit(-1, -1);
    Boolean is = FALSE;
    // The ray goes right from the centre of the square at y = 50 and meets the straight side x =
    // 100 before it reaches its end at 200.
    curve.viewIntersection(LONG_POINT(50, 50), LONG_POINT(200, 50), hit, is);
    ASSERT_NO_SHAPE_ERROR();
    EXPECT_TRUE(is);
    EXPECT_NEAR(hit.x, 100.0f, 1e-3f);
    EXPECT_NEAR(hit.y, 50.0f, 1e-3f);

    // An ellipse answers with the distance from its centre along the ray.
    std::vector<FLOAT_POINT> twelve;
    for (int k = 0; k < 12; ++k) twelve.emplace_back(100 * std::cos(0.5235988f * k), 50 * std::sin(0.5235988f * k));
    TEST_POLYCUR ellipse(TRUE, twelve);
    ellipse.initForIntersection(LONG_POINT(0, 0));
    // Start = end gives the semi-major axis; then along each axis.
    const LONG_POINT ends[3] = {LONG_POINT(0, 0), LONG_POINT(10, 0), LONG_POINT(0, 10)};
    BBOX box;
    // The expected half axes come from the curve's own integer box and not from the nominal 100
    // and 50, so the test does not depend on how the box is rounded.
    ellipse.viewBBox(box);
    const float a = float(box.right - box.left) / 2, b = float(box.bottom - box.top) / 2;
    const float expected[3] = {a, a, b};
    for (int i = 0; i < 3; ++i) {
        // The point is reset so that a call which wrote nothing would be noticed. For an ellipse
        // its x carries a distance and not a coordinate. The flag is still TRUE from the square
        // above, so the first expectation of FALSE shows that the call really writes it.
        hit = FLOAT_POINT(-1, -1);
        ellipse.viewIntersection(LONG_POINT(0, 0), ends[i], hit, is);
        EXPECT_NEAR(hit.x, expected[i], 1e-3f) << i;
        EXPECT_FALSE(is);
    }
}

} // namespace

namespace {

// --- Knot editing of explicit Bezier curves

// Points of segment i of a Bezier curve, densely sampled.
std::vector<FLOAT_POINT> sampleSegment(TEST_POLYCUR &curve, int32_t i, int32_t next, int32_t samples)
{
    BEZIER_LINE line;
    // Segment i is shaped by the out-control of its start knot and the in-control of its end knot.
    // The end knot is passed in by the caller because the closing segment of a loop does not end
    // at i + 1.
    line.set(curve.outControls()->viewPoint(i), curve.viewKnot(i), curve.viewKnot(next),
             curve.inControls()->viewPoint(next));
    std::vector<FLOAT_POINT> out;
    for (int32_t k = 0; k <= samples; ++k) {
        double x, y;
        line.viewPointAt(double(k) / samples, &x, &y);
        out.emplace_back(float(x), float(y));
    }
    return out;
}

float farthestFrom(const std::vector<FLOAT_POINT> &points, const std::vector<FLOAT_POINT> &reference)
{
    // Gives the largest distance from any of the points to its nearest reference point. It works
    // in one direction only: points covering just half of the reference still score near 0, so
    // callers that want equality have to ask both ways. No points at all give 0.
    float worst = 0;
    for (const FLOAT_POINT &p : points) {
        float best = 1e30f;
        for (const FLOAT_POINT &q : reference) best = std::min(best, std::hypot(p.x - q.x, p.y - q.y));
        worst = std::max(worst, best);
    }
    return worst;
}

TEST_F(PolyCur, BezierKnotInsertionKeepsTheCurve)
{
    for (double t : {0.1, 0.3, 0.5, 0.85}) {
        TEST_POLYCUR curve(TRUE, floatPoints({{0, 0}, {120, 10}, {60, 90}}));
        curve.changeToBezierCurve();
        // One control is pulled far away, so that the segment is lopsided and an error in the
        // split parameter cannot be hidden by symmetry.
        curve.outControls()->setPoint(0, FLOAT_POINT(40, -50));
        const std::vector<FLOAT_POINT> before = sampleSegment(curve, 0, 1, 4000);
        BEZIER_LINE line;
        line.set(curve.outControls()->viewPoint(0), curve.viewKnot(0), curve.viewKnot(1),
                 curve.inControls()->viewPoint(1));
        double x, y;
        line.viewPointAt(t, &x, &y);
        curve.setCurrentKnot(0);
        BBOX unused;
        // The new knot lies on the curve at parameter t, where a split can leave the drawn shape
        // unchanged. The new knot becomes the current one.
        curve.addBezierKnotBetween(curve.viewKnot(0), curve.viewKnot(1), FLOAT_POINT(float(x), float(y)), unused);
        ASSERT_NO_SHAPE_ERROR();
        ASSERT_EQ(curve.viewKnotCount(), 4) << t;
        EXPECT_EQ(curve.viewCurrentKnot(), 1);
        std::vector<FLOAT_POINT> after = sampleSegment(curve, 0, 1, 2000);
        const std::vector<FLOAT_POINT> second = sampleSegment(curve, 1, 2, 2000);
        after.insert(after.end(), second.begin(), second.end());
        // The first check catches new halves that stray from the old segment, the second one
        // halves that leave part of it uncovered. The small allowance is for the distance between
        // samples and for float rounding.
        EXPECT_LT(farthestFrom(after, before), 0.06f) << t;
        EXPECT_LT(farthestFrom(before, after), 0.06f) << t;
    }
}

TEST_F(PolyCur, BezierKnotInsertionOnAStraightSegmentAndOnNoSegment)
{
    TEST_POLYCUR curve(TRUE, floatPoints({{0, 0}, {100, 0}, {100, 100}, {0, 100}, {200, 200}, {210, 200}, {210, 210}}));
    const uint32_t sizes[2] = {4, 3};
    curve.setNumPtsOfLoops(2, sizes);
    curve.changeToBezierCurve();
    // The controls lie only 0.05 from their knots. That is near enough for the segment to be split
    // as a straight line, and far enough for the test to see which controls have been rewritten.
    for (int32_t i = 0; i < 7; ++i) {
        curve.inControls()->setPoint(i, curve.viewKnot(i) + FLOAT_POINT(0.05f, 0));
        curve.outControls()->setPoint(i, curve.viewKnot(i) - FLOAT_POINT(0.05f, 0));
    }
    BBOX unused;
    // The closing segment of loop 1, from (0, 100) back to (0, 0).
    curve.setCurrentKnot(3);
    // The point (7, 40) is off the side x = 0 and is brought onto it, so the new knot is (0, 40).
    // It goes in at index 4, at the end of loop 1 and ahead of the first knot of loop 2. Both its
    // controls lie on it, while the out-control of knot 3 keeps its -0.05.
    curve.addBezierKnotBetween(FLOAT_POINT(0, 100), FLOAT_POINT(0, 0), FLOAT_POINT(7, 40), unused);
    ASSERT_NO_SHAPE_ERROR();
    ASSERT_EQ(curve.viewKnotCount(), 8);
    EXPECT_EQ(curve.viewCurrentKnot(), 4);
    EXPECT_EQ(curve.viewKnot(4).x, 0.0f);
    EXPECT_EQ(curve.viewKnot(4).y, 40.0f);
    EXPECT_EQ(curve.inControls()->viewPoint(4).y, 40.0f);
    EXPECT_EQ(curve.outControls()->viewPoint(4).x, 0.0f);
    EXPECT_EQ(curve.outControls()->viewPoint(3).x, -0.05f);
    uint32_t loops = 0;
    PERSD_ARRAY *loop_sizes = nullptr;
    curve.viewNumPtsOfLoops(loops, &loop_sizes);
    ASSERT_NE(loop_sizes, nullptr);
    // The size of the loop that took the knot goes from 4 to 5 and the other stays at 3. Otherwise
    // loop 2 would start one knot too early.
    EXPECT_EQ(getU32(loop_sizes->viewData(), 0), 5u);
    EXPECT_EQ(getU32(loop_sizes->viewData(), 4), 3u);

    // Knots that are no segment's ends change nothing.
    const std::vector<FLOAT_POINT> before = curve.knots();
    const FLOAT_POINT out0 = curve.outControls()->viewPoint(0);
    // These points are knots 0 and 2 of loop 1, which do not follow one another. The search finds
    // no segment, reports this with a current knot of -1 and leaves knots and controls alone.
    curve.addBezierKnotBetween(FLOAT_POINT(0, 0), FLOAT_POINT(100, 100), FLOAT_POINT(50, 50), unused);
    EXPECT_EQ(curve.viewCurrentKnot(), -1);
    EXPECT_EQ(curve.viewKnotCount(), int32_t(before.size()));
    EXPECT_EQ(curve.outControls()->viewPoint(0).x, out0.x);
}

TEST_F(PolyCur, BezierKnotDeletionAndDamage)
{
    TEST_POLYCUR one(FALSE, floatPoints({{5, 5}}));
    one.changeToBezierCurve();
    one.setCurrentKnot(0);
    BBOX damage;
    // The knot to delete is the current one; the point passed in does not choose it. Removing the
    // last knot must empty both control arrays too, since they hold one entry per knot.
    one.deleteBezierCurveKnot(FLOAT_POINT(), damage, FALSE);
    ASSERT_NO_SHAPE_ERROR();
    EXPECT_EQ(one.viewKnotCount(), 0);
    EXPECT_EQ(one.inControls()->viewMemberCount(), 0);
    EXPECT_EQ(one.outControls()->viewMemberCount(), 0);

    TEST_POLYCUR curve(TRUE, floatPoints({{0, 0}, {40, 0}, {40, 40}, {0, 40}}));
    curve.changeToBezierCurve();
    for (int32_t i = 0; i < 4; ++i) {
        curve.inControls()->setPoint(i, curve.viewKnot(i));
        curve.outControls()->setPoint(i, curve.viewKnot(i));
    }
    curve.setCurrentKnot(2);
    curve.deleteBezierCurveKnot(FLOAT_POINT(), damage, FALSE);
    ASSERT_NO_SHAPE_ERROR();
    // The damage is the box the curve had with knot 2 still in it. The former knot 3 at (0, 40)
    // then takes index 2.
    EXPECT_EQ(damage, BBOX(0, 0, 40, 40));
    ASSERT_EQ(curve.viewKnotCount(), 3);
    EXPECT_EQ(curve.viewKnot(2).y, 40.0f);
    EXPECT_EQ(curve.viewKnot(2).x, 0.0f);
    // The scale 2 makes the margin 2, which turns the range 0 to 40 into -2 to 42.
    curve.initForRubberBand(2.0f);
    curve.compBezierKnotMoveDamage(FLOAT_POINT(), damage);
    // Before (0..40) and after (the triangle), grown by ceil(3 / 2).
    EXPECT_EQ(damage, BBOX(-2, -2, 42, 42));
}

TEST_F(PolyCur, SegmentHitTestOfAOneKnotCurve)
{
    TEST_POLYCUR curve(FALSE, floatPoints({{10, 10}}));
    FLOAT_POINT s, e, near;
    EXPECT_FALSE(curve._hitTestKnots(FLOAT_POINT(10, 10), s, e, near)) << "knots not shown";
    curve.setShowKnotsSetting(TRUE);
    // A lone knot has no segment to hit, so the test is made on the knot itself: 3.4 to the right
    // of it counts and 3.5 does not.
    EXPECT_TRUE(curve._hitTestKnots(FLOAT_POINT(13.4f, 10), s, e, near));
    EXPECT_FALSE(curve._hitTestKnots(FLOAT_POINT(13.5f, 10), s, e, near));

    TEST_POLYCUR line(FALSE, floatPoints({{0, 0}, {50, 0}, {100, 0}}));
    line._setStrlineFlag(0);
    line._setStrlineFlag(1);
    line.setShowKnotsSetting(TRUE);
    line.compBBox();
    ASSERT_TRUE(line._hitTestKnots(FLOAT_POINT(70, 1), s, e, near));
    // On a hit the curve notes the segment by making its start knot current and returns the two
    // end knots, here 50 and 100. A point 9 units off the line misses.
    EXPECT_EQ(line.viewCurrentKnot(), 1);
    EXPECT_EQ(s.x, 50.0f);
    EXPECT_EQ(e.x, 100.0f);
    EXPECT_FALSE(line._hitTestKnots(FLOAT_POINT(70, 9), s, e, near));
}

} // namespace

namespace {

// --- Loops for the shape algebra

class PIECE_LOOPS : public SHAPE_LOOPS {
public:
    // Stands in for the shape algebra's receiver and keeps the piece loops as they arrive. A flat
    // point loop is reported as a failure, because curves are expected to hand over pieces.
    std::vector<std::vector<SHAPE_LOOP_PIECE>> loops;
    void addLoop(int32_t, int32_t, FLOAT_POINT_ARRAY *) override { ADD_FAILURE() << "curves give pieces"; }
    void addPieceLoop(const SHAPE_LOOP_PIECE *pieces, int32_t count) override
    {
        // Loops of one or two pieces are dropped, so a curve of two knots leaves an empty list
        // here.
        if (count > 2) loops.emplace_back(pieces, pieces + count);
    }
    int32_t viewLoopCount() override { return int32_t(loops.size()); }
    void resetLoops() override {}
    void loadRubberBand(POINT_ARRAY *, float, const BBOX &, uint32_t *, uint32_t &, Boolean *) override {}
};

// Each loop as "S" (straight) and "C" (curved) pieces, checking that every
// piece starts where the one before ends and the loop closes.
std::vector<std::string> loopShapes(POLYCUR &curve)
{
    PIECE_LOOPS loops;
    curve.loadLoopList(&loops);
    std::vector<std::string> out;
    for (const auto &loop : loops.loops) {
        std::string kinds;
        for (size_t i = 0; i < loop.size(); ++i) {
            kinds += loop[i].curved ? 'C' : 'S';
            // The modulo compares the last piece with the first, which is the check that the loop
            // closes.
            const SHAPE_LOOP_PIECE &next = loop[(i + 1) % loop.size()];
            EXPECT_EQ(loop[i].end.x, next.start.x);
            EXPECT_EQ(loop[i].end.y, next.start.y);
        }
        out.push_back(kinds);
    }
    return out;
}

TEST_F(PolyCur, LoopsFollowModeLoopsFlagsAndClosure)
{
    const std::vector<FLOAT_POINT> seven = floatPoints({{0, 0}, {10, 0}, {10, 10}, {50, 50}, {60, 50}, {60, 60}, {50, 60}});
    const uint32_t sizes[2] = {3, 4};
    const struct {
        const char *name;
        std::function<void(TEST_POLYCUR &)> prepare;
        Boolean closed;
        std::vector<FLOAT_POINT> knots;
        std::vector<std::string> expected;
    } cases[] = {
        {"Bezier, controls on knots", [](TEST_POLYCUR &c) {
             c.changeToBezierCurve();
             for (int32_t i = 0; i < c.viewKnotCount(); ++i) {
                 c.inControls()->setPoint(i, c.viewKnot(i));
                 c.outControls()->setPoint(i, c.viewKnot(i));
             }
         }, TRUE, floatPoints({{0, 0}, {10, 0}, {10, 10}}), {"SSS"}},
        {"Bezier, two loops", [&](TEST_POLYCUR &c) {
             c.setNumPtsOfLoops(2, sizes);
             c.changeToBezierCurve();
         }, TRUE, seven, {"CCC", "CCCC"}},
        {"Bezier, two knots", [](TEST_POLYCUR &c) { c.changeToBezierCurve(); }, TRUE,
         floatPoints({{0, 0}, {10, 0}}), {}},
        {"spline, two knots", [](TEST_POLYCUR &) {}, TRUE, floatPoints({{0, 0}, {10, 0}}), {}},
        {"spline, closed", [](TEST_POLYCUR &) {}, TRUE, kSquare, {"CCCC"}},
        {"spline, open: closed by its chord", [](TEST_POLYCUR &) {}, FALSE, kSquare, {"CCCS"}},
        {"spline, flagged segments", [](TEST_POLYCUR &c) {
             c._setStrlineFlag(0);
             // An invisible segment is not drawn but still bounds the filled area, so it appears
             // as a straight piece and the ring stays closed. Flags 0, 2 and 3 together give S, C,
             // S, C: the Bezier-line segment counts as curved.
             c._setInvisibleFlag(2);
             c._setBezlineFlag(3);
         }, TRUE, kSquare, {"SCSC"}},
        // Drawn and filled as one ring through every knot: so is its loop.
        {"spline, two loops", [&](TEST_POLYCUR &c) { c.setNumPtsOfLoops(2, sizes); }, TRUE, seven, {"CCCCCCC"}},
    };
    for (const auto &c : cases) {
        TEST_POLYCUR curve(c.closed, c.knots);
        // The preparation runs on the finished curve. Where a case needs both, the loop table is
        // set before the conversion.
        c.prepare(curve);
        ASSERT_NO_SHAPE_ERROR();
        EXPECT_EQ(loopShapes(curve), c.expected) << c.name;
    }
}

TEST_F(PolyCur, SplineLoopPiecesAreTheCurvesSegments)
{
    // A smooth closed curve's loop pieces are its PostScript segments.
    TEST_POLYCUR curve(TRUE, floatPoints({{0, 0}, {30, 5}, {25, 40}, {-5, 20}}));
    PIECE_LOOPS loops;
    curve.loadLoopList(&loops);
    ASSERT_EQ(loops.loops.size(), 1u);
    // Piece 1 is the segment from knot 1 to knot 2. Its controls depend on the knots on either
    // side, so knots 0 to 3 are passed in order: before, start, end, after.
    const SHAPE_LOOP_PIECE &p = loops.loops[0][1];
    FLOAT_POINT s, c1, c2, e;
    POLYCUR::_calBezierCntrlPts(curve.viewKnot(0), curve.viewKnot(1), curve.viewKnot(2), curve.viewKnot(3), s, c1, c2, e);
    EXPECT_EQ(p.c1.x, c1.x);
    EXPECT_EQ(p.c2.y, c2.y);
}

} // namespace

namespace {

TEST_F(PolyCur, ConstrainedCopyGoesThroughTheSameKnots)
{
    TEST_POLYCUR curve(TRUE, floatPoints({{0, 0}, {30, 5}, {25, 40}}));
    curve.setProportionalFlag(TRUE);
    GEOM_COMP *copy = nullptr;
    curve.getConstrainedCopy(&copy, TRUE);
    ASSERT_NO_SHAPE_ERROR();
    ASSERT_NE(copy, nullptr);
    // The copy is handed to the caller to delete. The pointer from the cast below refers to the
    // same object and owns nothing.
    std::unique_ptr<GEOM_COMP> owned(copy);
    ANALYTIC_SHAPE *shape = dynamic_cast<ANALYTIC_SHAPE *>(copy);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(copy->viewPersType(), 16);
    EXPECT_TRUE(copy->isClosed());
    EXPECT_TRUE(copy->viewShowKnotsSetting());
    EXPECT_TRUE(shape->viewProportionalFlag());
    EXPECT_FALSE(shape->viewCentredFlag());
    ASSERT_EQ(shape->viewKnotCount(), 3);
    EXPECT_EQ(shape->viewKnot(2).y, 40.0f);
}

} // namespace

namespace {

// --- Handle lines and handle drags

class HANDLE_LAYER : public RECORDING_LAYER {
public:
    // Records each shape that is added with its ordinal and counts the removals. The pointers are
    // only looked at; the shapes are not owned by the layer.
    std::vector<std::pair<GEOM_COMP *, int32_t>> added;
    int32_t removed = 0;
    void addShape(GEOM_COMP *shape, int32_t ordinal) override { added.emplace_back(shape, ordinal); }
    void removeShape(GEOM_COMP *, int32_t) override { ++removed; }
};

TEST_F(PolyCur, HandleLinePointsAndMarkers)
{
    // The layer outlives the shapes it shows.
    RECORDING_LAYER layer;
    // The three points are the in-control, the knot and the out-control, read back with indices 0,
    // 1 and 2.
    BEZIER_CNTRL_LINE handle(FLOAT_POINT(0, 0), FLOAT_POINT(1, 1), FLOAT_POINT(2, 2));
    ASSERT_NO_SHAPE_ERROR();
    EXPECT_TRUE(handle.viewShowKnotsSetting());
    int32_t code = 0;
    Boolean both = FALSE;
    handle.viewChange(code, both);
    EXPECT_EQ(code, -1);
    EXPECT_TRUE(both);
    // Without a layer nothing moves.
    handle.setCntrlPoint(FLOAT_POINT(3, 4), 4);
    FLOAT_POINT p;
    handle.viewCntrlPoint(p, 0);
    EXPECT_EQ(p.x, 0.0f);

    handle.setRbandLayer(&layer);
    // Modes 4 and 5 move one control and mirror the other through the knot: with the knot at (1,
    // 1), moving one to (3, 4) sends the other to (-1, -2). Modes 2 and 0 move the out-control or
    // the in-control alone. The rows build on one another, so the order of the table matters.
    const struct {
        int32_t mode;
        FLOAT_POINT point;
        std::pair<float, float> in, out;
        int32_t code;
        Boolean both;
    } modes[] = {
        {4, FLOAT_POINT(3, 4), {3, 4}, {-1, -2}, 3, TRUE},
        {5, FLOAT_POINT(3, 4), {-1, -2}, {3, 4}, 1, TRUE},
        {2, FLOAT_POINT(7, 7), {-1, -2}, {7, 7}, 2, FALSE},
        {0, FLOAT_POINT(5, 0), {5, 0}, {7, 7}, 1, FALSE},
    };
    for (const auto &m : modes) {
        handle.setCntrlPoint(m.point, m.mode);
        FLOAT_POINT in, out;
        handle.viewCntrlPoint(in, 0);
        handle.viewCntrlPoint(out, 2);
        EXPECT_EQ(std::make_pair(in.x, in.y), m.in) << m.mode;
        EXPECT_EQ(std::make_pair(out.x, out.y), m.out) << m.mode;
        // Set to the opposite of the expected value, so that a call which leaves the flag alone
        // cannot pass by chance.
        both = !m.both;
        handle.viewChange(code, both);
        EXPECT_EQ(code, m.code) << m.mode;
        // The in-control alone leaves the flag as it was.
        if (m.mode != 0) {
            EXPECT_EQ(both, m.both) << m.mode;
        }
    }
    // Moving the knot carries both handles.
    handle.moveCntrlPoint(FLOAT_POINT(11, 21), 1);
    handle.viewCntrlPoint(p, 2);
    EXPECT_EQ(p.x, 17.0f);
    EXPECT_EQ(p.y, 27.0f);
    handle.setRbandLayer(nullptr);

    // Markers: a handle end in the knot's pixel is not one.
    BEZIER_CNTRL_LINE near(FLOAT_POINT(1.2f, 1.7f), FLOAT_POINT(1.9f, 1.1f), FLOAT_POINT(6, 3));
    near.showKnots();
    near.initForKnots(1.0f);
    near.setKnotBBox(BBOX(0, 0, 100, 100));
    POINT_ARRAY markers(4, POINT_ARRAY::newArgs());
    Boolean complete = FALSE;
    near.loadKnotPoints(&markers, &complete);
    EXPECT_TRUE(complete);
    ASSERT_EQ(markers.viewUsedCount(), 1);
    EXPECT_EQ(markers.viewPoint(0).x, 6);
}

TEST_F(PolyCur, DraggingAHandleChangesOnlyIt)
{
    TEST_POLYCUR curve(TRUE, floatPoints({{0, 0}, {40, 0}, {40, 40}, {0, 40}}));
    curve.changeToBezierCurve();
    HANDLE_LAYER layer;
    // This layer is declared after the curve and is therefore destroyed first, so the curve has to
    // let go of it at the end of the test.
    curve.setRbandLayer(&layer);
    curve.setCurrentKnot(1);
    GEOM_COMP *shown = nullptr;
    Boolean has = FALSE;
    curve.getBesierCntrlPts(&shown, &has);
    ASSERT_NO_SHAPE_ERROR();
    ASSERT_TRUE(has);
    ASSERT_EQ(shown, curve.viewHandleShape());
    ASSERT_EQ(layer.added.size(), 1u);
    EXPECT_EQ(layer.added[0].second, 1);
    BEZIER_CNTRL_LINE *handle = curve.viewHandleShape();

    const FLOAT_POINT in1 = curve.inControls()->viewPoint(1), knot1 = curve.viewKnot(1);
    BBOX unused;
    // The handle line is moved first and the curve is then given the same point. The call on the
    // curve looks alike for a handle drag and a knot drag, so it is the line, moved beforehand,
    // that tells the two apart.
    handle->moveCntrlPoint(FLOAT_POINT(60, -10), 2);
    curve.moveBezierKnotTo(FLOAT_POINT(60, -10), unused, 1);
    ASSERT_NO_SHAPE_ERROR();
    EXPECT_EQ(curve.outControls()->viewPoint(1).x, 60.0f);
    EXPECT_EQ(curve.inControls()->viewPoint(1).x, in1.x);
    EXPECT_EQ(curve.viewKnot(1).x, knot1.x);
    // The partial redraw put everything back.
    EXPECT_EQ(curve.viewKnotCount(), 4);
    EXPECT_EQ(curve.viewSegWindowMode(), SEG_MODE_WHOLE);

    // Dragging the knot moves it and both controls by the same amount.
    const FLOAT_POINT out1 = curve.outControls()->viewPoint(1);
    handle->moveCntrlPoint(FLOAT_POINT(45, 5), 1);
    curve.moveBezierKnotTo(FLOAT_POINT(45, 5), unused, 1);
    EXPECT_EQ(curve.viewKnot(1).x, 45.0f);
    // The knot goes from (40, 0) to (45, 5), so both controls shift by 5 on each axis and keep
    // their place relative to it.
    EXPECT_EQ(curve.outControls()->viewPoint(1).x, out1.x + 5);
    EXPECT_EQ(curve.inControls()->viewPoint(1).y, in1.y + 5);

    curve.initForRubberBand(2.0f);
    BBOX damage;
    curve.compBezierKnotMoveDamage(FLOAT_POINT(), damage);
    BBOX handle_box;
    handle->viewBBox(handle_box);
    EXPECT_LE(damage.right, std::max(int32_t(70), handle_box.right + 3));
    // The damage has to cover the handle line as well as the curve. At scale 2 the margin is 3 / 2
    // rounded up to 2, which must lie beyond the right edge of the line's box.
    EXPECT_GE(damage.right, handle_box.right + 1 + 2);
    EXPECT_LE(damage.top, -2);

    const int32_t updates_before = layer.updates;
    // This ends the life of the handle line, so the local pointer to it must not be used from here
    // on.
    curve._removeHandleShape();
    EXPECT_EQ(curve.viewHandleShape(), nullptr);
    // The line is erased alone; the other shapes of its ordinal stay.
    EXPECT_EQ(layer.removed, 0);
    EXPECT_EQ(layer.updates, updates_before + 1);
    curve.setRbandLayer(nullptr);
}

} // namespace

namespace {

// --- Interiors

// The covered area of a shape's interior inside a box, from the raster road.
double coveredArea(GEOM_COMP &shape, const BBOX &box)
{
    // The box and the start call must come before the load, and the end call closes the pass so
    // that the next one can begin.
    shape.setInteriorBBox(box);
    shape.initForLoadInterior(1);
    // Boxes include their right and bottom edge here, hence the added one: a box from 0 to 63 is
    // 64 pixels wide.
    const int32_t w = box.right - box.left + 1, h = box.bottom - box.top + 1;
    std::vector<char> raster(size_t(w) * size_t(h), 0);
    shape.loadInterior(OTYPE_MASK, raster.data(), box, 1);
    shape.endLoadInterior();
    double sum = 0;
    // Each byte is a coverage from 0 to 255. The cast matters where char is signed: a fully
    // covered pixel would otherwise count as -1 instead of 255.
    for (char c : raster) sum += double(static_cast<unsigned char>(c)) / 255.0;
    return sum;
}

TEST_F(PolyCur, InteriorIsTheFilledOutline)
{
    // All straight: exactly the square.
    TEST_POLYCUR square(TRUE, floatPoints({{10, 10}, {50, 10}, {50, 50}, {10, 50}}));
    for (int32_t b = 0; b < 4; ++b) square._setStrlineFlag(b);
    EXPECT_NEAR(coveredArea(square, BBOX(0, 0, 63, 63)), 1600.0, 2.0);
    ASSERT_NO_SHAPE_ERROR();

    // A smooth curve through a 12-knot circle of radius 40 (in Bezier mode
    // with the circle's own handles too) covers about pi r^2.
    std::vector<FLOAT_POINT> ring;
    for (int k = 0; k < 12; ++k) ring.emplace_back(64 + 40 * std::cos(0.5235988f * k), 64 + 40 * std::sin(0.5235988f * k));
    TEST_POLYCUR smooth(TRUE, ring);
    const double disc = 3.14159265 * 40 * 40;
    // The disc has an area of about 5027 and the test allows one percent, about 50, because a
    // curve through twelve knots is not quite a circle and the raster has its own rounding.
    EXPECT_NEAR(coveredArea(smooth, BBOX(0, 0, 127, 127)), disc, disc * 0.01);
    smooth.changeToBezierCurve();
    EXPECT_NEAR(coveredArea(smooth, BBOX(0, 0, 127, 127)), disc, disc * 0.01);

    // Two loops in Bezier mode: two filled squares.
    TEST_POLYCUR two(TRUE, floatPoints({{0, 0}, {20, 0}, {20, 20}, {0, 20}, {40, 40}, {60, 40}, {60, 60}, {40, 60}}));
    const uint32_t sizes[2] = {4, 4};
    two.setNumPtsOfLoops(2, sizes);
    two.changeToBezierCurve();
    for (int32_t i = 0; i < 8; ++i) {
        two.inControls()->setPoint(i, two.viewKnot(i));
        two.outControls()->setPoint(i, two.viewKnot(i));
    }
    // Each loop is a square of side 20, so the two add up to 2 * 400 = 800. Filling the space
    // between them as well would give far more.
    EXPECT_NEAR(coveredArea(two, BBOX(0, 0, 63, 63)), 800.0, 2.0);

    // Without a pass the loads report an empty, complete interior.
    PIX_VEC_LIST list(64, OTYPE_MASK);
    Boolean complete = FALSE;
    square.loadInterior(&list, &complete);
    EXPECT_TRUE(complete);
}

// The area a curve's loop list encloses (pieces flattened finely; loops
// that do not nest add up).
double loopListArea(POLYCUR &curve)
{
    PIECE_LOOPS loops;
    curve.loadLoopList(&loops);
    double total = 0.0;
    for (const auto &loop : loops.loops) {
        std::vector<FLOAT_POINT> ring;
        for (const SHAPE_LOOP_PIECE &p : loop) {
            // A straight piece needs only its start point. A curved one is cut into 64 steps, and
            // its end is left out because the next piece begins there.
            const int steps = p.curved ? 64 : 1;
            for (int k = 0; k < steps; ++k) {
                const double t = double(k) / steps, u = 1.0 - t;
                if (!p.curved) {
                    ring.push_back(p.start);
                    continue;
                }
                const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
                ring.emplace_back(float(a * p.start.x + b * p.c1.x + c * p.c2.x + d * p.end.x),
                                  float(a * p.start.y + b * p.c1.y + c * p.c2.y + d * p.end.y));
            }
        }
        double twice = 0.0;
        for (size_t i = 0; i < ring.size(); ++i) {
            const FLOAT_POINT &a = ring[i], &b = ring[(i + 1) % ring.size()];
            // Sums the cross products round the ring, which gives twice its signed area. The
            // absolute value is taken for each loop, so the direction in which a loop runs does
            // not matter.
            twice += double(a.x) * b.y - double(b.x) * a.y;
        }
        total += std::fabs(twice) / 2.0;
    }
    return total;
}

// The set algebra works on a curve's loop list, so the list must enclose
// what the curve itself fills.  It follows the curve's closed flag (an open
// curve is filled up to the chord between its ends) and its segment flags;
// a curve through its knots fills its whole knot array as one ring, loop
// table or not.  A builder through cyclic neighbours that reads no flag
// would bend an open curve's chord and bulge straight sides, and the
// flag-driven form that jumps three knots past a Bezier-line segment would
// skip the segments after it and read a control before the first knot.
TEST_F(PolyCur, LoopListsEncloseWhatTheCurveFills)
{
    const std::vector<FLOAT_POINT> two = floatPoints({{4, 4}, {30, 6}, {28, 30}, {70, 40}, {110, 42}, {112, 90}, {68, 88}});
    const uint32_t sizes[2] = {3, 4};
    const struct {
        const char *name;
        Boolean closed;
        std::vector<FLOAT_POINT> knots;
        std::function<void(TEST_POLYCUR &)> prepare;
    } cases[] = {
        {"open smooth curve", FALSE, floatPoints({{10, 10}, {100, 20}, {110, 100}, {20, 90}}), [](TEST_POLYCUR &) {}},
        {"straight sides", TRUE, floatPoints({{10, 10}, {100, 20}, {110, 100}, {20, 90}}),
         [](TEST_POLYCUR &c) {
             c._setStrlineFlag(0);
             c._setStrlineFlag(2);
         }},
        {"Bezier-line segment first", TRUE, floatPoints({{10, 10}, {100, 20}, {110, 100}, {20, 90}, {5, 50}}),
         [](TEST_POLYCUR &c) { c._setBezlineFlag(0); }},
        {"a loop table", TRUE, two, [&](TEST_POLYCUR &c) { c.setNumPtsOfLoops(2, sizes); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TEST_POLYCUR curve(c.closed, c.knots);
        c.prepare(curve);
        // The flags have just changed the outline, so the box is brought up to date before the
        // interior is asked for.
        curve.compBBox();
        ASSERT_NO_SHAPE_ERROR();
        const double filled = coveredArea(curve, BBOX(0, 0, 127, 127));
        // Makes sure that something was filled. Without it, an empty interior and an empty loop
        // list would agree at 0 and the comparison would pass.
        ASSERT_GT(filled, 500.0);
        EXPECT_NEAR(loopListArea(curve), filled, filled * 0.02);
    }
}

// An open curve of two knots has one segment, and it is segment 0, the
// segment that starts at knot 0: the construction tool marks it straight
// at that index, and its flags act on it.  (Walking such a curve with a
// zero-length segment 0 in front numbers it 1: its flags, the tool's
// straight mark included, would then be read from the wrong bit, and the
// two-knot band, drawn from the first smooth segment, would be one point.)
TEST_F(PolyCur, TwoKnotOpenCurveFlagsItsOneSegmentAtZero)
{
    const std::vector<FLOAT_POINT> knots = floatPoints({{0, 0}, {20, 0}});
    // Bit 0 is the only one that can hide the segment; bit 1 belongs to no segment here and -1 is
    // dropped. With the segment hidden, the open path still gives its first knot, (0, 0).
    const struct {
        int32_t invisible;
        std::vector<std::pair<int32_t, int32_t>> expected;
    } cases[] = {
        {0, {{0, 0}}},
        {1, {{0, 0}, {10, 0}, {20, 0}}},
        {-1, {{0, 0}, {10, 0}, {20, 0}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.invisible);
        TEST_POLYCUR curve(FALSE, knots);
        curve._setStrlineFlag(0);
        curve._setInvisibleFlag(c.invisible);
        curve.setFrequency(10);
        curve.setDisplayBBox(BBOX(-100, -100, 100, 100));
        EXPECT_EQ(xyOf(wholePath(curve)), c.expected);
        ASSERT_NO_SHAPE_ERROR();
        std::vector<SEG_WINDOW> segments;
        curve.walkSegments(1.0f, segments);
        ASSERT_EQ(segments.size(), 1u);
        EXPECT_EQ(segments[0].seg, 0);
        // The segment is flagged both straight and invisible in the first case, and invisible
        // wins.
        EXPECT_EQ(curve.segmentKind(0, true), c.invisible == 0 ? POLYCUR::SEG_INVISIBLE : POLYCUR::SEG_STRAIGHT);
    }
}

} // namespace

namespace {

TEST_F(PolyCur, CopiesAndLoopExtraction)
{
    TEST_POLYCUR source(TRUE, floatPoints({{0, 0}, {10, 0}, {10, 10}, {50, 50}, {60, 50}, {60, 60}, {50, 60}}));
    const uint32_t sizes[2] = {3, 4};
    source.setNumPtsOfLoops(2, sizes);
    // Flag 70 lies beyond the seven segments, in a third word. It shows that whole flag arrays are
    // copied and not just the bits that belong to a segment.
    source._setStrlineFlag(70);
    source._setInvisibleFlag(2);
    source.changeToBezierCurve();
    // The target differs from the source in closure, knot count and mode, so whatever the copy
    // failed to overwrite would show.
    TEST_POLYCUR target(FALSE, floatPoints({{1, 1}, {2, 2}}));
    source.copyTo(&target);
    ASSERT_NO_SHAPE_ERROR();
    EXPECT_TRUE(target.viewCurveFlag());
    EXPECT_TRUE(target._isStrline(70));
    EXPECT_TRUE(target._isInvisible(2));
    EXPECT_EQ(target.viewKnotCount(), 7);
    ASSERT_NE(target.inControls(), source.inControls());
    EXPECT_EQ(target.inControls()->viewPoint(4).x, source.inControls()->viewPoint(4).x);
    // The copy is its own: changing it leaves the source as it was.
    target._setBezlineFlag(1);
    EXPECT_FALSE(source._isBezline(1));

    FLOAT_POINT_ARRAY *knots = nullptr, *in = nullptr, *out = nullptr;
    // Loops count from 0, so loop 1 covers knots 3 to 6 of the source. Its first knot is (50, 50),
    // and its out-control 3 is the source's number 6.
    source.takeOutALoopFromShape(1, &knots, &in, &out);
    ASSERT_NO_SHAPE_ERROR();
    ASSERT_NE(knots, nullptr);
    // The arrays that come out are new and belong to the caller. They are given owners here
    // because the same raw pointers are passed in again below and overwritten.
    std::unique_ptr<FLOAT_POINT_ARRAY> k(knots), a(in), b(out);
    ASSERT_EQ(knots->viewMemberCount(), 4);
    EXPECT_EQ(knots->viewPoint(0).x, 50.0f);
    EXPECT_EQ(out->viewPoint(3).x, source.outControls()->viewPoint(6).x);
    // A loop that is not there, and a curve without controls: nothing.
    source.takeOutALoopFromShape(5, &knots, &in, &out);
    EXPECT_EQ(knots, nullptr);
    TEST_POLYCUR bare(TEST_POLYCUR::newArgs());
    bare.takeOutALoopFromShape(0, &knots, &in, &out);
    EXPECT_EQ(knots, nullptr);
    EXPECT_EQ(in, nullptr);
    EXPECT_EQ(out, nullptr);
    ASSERT_NO_SHAPE_ERROR();
}

} // namespace

namespace {

TEST_F(PolyCur, SmoothPathsFollowTheirSegments)
{
    TEST_POLYCUR curve(TRUE, floatPoints({{0, 0}, {60, 10}, {70, 70}, {5, 50}}));
    curve._setBezlineFlag(2);
    curve.setFrequency(3);
    curve.setDisplayBBox(BBOX(-200, -200, 200, 200));
    const std::vector<LONG_POINT> path = wholePath(curve);
    ASSERT_NO_SHAPE_ERROR();
    // The exact segments, densely sampled.
    std::vector<SEG_WINDOW> segments;
    curve.walkSegments(1.0f, segments);
    ASSERT_EQ(segments.size(), 4u);
    std::vector<FLOAT_POINT> exact;
    for (const SEG_WINDOW &w : segments) {
        CURLINE smooth;
        BEZIER_LINE bez;
        // Picks the kind of line that matches the flag. Both take the same four points in the same
        // order, but the Bezier line reads the outer two as controls and the smooth line as
        // neighbouring knots.
        CURLINE &line = w.seg == 2 ? static_cast<CURLINE &>(bez) : smooth;
        line.set(w.p0, w.p1, w.p2, w.p3);
        for (int k = 0; k <= 2000; ++k) {
            double x, y;
            line.viewPointAt(k / 2000.0, &x, &y);
            exact.emplace_back(float(x), float(y));
        }
    }
    ASSERT_GT(path.size(), 40u);
    for (const LONG_POINT &p : path) {
        float best = 1e30f;
        for (const FLOAT_POINT &q : exact) best = std::min(best, std::hypot(p.x - q.x, p.y - q.y));
        // Path points are whole numbers. Cutting off the fractions can move a point by up to the
        // diagonal of a pixel, about 1.41, and the limit leaves a little room beyond that.
        EXPECT_LT(best, 1.5f) << p.x << "," << p.y;
    }
    // The path comes back to where it started.
    EXPECT_LE(std::abs(path.back().x) + std::abs(path.back().y), 2);
}

TEST_F(PolyCur, OutAndBackBandIsOneLine)
{
    // Four knots going out and back between two points.
    TEST_POLYCUR curve(TRUE, floatPoints({{10, 10}, {40, 30}, {10, 10}, {40, 30}}));
    curve.setRbandBBox(BBOX(-1000, -1000, 1000, 1000));
    Boolean joined = FALSE;
    const std::vector<LONG_POINT> band = wholeBand(curve, 1.0f, 64, &joined);
    // All four segments lie on the one line between the two points, so the band shrinks to its two
    // ends and is not drawn back and forth.
    EXPECT_EQ(xyOf(band), (std::vector<std::pair<int32_t, int32_t>>{{10, 10}, {40, 30}}));
    EXPECT_TRUE(joined);
    // A true quadrilateral is drawn along its segments.
    TEST_POLYCUR quad(TRUE, kSquare);
    quad.setRbandBBox(BBOX(-1000, -1000, 1000, 1000));
    // The count only has to show that the sides of a real quadrilateral are followed as curves: a
    // band reduced to its knots would have no more than a handful of points.
    EXPECT_GT(wholeBand(quad, 1.0f, 64, &joined).size(), 20u);
}

} // namespace
