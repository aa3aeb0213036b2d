// A mask scene over a lens that the source picture's editor keeps working
// on: the lens reloaded by a second "Update", taken back by an undo or
// deleted while the scene is open; a lens of another picture; and a scene
// painted in fast mode.  Run under the address sanitizer these show any
// pointer to a lens that the source picture has let go.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "editor/bred.h"
#include "editor/delete_ops.h"
#include "editor/mask_scene_commands.h"
#include "editor/picture_state_ops.h"
#include "editor/session.h"
#include "editor/tests/plain_picture.h"
#include "editor/tests/session_folders_fixture.h"
#include "effects/editor_mask_scene_host.h"
#include "effects/library_start_up.h"
#include "effects/tests/mask_scene_test_helpers.h"
#include "foundation/error_slots.h"
#include "foundation/float_bbox.h"
#include "foundation/ty_path.h"
#include "geometry/rectangle.h"
#include "kernels/otype.h"
#include "picture/libraries/picture_directory.h"
#include "picture/objects/lens.h"
#include "picture/objects/op_layer.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/op_masks/lens_mask.h"
#include "picture/op_masks/mask.h"
#include "picture/picture/mask_scene.h"
#include "pixels/pix_store.h"
#include "tools/select_op.h"
#include "transforms/move_op.h"

#define ASSERT_NO_SCENE_FAULT_ERROR()                                                                                 \
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel]

namespace {

// A session over a white 60 x 50 source picture in an editor, the current
// one, with a lens over (10, 5)-(30, 20) selected in it; a folder for the
// scenes.
class MaskSceneLensFault : public SessionFoldersTest {
protected:
    void SetUp() override
    {
        SessionFoldersTest::SetUp();
        startUp.install();
        session = std::make_unique<SESSION>();
        ASSERT_NO_SCENE_FAULT_ERROR();
        source = openPicture("source.tsy");
        sourceEditor = std::make_unique<BRED>(source.get());
        session->setCurrentBred(sourceEditor.get());
        std::filesystem::create_directories(dir.path("scenes/"));
        TY_PATH folder(dir.path("scenes/").c_str());
        directory = std::make_unique<PICTURE_DIRECTORY>(&folder);
        ASSERT_NO_SCENE_FAULT_ERROR();
        source->PICTURE::addLens(maskSceneRectRegion(10, 5, 30, 20), &lens);
        source->softCommit();
        ASSERT_NE(lens, nullptr);
        selectOnly(lens);
        ASSERT_NO_SCENE_FAULT_ERROR();
    }
    void TearDown() override
    {
        resetErrorState();
        session->setCurrentBred(nullptr);
        sceneEditor.reset();
        scene.reset();
        sourceEditor.reset();
        for (std::unique_ptr<PICTURE> *picture : {&source, &other}) {
            if (*picture == nullptr)
                continue;
            (*picture)->flush();
            (*picture)->forceClose();
            picture->reset();
        }
        directory.reset();
        session.reset();
        resetErrorState();
        SessionFoldersTest::TearDown();
    }

    std::unique_ptr<PICTURE> openPicture(const char *name)
    {
        TY_PATH path(dir.path(name).c_str());
        auto picture = std::make_unique<PICTURE>(&path);
        createPlainPicture(*picture, 60, 50, 1.0f, 1.0f, 1.0f);
        return picture;
    }
    MASK_SCENE *openScene(LENS *edited, const char *name)
    {
        MASK_SCENE *made = nullptr;
        EDITOR_MASK_SCENE_HOST::createMaskScene(directory.get(), name, &made, sourceEditor.get(), edited);
        scene.reset(made);
        return made;
    }
    // The lens alone selected in the current editor, as the select tool
    // leaves it.
    void selectOnly(LENS *which)
    {
        SELECT_OP none;
        none.setSelectMode(SELECT_MODE_NONE);
        session->performOp(&none);
        SELECT_OP select;
        select.setLensMode(TRUE);
        select.setSelectMode(SELECT_MODE_ADD);
        select.setItem(which);
        if (!errorPending())
            session->performOp(&select);
    }
    Boolean isSelectedInSource(LENS *which)
    {
        SELECTION *selection = nullptr;
        source->viewSelection(&selection);
        Boolean selected = FALSE;
        if (selection != nullptr)
            selection->isLensSelected(which, &selected);
        return selected;
    }
    BBOX regionBox(LENS *which)
    {
        BBOX box;
        which->viewRegionBBox(box);
        return box;
    }

