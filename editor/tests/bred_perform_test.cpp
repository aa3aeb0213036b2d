// An editor performing whole operations: the progress share the operation
// gets, browse-only editors, where the operation is recorded by the
// selection's mode, and picture-level operations that add up in one entry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/bred.h"
#include "editor/picture_state_ops.h"
#include "editor/session.h"
#include "editor/tests/session_folders_fixture.h"
#include "foundation/pers_linked_list.h"
#include "foundation/sm_file.h"
#include "foundation/ty_path.h"
#include "kernels/otype.h"
#include "picture/objects/lens.h"
#include "picture/picture/picture.h"
#include "picture/objects/picture_root.h"
#include "picture/objects/region.h"
#include "picture/objects/rtop.h"
#include "picture/objects/selection.h"
#include "picture/tests/picture_object_doubles.h"
#include "pixels/color.h"
#include "platform/progress_host.h"
#include "geometry/rectangle.h"
#include "editor/picture_rotation_merge.h"
#include "foundation/listed_members.h"

namespace {

// A stored test operation whose kind and answers are set; its copies keep
// them.
class KIND_TEST_OP : public TEST_OP {
public:
    explicit KIND_TEST_OP(int32_t kind = 0) : TEST_OP(newArgs()) { setKind(kind); }
    void setKind(int32_t kind) { putInt16(body, 70, int16_t(kind)); }
    int32_t viewKind() override { return getInt16(body, 70); }
    Boolean isEditing() override { return editing; }
    Boolean recordsOnCompletion() override { return records; }
    Boolean isPictureOp() override { return pictureOp; }
    void replayOn(PICTURE *) override { ++replayed; }
    void performOn(BRED *) override
    {
        ++performed;
        if (fail)
            reportError(-9, "the operation failed", "KIND_TEST_OP::performOn( )");
    }
    void duplicate(OP_RASTER_MGR *, BRED_OP **copy_ptr, Boolean *is_new_ptr) override
    {
        KIND_TEST_OP *copy = new KIND_TEST_OP(viewKind());
        std::memcpy(copy->viewBody() + 40, body + 40, size_t(TEST_OP_BODY - 40));
        _copyTo(copy);
        if (is_new_ptr != nullptr)
            *is_new_ptr = TRUE;
        *copy_ptr = copy;
    }
    Boolean editing = TRUE;
    Boolean records = TRUE;
    Boolean pictureOp = FALSE;
    Boolean fail = FALSE;
    int performed = 0;
    int replayed = 0;
};

class BredPerform : public SessionFoldersTest {
protected:
    void SetUp() override
    {
        SessionFoldersTest::SetUp();
        registerPictureTestTypes();
        installProgressHost(&host);
        session = std::make_unique<SESSION>();
        ASSERT_FALSE(errorPending());
    }
    void TearDown() override
    {
        resetErrorState();
        editors.clear();
        if (session != nullptr)
            session->setCurrentBred(nullptr);
        for (auto &picture : pictures) {
            picture->flush();
            picture->forceClose();
        }
        pictures.clear();
        session.reset();
        installProgressHost(nullptr);
        SessionFoldersTest::TearDown();
    }

