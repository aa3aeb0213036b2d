// The Bezier path built knot by knot: hit radii, the committed arrays, the
// handles a drag pulls out, the editing steps and their one-level undo and
// redo, the knot marks, the cursor by the keys held, and the stored form.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/error_slots.h"
#include "foundation/tests/mem_pers_file.h"
#include "geometry/bezier_cntrl_line.h"
#include "geometry/controlled_bezier_cur.h"
#include "geometry/float_point_array.h"
#include "geometry/point_array.h"
#include "geometry/shape_events.h"
#include "geometry/shape_services.h"
#include "geometry/tests/outline_layer.h"
#include "geometry/tests/shape_fixtures.h"
#include "platform/key_state.h"

namespace {

using POINTS = std::vector<FLOAT_POINT>;
// Key codes passed as the extra arguments of an event. They are separate from the key state
// source, which the cursor test sets through `keys`.
constexpr int16_t ALT = -1;
constexpr int16_t SHIFT = 16;

// A layer that keeps the inverting knot marks: a mark drawn twice at one
// place is gone.
class MARK_LAYER : public SHAPE_BAND_LAYER {
public:
    // Maps a place to 1 while a mark shows there and to 0 once it has been drawn over. The key is
    // the exact pair of floats, so a mark erased even slightly off its place would leave two marks
    // showing.
    std::map<std::pair<float, float>, int> marks;
    int redraws = 0;
    void updateShape(GEOM_COMP *, Boolean) override { ++redraws; }
    void drawKnots(GEOM_COMP *) override {}
    // The first draw at a place creates the entry as 0 and flips it to 1; the second flips it back
    // to 0. The entry stays in the map, which is why marked() tests the value and not just the
    // key.
    void drawKnotMark(const FLOAT_POINT &p) override { marks[{p.x, p.y}] ^= 1; }
    POINTS marked() const
    {
        POINTS out;
        for (const auto &[at, on] : marks)
            if (on) out.push_back(FLOAT_POINT(at.first, at.second));
        return out;
    }
};

// Orders by x, then by y, so that marks and knots can be compared as sets of places whatever order
// they were drawn or built in. The list is taken by value and the caller's own order is untouched.
POINTS sorted(POINTS p)
{
    std::sort(p.begin(), p.end(), [](const FLOAT_POINT &a, const FLOAT_POINT &b) {
        return a.x != b.x ? a.x < b.x : a.y < b.y;
    });
    return p;
}

// Copies a committed array into a vector that EXPECT_EQ can compare. A null array reads as an
// empty list, so a missing array shows up as a failed comparison and not as a crash.
POINTS arrayPoints(FLOAT_POINT_ARRAY *a)
{
    POINTS out;
    for (int32_t i = 0; a != nullptr && i < a->viewMemberCount(); ++i) out.push_back(a->viewPoint(i));
    return out;
}

// Gives each test a fresh curve with a mark-recording layer and a simulated keyboard. The curve
// holds a pointer to the layer, so the layer is declared before it and outlives it.
class BezierPath : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetErrorState();
        installKeyStateSource(&keys);
        curve = std::make_unique<CONTROLLED_BEZIER_CUR>(TRUE);
        curve->setRbandLayer(&layer);
    }
    void TearDown() override
    {
        // The curve goes first, while the layer and the key source are still there. The
        // construction flag is static, hence shared by all shapes: a test that leaves it set fails
        // here, and the flag is then cleared so that the next test does not inherit it.
        curve.reset();
        installKeyStateSource(nullptr);
        EXPECT_FALSE(ANALYTIC_SHAPE::constructionFlag);
        ANALYTIC_SHAPE::constructionFlag = FALSE;
        resetErrorState();
    }