    LIBRARY_START_UP startUp;
    std::unique_ptr<SESSION> session;
    std::unique_ptr<PICTURE> source;
    std::unique_ptr<PICTURE> other;
    std::unique_ptr<BRED> sourceEditor;
    std::unique_ptr<PICTURE_DIRECTORY> directory;
    std::unique_ptr<MASK_SCENE> scene;
    std::unique_ptr<BRED> sceneEditor;
    LENS *lens = nullptr;
};

} // namespace

// The second "Update" loads the lens afresh: the scene, the source's lens
// list and the source's selection then all hold the lens the file gave,
// and the source editor goes on selecting, moving and deleting it.
TEST_F(MaskSceneLensFault, TheReloadedLensIsTheOneEveryoneHolds)
{
    MASK_SCENE *opened = openScene(lens, "twice.tsy");
    ASSERT_NO_SCENE_FAULT_ERROR();
    ASSERT_NE(opened, nullptr);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        performMaskSceneUpdate(opened);
        ASSERT_NO_SCENE_FAULT_ERROR();
        LENS *now = opened->viewLens();
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(maskSceneLensesOf(source.get()), std::vector<LENS *>{now});
        EXPECT_TRUE(isSelectedInSource(now));
        EXPECT_TRUE(now->viewRegion()->hasGrayMask());
    }
    LENS *now = opened->viewLens();

    selectOnly(now);
    ASSERT_NO_SCENE_FAULT_ERROR();
    EXPECT_TRUE(isSelectedInSource(now));

    const BBOX before = regionBox(now);
    MOVE_OP move;
    move.setMoveTarget(4, 3, TRUE);
    session->performOp(&move);
    ASSERT_NO_SCENE_FAULT_ERROR();
    LENS *moved = maskSceneLensesOf(source.get()).at(0);
    const BBOX after = regionBox(moved);
    EXPECT_EQ(after, BBOX(before.top + 3, before.left + 4, before.right + 4, before.bottom + 3));

    DELETE_SELECTION_OP remove;
    session->performOp(&remove);
    ASSERT_NO_SCENE_FAULT_ERROR();
    EXPECT_TRUE(maskSceneLensesOf(source.get()).empty());

    // Closing: the scene first, then the source's editor.
    scene.reset();
    session->setCurrentBred(nullptr);
    sourceEditor.reset();
    EXPECT_FALSE(errorPending());
}

// What the source's editor does between two updates stays: a move, and a
// move taken back by an undo (which reads the source's objects afresh, so
// the lens is found again by its id).  Once the lens is deleted in the
// source the update is refused and the source is left as it was.
TEST_F(MaskSceneLensFault, TheSourceEditorsWorkOutlivesTheNextUpdate)
{
    for (bool undone : {false, true}) {
        SCOPED_TRACE(undone ? "a move and its undo" : "a move");
        MASK_SCENE *opened = openScene(lens, undone ? "undone.tsy" : "moved.tsy");
        ASSERT_NO_SCENE_FAULT_ERROR();
        ASSERT_NE(opened, nullptr);
        performMaskSceneUpdate(opened);
        ASSERT_NO_SCENE_FAULT_ERROR();
        const BBOX before = regionBox(lens);

        MOVE_OP move;
        move.setMoveTarget(2, 0, TRUE);
        session->performOp(&move);
        ASSERT_NO_SCENE_FAULT_ERROR();
        if (undone) {
            UNDO_OP undo;
            session->performOp(&undo);
            ASSERT_NO_SCENE_FAULT_ERROR();
        }
        std::vector<LENS *> lenses = maskSceneLensesOf(source.get());
        ASSERT_EQ(lenses.size(), 1u);
        const BBOX left = regionBox(lenses[0]);
        EXPECT_EQ(left, undone ? before : BBOX(before.top, before.left + 2, before.right + 2, before.bottom));

        performMaskSceneUpdate(opened);
        ASSERT_NO_SCENE_FAULT_ERROR();
        lenses = maskSceneLensesOf(source.get());
        ASSERT_EQ(lenses.size(), 1u);
        EXPECT_EQ(opened->viewLens(), lenses[0]);
        EXPECT_EQ(regionBox(lenses[0]), left);
        EXPECT_TRUE(lenses[0]->viewRegion()->hasGrayMask());
        lens = lenses[0];
        scene.reset();
    }

    MASK_SCENE *opened = openScene(lens, "deleted.tsy");
    ASSERT_NO_SCENE_FAULT_ERROR();
    ASSERT_NE(opened, nullptr);
    selectOnly(lens);
    DELETE_SELECTION_OP remove;
    session->performOp(&remove);
    ASSERT_NO_SCENE_FAULT_ERROR();
    ASSERT_TRUE(maskSceneLensesOf(source.get()).empty());
    performMaskSceneUpdate(opened);
    EXPECT_FALSE(errorPending());
    opened->updateLens();
    EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION);
    resetErrorState();
    EXPECT_TRUE(maskSceneLensesOf(source.get()).empty());
    EXPECT_EQ(opened->viewLens(), nullptr);
}

