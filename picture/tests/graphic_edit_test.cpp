// What a graphic does beyond appending a copy when it records a
// lens-transform op or a pending clip, and the resizing of its ops to
// another resolution.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "foundation/error_slots.h"
#include "foundation/pers_linked_list.h"
#include "picture/objects/graphic_op_roles.h"
#include "picture/objects/lens.h"
#include "picture/op_masks/lens_mask.h"
#include "picture/op_masks/mask.h"
#include "picture/objects/region.h"
#include "picture/tests/picture_object_doubles.h"
#include "picture/tests/mask_test_host.h"
#include "picture/tests/replay_test_support.h"
#include "picture/tests/picture_error_assert.h"


namespace {

using EVENTS = std::vector<std::string>;

// An op that can play both roles and answers the resize calls as set; it
// and its copies write what happens to them into one shared log.
class EDIT_TEST_OP : public BRED_OP, public LENS_TRANSFORM_SOURCE, public PENDING_CLIP {
public:
    explicit EDIT_TEST_OP(std::shared_ptr<EVENTS> log_to, std::string op_name)
        : BRED_OP(newPersArgs(11, 72, 8)), log(std::move(log_to)), name(std::move(op_name))
    {
    }
    ~EDIT_TEST_OP() override { log->push_back("delete " + name); }

    Boolean hasSourceShape() override { return sourceShape; }
    void bindSourceTo(GRAPHIC *graphic) override
    {
        log->push_back("bind " + name);
        boundTo = graphic;
        sourceShape = TRUE;
    }
    void freeSourceShape() override
    {
        log->push_back("free " + name);
        sourceShape = FALSE;
    }
    Boolean isClipPending() override { return pending; }
    void clearPendingClip() override { pending = FALSE; }
    void viewShape(GEOM_COMP **shape_ptr) override { *shape_ptr = shape; }
    Boolean needsMarkedStore() override { return marked; }
    void setZoomFactor(int32_t zoom_factor) override { log->push_back("zoom " + name + " " + std::to_string(zoom_factor)); }
    void updateMasks() override { log->push_back("update " + name); }
    Boolean interpolate(PERS_OBJECT_FILE *, PERS_OBJECT_FILE *, float fraction) override
    {
        log->push_back("interpolate " + name + " " + std::to_string(fraction));
        return interpolates;
    }
    void viewRenderedBBox(BBOX &box, int16_t *extra_margin_ptr, int32_t *brush_margin_ptr, int32_t *spare_ptr) override
    {
        box = BBOX(0, 0, -1, -1);
        *extra_margin_ptr = 0;
        *brush_margin_ptr = 0;
        *spare_ptr = 0;
    }

    void duplicate(OP_RASTER_MGR *, BRED_OP **copy_ptr, Boolean *is_new_ptr) override
    {
        log->push_back(std::string("duplicate ") + name + (sourceShape ? " with shape" : ""));
        if (failDuplicate) {
            reportError(-71, "copy failed", "EDIT_TEST_OP::duplicate");
            return;
        }
        EDIT_TEST_OP *copy = new EDIT_TEST_OP(log, name + "'");
        copy->pending = pending;
        copy->shape = shape;
        copy->marked = marked;
        _copyTo(copy);
        if (is_new_ptr != nullptr)
            *is_new_ptr = TRUE;
        *copy_ptr = copy;
    }
    void scaleUniform(PICTURE *, OP_RASTER_MGR *, float x_factor, float y_factor, const LONG_POINT &anchor,
                      BRED_OP **replacement_ptr) override
    {
        log->push_back("uniform " + name + " " + std::to_string(x_factor) + " " + std::to_string(y_factor) + " at " +
                       std::to_string(anchor.x) + "," + std::to_string(anchor.y));
        answerResize(replacement_ptr);
    }
    void scaleAt(PICTURE *, OP_RASTER_MGR *, const BBOX &box, float x_factor, float, const LONG_POINT &anchor,
                 BRED_OP **replacement_ptr) override
    {
        log->push_back("box " + name + " " + std::to_string(x_factor) + " " + std::to_string(box.left) + "-" +
                       std::to_string(box.right) + " at " + std::to_string(anchor.x) + "," + std::to_string(anchor.y));
        answerResize(replacement_ptr);
    }