public:
    // Public, like the helpers below, because the steps of the editing table are plain functions
    // that reach the fixture through a BezierPath reference. `done` starts TRUE, so the check
    // proves that the handler itself wrote FALSE.
    void press(float x, float y, int16_t k1 = 0, int16_t k2 = 0)
    {
        Boolean done = TRUE;
        DOWN_EVENT down(FLOAT_POINT(x, y), k1, k2);
        curve->handleEvent(down, &done);
        EXPECT_FALSE(done);
    }
    void drag(float x, float y, int16_t k1 = 0)
    {
        DRAG_EVENT d(FLOAT_POINT(x, y), k1);
        curve->handleEvent(d);
    }
    // The release comes at (0, 0) wherever the drag ended. Expectations such as an out handle at
    // (60, 45) after a drag to that point therefore also show that the release position moves
    // nothing.
    void release()
    {
        Boolean done = TRUE;
        UP_EVENT up(FLOAT_POINT(0, 0));
        curve->handleEvent(up, &done);
        EXPECT_FALSE(done);
    }
    void click(float x, float y, int16_t k1 = 0, int16_t k2 = 0)
    {
        press(x, y, k1, k2);
        release();
    }
    // `done` starts FALSE, so a TRUE result can come only from the handler: the double click
    // finished the path.
    Boolean doubleClick()
    {
        Boolean done = FALSE;
        MULTI_CLICK_EVENT m(FLOAT_POINT(0, 0));
        curve->handleEvent(m, &done);
        return done;
    }
    // Knots placed by clicks, each with its handles pulled out by a drag
    // to the given offset (none for (0, 0)).
    void build(const POINTS &at, const FLOAT_POINT &pull = FLOAT_POINT(0, 0))
    {
        // Appends to whatever path is already growing, so a test may call it repeatedly with
        // different pulls. Places must lie farther apart than the hit radius (3 at zoom 1), or the
        // press would pick an existing knot instead of adding one.
        for (const FLOAT_POINT &p : at) {
            press(p.x, p.y);
            if (pull.x != 0 || pull.y != 0) drag(p.x + pull.x, p.y + pull.y);
            release();
        }
    }
    // A reference to the curve's live list. Copy it before a step if the old knots are needed
    // afterwards.
    const POINTS &knots() const { return curve->viewKnotList(); }

protected:

    FIXED_KEY_STATE keys;
    MARK_LAYER layer;
    std::unique_ptr<CONTROLLED_BEZIER_CUR> curve;
};

TEST_F(BezierPath, APressWithinTheScaledRadiusPicksTheLowestKnot)
{
    struct CASE {
        float zoom, offset;
        bool picks;
    };
    // The radius is 3 times the zoom, border included: at zoom 2 an offset of 6 still picks and
    // 6.5 does not. In that first case the knots stand at 100 and 112 and the press at 106, 6 from
    // both, while the knots are 12 apart and so do not pick each other as they are built.
    const CASE cases[] = {{1, 3, true}, {1, 3.5f, false}, {2, 6, true}, {2, 6.5f, false}, {0.5f, 1.5f, true},
                          {0.5f, 2, false}};
    for (const CASE &c : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " offset " << c.offset);
        curve = std::make_unique<CONTROLLED_BEZIER_CUR>(TRUE);
        curve->setRbandLayer(&layer);
        ASSERT_TRUE(curve->setZoomRatio(c.zoom));
        // Knots 0 and 2 lie equally far from the press; 0 wins.
        build({FLOAT_POINT(100, 100), FLOAT_POINT(200, 100), FLOAT_POINT(100 + 2 * c.offset, 100)});
        const int32_t before = curve->viewConstructionKnotCount();
        click(100 + c.offset, 100);
        ASSERT_NO_SHAPE_ERROR();
        if (c.picks) {
            EXPECT_EQ(curve->viewConstructionKnotCount(), before);
            EXPECT_EQ(curve->viewSelectedKnot(), 0);
            EXPECT_EQ(curve->viewDragMode(), CONTROLLED_BEZIER_CUR::MODE_MOVE_KNOT);
        } else {
            // Outside the radius the same click appends a knot, so the count tells a miss from a
            // hit.
            EXPECT_EQ(curve->viewConstructionKnotCount(), before + 1);
        }
        curve->finishConstruction();
    }
}

TEST_F(BezierPath, AZoomRatioThatIsNotPositiveIsRefused)
{
    ASSERT_TRUE(curve->setZoomRatio(4));
    // NAN and INFINITY are listed because a bare test for "zero or less" would let both through. A
    // refused ratio must leave the earlier one in force, here 4, whose inverse is 0.25.
    for (float bad : {0.0f, -2.0f, NAN, INFINITY}) EXPECT_FALSE(curve->setZoomRatio(bad)) << bad;
    EXPECT_FLOAT_EQ(curve->viewInvZoom(), 0.25f);
    build({FLOAT_POINT(10, 10)});
    EXPECT_TRUE(std::isfinite(curve->viewInvZoom()));
    curve->finishConstruction();
}