    // A new white picture with its editor, current.
    BRED *open(const std::string &name)
    {
        TY_PATH path(dir.path(name).c_str());
        pictures.push_back(std::make_unique<PICTURE>(&path));
        RGB_COLOR white(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        white.setRGB(1, 1, 1);
        pictures.back()->create(32, 24, OTYPE_RGBA, 72.0f, &white);
        editors.push_back(std::make_unique<BRED>(pictures.back().get()));
        session->setCurrentBred(editors.back().get());
        return editors.back().get();
    }
    LENS *addLens(PICTURE *picture, const BBOX &box)
    {
        REGION *region = new REGION(
            new RECTANGLE(LONG_POINT(box.left, box.top), LONG_POINT(box.right, box.bottom), RECTANGLE::newArgs()),
            REGION::newArgs());
        LENS *lens = nullptr;
        picture->PICTURE::addLens(region, &lens);
        return lens;
    }
    SELECTION *selectionOf(PICTURE *picture)
    {
        SELECTION *selection = nullptr;
        picture->viewSelection(&selection);
        return selection;
    }
    int32_t rootOpCount(PICTURE *picture)
    {
        PICTURE_ROOT *root = nullptr;
        picture->viewPictureRoot(&root);
        PERS_LINKED_LIST *ops = nullptr;
        root->viewOpList(&ops);
        return ops != nullptr ? ops->viewCount() : -1;
    }
    // The report line a step gives the share.
    std::string shareLine(float share)
    {
        RECORDING_PROGRESS_HOST reference;
        installProgressHost(&reference);
        session->beginProgress(0, "reference");
        session->beginProgressStep();
        session->reportProgress(share);
        std::string line = reference.calls.back();
        session->closeAllProgress();
        installProgressHost(&host);
        return line;
    }

    // One edit as the editor makes it: a soft commit opens its level.
    static int32_t graphicCount(PICTURE *picture)
    {
        GRAPHIC_LIST *graphics = nullptr;
        picture->_viewGraphicList(&graphics);
        return graphics != nullptr ? graphics->viewCount() : -1;
    }
    void edit(PICTURE *picture)
    {
        picture->softCommit();
        RTOP *rtop = nullptr;
        picture->addRtop(&rtop);
    }

    RECORDING_PROGRESS_HOST host;
    std::unique_ptr<SESSION> session;
    std::vector<std::unique_ptr<PICTURE>> pictures;
    std::vector<std::unique_ptr<BRED>> editors;
};

// The operation's share of the step: 0.7 with groups or several items
// selected, the rest being left to recording them; else all of it.
TEST_F(BredPerform, PerformingShareBySelection)
{
    struct CASE {
        const char *name;
        int lenses;
        float share;
    } const cases[] = {{"nothing", 0, 1.0f}, {"one lens", 1, 1.0f}, {"several", 2, 0.7f}};
    int n = 0;
    for (const CASE &k : cases) {
        SCOPED_TRACE(k.name);
        BRED *editor = open("share" + std::to_string(n++) + ".tsy");
        PICTURE *picture = editor->viewPicture();
        for (int i = 0; i < k.lenses; ++i)
            selectionOf(picture)->addLens(addLens(picture, BBOX(2 * i, 2 * i, 2 * i + 5, 2 * i + 5)), FALSE);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " " << errorWhere[errorLevel];
        const std::string expected = shareLine(k.share);
        host.calls.clear();
        KIND_TEST_OP op(3);
        op.records = FALSE;
        editor->perform(&op);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " " << errorWhere[errorLevel];
        EXPECT_EQ(op.performed, 1);
        bool found = false;
        for (const std::string &call : host.calls)
            found = found || call == expected;
        EXPECT_TRUE(found) << expected;
        EXPECT_EQ(session->viewSlot(12), nullptr);
        EXPECT_FALSE(editor->isInProgress());
    }
}

// A browse-only editor refuses editing operations and performs the others.
TEST_F(BredPerform, BrowseOnlyEditorRefusesEditing)
{
    BRED *editor = open("browse.tsy");
    editor->setBrowseOnly(TRUE);
    KIND_TEST_OP editing(3);
    editor->perform(&editing);
    EXPECT_EQ(errorCode[errorLevel], 6900);
    EXPECT_STREQ(errorMessage[errorLevel], "Sorry! Cannot edit through a browser.");
    EXPECT_EQ(editing.performed, 0);
    resetErrorState();
    EXPECT_FALSE(editor->isInProgress());
    EXPECT_EQ(session->viewSlot(12), nullptr);
    EXPECT_EQ(host.calls.back(), "end");

    KIND_TEST_OP viewing(76);
    viewing.editing = FALSE;
    viewing.records = FALSE;
    editor->perform(&viewing);
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(viewing.performed, 1);
}

// Where a performed operation is recorded: a new RTOP with nothing
// selected, the selected lens, every selected lens; a selection of RTOPs
// is no mode to record into.
TEST_F(BredPerform, RecordingBySelectionMode)
{
    BRED *editor = open("record.tsy");
    PICTURE *picture = editor->viewPicture();
    KIND_TEST_OP op(3);
    op.setRenderedBox(BBOX(1, 1, 4, 4), 0, 0);
    editor->perform(&op);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " " << errorWhere[errorLevel];
    GRAPHIC_LIST *graphics = nullptr;
    picture->_viewGraphicList(&graphics);
    ASSERT_EQ(graphics->viewCount(), 1);
    GRAPHIC *first = nullptr;
    Boolean found = FALSE;
    graphics->viewFirst(&first, &found);
    ASSERT_TRUE(first->isRtop());
    EXPECT_EQ(first->viewOpCount(), 1);
    op.setKind(4);  // the prototype changes; the recorded copy does not
    BRED_OP *recorded = nullptr;
    first->viewOpList()->PERS_LINKED_LIST::viewFirst(reinterpret_cast<PERS_OBJECT **>(&recorded), &found);
    EXPECT_EQ(recorded->viewKind(), 3);

    LENS *a = addLens(picture, BBOX(2, 2, 8, 8));
    LENS *b = addLens(picture, BBOX(10, 10, 14, 14));
    selectionOf(picture)->addLens(a, FALSE);
    editor->perform(&op);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " " << errorWhere[errorLevel];
    EXPECT_EQ(a->viewOpCount(), 1);
    selectionOf(picture)->addLens(b, FALSE);
    editor->perform(&op);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " " << errorWhere[errorLevel];
    EXPECT_EQ(a->viewOpCount(), 2);
    EXPECT_EQ(b->viewOpCount(), 1);

    selectionOf(picture)->removeAll(FALSE);
    selectionOf(picture)->addRtop(static_cast<RTOP *>(first), FALSE);
    ASSERT_EQ(selectionOf(picture)->viewMode(), 5);
    editor->_record(&op);
    EXPECT_EQ(errorCode[errorLevel], -6900);
    EXPECT_STREQ(errorMessage[errorLevel], "Invalid selection mode.");
    resetErrorState();
    // Performed whole, a selection of RTOPs is cleared first and a new RTOP
    // takes the operation.
    editor->perform(&op);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " " << errorWhere[errorLevel];
    EXPECT_EQ(graphics->viewCount(), 4);
}

// Picture-level operations of kind 49 that follow each other on one
// picture leave one entry; another kind or another picture in between
// starts a new one.
TEST_F(BredPerform, MergingPictureLevelOperations)
{
    BRED *first = open("merge1.tsy");
    BRED *second = open("merge2.tsy");
    struct STEP {
        BRED *editor;
        int32_t kind;
        int32_t firstCount, secondCount;
    } const steps[] = {
        {first, 49, 1, 0}, {first, 49, 1, 0},  {second, 49, 1, 1}, {first, 49, 2, 1},
        {first, 7, 3, 1},  {first, 49, 4, 1},  {first, 49, 4, 1},
    };
    int n = 0;
    for (const STEP &step : steps) {
        SCOPED_TRACE(n++);
        session->setCurrentBred(step.editor);
        KIND_TEST_OP op(step.kind);
        op.pictureOp = TRUE;
        step.editor->perform(&op);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " " << errorWhere[errorLevel];
        EXPECT_EQ(rootOpCount(first->viewPicture()), step.firstCount);
        EXPECT_EQ(rootOpCount(second->viewPicture()), step.secondCount);
    }
}

// Skipping one operation of a lens marks the operation, not the lens, and
// replays from it; unskipping clears the mark; skipping what is already
// skipped through the selection changes nothing and replays nothing.
TEST_F(BredPerform, SkipMarks)
{
    BRED *editor = open("skip.tsy");
    PICTURE *picture = editor->viewPicture();
    LENS *lens = addLens(picture, BBOX(2, 2, 9, 9));
    KIND_TEST_OP op(3);
    op.setRenderedBox(BBOX(3, 3, 6, 6), 0, 0);
    BRED_OP *recorded = nullptr;
    lens->recordOp(&op, nullptr, &recorded);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " " << errorWhere[errorLevel];

    SKIP_OP skip;
    skip.setTarget(lens, recorded, TRUE);
    session->performOp(&skip);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " " << errorWhere[errorLevel];
    EXPECT_TRUE(isSkippedObject(recorded));
    EXPECT_FALSE(isSkippedObject(lens));
    BBOX roi;
    picture->viewReplayRoiBBox(&roi);
    EXPECT_FALSE(roi.isEmpty());

    skip.setTarget(lens, recorded, FALSE);
    session->performOp(&skip);
    EXPECT_FALSE(isSkippedObject(recorded));

    // Through the selection: the lens is marked once; a second skip finds
    // the mark set and replays nothing.
    selectionOf(picture)->addLens(lens, FALSE);
    skip.setOpList(nullptr, TRUE);
    session->performOp(&skip);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " " << errorWhere[errorLevel];
    EXPECT_TRUE(isSkippedObject(lens));
    picture->setReplayBBox(BBOX());
    const BBOX before = [&] { BBOX b; picture->viewReplayRoiBBox(&b); return b; }();
    skip.setOpList(nullptr, TRUE);
    session->performOp(&skip);
    BBOX after;
    picture->viewReplayRoiBBox(&after);
    EXPECT_EQ(after, before);

    // Redraw All clears every mark.
    SKIP_OP::redrawAll(editor);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " " << errorWhere[errorLevel];
    EXPECT_FALSE(isSkippedObject(lens));
}

// Revert discards every change since the picture was saved, whether the
// store holds one step or several: the saved graphics come back, the store
// reports no changes, and a second revert at the saved state keeps it.
TEST_F(BredPerform, RevertDiscardsEveryChangeSinceSaved)
{
    const struct {
        const char *name;
        int edits;
    } cases[] = {{"one edit", 1}, {"two edits", 2}, {"four edits", 4}};
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        BRED *editor = open("revert" + std::to_string(n++) + ".tsy");
        PICTURE *picture = editor->viewPicture();
        SM_FILE *store = picture->viewStore();
        ASSERT_NE(store, nullptr);
        edit(picture);
        picture->commit();
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " " << errorWhere[errorLevel];
        const int32_t saved = graphicCount(picture);
        ASSERT_EQ(saved, 1);
        for (int i = 0; i < c.edits; ++i)
            edit(picture);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        ASSERT_EQ(graphicCount(picture), saved + c.edits);
        Boolean modified = FALSE;
        store->isModified(&modified);
        ASSERT_TRUE(modified);

        REVERT_OP revert;
        session->performOp(&revert);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " " << errorWhere[errorLevel];
        EXPECT_EQ(graphicCount(picture), saved);
        store->isModified(&modified);
        EXPECT_FALSE(modified);
        session->performOp(&revert);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " " << errorWhere[errorLevel];
        EXPECT_EQ(graphicCount(picture), saved);
    }
}

// Undo takes the last edit back when the store can.
TEST_F(BredPerform, UndoTakesTheLastEditBack)
{
    BRED *editor = open("levels.tsy");
    PICTURE *picture = editor->viewPicture();
    SM_FILE *store = picture->viewStore();
    ASSERT_NE(store, nullptr);
    edit(picture);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    const int32_t before = graphicCount(picture);
    UNDO_OP undo;
    const Boolean could_undo = store->canUndo();
    session->performOp(&undo);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " " << errorWhere[errorLevel];
    if (could_undo)
        EXPECT_LT(graphicCount(picture), before);
    else
        EXPECT_EQ(graphicCount(picture), before);
}

// A drop shadow given to a lens: performed on the editor, a copy attached
// to the lens's region, the lens replayed; changing its settings replays
// the lens again over the old and the new shadow box.
TEST_F(BredPerform, ShadowOpsReplayTheLens)
{
    BRED *editor = open("shadow.tsy");
    PICTURE *picture = editor->viewPicture();
    LENS *lens = addLens(picture, BBOX(2, 2, 12, 12));
    KIND_TEST_OP painting(3);
    painting.setRenderedBox(BBOX(2, 2, 12, 12), 0, 0);
    BRED_OP *recorded = nullptr;
    lens->recordOp(&painting, nullptr, &recorded);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " " << errorWhere[errorLevel];
    auto *lens_op = static_cast<KIND_TEST_OP *>(recorded);

    KIND_TEST_OP shadow(5);
    shadow.setRenderedBox(BBOX(6, 6, 16, 16), 0, 0);
    SET_SHADOW_OP set;
    set.setShadow(lens, &shadow);
    const int replays_before = lens_op->replayed;
    set.performOn(editor);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " " << errorWhere[errorLevel];
    EXPECT_EQ(shadow.performed, 1);
    auto *attached = dynamic_cast<KIND_TEST_OP *>(lens->viewRegion()->viewShadowOp());
    ASSERT_NE(attached, nullptr);
    EXPECT_NE(attached, &shadow);
    EXPECT_GT(lens_op->replayed, replays_before);

    SHADOW_REDRAW_OP redraw;
    redraw.setLens(lens);
    attached->setRenderedBox(BBOX(0, 0, -1, -1), 0, 0);  // the shadow now covers nothing
    const int replays_mid = lens_op->replayed;
    redraw.performOn(editor);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " " << errorWhere[errorLevel];
    EXPECT_GT(lens_op->replayed, replays_mid);  // the old box is redrawn
    redraw.performOn(editor);  // one-shot: its pointers are cleared
    EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION);
    resetErrorState();
}

