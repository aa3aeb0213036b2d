// The transform operation base through its tools: the rubber band each
// selection gets, the centre it fixes, the lens-size refusal that leaves
// every lens as it was, and the image-clip question.
#include "editor/transform_op.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/error_slots.h"
#include "geometry/rectangle.h"
#include "picture/objects/lens.h"
#include "picture/objects/region.h"
#include "picture/objects/rtop.h"
#include "picture/render_layers/rband_layer.h"
#include "picture/tests/picture_object_doubles.h"
#include "editor/session_move_ops.h"
#include "editor/tests/open_gesture_views.h"
#include "transforms/move_op.h"
#include "transforms/perspective_op.h"
#include "transforms/rotate_op.h"
#include "transforms/scale_op.h"
#include "transforms/shear_flip_ops.h"
#include "transforms/tests/transform_ops_fixture.h"

namespace {

// An operation of the image-clip kind recorded in a lens.
class CLIP_LIKE_OP : public BRED_OP {
public:
    // The type number is 0 because the operation is recorded in memory and not written to a file
    // by these tests.
    CLIP_LIKE_OP() : BRED_OP(newPersArgs(0, BRED_OP_BODY_END, 8)) {}
    // Kind 5 is what marks this operation as an image clip; the lens question in
    // ImageClipsAskOnceAndNeverForAMove depends on it.
    int32_t viewKind() override { return 5; }
    // The clip itself follows its lens; nothing to do here.
    void moveBy(int32_t, int32_t) override {}
    void rotate(float, const FLOAT_POINT &) override {}
    void rotate(float, const LONG_POINT &) override {}
    // Reports an empty box: edges are inclusive, so right = -1 with left = 0 gives a width of -1 -
    // 0 + 1 = 0. Each of the three number pointers may be null and is then skipped.
    void viewRenderedBBox(BBOX &box, int16_t *extra, int32_t *brush, int32_t *spare) override
    {
        box = BBOX(0, 0, -1, -1);
        for (int16_t *p : {extra})
            if (p != nullptr)
                *p = 0;
        for (int32_t *p : {brush, spare})
            if (p != nullptr)
                *p = 0;
    }
    void replayOn(PICTURE *) override {}
    // The operation handed to recordOp is a local of recordClip, so whatever outlives that call
    // has to be a heap object such as the one made here. The flag, which may be null, tells the
    // caller that the copy is new.
    void duplicate(OP_RASTER_MGR *, BRED_OP **copy_ptr, Boolean *is_new_ptr) override
    {
        *copy_ptr = new CLIP_LIKE_OP();
        if (is_new_ptr != nullptr)
            *is_new_ptr = TRUE;
    }
};

class TransformBase : public TransformPictureTest {
protected:
    // Records an image clip in the lens. A failing ASSERT here returns from this helper alone, so
    // the calling test would still run on.
    void recordClip(LENS *lens)
    {
        CLIP_LIKE_OP clip;
        BRED_OP *copy = nullptr;
        lens->recordOp(&clip, nullptr, &copy);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
    // Looks the band up by address among the shapes in list 1 of the rubber band layer. The
    // pointer is compared but not followed, and a missing list counts as not shown.
    bool bandShown(GEOM_COMP *band)
    {
        const std::vector<GEOM_COMP *> *shapes = picture->viewRbandLayer()->viewShapeList(1);
        return shapes != nullptr && std::find(shapes->begin(), shapes->end(), band) != shapes->end();
    }
};

// Pins the body layout that stored records share: flag at 44, tag at 48, centre x at 52 and centre
// y at 56. Moving any of them would change how existing records read.
TEST_F(TransformBase, StoredCentreAndFlagSitAtTheirOffsets)
{
    ROTATE_OP op;
    FLOAT_POINT centre(12.5f, -3.25f);
    centre.tag = 0x1234;
    op.setCentre(centre);
    op.setAboutItself(TRUE);
    const unsigned char *body = op.viewBody();
    EXPECT_EQ(body[44], 1);
    // The tag is stored low byte first, so 0x1234 gives 0x34 and then 0x12.
    EXPECT_EQ(body[48], 0x34);
    EXPECT_EQ(body[49], 0x12);
    float x = 0, y = 0;
    memcpy(&x, body + 52, 4);
    memcpy(&y, body + 56, 4);
    EXPECT_EQ(x, 12.5f);
    EXPECT_EQ(y, -3.25f);
    // Scaling about an anchor moves the centre: c' = c f + a - f a.
    op.scale(2.0f, 0.5f, FLOAT_POINT(10.0f, 1.0f));
    // Traced through the formula: x = 12.5 * 2 + 10 - 2 * 10 = 15, and y = -3.25 * 0.5 + 1 - 0.5 *
    // 1 = -1.125.
    EXPECT_FLOAT_EQ(op.viewCentre().x, 15.0f);
    EXPECT_FLOAT_EQ(op.viewCentre().y, -1.125f);
}

TEST_F(TransformBase, ConstraintModesOutsideTheFourBecomeFree)
{
    MOVE_OP op;
    // Modes 400 to 403 are kept; the values just outside, 399 and 404, as well as 0 and -1, fall
    // back to 403.
    const struct {
        int32_t given, kept;
    } cases[] = {{400, 400}, {401, 401}, {402, 402}, {403, 403}, {0, 403}, {399, 403}, {404, 403}, {-1, 403}};
    for (const auto &c : cases) {
        op.setConstraintMode(c.given);
        EXPECT_EQ(op.viewConstraintMode(), c.kept) << c.given;
    }
}

TEST_F(TransformBase, BaseOperationsWithoutATransformAreRefused)
{
    // A mask move stands in for the base here, since its replayRaster ends in the one of
    // TRANSFORM_OP, as the recorded place shows. That place is read before takePendingError, which
    // resets the error state; the reset also lets the second call be judged on its own error.
    MASK_MOVE_OP op;
    op.replayRaster(nullptr);
    EXPECT_STREQ(errorWhere[errorLevel], "TRANSFORM_OP::replayRaster( RASTER_OP *)");
    EXPECT_EQ(takePendingError(), ERR_INVALID_INVOCATION);
    op.__transformRegion(nullptr);
    EXPECT_EQ(takePendingError(), ERR_INVALID_INVOCATION);
}

TEST_F(TransformBase, EmptySelectionPreparesNothingAndReportsNothing)
{
    ROTATE_OP op;
    op.setEditor(editor.get());
    op._initTransformOp();
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(op.viewRubberBand(), nullptr);
}

// One lens: the band is a copy of its outline, turned about itself.  Several
// lenses: rotate (like move, shear, perspective) copies the last outline
// and centres on it; scale and flip frame all outlines in one box.
TEST_F(TransformBase, RubberBandFollowsTheSelectionAndTheTool)
{
    LENS *first = selectedLens(10, 10, 50, 30);
    {
        SCALE_OP scale;
        scale.setEditor(editor.get());
        scale._initTransformOp();
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        ASSERT_NE(scale.viewRubberBand(), nullptr);
        // The band must be a shape of its own: if it were the lens's outline, dragging the band
        // would already change the lens before the operation is performed.
        EXPECT_NE(scale.viewRubberBand(), first->viewRegion()->viewShape());
        EXPECT_TRUE(scale.isAboutItself());
        EXPECT_FALSE(scale.isSeveralItems());
        EXPECT_TRUE(bandShown(scale.viewRubberBand()));
        scale._clearRubberBands();
        EXPECT_FALSE(bandShown(scale.viewRubberBand()));
    }
    // The first lens stays selected, so from here on two lenses are selected and the tools must
    // treat them as several items.
    selectedLens(100, 60, 140, 100);
    struct BAND_CASE {
        const char *name;
        TRANSFORM_OP *op;
        FLOAT_BBOX band;
    };
    ROTATE_OP rotate;
    SCALE_OP scale;
    FLIP_OP flip;
    // FLOAT_BBOX takes top, left, right, bottom. The lens from (100, 60) to (140, 100) is
    // therefore written (60, 100, 140, 100), and the frame around both lenses is (10, 10, 140,
    // 100).
    const BAND_CASE cases[] = {
        {"rotate", &rotate, FLOAT_BBOX(60, 100, 140, 100)},
        {"scale", &scale, FLOAT_BBOX(10, 10, 140, 100)},
        {"flip", &flip, FLOAT_BBOX(10, 10, 140, 100)},
    };
    for (const BAND_CASE &c : cases) {
        SCOPED_TRACE(c.name);
        c.op->setEditor(editor.get());
        c.op->_initTransformOp();
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        ASSERT_NE(c.op->viewRubberBand(), nullptr);
        FLOAT_BBOX box;
        c.op->viewRubberBand()->viewBBox(box);
        EXPECT_EQ(box, c.band);
        EXPECT_TRUE(c.op->isSeveralItems());
        EXPECT_FALSE(c.op->isAboutItself());
        // The centre is the middle of the band: (120, 80) for rotate, which uses the last lens,
        // and (75, 55) for scale and flip, which use the common frame.
        EXPECT_FLOAT_EQ(c.op->viewCentre().x, (c.band.left + c.band.right) / 2);
        EXPECT_FLOAT_EQ(c.op->viewCentre().y, (c.band.top + c.band.bottom) / 2);
        c.op->_clearRubberBands();
    }
}

TEST_F(TransformBase, PresetCentreSurvivesPreparationAndASecondPreparationChangesNothing)
{
    selectedLens(10, 10, 50, 30);
    selectedLens(100, 60, 140, 100);
    ROTATE_OP op;
    // A centre is accepted only while placing is switched on. The second call comes after it is
    // switched off, so it answers FALSE and must leave (7, 9) in place.
    op.setCentrePlacing(TRUE);
    EXPECT_TRUE(op._placeCentre(FLOAT_POINT(7, 9)));
    op.setCentrePlacing(FALSE);
    EXPECT_FALSE(op._placeCentre(FLOAT_POINT(70, 90)));
    op.setEditor(editor.get());
    op._initTransformOp();
    ASSERT_NE(op.viewRubberBand(), nullptr);
    // Without the preset, rotating these two lenses would centre on the last one, at (120, 80).
    EXPECT_EQ(op.viewCentre().x, 7.0f);
    EXPECT_EQ(op.viewCentre().y, 9.0f);
    GEOM_COMP *band = op.viewRubberBand();
    op._initTransformOp();
    // The same pointer shows that the second preparation kept the existing band and did not build
    // another one over it.
    EXPECT_EQ(op.viewRubberBand(), band);
    op._clearRubberBands();
    // Clearing the start also forgets the preset, so the next use of the tool can choose its own
    // centre.
    op.clearTransformStart();
    EXPECT_FALSE(op.isCentrePreset());
}

// A lens that would end below one pixel is refused (message 4086, silent
// 10000) before any lens changes; 0.9375 pixels is still a pixel.
TEST_F(TransformBase, LensBelowOnePixelIsFoundBeforeAnyLensChanges)
{
    // The factors act on the narrow lens, which is 10 wide: 10 * 0.09375 = 0.9375 is accepted and
    // 10 * 0.09 = 0.9 is refused. The limit therefore lies between those two widths and not at
    // exactly 1.
    const struct {
        const char *name;
        float factor;
        bool refused;
    } cases[] = {{"0.9375 wide", 0.09375f, false}, {"0.9 wide", 0.09f, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        selection()->removeAll(FALSE);
        // The wide lens is selected first and would pass at either factor. If sizes were checked
        // lens by lens while scaling, it would already be changed when the narrow one is refused,
        // and the comparison with wideBefore would fail.
        LENS *wide = selectedLens(0, 0, 100, 100);
        LENS *narrow = selectedLens(150, 0, 160, 100);
        const FLOAT_BBOX wideBefore = outlineBox(wide);
        messages.shown.clear();
        SCALE_OP op;
        op.setFactors(c.factor, 1.0f);
        op.performOn(editor.get());
        const FLOAT_BBOX narrowAfter = outlineBox(narrow);
        if (c.refused) {
            EXPECT_EQ(takePendingError(), ERR_SILENT_ABORT);
            ASSERT_EQ(messages.shown.size(), 1u);
            // rfind with position 0 can match only at the start of the text, so a result of 0
            // means that the message begins with these words.
            EXPECT_EQ(messages.shown[0].text.rfind("Lens\nLens is too small.", 0), 0u);
            EXPECT_EQ(outlineBox(wide), wideBefore);
            EXPECT_FLOAT_EQ(narrowAfter.right - narrowAfter.left, 10.0f);
        } else {
            EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
            EXPECT_TRUE(messages.shown.empty());
            EXPECT_NEAR(narrowAfter.right - narrowAfter.left, 0.9375f, 1e-4f);
            EXPECT_NEAR(outlineBox(wide).right - outlineBox(wide).left, 9.375f, 1e-3f);
        }
    }
}

// Rotating lenses that hold image clips asks once however many there are;
// Cancel leaves them; moving them asks nothing.
TEST_F(TransformBase, ImageClipsAskOnceAndNeverForAMove)
{
    // Both lenses hold a clip, so a question asked per lens would show two messages where one is
    // expected.
    LENS *a = selectedLens(10, 10, 50, 30);
    LENS *b = selectedLens(100, 60, 140, 100);
    recordClip(a);
    recordClip(b);
    const FLOAT_BBOX before = outlineBox(a);
    ROTATE_OP rotate;
    rotate.setAngle(90);
    // Answer 1 is Cancel. The rotation then ends with the silent abort code and the outline stays
    // as it was.
    messages.answers = {1};
    rotate.performOn(editor.get());
    EXPECT_EQ(takePendingError(), ERR_SILENT_ABORT);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text.rfind("Transformation\nLens Contains Image Clip.", 0), 0u);
    EXPECT_EQ(outlineBox(a), before);

    // The host keeps adding to its list, so it is emptied before each run to count that run's
    // messages alone. No new answer is scripted for this second rotation, which must ask once more
    // and then go ahead.
    messages.shown.clear();
    rotate.performOn(editor.get());
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(outlineBox(a), before);

    messages.shown.clear();
    MOVE_OP move;
    // The clips are still in both lenses, so the silence comes from the kind of operation and not
    // from the lenses.
    move.setMoveTarget(5, 0, TRUE);
    move.performOn(editor.get());
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(TransformBase, SelectedRegionTransformsWithoutLenses)
{
    RECTANGLE *outline = new RECTANGLE(RECTANGLE::newArgs());
    outline->setCorners(FLOAT_POINT(20, 20), FLOAT_POINT(60, 40));
    REGION *region = new REGION(outline, REGION::newArgs());
    selection()->setRegion(region, FALSE);
    MOVE_OP move;
    move.setMoveTarget(5, -3, TRUE);
    move.performOn(editor.get());
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    FLOAT_BBOX box;
    region->viewShape()->viewBBox(box);
    // The target (5, -3) is an offset here: left 20 + 5 = 25, right 60 + 5 = 65, top 20 - 3 = 17,
    // bottom 40 - 3 = 37, written in the order top, left, right, bottom.
    EXPECT_EQ(box, FLOAT_BBOX(17, 25, 65, 37));
    // The test deletes the region itself, so it is taken out of the selection first; otherwise the
    // selection would be left holding a pointer to a freed object.
    selection()->removeRegion(region, FALSE);
    delete region;
}

} // namespace

namespace {

// An operation of an RTOP whose shape is a given box.
class SHAPED_OP : public BRED_OP {
public:
    explicit SHAPED_OP(const FLOAT_BBOX &box) : BRED_OP(newPersArgs(0, BRED_OP_BODY_END, 8)), shape(box) {}
    // Hands out a pointer to the operation's own member, which the caller must not delete and
    // which is valid only as long as the operation lives.
    void viewShape(GEOM_COMP **shape_ptr) override { *shape_ptr = &shape; }
    // Rebuilds the copy from the box of the shape, so the two operations share nothing and the
    // local original in the test may go away.
    void duplicate(OP_RASTER_MGR *, BRED_OP **copy_ptr, Boolean *is_new_ptr) override
    {
        FLOAT_BBOX box;
        shape.viewBBox(box);
        *copy_ptr = new SHAPED_OP(box);
        if (is_new_ptr != nullptr)
            *is_new_ptr = TRUE;
    }
    PIC_TEST_SHAPE shape;
};

// RTOPs share one rectangle whose right and bottom edges lie just under a
// pixel beyond their whole-pixel boxes, far from the origin too.
TEST_F(TransformBase, RtopsShareOneBoxJustUnderTheNextPixel)
{
    // The expected edges are the outermost ones of both boxes, top first in each FLOAT_BBOX: (1,
    // 2, 4, 3) and (2, 3, 5, 6) give left 2, top 1, right 5, bottom 6.
    const struct {
        FLOAT_BBOX first, second;
        float left, top, right, bottom;
    } cases[] = {
        {FLOAT_BBOX(1, 2, 4, 3), FLOAT_BBOX(2, 3, 5, 6), 2, 1, 5, 6},
        {FLOAT_BBOX(10, 20, 40, 30), FLOAT_BBOX(100, 150, 250, 190), 20, 10, 250, 190},
    };
    for (const auto &c : cases) {
        // The test owns the RTOPs and the selection gets plain pointers. The selection is
        // therefore emptied at the end of each pass, before this vector destroys them.
        std::vector<std::unique_ptr<RTOP>> rtops;
        for (const FLOAT_BBOX &box : {c.first, c.second}) {
            rtops.push_back(std::make_unique<RTOP>(RTOP::newArgs()));
            SHAPED_OP op(box);
            BRED_OP *copy = nullptr;
            rtops.back()->recordOp(&op, nullptr, &copy);
            selection()->addRtop(rtops.back().get(), FALSE);
        }
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        MOVE_OP move;
        move.setEditor(editor.get());
        move._initTransformOp();
        ASSERT_NE(move.viewRubberBand(), nullptr);
        FLOAT_BBOX band;
        move.viewRubberBand()->viewBBox(band);
        EXPECT_EQ(band.left, c.left);
        EXPECT_EQ(band.top, c.top);
        EXPECT_GT(band.right, c.right + 0.99f);
        // For a right edge of 250 the band must end between 250.99 and 251. Floats of that size
        // lie about 0.000015 apart, so a much smaller shortfall would round up to 251 and fail
        // here.
        EXPECT_LT(band.right, c.right + 1.0f);
        EXPECT_GT(band.bottom, c.bottom + 0.99f);
        EXPECT_LT(band.bottom, c.bottom + 1.0f);
        move._clearRubberBands();
        selection()->removeAll(FALSE);
    }
}

// The press pair of a double-click leaves a transform drag open: its
// release never reaches the editor.  Closing that editor takes down what
// the tool shows and leaves it nothing of the editor or its picture.
TEST_F(TransformBase, ADragLeftOpenEndsWithItsEditor)
{
    selectedLens(40, 40, 120, 100);
    // The tools are declared outside the loop and outlive each editor, so a pointer left in one of
    // them would dangle after its view is closed.
    ROTATE_OP rotate;
    MOVE_OP move;
    SCALE_OP scale;
    SHEAR_OP shear;
    PERSPECTIVE_OP perspective;
    const struct {
        const char *name;
        TRANSFORM_OP *op;
    } tools[] = {{"rotate", &rotate}, {"move", &move}, {"scale", &scale}, {"shear", &shear}, {"perspective", &perspective}};
    const std::vector<GEOM_COMP *> *listed = picture->viewRbandLayer()->viewShapeList(1);
    // This is a copy of the list and not a pointer to it, since the layer's own list changes while
    // a tool shows its band. Comparing with this state allows for shapes that were listed before
    // the first tool started.
    const std::vector<GEOM_COMP *> idle = listed != nullptr ? *listed : std::vector<GEOM_COMP *>();
    for (const auto &tool : tools) {
        // The press lands on (80, 70), the middle of the lens from (40, 40) to (120, 100).
        OPEN_GESTURE_VIEWS views(session.get(), picture.get(), tool.op, FLOAT_POINT(80, 70));
        ASSERT_FALSE(errorPending()) << tool.name << ": " << errorMessage[errorLevel];
        ASSERT_TRUE(views.view->isInProgress()) << tool.name;
        listed = picture->viewRbandLayer()->viewShapeList(1);
        ASSERT_TRUE(listed != nullptr && *listed != idle) << tool.name << " shows its band";

        views.closeView();
        EXPECT_FALSE(errorPending()) << tool.name << ": " << errorMessage[errorLevel];
        EXPECT_EQ(tool.op->viewEditor(), nullptr) << tool.name;
        EXPECT_EQ(tool.op->viewPicture(), nullptr) << tool.name;
        EXPECT_EQ(tool.op->viewRubberBand(), nullptr) << tool.name;
        listed = picture->viewRbandLayer()->viewShapeList(1);
        EXPECT_EQ(listed != nullptr ? *listed : std::vector<GEOM_COMP *>(), idle) << tool.name << " takes its band down";
        resetErrorState();
    }
    selection()->removeAll(FALSE);
}

} // namespace