// A lens of another picture is refused: nothing made, no file left in the
// folder, the other picture's lens untouched.
TEST_F(MaskSceneLensFault, ALensOfAnotherPictureIsRefused)
{
    other = openPicture("other.tsy");
    LENS *foreign = nullptr;
    other->PICTURE::addLens(maskSceneRectRegion(2, 2, 12, 12), &foreign);
    other->softCommit();
    ASSERT_NE(foreign, nullptr);
    LENS loose(maskSceneRectRegion(2, 2, 12, 12), LENS::newArgs());
    for (LENS *refused : {foreign, &loose}) {
        SCOPED_TRACE(refused == foreign ? "another picture's" : "in no picture");
        MASK_SCENE *made = reinterpret_cast<MASK_SCENE *>(this);
        EDITOR_MASK_SCENE_HOST::createMaskScene(directory.get(), "foreign.tsy", &made, sourceEditor.get(), refused);
        EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION);
        resetErrorState();
        EXPECT_EQ(made, nullptr);
        EXPECT_TRUE(std::filesystem::is_empty(dir.path("scenes/")));
        EXPECT_EQ(refused->viewRegion()->viewLensMask(), nullptr);
    }
    EXPECT_EQ(maskSceneLensesOf(other.get()), std::vector<LENS *>{foreign});
    // The editor's own lens is still taken.
    EXPECT_NE(openScene(lens, "own.tsy"), nullptr);
    ASSERT_NO_SCENE_FAULT_ERROR();
}

// Black painted on the scene lands in the lens's levels with "Update", all
// of it and at full size, in fast mode as well; the scene stays in the
// mode it was in.
TEST_F(MaskSceneLensFault, PaintInFastModeReachesTheLens)
{
    for (int32_t factor : {0, 2}) {
        SCOPED_TRACE(factor);
        MASK_SCENE *opened = openScene(lens, factor == 0 ? "full.tsy" : "fast.tsy");
        ASSERT_NO_SCENE_FAULT_ERROR();
        ASSERT_NE(opened, nullptr);
        sceneEditor = std::make_unique<BRED>(opened);
        session->setCurrentBred(sceneEditor.get());
        BBOX whole;
        opened->viewPictureBBox(whole);
        opened->setFastModeFactor(factor, whole, TRUE);
        ASSERT_NO_SCENE_FAULT_ERROR();
        ASSERT_EQ(opened->isInFastMode(), factor != 0 ? TRUE : FALSE);

        // Black over the scene's 2..7 x 2..9 and 12..15 x 3..5, each on a
        // lens selected there (two lenses: the scene is no longer a paste
        // region).
        EDITOR_MASK_SCENE_HOST painter(sourceEditor.get());
        for (const BBOX &box : {BBOX(2, 2, 8, 10), BBOX(3, 12, 16, 6)}) {
            LENS *painted = nullptr;
            opened->PICTURE::addLens(maskSceneRectRegion(box.left, box.top, box.right, box.bottom), &painted);
            ASSERT_NO_SCENE_FAULT_ERROR();
            selectOnly(painted);
            ASSERT_NO_SCENE_FAULT_ERROR();
            BRED_OP *black = nullptr;
            painter.makeBlackPaintOp(&black);
            ASSERT_NE(black, nullptr);
            std::unique_ptr<BRED_OP> owned(black);
            session->performOp(black);
            ASSERT_NO_SCENE_FAULT_ERROR();
        }

        performMaskSceneUpdate(opened);
        ASSERT_NO_SCENE_FAULT_ERROR();
        // The scene is 21 x 16 and white but for the black boxes.
        std::vector<int> expected;
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 21; ++x)
                expected.push_back((x >= 2 && x <= 7 && y >= 2 && y <= 9) || (x >= 12 && x <= 15 && y >= 3 && y <= 5)
                                       ? 0
                                       : 255);
        EXPECT_EQ(maskSceneLensLevels(opened->viewLens()), expected);
        EXPECT_EQ(opened->viewFastModeFactor(), factor);

        session->setCurrentBred(sourceEditor.get());
        sceneEditor.reset();
        scene.reset();
        lens->viewRegion()->removeLensMask();
    }
}

