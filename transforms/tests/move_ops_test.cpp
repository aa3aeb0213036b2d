// Moving lenses, their masks and a lens transform's source: constraints,
// snapping to whole pixels, arrow keys, targets and the source drag.
#include "transforms/move_op.h"

#include <gtest/gtest.h>

#include "editor/session_move_ops.h"
#include "foundation/error_slots.h"
#include "geometry/shape_events.h"
#include "picture/op_bases/attenuator.h"
#include "picture/op_masks/lens_mask.h"
#include "picture/tests/picture_object_doubles.h"
#include "transforms/tests/transform_ops_fixture.h"

namespace {

// Mode 400 keeps only the x part, 401 only the y part and 403 both. Mode 402 moves along a
// diagonal: the larger of the two sizes is used for both axes and each axis keeps its own sign, so
// (7, -3) gives (7, -7) and (-8, 2) gives (-8, 8).
TEST(MoveConstraints, ConstrainedDisplacements)
{
    const struct {
        int32_t mode;
        float dx, dy;
        float x, y;
    } cases[] = {
        {400, 10, 3, 10, 0},  {401, 10, 3, 0, 3},   {403, 10, 3, 10, 3},  {402, 7, -3, 7, -7},
        {402, 2, 5, 5, 5},    {402, -4, -9, -9, -9}, {402, -8, 2, -8, 8}, {402, 0, 0, 0, -0.0f},
    };
    for (const auto &c : cases) {
        const FLOAT_POINT d = moveConstrained(c.mode, c.dx, c.dy);
        EXPECT_EQ(d.x, c.x) << c.mode << " " << c.dx << "," << c.dy;
        // Zero and negative zero compare equal here, so the sign of a zero result is not checked.
        EXPECT_EQ(d.y, c.y) << c.mode << " " << c.dx << "," << c.dy;
    }
}

// Shift picks the leading direction and switches only once the other leads
// by more than two view pixels.
TEST(MoveConstraints, ShiftDragSwitchesDirectionWithALead)
{
    // From mode 400 with a = 10, b = 12 leads by exactly two and the mode stays; b = 13 leads by
    // three and it becomes 401. An equal pair leaves 403 and 402 as they were.
    const struct {
        int32_t from;
        float a, b;
        int32_t to;
    } cases[] = {
        {403, 10, 3, 400}, {403, 3, 10, 401}, {403, 5, 5, 403}, {402, 5, 5, 402}, {400, 10, 12, 400},
        {400, 10, 13, 401}, {401, 12, 10, 401}, {401, 13, 10, 400},
    };
    for (const auto &c : cases)
        EXPECT_EQ(moveShiftMode(c.from, c.a, c.b), c.to) << c.from << " " << c.a << "," << c.b;
}

// gtest builds a fresh fixture for each test, but snapping and centring are static settings of
// MOVE_OP that outlast it. A test that changes one has to put it back, or the tests run after it
// start from the wrong setting.
class MoveOps : public TransformPictureTest {};

// The rubber band's corner at (10.4, 20.6) dragged by (3.3, 1.1) lands on
// (13, 21), and later drags keep it on whole pixels.
TEST_F(MoveOps, SnapToPixelPutsTheCornerOnWholePixels)
{
    LENS *lens = selectedLens(10.4f, 20.6f, 40.4f, 50.6f);
    MOVE_OP op;
    press(op, FLOAT_POINT(50, 50));
    // The plain sum would be (13.7, 21.7). The snap drops the fractions of the corner, so the band
    // really moves by (2.6, 0.4), and the fractions .6 and .4 are what the next drag reuses.
    drag(op, FLOAT_POINT(53.3f, 51.1f));
    ASSERT_NE(op.viewRubberBand(), nullptr);
    FLOAT_BBOX band;
    op.viewRubberBand()->viewBBox(band);
    EXPECT_FLOAT_EQ(band.left, 13.0f);
    EXPECT_FLOAT_EQ(band.top, 21.0f);
    // (7.9, -5.8) from the press: whole pixels of it plus the first snap's
    // fractions.
    drag(op, FLOAT_POINT(57.9f, 44.2f));
    op.viewRubberBand()->viewBBox(band);
    // 7 whole pixels plus the kept .6 take 10.4 to 18; vertically, -5 plus the kept .4 takes 20.6
    // to 16.
    EXPECT_FLOAT_EQ(band.left, 18.0f);
    EXPECT_FLOAT_EQ(band.top, 16.0f);
    EXPECT_TRUE(release(op, FLOAT_POINT(57.9f, 44.2f)));
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    const FLOAT_BBOX moved = outlineBox(lens);
    EXPECT_FLOAT_EQ(moved.left, 18.0f);
    EXPECT_FLOAT_EQ(moved.top, 16.0f);
    // The displacement has gone into the lens by now; a value left here would be counted again by
    // the next move.
    EXPECT_EQ(op.viewDisplacement().x, 0.0f);
}

TEST_F(MoveOps, DragWithShiftMovesAlongOneAxis)
{
    // With snapping off the band moves by the exact constrained distance, so the expected numbers
    // come from the shift rule alone.
    MOVE_OP::setSnapToPixel(FALSE);
    LENS *lens = selectedLens(10, 10, 30, 30);
    MOVE_OP op;
    press(op, FLOAT_POINT(20, 20));
    // The drag is (10, 3) from the press: x leads by 7, so only x counts.
    drag(op, FLOAT_POINT(30, 23), EVENT_KEY_SHIFT);
    EXPECT_EQ(op.viewDisplacement().x, 10.0f);
    EXPECT_EQ(op.viewDisplacement().y, 0.0f);
    // Measured from the press, not from the last drag, the movement is now (10, 13). y leads by 3,
    // enough to switch, and the 10 already shown along x is dropped.
    drag(op, FLOAT_POINT(30, 33), EVENT_KEY_SHIFT);
    EXPECT_EQ(op.viewDisplacement().x, 0.0f);
    EXPECT_EQ(op.viewDisplacement().y, 13.0f);
    release(op, FLOAT_POINT(30, 33));
    // FLOAT_BBOX takes top, left, right, bottom, while selectedLens takes left, top, right,
    // bottom. The lens went down by 13 and kept its x, although the release was given no shift
    // key.
    EXPECT_EQ(outlineBox(lens), FLOAT_BBOX(23, 10, 30, 43));
    MOVE_OP::setSnapToPixel(TRUE);
}

TEST_F(MoveOps, KeepInsideStopsAtThePictureEdgeAndAStillReleaseMovesNothing)
{
    MOVE_OP::setSnapToPixel(FALSE);
    LENS *lens = selectedLens(10, 10, 30, 30);
    MOVE_OP op;
    press(op, FLOAT_POINT(20, 20));
    EXPECT_TRUE(release(op, FLOAT_POINT(20, 20)));
    EXPECT_EQ(outlineBox(lens), FLOAT_BBOX(10, 10, 30, 30));
    op.setKeepInside(TRUE);
    press(op, FLOAT_POINT(20, 20));
    // The pointer goes 25 to the left but the lens has only 10 before the edge, so it stops with
    // its left side at 0 and keeps its width of 20.
    drag(op, FLOAT_POINT(-5, 20));
    release(op, FLOAT_POINT(-5, 20));
    EXPECT_EQ(outlineBox(lens), FLOAT_BBOX(10, 0, 20, 30));
    MOVE_OP::setSnapToPixel(TRUE);
}

// An arrow key that finds nothing to move (message 4055, silent 10000)
// adds nothing to the displacement; one that moves the band adds its step.
TEST_F(MoveOps, ArrowKeysAddOnlyWhatTheyMove)
{
    MOVE_OP op;
    op.moveRbandBy(3, 4);
    EXPECT_EQ(takePendingError(), ERR_SILENT_ABORT);
    ASSERT_EQ(messages.shown.size(), 1u);
    // rfind with position 0 can match only at the start of the text, so this checks the opening
    // words and leaves the rest of the message free.
    EXPECT_EQ(messages.shown[0].text.rfind("Move\nThis operation doesn't support current selection.", 0), 0u);
    EXPECT_EQ(op.viewDisplacement().x, 0.0f);
    EXPECT_EQ(op.viewDisplacement().y, 0.0f);

    LENS *lens = selectedLens(10, 10, 30, 30);
    op.moveRbandBy(3, 4);
    // The steps add up: (3, 4) and (-1, 0) make (2, 4), which performOn then applies to the lens
    // itself.
    op.moveRbandBy(-1, 0);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(op.viewDisplacement().x, 2.0f);
    EXPECT_EQ(op.viewDisplacement().y, 4.0f);
    op.performOn(editor.get());
    EXPECT_EQ(outlineBox(lens), FLOAT_BBOX(14, 12, 32, 34));
}

TEST_F(MoveOps, TargetsDisplacementsAndTheirRefusals)
{
    MOVE_OP op;
    // With TRUE the numbers are a displacement; with FALSE they are the position for the top left
    // corner of the selection.
    op.setMoveTarget(1, 1, TRUE);
    op.performOn(editor.get());
    EXPECT_EQ(takePendingError(), MOVE_NO_SELECTION);

    LENS *lens = selectedLens(10, 10, 30, 30);
    op.setMoveTarget(50, 60, FALSE);
    op.performOn(editor.get());
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    // The 20 x 20 lens now has its left side at 50 and its top at 60, whatever its earlier place
    // was.
    EXPECT_EQ(outlineBox(lens), FLOAT_BBOX(60, 50, 70, 80));

    // A target position is measured from the lenses' band, which the
    // masks-only preference never makes.
    op.setMovePreference(MOVE_MASKS_ONLY);
    op.setMoveTarget(0, 0, FALSE);
    op.performOn(editor.get());
    EXPECT_EQ(takePendingError(), MOVE_BAD_MODE);
    EXPECT_EQ(outlineBox(lens), FLOAT_BBOX(60, 50, 70, 80));
}

// Centring puts the lenses' box in the middle of the 300 x 200 picture,
// whatever displacement the operation held; without it the displacement
// counts again.
TEST_F(MoveOps, CentringPlacesTheSelectionInTheMiddleOfThePicture)
{
    LENS *lens = selectedLens(10, 10, 30, 50);
    MOVE_OP op;
    // This displacement would put the left side at 17, so the result below shows that centring
    // overrides it.
    op.setMoveTarget(7, 7, TRUE);
    MOVE_OP::setCentring(TRUE);
    op.performOn(editor.get());
    MOVE_OP::setCentring(FALSE);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    // The lens is 20 wide and 40 high: left is (300 - 20) / 2 = 140 and top is (200 - 40) / 2 =
    // 80.
    EXPECT_EQ(outlineBox(lens), FLOAT_BBOX(80, 140, 160, 120));

    // Under the masks-only preference centring is refused with the same error as a target
    // position, and the lens stays where it was.
    MOVE_OP::setCentring(TRUE);
    op.setMovePreference(MOVE_MASKS_ONLY);
    op.performOn(editor.get());
    MOVE_OP::setCentring(FALSE);
    EXPECT_EQ(takePendingError(), MOVE_BAD_MODE);
    EXPECT_EQ(outlineBox(lens), FLOAT_BBOX(80, 140, 160, 120));
}

TEST_F(MoveOps, ReturnToPositionAndScaledDisplacement)
{
    LENS *lens = selectedLens(10, 10, 30, 30);
    MOVE_OP op;
    op.setMoveTarget(15, 0, TRUE);
    op.performOn(editor.get());
    ASSERT_EQ(outlineBox(lens), FLOAT_BBOX(10, 25, 45, 30));
    // The lens is checked only after the performOn that follows, which brings it back from 25 to
    // 10.
    op.moveToOriginalPosition();
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    op.performOn(editor.get());
    EXPECT_EQ(outlineBox(lens), FLOAT_BBOX(10, 10, 30, 30));

    op.setMoveTarget(3, -2, TRUE);
    // The type of the last argument picks the overload. The one taking a FLOAT_POINT leaves the
    // displacement alone, while the one taking a LONG_POINT multiplies it, so (3, -2) becomes (6,
    // -4).
    op.scale(2.0f, 2.0f, FLOAT_POINT(1, 1));
    EXPECT_EQ(op.viewDisplacement().x, 3.0f);
    op.scale(2.0f, 2.0f, LONG_POINT(1, 1));
    EXPECT_EQ(op.viewDisplacement().x, 6.0f);
    EXPECT_EQ(op.viewDisplacement().y, -4.0f);

    // With nothing selected, asking for the original position fails with MOVE_BAD_MODE, unlike
    // performOn, which reports MOVE_NO_SELECTION for a displacement.
    selection()->removeAll(FALSE);
    op.moveToOriginalPosition();
    EXPECT_EQ(takePendingError(), MOVE_BAD_MODE);
}

TEST_F(MoveOps, NoSelectionAtThePressShowsAMessage)
{
    MOVE_OP op;
    Boolean done = FALSE;
    // The event is sent directly, so that the done flag can be read: the operation ends at the
    // press itself, without waiting for a release.
    DOWN_EVENT down(FLOAT_POINT(5, 5));
    op.handleEvent(down, editor.get(), &done);
    EXPECT_TRUE(done);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text.rfind("Move\nPlease select a lens.", 0), 0u);
}

