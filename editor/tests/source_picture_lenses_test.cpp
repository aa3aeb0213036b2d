// The lenses that mark in a source picture where a lens effect draws from:
// a rectangle fitted from the current selection or taken from the source
// shape, a copy of the source shape, and clearing them again.
#include <gtest/gtest.h>

#include <string>

#include "editor/bred.h"
#include "editor/bred_list.h"
#include "editor/session.h"
#include "editor/source_pictures.h"
#include "editor/tests/message_session_fixture.h"
#include "foundation/error_slots.h"
#include "foundation/ty_path.h"
#include "geometry/controlled_str.h"
#include "geometry/rectangle.h"
#include "picture/libraries/picture_cache.h"
#include "picture/objects/lens.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/picture/mask_scene.h"
#include "picture/picture/picture.h"

namespace {

// Exercises the functions that attach lenses to source pictures and clear them, using pictures
// held in a live session. Tests usually put a white picture in a slot, call the function under
// test with a zero-based slot index, and read the outcome back from the picture's lens list, its
// selection's mode and the lens's box. Setup borrows the slot array from the session, so teardown
// has to empty the slots while the session still exists. The last test needs no slot: it follows a
// mask scene from clone source to closed editor.
class SourcePictureLenses : public MessageSessionTest {
protected:
    void SetUp() override
    {
        MessageSessionTest::SetUp();
        // A fatal failure in the base setup returns only from that function, so without this check
        // the lines below would go on with a session that may not be there.
        if (HasFatalFailure())
            return;
        sources = session->viewSourcePictures();
        ASSERT_NE(sources, nullptr);
    }
    void TearDown() override
    {
        // A test may end with an error still pending; it is dropped first so that the calls below
        // start with none.
        resetErrorState();
        session->setCurrentPicture(nullptr);
        sources->releaseAllSrcPictures();
        MessageSessionTest::TearDown();
    }

    // A white picture file of the size, listed in the session's cache.
    PICTURE *cachedPicture(const std::string &name, uint32_t width, uint32_t height)
    {
        PICTURE_CACHE *cache = nullptr;
        session->viewPictureCache(&cache);
        TY_PATH path(dir.path(name).c_str());
        PICTURE *picture = nullptr;
        Boolean isNew = FALSE;
        cache->getByPath(&path, &picture, &isNew);
        createWhitePicture(picture, width, height);
        EXPECT_FALSE(errorPending());
        return picture;
    }
    // A picture in slot 0 (source 1) under its own name.
    PICTURE *sourceInSlot(uint32_t width, uint32_t height)
    {
        PICTURE *picture = cachedPicture("source.tsy", width, height);
        // The slot gets the picture's path as its name as well as the picture itself. Clearing
        // passes over a slot without a name, so a source set without one would keep its lenses.
        sources->setSrcPictureAt(0, picture->viewFilePath()->viewString(), picture);
        EXPECT_FALSE(errorPending());
        return picture;
    }
    static LENS *addRectLens(PICTURE *picture, int32_t left, int32_t top, int32_t right, int32_t bottom)
    {
        REGION *region = new REGION(
            new RECTANGLE(LONG_POINT(left, top), LONG_POINT(right, bottom), RECTANGLE::newArgs()), REGION::newArgs());
        LENS *lens = nullptr;
        // The qualified name calls PICTURE's own addLens directly, bypassing any override in a
        // derived class.
        picture->PICTURE::addLens(region, &lens);
        return lens;
    }
    static int32_t lensCount(PICTURE *picture)
    {
        LENS_LIST *lenses = nullptr;
        picture->_viewLensList(&lenses);
        // A picture without a list gives -1, so a test that expects 0 passes only when there is a
        // list and it is empty.
        return lenses != nullptr ? lenses->viewCount() : -1;
    }
    static LENS *onlyLens(PICTURE *picture)
    {
        LENS_LIST *lenses = nullptr;
        picture->_viewLensList(&lenses);
        // Any count but one gives null, so a single null check in a test catches both a missing
        // lens and one left over from an earlier call.
        if (lenses == nullptr || lenses->viewCount() != 1)
            return nullptr;
        LENS *first = nullptr;
        Boolean found = FALSE;
        lenses->viewFirst(&first, &found);
        return found ? first : nullptr;
    }
    static SELECTION *selectionOf(PICTURE *picture)
    {
        SELECTION *selection = nullptr;
        picture->viewSelection(&selection);
        return selection;
    }
    PICTURE *currentPicture() const
    {
        PICTURE *current = nullptr;
        session->viewCurrentPicture(&current);
        return current;
    }
    static void expectBox(const FLOAT_BBOX &box, float left, float top, float right, float bottom)
    {
        EXPECT_FLOAT_EQ(box.left, left);
        EXPECT_FLOAT_EQ(box.top, top);
        EXPECT_FLOAT_EQ(box.right, right);
        EXPECT_FLOAT_EQ(box.bottom, bottom);
    }