    std::shared_ptr<EVENTS> log;
    std::string name;
    Boolean sourceShape = FALSE;
    GRAPHIC *boundTo = nullptr;
    Boolean pending = FALSE;
    GEOM_COMP *shape = nullptr;
    Boolean marked = FALSE;
    Boolean failDuplicate = FALSE;
    // Resizing hands back a new op of this name (none when empty), or fails.
    std::string replaceBy;
    Boolean replacementMarked = FALSE;
    Boolean failResize = FALSE;
    Boolean interpolates = FALSE;

private:
    void answerResize(BRED_OP **replacement_ptr)
    {
        *replacement_ptr = nullptr;
        if (failResize) {
            reportError(-72, "resize failed", "EDIT_TEST_OP::scale");
            return;
        }
        if (!replaceBy.empty()) {
            auto *replacement = new EDIT_TEST_OP(log, replaceBy);
            replacement->marked = replacementMarked;
            *replacement_ptr = replacement;
        }
    }
};

// A lens mask that logs its updates and interpolations into the same log.
class LOGGING_LENS_MASK : public LENS_MASK {
public:
    explicit LOGGING_LENS_MASK(std::shared_ptr<EVENTS> log_to) : LENS_MASK(newArgs()), log(std::move(log_to)) {}
    Boolean interpolateObjects(PERS_OBJECT_FILE *, PERS_OBJECT_FILE *, float fraction) override
    {
        log->push_back("interpolate mask " + std::to_string(fraction));
        return interpolates;
    }
    void updateMasks() override
    {
        log->push_back("update mask");
        LENS_MASK::updateMasks();
    }

    std::shared_ptr<EVENTS> log;
    Boolean interpolates = FALSE;
};

// A picture that records the edits it is told of and the damage noted.
class EDIT_TEST_PICTURE : public TEST_REPLAY_PICTURE {
public:
    void replayFromEdit(GRAPHIC *graphic, BRED_OP *first_op, const BBOX &edit_box, BBOX *roi_ptr, BBOX *clip_ptr,
                        Boolean keep_replay_box) override
    {
        edits.push_back({graphic, first_op, edit_box, keep_replay_box});
        *roi_ptr = BBOX(edit_box.top - 1, edit_box.left - 1, edit_box.right + 1, edit_box.bottom + 1);
        *clip_ptr = BBOX(edit_box.top - 2, edit_box.left - 2, edit_box.right + 2, edit_box.bottom + 2);
        if (failEdit)
            reportError(-73, "edit failed", "EDIT_TEST_PICTURE::replayFromEdit");
    }
    void noteDamage(const BBOX &damage, const BBOX &replay) override { damages.emplace_back(damage, replay); }

    struct EDIT {
        GRAPHIC *graphic;
        BRED_OP *firstOp;
        BBOX box;
        Boolean keep;
    };
    std::vector<EDIT> edits;
    std::vector<std::pair<BBOX, BBOX>> damages;
    Boolean failEdit = FALSE;
};

class GraphicEdit : public PageSessionTestOf<REPLAY_TEST_SESSION> {
protected:
    void SetUp() override
    {
        PageSessionTestOf<REPLAY_TEST_SESSION>::SetUp();
        registerPictureTestTypes();
        picture.box = BBOX(0, 0, 99, 99);
        session->currentPicture = &picture;
        outline = new PIC_TEST_SHAPE(FLOAT_BBOX(10.0f, 10.0f, 30.0f, 20.0f));
        region = new REGION(outline, REGION::newArgs());
        lens = new LENS(region, LENS::newArgs());
    }
    void TearDown() override
    {
        delete lens;
        delete region;
        PageSessionTestOf<REPLAY_TEST_SESSION>::TearDown();
    }