TEST_F(BezierPath, TwoKnotArraysReadBackwardsUntilAThirdKnot)
{
    build({FLOAT_POINT(0, 0), FLOAT_POINT(10, 0)}, FLOAT_POINT(0, 4));
    ASSERT_NO_SHAPE_ERROR();
    // With two knots the arrays run from the second knot to the first. The handles are reversed
    // along with them, so index 0 of all three arrays still belongs to the knot at (10, 0).
    EXPECT_EQ(arrayPoints(curve->viewKnotArray()), (POINTS{FLOAT_POINT(10, 0), FLOAT_POINT(0, 0)}));
    EXPECT_EQ(arrayPoints(curve->outControls()), (POINTS{FLOAT_POINT(10, 4), FLOAT_POINT(0, 4)}));
    EXPECT_EQ(arrayPoints(curve->inControls()), (POINTS{FLOAT_POINT(10, -4), FLOAT_POINT(0, -4)}));
    build({FLOAT_POINT(20, 0)});
    // The third knot turns the arrays back to the order of building, and finishing the path below
    // does not change that order.
    EXPECT_EQ(arrayPoints(curve->viewKnotArray()), (POINTS{FLOAT_POINT(0, 0), FLOAT_POINT(10, 0), FLOAT_POINT(20, 0)}));
    // The committed arrays draw as a band while the curve grows.
    curve->setRbandBBox(BBOX(-1000, -1000, 1000, 1000));
    POINT_ARRAY band(4096, POINT_ARRAY::newArgs());
    Boolean joined = FALSE, complete = FALSE;
    // The band protocol runs in this order: init with a zoom, load the points, then end.
    curve->initForRubberBand(1.0f);
    curve->loadRubberBand(&band, &joined, &complete);
    ASSERT_NO_SHAPE_ERROR();
    EXPECT_GT(band.viewUsedCount(), 2);
    curve->endRubberBand(TRUE);
    EXPECT_TRUE(curve->finishConstruction());
    EXPECT_TRUE(curve->isClosed());
    EXPECT_EQ(arrayPoints(curve->viewKnotArray()), (POINTS{FLOAT_POINT(0, 0), FLOAT_POINT(10, 0), FLOAT_POINT(20, 0)}));
}

TEST_F(BezierPath, TheFirstDragPullsOutMirroredHandles)
{
    press(50, 50);
    drag(60, 45);
    release();
    EXPECT_EQ(curve->viewOutList(), (POINTS{FLOAT_POINT(60, 45)}));
    // The in handle is the out handle mirrored through the knot: 2 * 50 - 60 = 40 and 2 * 50 - 45
    // = 55.
    EXPECT_EQ(curve->viewInList(), (POINTS{FLOAT_POINT(40, 55)}));
    ASSERT_NE(curve->viewControlLine(), nullptr);
    FLOAT_POINT out, in;
    // The control line holds three points: index 0 is the out handle, 1 the knot itself and 2 the
    // in handle.
    curve->viewControlLine()->viewCntrlPoint(out, 0);
    curve->viewControlLine()->viewCntrlPoint(in, 2);
    EXPECT_EQ(out, FLOAT_POINT(60, 45));
    EXPECT_EQ(in, FLOAT_POINT(40, 55));
    curve->finishConstruction();
}

TEST_F(BezierPath, PressesThatChangeNothing)
{
    // Alt on the first press starts nothing.
    click(5, 5, ALT);
    EXPECT_FALSE(curve->isUnderConstruction());
    // On a one-knot curve an Alt-press on the knot and a Shift-press on
    // the curve do nothing.
    click(5, 5);
    click(5, 5, ALT);
    click(5, 5, SHIFT);
    EXPECT_EQ(knots(), (POINTS{FLOAT_POINT(5, 5)}));
    // The undo state reads 2 when there is nothing to undo, 1 after an undo (a redo is waiting)
    // and 0 after a redo. In state 2 toggleUndo() leaves the knots as they are.
    EXPECT_EQ(curve->viewUndoState(), 2);
    curve->toggleUndo();
    EXPECT_EQ(knots(), (POINTS{FLOAT_POINT(5, 5)}));
    // A double click finishes a one-knot curve without a control line; a
    // second one does nothing.
    EXPECT_TRUE(doubleClick());
    EXPECT_EQ(curve->viewControlLine(), nullptr);
    EXPECT_FALSE(doubleClick());
    Boolean done = FALSE;
    TY_KEY_EVENT other(FLOAT_POINT(0, 0), 65);
    curve->handleEvent(other, &done);
    EXPECT_FALSE(done);
}