// A scene opened again after an update, before anything else is committed
// in the source, shows the levels that update wrote: they are the lens's
// levels as they are now, not as of the source's last commit.
TEST_F(MaskSceneLensFault, AReopenedSceneShowsTheLastUpdate)
{
    for (int32_t updates : {1, 2}) {
        SCOPED_TRACE(updates);
        MASK_SCENE *opened = openScene(lens, updates == 1 ? "once.tsy" : "twice.tsy");
        ASSERT_NO_SCENE_FAULT_ERROR();
        ASSERT_NE(opened, nullptr);
        sceneEditor = std::make_unique<BRED>(opened);
        session->setCurrentBred(sceneEditor.get());
        // Black over the scene's 3..9 x 4..6, on one of two lenses.
        LENS *painted = nullptr;
        opened->PICTURE::addLens(maskSceneRectRegion(3, 4, 10, 7), &painted);
        LENS *idle = nullptr;
        opened->PICTURE::addLens(maskSceneRectRegion(15, 1, 18, 3), &idle);
        ASSERT_NO_SCENE_FAULT_ERROR();
        selectOnly(painted);
        EDITOR_MASK_SCENE_HOST painter(sourceEditor.get());
        BRED_OP *black = nullptr;
        painter.makeBlackPaintOp(&black);
        ASSERT_NE(black, nullptr);
        std::unique_ptr<BRED_OP> owned(black);
        session->performOp(black);
        ASSERT_NO_SCENE_FAULT_ERROR();
        for (int32_t i = 0; i < updates; ++i) {
            performMaskSceneUpdate(opened);
            ASSERT_NO_SCENE_FAULT_ERROR();
        }
        session->setCurrentBred(sourceEditor.get());
        sceneEditor.reset();
        scene.reset();

        MASK_SCENE *again = openScene(lens, updates == 1 ? "once-again.tsy" : "twice-again.tsy");
        ASSERT_NO_SCENE_FAULT_ERROR();
        ASSERT_NE(again, nullptr);
        std::vector<int> expected;
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 21; ++x)
                expected.push_back(x >= 3 && x <= 9 && y >= 4 && y <= 6 ? 0 : 255);
        EXPECT_EQ(maskSceneLensLevels(lens), expected);
        // What the new scene shows: its working store's grey bytes.
        PIX_STORE *shown = nullptr;
        again->viewSrcPixStore(&shown);
        ASSERT_NE(shown, nullptr);
        BBOX box(0, 0, 20, 15);
        char *buffer = nullptr;
        shown->createPixelBuffer(OTYPE_GRAYA, box, &buffer);
        shown->fillPixelBuffer(OTYPE_GRAYA, box, buffer, TRUE);
        ASSERT_NO_SCENE_FAULT_ERROR();
        std::vector<int> greys;
        for (size_t i = 0; i < expected.size(); ++i)
            greys.push_back(static_cast<unsigned char>(buffer[2 * i + 1]));
        PIX_STORE::deletePixelBuffer(buffer);
        EXPECT_EQ(greys, expected);
        scene.reset();
        lens->viewRegion()->removeLensMask();
        source->softCommit();
    }
}