    std::vector<EDIT_TEST_OP *> ops()
    {
        std::vector<EDIT_TEST_OP *> found;
        PERS_OBJECT *member = nullptr;
        Boolean is_found = FALSE;
        PERS_LINKED_LIST *list = lens->viewOpList();
        for (list->viewFirst(&member, &is_found); is_found; list->viewNext(&member, &is_found))
            found.push_back(dynamic_cast<EDIT_TEST_OP *>(member));
        return found;
    }
    std::vector<std::string> names()
    {
        std::vector<std::string> found;
        for (EDIT_TEST_OP *op : ops())
            found.push_back(op != nullptr ? op->name : "?");
        return found;
    }

    std::shared_ptr<EVENTS> log = std::make_shared<EVENTS>();
    EDIT_TEST_PICTURE picture;
    PIC_TEST_SHAPE *outline = nullptr;
    REGION *region = nullptr;
    LENS *lens = nullptr;
};

// A lens-transform op without a source shape is bound to the graphic and
// duplicated with one, which is freed again whatever the duplicate did; an
// op that has its shape already keeps it.
TEST_F(GraphicEdit, LensTransformOpHasItsSourceShapeOnlyWhileItIsCopied)
{
    struct CASE {
        const char *label;
        Boolean hasShape;
        Boolean failCopy;
        EVENTS expected;
        Boolean shapeAfter;
        int32_t count;
    };
    const CASE cases[] = {
        {"no shape yet", FALSE, FALSE, {"bind t", "duplicate t with shape", "free t"}, FALSE, 1},
        {"shape already", TRUE, FALSE, {"duplicate t with shape"}, TRUE, 1},
        {"copy fails", FALSE, TRUE, {"bind t", "duplicate t with shape", "free t"}, FALSE, 0},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.label);
        log->clear();
        EDIT_TEST_OP op(log, "t");
        op.sourceShape = c.hasShape;
        op.failDuplicate = c.failCopy;
        BRED_OP *copy = reinterpret_cast<BRED_OP *>(&op);
        lens->recordOp(&op, nullptr, &copy);
        EXPECT_EQ(errorPending() ? TRUE : FALSE, c.failCopy);
        resetErrorState();
        EXPECT_EQ(*log, c.expected);
        EXPECT_EQ(op.sourceShape, c.shapeAfter);
        EXPECT_EQ(op.boundTo, c.hasShape ? nullptr : static_cast<GRAPHIC *>(lens));
        EXPECT_EQ(copy == nullptr, c.failCopy);
        EXPECT_EQ(lens->viewOpCount(), c.count);
        for (EDIT_TEST_OP *recorded : ops())
            lens->removeOp(recorded);
    }
}

// A recorded clip with its pending flag has the current picture replay
// from this edit over its shape's box; the damage the picture reports is
// noted and the copy loses the flag (the op recorded keeps its own).
TEST_F(GraphicEdit, PendingClipReplaysItsBoxAndNotesTheDamage)
{
    PIC_TEST_SHAPE clip_shape(FLOAT_BBOX(5.0f, 6.0f, 40.5f, 25.9f));
    EDIT_TEST_OP clip(log, "c");
    clip.pending = TRUE;
    clip.shape = &clip_shape;
    BRED_OP *copy = nullptr;
    lens->recordOp(&clip, nullptr, &copy);
    ASSERT_NO_PICTURE_ERROR();
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(picture.edits.size(), 1u);
    const BBOX box(5, 6, 40, 25);
    EXPECT_EQ(picture.edits[0].graphic, lens);
    EXPECT_EQ(picture.edits[0].firstOp, nullptr);
    EXPECT_EQ(picture.edits[0].box, box);
    EXPECT_FALSE(picture.edits[0].keep);
    ASSERT_EQ(picture.damages.size(), 1u);
    EXPECT_EQ(picture.damages[0].first, BBOX(4, 5, 41, 26));
    EXPECT_EQ(picture.damages[0].second, BBOX(3, 4, 42, 27));
    EXPECT_FALSE(dynamic_cast<EDIT_TEST_OP *>(copy)->pending);
    EXPECT_TRUE(clip.pending);

    // Not pending, or pending without a shape: no replay; the flag goes.
    struct CASE {
        const char *label;
        Boolean pending;
        GEOM_COMP *shape;
    };
    const CASE quiet[] = {{"not pending", FALSE, &clip_shape}, {"no shape", TRUE, nullptr}};
    for (const CASE &c : quiet) {
        SCOPED_TRACE(c.label);
        EDIT_TEST_OP other(log, "q");
        other.pending = c.pending;
        other.shape = c.shape;
        lens->recordOp(&other, nullptr, &copy);
        ASSERT_NO_PICTURE_ERROR();
        EXPECT_EQ(picture.edits.size(), 1u);
        EXPECT_FALSE(dynamic_cast<EDIT_TEST_OP *>(copy)->pending);
    }

    // Without a current picture the clip is recorded and loses its flag.
    session->currentPicture = nullptr;
    lens->recordOp(&clip, nullptr, &copy);
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_FALSE(dynamic_cast<EDIT_TEST_OP *>(copy)->pending);
    EXPECT_EQ(picture.edits.size(), 1u);
    EXPECT_EQ(lens->viewOpCount(), 4);
}