// Editing sequences against the knot list after the step, after its undo
// and after the redo.
TEST_F(BezierPath, EditsUndoAndRedoTable)
{
    // The knots stand 40 apart, well beyond the hit radius, and have no handles pulled out, so the
    // curve between them is straight and (60, 0) lies on it. After building, the last knot, index
    // 3, is selected.
    const POINTS base = {FLOAT_POINT(0, 0), FLOAT_POINT(40, 0), FLOAT_POINT(80, 0), FLOAT_POINT(120, 0)};
    struct CASE {
        const char *name;
        void (*step)(BezierPath &);
        POINTS after;
        // An index into the list after the step. Deleting knot 0 while knot 3 is selected gives 2,
        // the same knot one place down; an inserted knot becomes the selected one.
        int32_t selectedAfter;
    };
    const CASE cases[] = {
        {"append", [](BezierPath &t) { t.click(160, 0); },
         {FLOAT_POINT(0, 0), FLOAT_POINT(40, 0), FLOAT_POINT(80, 0), FLOAT_POINT(120, 0), FLOAT_POINT(160, 0)}, 4},
        {"delete the selected last knot", [](BezierPath &t) { t.click(120, 0, ALT); },
         {FLOAT_POINT(0, 0), FLOAT_POINT(40, 0), FLOAT_POINT(80, 0)}, 2},
        {"delete the first knot", [](BezierPath &t) { t.click(0, 0, ALT); },
         {FLOAT_POINT(40, 0), FLOAT_POINT(80, 0), FLOAT_POINT(120, 0)}, 2},
        {"delete a middle knot", [](BezierPath &t) { t.click(40, 0, ALT); },
         {FLOAT_POINT(0, 0), FLOAT_POINT(80, 0), FLOAT_POINT(120, 0)}, 2},
        {"insert on the curve", [](BezierPath &t) { t.click(60, 0, SHIFT); },
         {FLOAT_POINT(0, 0), FLOAT_POINT(40, 0), FLOAT_POINT(60, 0), FLOAT_POINT(80, 0), FLOAT_POINT(120, 0)}, 2},
        {"move a knot",
         [](BezierPath &t) {
             // The press is about 1.4 off the knot at (40, 0), inside the radius. The knot then
             // lands exactly on the drag position (45, 10); the offset of the press is not carried
             // along.
             t.press(41, 1);
             t.drag(45, 10);
             t.release();
         },
         {FLOAT_POINT(0, 0), FLOAT_POINT(45, 10), FLOAT_POINT(80, 0), FLOAT_POINT(120, 0)}, 1},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        curve = std::make_unique<CONTROLLED_BEZIER_CUR>(TRUE);
        layer.marks.clear();
        curve->setRbandLayer(&layer);
        build(base);
        c.step(*this);
        ASSERT_NO_SHAPE_ERROR();
        EXPECT_EQ(knots(), c.after);
        EXPECT_EQ(curve->viewSelectedKnot(), c.selectedAfter);
        // Marks invert, so each step must draw over exactly those that change: one for an append
        // or a deletion, the old and the new place for a move. A mark missed or drawn twice makes
        // the two lists differ.
        EXPECT_EQ(sorted(layer.marked()), sorted(knots()));
        curve->toggleUndo();
        ASSERT_NO_SHAPE_ERROR();
        EXPECT_EQ(knots(), base);
        EXPECT_EQ(curve->viewUndoState(), 1);
        EXPECT_EQ(sorted(layer.marked()), sorted(knots()));
        // The same call now redoes: with one level of undo, toggleUndo() swaps between the states
        // before and after the last step.
        curve->toggleUndo();
        ASSERT_NO_SHAPE_ERROR();
        EXPECT_EQ(knots(), c.after);
        EXPECT_EQ(curve->viewUndoState(), 0);
        EXPECT_EQ(sorted(layer.marked()), sorted(knots()));
        // Knots, out handles and in handles are parallel lists and must keep equal lengths through
        // an edit, its undo and its redo.
        EXPECT_EQ(curve->viewOutList().size(), knots().size());
        EXPECT_EQ(curve->viewInList().size(), knots().size());
        curve->finishConstruction();
        EXPECT_TRUE(layer.marked().empty());
    }
}