// A picture rotation: its angle, and copies that keep it.
class ANGLE_MERGE_TEST_OP : public KIND_TEST_OP, public PICTURE_ROTATION_MERGE {
public:
    explicit ANGLE_MERGE_TEST_OP(int32_t degrees) : KIND_TEST_OP(49), angle(degrees) { pictureOp = TRUE; }
    int32_t viewAngle() const override { return angle; }
    void addToAngle(int32_t degrees) override { angle += degrees; }
    void duplicate(OP_RASTER_MGR *, BRED_OP **copy_ptr, Boolean *is_new_ptr) override
    {
        auto *copy = new ANGLE_MERGE_TEST_OP(angle);
        _copyTo(copy);
        if (is_new_ptr != nullptr)
            *is_new_ptr = TRUE;
        *copy_ptr = copy;
    }
    int32_t angle;
};

// A rotation recorded right after another one is not lost: the listed one
// takes its angle on top of its own, with no reduction modulo 360.
TEST_F(BredPerform, AMergedPictureRotationKeepsBothAngles)
{
    BRED *editor = open("turns.tsy");
    for (int32_t degrees : {90, 270, 180}) {
        ANGLE_MERGE_TEST_OP op(degrees);
        editor->perform(&op);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " " << errorWhere[errorLevel];
    }
    EXPECT_EQ(rootOpCount(editor->viewPicture()), 1);
    PICTURE_ROOT *root = nullptr;
    editor->viewPicture()->viewPictureRoot(&root);
    PERS_LINKED_LIST *ops = nullptr;
    root->viewOpList(&ops);
    std::vector<ANGLE_MERGE_TEST_OP *> listed = listedMembers<ANGLE_MERGE_TEST_OP>(ops);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed.front()->viewAngle(), 540);
}

} // namespace