// A failed replay of the clip leaves no copy behind: not in the list, not
// handed back, deleted.
TEST_F(GraphicEdit, FailedClipReplayTakesTheCopyOut)
{
    PIC_TEST_SHAPE clip_shape(FLOAT_BBOX(5.0f, 6.0f, 40.0f, 25.0f));
    EDIT_TEST_OP clip(log, "c");
    clip.pending = TRUE;
    clip.shape = &clip_shape;
    picture.failEdit = TRUE;
    BRED_OP *copy = reinterpret_cast<BRED_OP *>(&clip);
    lens->recordOp(&clip, nullptr, &copy);
    ASSERT_TRUE(errorPending());
    EXPECT_EQ(errorCode[errorLevel], -73);
    resetErrorState();
    EXPECT_EQ(copy, nullptr);
    EXPECT_EQ(lens->viewOpCount(), 0);
    EXPECT_EQ(log->back(), "delete c'");
    EXPECT_TRUE(picture.damages.empty());
}

// Resizing scales the region about the anchor and asks each op in turn;
// replacements take their op's place, owned by the graphic, and the op they
// replace is deleted; the marked-store flag follows the ops now held.
TEST_F(GraphicEdit, ResizeAsksEachOpAndTakesReplacements)
{
    for (const char *name : {"a", "b", "c"}) {
        EDIT_TEST_OP op(log, name);
        BRED_OP *copy = nullptr;
        lens->recordOp(&op, nullptr, &copy);
        ASSERT_NO_PICTURE_ERROR();
    }
    ops()[1]->replaceBy = "B";
    ops()[1]->replacementMarked = TRUE;
    BBOX ignored;
    lens->viewOpBBox(&picture, ignored);
    ASSERT_NO_PICTURE_ERROR();
    ASSERT_TRUE(lens->areBoxesValid());
    ASSERT_FALSE(lens->isMarkedStore());
    log->clear();

    const LONG_POINT anchor(7, 9);
    lens->resizeOps(2.0f, &picture, nullptr, &anchor);
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_EQ(*log, (EVENTS{"uniform a' 2.000000 2.000000 at 7,9", "uniform b' 2.000000 2.000000 at 7,9",
                            "delete b'", "uniform c' 2.000000 2.000000 at 7,9"}));
    EXPECT_EQ(names(), (std::vector<std::string>{"a'", "B", "c'"}));
    EXPECT_EQ(ops()[1]->viewRef1(), lens);
    EXPECT_TRUE(lens->isMarkedStore());
    EXPECT_FALSE(lens->areBoxesValid());
    EXPECT_EQ(outline->scales, 1);

    // Without an anchor the picture's top-left corner is taken; the box
    // form hands its box on.
    picture.box = BBOX(3, 4, 50, 60);
    log->clear();
    lens->resizeOps(0.5f, &picture, nullptr, BBOX(0, 11, 22, 33), nullptr);
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_EQ(*log, (EVENTS{"box a' 0.500000 11-22 at 4,3", "box B 0.500000 11-22 at 4,3",
                            "box c' 0.500000 11-22 at 4,3"}));
    // No picture: the origin.
    log->clear();
    lens->resizeOps(3.0f, nullptr, nullptr, nullptr);
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_EQ(log->front(), "uniform a' 3.000000 3.000000 at 0,0");
    EXPECT_EQ(outline->scales, 3);
}