TEST_F(BezierPath, RedoOfAnAppendRestoresTheDraggedHandlesFromTheThirdKnotOn)
{
    // Third knot: its handles as dragged.
    build({FLOAT_POINT(0, 0), FLOAT_POINT(40, 0), FLOAT_POINT(80, 0)}, FLOAT_POINT(5, 5));
    curve->toggleUndo();
    EXPECT_EQ(knots().size(), 2u);
    curve->toggleUndo();
    EXPECT_EQ(curve->viewOutList().back(), FLOAT_POINT(85, 5));
    EXPECT_EQ(curve->viewInList().back(), FLOAT_POINT(75, -5));
    curve->finishConstruction();

    // Second knot: back with both handles on the knot.
    curve = std::make_unique<CONTROLLED_BEZIER_CUR>(TRUE);
    build({FLOAT_POINT(0, 0), FLOAT_POINT(40, 0)}, FLOAT_POINT(5, 5));
    curve->toggleUndo();
    // The band points all lie on the remaining knot and its handles.
    FLOAT_POINT band[6];
    curve->viewBandPoints(band);
    // The band is two triples of out handle, knot and in handle. With one knot left both triples
    // show that knot.
    const FLOAT_POINT remaining[6] = {FLOAT_POINT(5, 5), FLOAT_POINT(0, 0), FLOAT_POINT(-5, -5),
                                      FLOAT_POINT(5, 5), FLOAT_POINT(0, 0), FLOAT_POINT(-5, -5)};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(band[i], remaining[i]) << i;
    curve->toggleUndo();
    EXPECT_EQ(curve->viewOutList().back(), FLOAT_POINT(40, 0));
    EXPECT_EQ(curve->viewInList().back(), FLOAT_POINT(40, 0));
    curve->finishConstruction();
}

TEST_F(BezierPath, UndoOfAFinishReopensWithTheSameHandles)
{
    build({FLOAT_POINT(0, 0), FLOAT_POINT(40, 0), FLOAT_POINT(40, 40)}, FLOAT_POINT(3, 7));
    // Copies, not references: finishing and reopening work on the live lists these are compared
    // with.
    const POINTS k = knots(), o = curve->viewOutList(), i = curve->viewInList();
    EXPECT_TRUE(doubleClick());
    EXPECT_TRUE(curve->isClosed());
    EXPECT_FALSE(curve->isUnderConstruction());
    EXPECT_TRUE(layer.marked().empty());
    curve->toggleUndo();
    ASSERT_NO_SHAPE_ERROR();
    EXPECT_TRUE(curve->isUnderConstruction());
    EXPECT_FALSE(curve->isClosed());
    EXPECT_EQ(knots(), k);
    EXPECT_EQ(curve->viewOutList(), o);
    EXPECT_EQ(curve->viewInList(), i);
    curve->toggleUndo();
    EXPECT_FALSE(curve->isUnderConstruction());
    EXPECT_TRUE(curve->isClosed());
    EXPECT_EQ(arrayPoints(curve->outControls()), o);
    // A press after the finish starts a new path with nothing to undo.
    click(200, 200);
    // The finished path is gone from the undo as well: the new path's first press leaves nothing
    // to go back to.
    EXPECT_EQ(knots(), (POINTS{FLOAT_POINT(200, 200)}));
    EXPECT_EQ(curve->viewUndoState(), 2);
    curve->toggleUndo();
    EXPECT_EQ(knots(), (POINTS{FLOAT_POINT(200, 200)}));
    curve->finishConstruction();
}