// The source drag: only a release away from the press tells the target,
// once, by the whole movement; every release broadcasts the selection.
class SOURCE_TARGET_DOUBLE : public LENS_SOURCE_TARGET_HOST {
public:
    // There is no source outline to offer, so the drag has to work from the pointer positions
    // alone.
    GEOM_COMP *viewSrcShape(BRED_OP *) override { return nullptr; }
    void sourceMovedBy(BRED_OP *target, float dx, float dy) override
    {
        moves.push_back({target, dx, dy});
    }
    struct MOVE {
        BRED_OP *target;
        float dx, dy;
    };
    std::vector<MOVE> moves;
};

// An operation that reports whatever kind it is built with, so that setTarget can be offered both
// a kind it takes and one it ignores.
class KIND_OP : public BRED_OP {
public:
    explicit KIND_OP(int32_t kind) : BRED_OP(newPersArgs(0, BRED_OP_BODY_END, 8)), kind(kind) {}
    int32_t viewKind() override { return kind; }
    int32_t kind;
};

TEST_F(MoveOps, SourceMoveTellsTheTargetOnlyOfRealMoves)
{
    SOURCE_TARGET_DOUBLE host;
    // The host is a local object, so the previous one is put back at the end; otherwise the
    // installed pointer would outlive the object.
    LENS_SOURCE_TARGET_HOST *before = LENS_SOURCE_TARGET_HOST::current();
    LENS_SOURCE_TARGET_HOST::install(&host);
    KIND_OP target(LENS_SOURCE_MOVE_OP_KIND);
    KIND_OP other(65);
    LENS_SOURCE_MOVE_OP op;
    op.setTarget(&target);
    // An operation of another kind is ignored without clearing the target set before it.
    op.setTarget(&other);
    EXPECT_EQ(op.viewTarget(), &target);

    press(op, FLOAT_POINT(10, 10));
    EXPECT_TRUE(release(op, FLOAT_POINT(10, 10)));
    // Going away and coming back counts as no move: what matters is where the release lies
    // relative to the press, not the path between them.
    press(op, FLOAT_POINT(10, 10));
    drag(op, FLOAT_POINT(30, 5));
    drag(op, FLOAT_POINT(10, 10));
    release(op, FLOAT_POINT(10, 10));
    EXPECT_TRUE(host.moves.empty());

    press(op, FLOAT_POINT(10, 10));
    drag(op, FLOAT_POINT(14, 12));
    // The target hears of (17 - 10, 8 - 10) = (7, -2), the whole way from the press, and not of
    // the last step from (14, 12).
    release(op, FLOAT_POINT(17, 8));
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    ASSERT_EQ(host.moves.size(), 1u);
    EXPECT_EQ(host.moves[0].target, &target);
    EXPECT_EQ(host.moves[0].dx, 7.0f);
    EXPECT_EQ(host.moves[0].dy, -2.0f);
    // The release resets the press point to -1, and the further release below, which has no press
    // before it, tells the target nothing.
    EXPECT_EQ(op.viewPressPoint().x, -1.0f);
    release(op, FLOAT_POINT(40, 40));
    EXPECT_EQ(host.moves.size(), 1u);
    LENS_SOURCE_TARGET_HOST::install(before);
}

} // namespace