// Factors that are not finite and above 0 are refused before anything is
// touched; an op that fails stops the walk with its error.
TEST_F(GraphicEdit, ResizeRefusesBadFactorsAndStopsAtAFailingOp)
{
    for (const char *name : {"a", "b"}) {
        EDIT_TEST_OP op(log, name);
        BRED_OP *copy = nullptr;
        lens->recordOp(&op, nullptr, &copy);
    }
    log->clear();
    const float bad[] = {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity()};
    for (float factor : bad) {
        SCOPED_TRACE(factor);
        lens->resizeOps(factor, &picture, nullptr, nullptr);
        ASSERT_TRUE(errorPending());
        EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION);
        resetErrorState();
        lens->resizeOps(factor, &picture, nullptr, BBOX(0, 0, 1, 1), nullptr);
        EXPECT_TRUE(errorPending());
        resetErrorState();
    }
    EXPECT_TRUE(log->empty());
    EXPECT_EQ(outline->scales, 0);

    ops()[0]->failResize = TRUE;
    ops()[0]->replaceBy = "A";
    lens->resizeOps(2.0f, &picture, nullptr, nullptr);
    ASSERT_TRUE(errorPending());
    EXPECT_EQ(errorCode[errorLevel], -72);
    resetErrorState();
    EXPECT_EQ(*log, (EVENTS{"uniform a' 2.000000 2.000000 at 0,0"}));
    EXPECT_EQ(names(), (std::vector<std::string>{"a'", "b'"}));
}

// The region's lens mask takes the zoom factor with the ops (its grey mask
// makes or drops its reduced copy) and is brought up to date after them.
TEST_F(GraphicEdit, LensMaskTakesTheZoomFactorAndUpdatesAfterTheOps)
{
    MASK_TEST_HOST host;
    auto *mask = new LOGGING_LENS_MASK(log);
    std::unique_ptr<RASTER_FILE> source(makeMaskSource(4, 3, BBOX(0, 0, 3, 2), [](uint32_t, uint32_t) { return 200; }));
    mask->setGrayMask(nullptr, source.get(), FLOAT_POINT(0, 0));
    ASSERT_NO_PICTURE_ERROR();
    region->setRef(4, mask);
    MASK *grey = dynamic_cast<MASK *>(mask->viewGrayMask());
    ASSERT_NE(grey, nullptr);
    ASSERT_EQ(grey->viewReducedOutline(), nullptr);
    EDIT_TEST_OP op(log, "a");
    BRED_OP *copy = nullptr;
    lens->recordOp(&op, nullptr, &copy);
    log->clear();

    lens->setZoomFactor(4);
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_NE(grey->viewReducedOutline(), nullptr);
    EXPECT_NE(grey->viewReducedMask(), nullptr);
    lens->setZoomFactor(1);
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_EQ(grey->viewReducedOutline(), nullptr);
    EXPECT_EQ(*log, (EVENTS{"zoom a' 4", "zoom a' 1"}));

    log->clear();
    lens->updateMasks();
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_EQ(*log, (EVENTS{"update a'", "update mask"}));
}