TEST_F(BezierPath, ALinkedHandleDragTurnsAndStretchesTheOtherHandle)
{
    build({FLOAT_POINT(0, 0)}, FLOAT_POINT(10, 0));
    build({FLOAT_POINT(100, 0)});
    click(0, 0); // selects knot 0 with its handles (10, 0) and (-10, 0)
    // Alt on a handle links the pair. Dragging the out handle from (10, 0) to (0, 20) is a quarter
    // turn and a doubling from 10 to 20, so the in handle goes from (-10, 0) to (0, -20).
    press(10, 0, ALT);
    drag(0, 20, ALT);
    release();
    ASSERT_NO_SHAPE_ERROR();
    EXPECT_EQ(curve->viewDragMode(), CONTROLLED_BEZIER_CUR::MODE_MOVE_HANDLE_LINKED);
    EXPECT_EQ(curve->viewOutList()[0], FLOAT_POINT(0, 20));
    EXPECT_NEAR(curve->viewInList()[0].x, 0.0f, 1e-4);
    EXPECT_NEAR(curve->viewInList()[0].y, -20.0f, 1e-4);
    // The turned handle is computed, hence the tolerance above. The redo must bring back this very
    // value, so it is kept for exact comparison.
    const FLOAT_POINT turned_in = curve->viewInList()[0];
    curve->toggleUndo();
    EXPECT_EQ(curve->viewOutList()[0], FLOAT_POINT(10, 0));
    EXPECT_EQ(curve->viewInList()[0], FLOAT_POINT(-10, 0));
    curve->toggleUndo();
    EXPECT_EQ(curve->viewOutList()[0], FLOAT_POINT(0, 20));
    EXPECT_EQ(curve->viewInList()[0], turned_in);

    // Alone, the other handle stays.
    press(0, 20);
    drag(5, 20);
    release();
    EXPECT_EQ(curve->viewOutList()[0], FLOAT_POINT(5, 20));
    EXPECT_EQ(curve->viewInList()[0], turned_in);
    curve->toggleUndo();
    EXPECT_EQ(curve->viewOutList()[0], FLOAT_POINT(0, 20));
    curve->finishConstruction();
}

TEST_F(BezierPath, ADeletionKeepsTheSelectionOnTheKnotItShowed)
{
    build({FLOAT_POINT(0, 0), FLOAT_POINT(40, 0), FLOAT_POINT(80, 0), FLOAT_POINT(120, 0)});
    click(80, 0); // select knot 2
    click(40, 0, ALT);
    EXPECT_EQ(knots(), (POINTS{FLOAT_POINT(0, 0), FLOAT_POINT(80, 0), FLOAT_POINT(120, 0)}));
    // Removing knot 1 shifts the later ones down: the selection moves from 2 to 1 and still means
    // the knot at (80, 0).
    EXPECT_EQ(curve->viewSelectedKnot(), 1);
    ASSERT_NE(curve->viewControlLine(), nullptr);
    FLOAT_POINT shown;
    curve->viewControlLine()->viewCntrlPoint(shown, 1);
    EXPECT_EQ(shown, FLOAT_POINT(80, 0));

    // Deleting the second-to-last knot while the last is selected keeps
    // the control line; deleting the selected knot drops it.
    click(120, 0);
    click(80, 0, ALT);
    EXPECT_EQ(curve->viewSelectedKnot(), 1);
    EXPECT_NE(curve->viewControlLine(), nullptr);
    click(0, 0);
    click(0, 0, ALT);
    EXPECT_EQ(knots(), (POINTS{FLOAT_POINT(120, 0)}));
    EXPECT_EQ(curve->viewControlLine(), nullptr);
    FLOAT_POINT band[6];
    curve->viewBandPoints(band);
    // The remaining knot has no handles pulled out, so all six band points fall on it.
    for (const FLOAT_POINT &p : band) EXPECT_EQ(p, FLOAT_POINT(120, 0));
    EXPECT_EQ(sorted(layer.marked()), knots());
    curve->finishConstruction();
}