    SRC_PICTURE_ARRAY *sources = nullptr;
};

TEST_F(SourcePictureLenses, AFittedRectangleIsTheSelectionScaledAndCentred)
{
    // The current picture is half the source's size; a 100 x 50 selection
    // becomes a 200 x 100 lens in the middle of the source picture.
    PICTURE *current = cachedPicture("current.tsy", 200, 150);
    LENS *selected = addRectLens(current, 20, 30, 120, 80);
    ASSERT_NE(selected, nullptr);
    selectionOf(current)->addLens(selected, FALSE);
    // Confirms the starting size, 120 - 20 = 100 by 80 - 30 = 50, so that a wrong result further
    // down can be put down to the fitting.
    const FLOAT_BBOX chosen = selectionOf(current)->viewBBox();
    ASSERT_FLOAT_EQ(chosen.right - chosen.left, 100.0f);
    ASSERT_FLOAT_EQ(chosen.bottom - chosen.top, 50.0f);
    session->setCurrentPicture(current);
    PICTURE *source = sourceInSlot(400, 300);

    // Fitting takes its rectangle from the current picture's selection, which is why the shape may
    // be null here and why the current picture has to be set beforehand.
    attachARectLens(sources, 0, nullptr, TRUE);
    ASSERT_FALSE(errorPending());
    LENS *lens = onlyLens(source);
    ASSERT_NE(lens, nullptr);
    FLOAT_BBOX box;
    lens->viewRegionFloatBBox(box);
    // The scale is 400 / 200 = 2, so 100 x 50 becomes 200 x 100. Centred on (200, 150) that spans
    // 100 to 300 across and 100 to 200 down; the selection's own offset of (20, 30) plays no part.
    expectBox(box, 100.0f, 100.0f, 300.0f, 200.0f);
    EXPECT_EQ(selectionOf(source)->viewMode(), SELECTION_LENS);
    EXPECT_EQ(currentPicture(), current);
    // The current picture's own lens stays where it was.
    EXPECT_EQ(lensCount(current), 1);
}

TEST_F(SourcePictureLenses, AnUnfittedRectangleIsTheSourceShapesBoxAndReplacesTheLast)
{
    PICTURE *source = sourceInSlot(64, 48);
    const FLOAT_POINT corners[3] = {FLOAT_POINT(5.0f, 6.0f), FLOAT_POINT(30.0f, 10.0f), FLOAT_POINT(12.0f, 40.0f)};
    CONTROLLED_STR shape(TRUE, corners, 3, CONTROLLED_STR::newArgs());
    attachARectLens(sources, 0, &shape, FALSE);
    // The second call must take away the lens of the first; if they added up, onlyLens would find
    // two and return null.
    attachARectLens(sources, 0, &shape, FALSE);
    ASSERT_FALSE(errorPending());
    LENS *lens = onlyLens(source);
    ASSERT_NE(lens, nullptr);
    FLOAT_BBOX box;
    lens->viewRegionFloatBBox(box);
    // The smallest and largest corner coordinates: x from 5 to 30, y from 6 to 40.
    expectBox(box, 5.0f, 6.0f, 30.0f, 40.0f);
    EXPECT_EQ(currentPicture(), nullptr);
}

TEST_F(SourcePictureLenses, AttachedLensesAreCopiesOfTheSourceShape)
{
    PICTURE *source = sourceInSlot(64, 48);
    const FLOAT_POINT corners[3] = {FLOAT_POINT(2.0f, 2.0f), FLOAT_POINT(20.0f, 4.0f), FLOAT_POINT(8.0f, 30.0f)};
    CONTROLLED_STR shape(TRUE, corners, 3, CONTROLLED_STR::newArgs());
    attachLenses(sources, 0, &shape);
    ASSERT_FALSE(errorPending());
    LENS *lens = onlyLens(source);
    ASSERT_NE(lens, nullptr);
    GEOM_COMP *outline = lens->viewRegion()->viewShape();
    ASSERT_NE(outline, nullptr);
    // The shape is a local of this test while the lens stays in the picture, so the lens needs an
    // outline of its own.
    EXPECT_NE(outline, &shape);
    FLOAT_BBOX box;
    outline->viewBBox(box);
    expectBox(box, 2.0f, 2.0f, 20.0f, 30.0f);
    EXPECT_EQ(selectionOf(source)->viewMode(), SELECTION_LENS);

    clearSrcLenses(sources, 0);
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(lensCount(source), 0);
    EXPECT_EQ(selectionOf(source)->viewMode(), SELECTION_NONE);
}

TEST_F(SourcePictureLenses, SlotsWithoutAPictureOrANameAreLeftAlone)
{
    const FLOAT_POINT corners[3] = {FLOAT_POINT(2.0f, 2.0f), FLOAT_POINT(20.0f, 4.0f), FLOAT_POINT(8.0f, 30.0f)};
    CONTROLLED_STR shape(TRUE, corners, 3, CONTROLLED_STR::newArgs());
    // A default picture has no name: clearing leaves its lenses.
    PICTURE *unnamed = sources->acquireSrcPicture(2, FALSE);
    ASSERT_NE(unnamed, nullptr);
    // Source number 2 lives at slot index 1, the slot the rectangle call below is aimed at; index
    // 5 has not been filled at all.
    ASSERT_NE(addRectLens(unnamed, 1, 1, 4, 4), nullptr);
    clearAllSrcLenses(sources);
    attachARectLens(sources, 1, &shape, FALSE);
    attachLenses(sources, 5, &shape);
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(lensCount(unnamed), 1);
    // Slot indexes run from 0 to 9, so these are the nearest values on either side. The error is
    // reset in each pass so that the second index is judged on its own.
    for (int32_t index : {-1, 10}) {
        clearSrcLenses(sources, index);
        EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION) << index;
        resetErrorState();
    }
}

} // namespace

namespace {

// A mask scene is a working picture: when its last editor closes it leaves
// the session and is deleted with its overlay.
TEST_F(SourcePictureLenses, TheLastEditorOfAMaskSceneTakesItAway)
{
    TY_PATH path(dir.path("scene.tsy").c_str());
    // Not deleted by the test: closing its only editor does that.
    auto *scene = new MASK_SCENE(&path);
    createWhitePicture(scene, 16, 12);
    ASSERT_FALSE(errorPending());
    session->setCloneSource(LONG_POINT(3, 4), scene, nullptr);
    BRED *view = new BRED(scene);
    session->viewBredList()->addAtEnd(view);
    session->setCurrentBred(view);
    session->closeBred(view);
    EXPECT_FALSE(errorPending());
    // Starts out as the scene, so a null afterwards must have been written by viewCloneSource. The
    // scene is gone by now, and the pointer is only compared, not followed.
    PICTURE *source = scene;
    session->viewCloneSource(nullptr, &source, nullptr);
    EXPECT_EQ(source, nullptr);
    EXPECT_EQ(session->viewBredList()->viewEditors().size(), 0u);
}

} // namespace