// Between two versions the region interpolates first (when it is in both),
// then its lens mask, then each op that is not skipped; the graphic changed
// when any of them did.  A skipped
// graphic, or one missing from a version, asks nobody.
TEST_F(GraphicEdit, InterpolationAsksTheLensMaskAndTheOps)
{
    KEY_FRAME_FILES frames("graphic-frames-");
    auto *mask = new LOGGING_LENS_MASK(log);
    region->setRef(4, mask);
    for (const char *name : {"a", "b"}) {
        EDIT_TEST_OP op(log, name);
        BRED_OP *copy = nullptr;
        lens->recordOp(&op, nullptr, &copy);
    }
    LENS *other = new LENS(new REGION(new PIC_TEST_SHAPE(FLOAT_BBOX(0, 0, 5, 5)), REGION::newArgs()), LENS::newArgs());
    frames.first().addObject(lens);
    frames.second().addObject(other);
    ASSERT_NO_PICTURE_ERROR();
    ASSERT_EQ(lens->viewObjectId(), other->viewObjectId());
    std::vector<EDIT_TEST_OP *> recorded = ops();
    ASSERT_EQ(recorded.size(), 2u);

    struct CASE {
        const char *label;
        Boolean maskChanges, secondOpChanges, secondOpSkipped;
        EVENTS expected;
        Boolean changed;
    };
    const CASE cases[] = {
        {"nothing changes", FALSE, FALSE, FALSE,
         {"interpolate mask 0.250000", "interpolate a' 0.250000", "interpolate b' 0.250000"}, FALSE},
        {"the mask changes", TRUE, FALSE, FALSE,
         {"interpolate mask 0.250000", "interpolate a' 0.250000", "interpolate b' 0.250000"}, TRUE},
        {"an op changes", FALSE, TRUE, FALSE,
         {"interpolate mask 0.250000", "interpolate a' 0.250000", "interpolate b' 0.250000"}, TRUE},
        {"the changing op is skipped", FALSE, TRUE, TRUE, {"interpolate mask 0.250000", "interpolate a' 0.250000"},
         FALSE},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.label);
        mask->interpolates = c.maskChanges;
        recorded[1]->interpolates = c.secondOpChanges;
        recorded[1]->setSkipMark(c.secondOpSkipped);
        BBOX ignored;
        lens->viewOpBBox(&picture, ignored);
        log->clear();
        EXPECT_EQ(lens->interpolateObjects(&frames.first(), &frames.second(), 0.25f), c.changed);
        ASSERT_NO_PICTURE_ERROR();
        EXPECT_EQ(*log, c.expected);
        EXPECT_EQ(lens->areBoxesValid(), !c.changed);
    }
    recorded[1]->setSkipMark(FALSE);
    mask->interpolates = FALSE;
    recorded[1]->interpolates = FALSE;

    // Once the regions are in both versions the region moves towards its
    // counterpart: softness 0 to 8 at a quarter is 2.
    REGION *other_region = other->viewRegion();
    frames.first().addObject(region);
    frames.second().addObject(other_region);
    ASSERT_EQ(region->viewObjectId(), other_region->viewObjectId());
    EXPECT_FALSE(lens->interpolateObjects(&frames.first(), &frames.second(), 0.25f)) << "equal softness";
    other_region->setStoredSoftness(8);
    EXPECT_TRUE(lens->interpolateObjects(&frames.first(), &frames.second(), 0.25f));
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_EQ(region->viewStoredSoftness(), 2);

    log->clear();
    lens->setSkipMark(TRUE);
    EXPECT_FALSE(lens->interpolateObjects(&frames.first(), &frames.second(), 0.5f));
    lens->setSkipMark(FALSE);
    KEY_FRAME_FILES empty("graphic-frames-empty-");
    EXPECT_FALSE(lens->interpolateObjects(&frames.first(), &empty.second(), 0.5f));
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_TRUE(log->empty());
    // The graphics stay the test's: a file frees on unloading only what it
    // stored, and neither graphic's region or ops were.
    for (PERS_OBJECT *object : {static_cast<PERS_OBJECT *>(lens), static_cast<PERS_OBJECT *>(region)})
        frames.first().removeLoaded(object);
    for (PERS_OBJECT *object : {static_cast<PERS_OBJECT *>(other), static_cast<PERS_OBJECT *>(other_region)})
        frames.second().removeLoaded(object);
    delete other;
    delete other_region;
    delete lens;
    delete region;
    lens = nullptr;
    region = nullptr;
}

} // namespace