TEST_F(BezierPath, CursorByKeysAndWhatLiesUnderThePointer)
{
    build({FLOAT_POINT(0, 0)});
    // viewCursorAt() is given only a position, so the held keys reach it through the installed key
    // state source.
    keys.setKey(KEY_STATE_KEY::ALT, true);
    // The only knot cannot be deleted: its handle row answers.
    EXPECT_EQ(curve->viewCursorAt(FLOAT_POINT(0, 0)), BEZIER_CURSOR_HANDLE_ALT);
    keys.setKey(KEY_STATE_KEY::ALT, false);
    // Puts handles at (60, 10) and (60, -10). The curve from (0, 0) then passes (30, -3.75) at its
    // middle, so the insert case at (30, -4) is a quarter unit off it. With two knots, Alt on a
    // knot now offers deletion.
    build({FLOAT_POINT(60, 0)}, FLOAT_POINT(0, 10));
    struct CASE {
        bool shift, alt;
        FLOAT_POINT at;
        int16_t cursor;
    };
    const CASE cases[] = {
        {false, true, FLOAT_POINT(1, 1), BEZIER_CURSOR_DELETE},
        {true, false, FLOAT_POINT(30, -4), BEZIER_CURSOR_INSERT},
        {true, true, FLOAT_POINT(0, 0), BEZIER_CURSOR_KNOT_SHIFT_ALT},
        {true, true, FLOAT_POINT(60, 10), BEZIER_CURSOR_HANDLE_LINKED},
        {false, true, FLOAT_POINT(60, -10), BEZIER_CURSOR_HANDLE_ALT},
        {false, false, FLOAT_POINT(60, 11), BEZIER_CURSOR_HANDLE},
        {false, false, FLOAT_POINT(30, 30), BEZIER_CURSOR_PLAIN},
        {true, false, FLOAT_POINT(30, 30), BEZIER_CURSOR_PLAIN},
    };
    const int32_t hit_knot = curve->viewHitKnot(), hit_handle = curve->viewHitHandle();
    for (const CASE &c : cases) {
        keys.setKey(KEY_STATE_KEY::SHIFT, c.shift);
        keys.setKey(KEY_STATE_KEY::ALT, c.alt);
        EXPECT_EQ(curve->viewCursorAt(c.at), c.cursor) << c.at.x << "," << c.at.y;
    }
    // The queries leave the last step's knot and handle alone.
    EXPECT_EQ(curve->viewHitKnot(), hit_knot);
    EXPECT_EQ(curve->viewHitHandle(), hit_handle);
    curve->finishConstruction();
}

TEST_F(BezierPath, StoredClosedAndDuplicated)
{
    build({FLOAT_POINT(0, 0), FLOAT_POINT(40, 0), FLOAT_POINT(40, 40)}, FLOAT_POINT(2, 3));
    curve->finishConstruction();
    curve->setRbandLayer(nullptr);
    // Taken before storing, since the original is unloaded before the loaded path is compared with
    // them.
    const POINTS k = arrayPoints(curve->viewKnotArray()), o = arrayPoints(curve->outControls());
    GEOM_COMP *copy = nullptr;
    curve->duplicate(&copy);
    ASSERT_NO_SHAPE_ERROR();
    std::unique_ptr<GEOM_COMP> owned(copy);
    auto *dup = dynamic_cast<CONTROLLED_BEZIER_CUR *>(copy);
    ASSERT_NE(dup, nullptr);
    EXPECT_EQ(arrayPoints(dup->viewKnotArray()), k);
    EXPECT_EQ(arrayPoints(dup->outControls()), o);

    MEM_PERS_FILE file;
    // release() empties the fixture's pointer, so TearDown deletes nothing and the object is left
    // to the file.
    CONTROLLED_BEZIER_CUR *stored = curve.release();
    stored->storeTree(&file);
    // The id is read while the object still exists; after the unload it is the way to find the
    // stored path again.
    const int32_t id = stored->viewObjectId();
    file.unloadObjects();
    PERS_OBJECT *loaded = nullptr;
    file.viewObject(id, &loaded);
    ASSERT_NO_SHAPE_ERROR();
    auto *back = dynamic_cast<CONTROLLED_BEZIER_CUR *>(loaded);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->isClosed());
    EXPECT_FALSE(back->isUnderConstruction());
    EXPECT_EQ(back->viewBodyBytes(), CONTROLLED_BEZIER_CUR_BODY_BYTES);
    EXPECT_EQ(arrayPoints(back->viewKnotArray()), k);
    EXPECT_EQ(arrayPoints(back->outControls()), o);
    // A stored path reopens with its knots and finishes again.
    back->UnterminateConstruction();
    ASSERT_NO_SHAPE_ERROR();
    EXPECT_TRUE(back->isUnderConstruction());
    // The knot list matches the array directly because there are three knots; with two, the array
    // would run backwards.
    EXPECT_EQ(back->viewKnotList(), k);
    EXPECT_TRUE(back->finishConstruction());
    EXPECT_EQ(arrayPoints(back->viewKnotArray()), k);
    EXPECT_EQ(arrayPoints(back->outControls()), o);
    file.unloadObjects();
}

} // namespace