namespace {

// Lens masks move by the exact step; the band is a copy of the one mask
// there is, and a release at the press point moves nothing.
TEST_F(MoveOps, LensMasksMoveByTheExactStep)
{
    LENS *masked = selectedLens(10, 10, 50, 50);
    // This lens gets no mask, so the band has a single mask outline to copy.
    selectedLens(100, 100, 120, 120);
    RECTANGLE *maskOutline = new RECTANGLE(RECTANGLE::newArgs());
    maskOutline->setCorners(FLOAT_POINT(20, 20), FLOAT_POINT(30, 30));
    REGION maskRegion(maskOutline, REGION::newArgs());
    LENS_MASK *mask = new LENS_MASK(LENS_MASK::newArgs());
    mask->setPasteMask(nullptr, &maskRegion, 1);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    masked->viewRegion()->setRef(4, mask);
    // The same shape pointer is read again after each release, so the checks rely on the mask's
    // outline being moved in place and not replaced.
    GEOM_COMP *shape = nullptr;
    mask->viewShape(&shape);
    ASSERT_NE(shape, nullptr);
    FLOAT_BBOX before;
    shape->viewBBox(before);

    MASK_MOVE_OP op;
    press(op, FLOAT_POINT(25, 25));
    ASSERT_NE(op.viewRubberBand(), nullptr);
    FLOAT_BBOX band;
    op.viewRubberBand()->viewBBox(band);
    EXPECT_EQ(band, before);
    EXPECT_EQ(op.viewMaskSource(), MASK_SOURCE_LENSES);
    EXPECT_TRUE(release(op, FLOAT_POINT(25, 25)));
    FLOAT_BBOX after;
    shape->viewBBox(after);
    EXPECT_EQ(after, before);

    press(op, FLOAT_POINT(25, 25));
    drag(op, FLOAT_POINT(26, 24));
    // The step is (2.7, -1.2) from the press; the drag to (26, 24) adds nothing to it. The checks
    // allow a small tolerance because these fractions are not exact in a float.
    EXPECT_TRUE(release(op, FLOAT_POINT(27.7f, 23.8f)));
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    shape->viewBBox(after);
    EXPECT_NEAR(after.left - before.left, 2.7f, 1e-5f);
    EXPECT_NEAR(after.top - before.top, -1.2f, 1e-5f);
    // Only the mask moves; the outline of the lens that carries it must stay.
    EXPECT_EQ(outlineBox(masked), FLOAT_BBOX(10, 10, 50, 50));
}

} // namespace

namespace {

// A pixel mask of an operation: kind 2, with an outline.
class MOVED_MASK : public ATTENUATOR {
public:
    MOVED_MASK() : ATTENUATOR(newPersArgs(0, ATTENUATOR_BODY_END, 4), ATTENUATOR_KIND_MASK) {}
    // The outline is a member of the mask, so whoever receives this pointer must not delete it.
    void viewShape(GEOM_COMP **shape_ptr) override { *shape_ptr = &outline; }
    PIC_TEST_SHAPE outline{FLOAT_BBOX(20, 20, 30, 30)};
};

// An operation with such a mask, which records the whole-pixel moves of it.
class MASKED_OP : public BRED_OP {
public:
    MASKED_OP() : BRED_OP(newPersArgs(0, BRED_OP_BODY_END, 8)) {}
    Boolean usesAttenuator() override { return TRUE; }
    ATTENUATOR *attenuatorPtr() override { return &mask; }
    void moveMaskBy(int32_t x, int32_t y) override { moves.push_back(LONG_POINT(x, y)); }
    // The copy starts with an empty list of moves, and the caller owns it.
    void duplicate(OP_RASTER_MGR *, BRED_OP **copy_ptr, Boolean *is_new_ptr) override
    {
        *copy_ptr = new MASKED_OP();
        if (is_new_ptr != nullptr)
            *is_new_ptr = TRUE;
    }
    void viewRenderedBBox(BBOX &box, int16_t *extra, int32_t *brush, int32_t *spare) override
    {
        // Box edges are inclusive, so a right edge of -1 with a left edge of 0 gives a width of -1
        // - 0 + 1 = 0: an empty box.
        box = BBOX(0, 0, -1, -1);
        if (extra != nullptr)
            *extra = 0;
        // Either pointer may be null, in which case that value is simply not reported.
        for (int32_t *p : {brush, spare})
            if (p != nullptr)
                *p = 0;
    }
    void replayOn(PICTURE *) override {}
    MOVED_MASK mask;
    std::vector<LONG_POINT> moves;
};

// With an operation selected the masks of the selected operations move,
// by whole pixels truncated toward zero.
TEST_F(MoveOps, OperationMasksMoveByWholePixels)
{
    LENS *lens = selectedLens(10, 10, 50, 50);
    MASKED_OP op;
    BRED_OP *copy = nullptr;
    // The lens records a duplicate, so the moves have to be read from the copy and not from the
    // local op. The cast further down holds because duplicate makes a MASKED_OP.
    lens->recordOp(&op, nullptr, &copy);
    ASSERT_NE(copy, nullptr);
    picture->selectOp(copy);
    MASK_MOVE_OP mover;
    press(mover, FLOAT_POINT(25, 25));
    EXPECT_EQ(mover.viewMaskSource(), MASK_SOURCE_OPS);
    ASSERT_NE(mover.viewRubberBand(), nullptr);
    // No drag comes before this release: the release point alone gives the move. (2.7, -1.2) is
    // cut to (2, -1); rounding down would have given -2 for y.
    EXPECT_TRUE(release(mover, FLOAT_POINT(27.7f, 23.8f)));
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    const std::vector<LONG_POINT> &moves = static_cast<MASKED_OP *>(copy)->moves;
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].x, 2);
    EXPECT_EQ(moves[0].y, -1);
    picture->deselectOp(copy);
}

} // namespace
