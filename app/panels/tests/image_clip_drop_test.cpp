// An image clip laid into the current picture as a lens: the lens holds
// the clip's pixels in an image clip operation and comes out selected;
// without a picture or pixels nothing is laid.
#include "app/panels/dialogs/library_lists.h"
#include "app/panels/tests/picture_dialogs_fixture.h"
#include "foundation/error_slots.h"
#include "foundation/listed_members.h"
#include "paint/clip_op.h"
#include "picture/libraries/image_clip.h"
#include "geometry/geom_comp.h"
#include "picture/objects/lens.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"
#include "pixels/pix_store.h"

#include <memory>

namespace panels_test {
namespace {

// A clip is made from the pixels of one picture and laid into another, which must first be made
// current in the session. The outcome is read back from the target: its selection names the new
// lens, the lens's operation list holds the clip operation, and that operation holds the pixels.
// Refusals are told by a false result and an empty selection, without a pending error. The
// session's current picture is shared state, so the tests set it back to null at their end.
class ImageClipDrop : public PictureDialogFixture {
protected:
    // A clip holding the pixels of a picture of the size.
    std::unique_ptr<IMAGE_CLIP> clipOf(uint32_t width, uint32_t height)
    {
        PICTURE *pixels = makePicture("clip", width, height, OTYPE_RGBA, 200, 30, 30);
        pixels->open(FALSE, FALSE);
        PIX_STORE *store = nullptr;
        pixels->viewCurrPixStore(&store);
        OP_RASTER_MGR *mgr = nullptr;
        pixels->viewOpRasterMgr(&mgr);
        auto clip = std::make_unique<IMAGE_CLIP>(IMAGE_CLIP::newArgs());
        clip->createFrom(store, mgr, -1, -1);
        // An EXPECT, since ASSERT returns without a value and cannot be used in a function that
        // returns one.
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        return clip;
    }
    // A picture without a selection counts as having no selected lenses.
    static std::vector<LENS *> selectedLenses(PICTURE *picture)
    {
        SELECTION *selection = nullptr;
        picture->viewSelection(&selection);
        return selection != nullptr ? listedMembers<LENS>(&selection->viewLensList()) : std::vector<LENS *>{};
    }
};

TEST_F(ImageClipDrop, TheClipBecomesASelectedLensHoldingItsPixels)
{
    std::unique_ptr<IMAGE_CLIP> clip = clipOf(20, 10);
    PICTURE *picture = makePicture("target", 100, 80, OTYPE_RGBA, 255, 255, 255);
    session->setCurrentPicture(picture);
    // Left, top, right and bottom. The far corner lies 1/16 short of 30, so the area covers
    // columns 10 to 29 and rows 20 to 29, the clip's 20 by 10 pixels.
    const float corners[4] = {10.0f, 20.0f, 29.9375f, 29.9375f};
    ASSERT_TRUE(LayImageClipAsLens(clip.get(), corners)) << errorMessage[errorLevel];
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];

    const std::vector<LENS *> selected = selectedLenses(picture);
    // Guards the use of selected[0] below.
    ASSERT_EQ(selected.size(), 1u);
    SELECTION *selection = nullptr;
    picture->viewSelection(&selection);
    EXPECT_EQ(selection->viewMode(), SELECTION_LENS);
    const std::vector<BRED_OP *> ops = listedMembers<BRED_OP>(selected[0]->viewOpList());
    ASSERT_EQ(ops.size(), 1u);
    auto *clipOp = dynamic_cast<CLIP_OP *>(ops[0]);
    ASSERT_NE(clipOp, nullptr);
    PIX_STORE *held = clipOp->viewRaster();
    ASSERT_NE(held, nullptr);
    BBOX box;
    held->viewBBox(box);
    // Box edges are inclusive, so 20 by 10 pixels end at 19 and 9; the target's own pixels would
    // end at 99 and 79.
    EXPECT_EQ(box, BBOX(0, 0, 19, 9)) << "the clip's own pixels, not the picture's";
    BBOX lensBox;
    selected[0]->viewRegion()->viewShape()->viewBBox(lensBox);
    EXPECT_EQ(lensBox.left, 10);
    EXPECT_EQ(lensBox.top, 20);
    session->setCurrentPicture(nullptr);
}

TEST_F(ImageClipDrop, WithoutAPictureOrPixelsNothingIsLaid)
{
    const float corners[4] = {0.0f, 0.0f, 9.9375f, 9.9375f};
    std::unique_ptr<IMAGE_CLIP> clip = clipOf(10, 10);
    // Making the clip creates a picture but does not make it current, so this call still has none
    // to lay into.
    EXPECT_FALSE(LayImageClipAsLens(clip.get(), corners)) << "no current picture";
    PICTURE *picture = makePicture("target", 40, 40, OTYPE_RGBA, 255, 255, 255);
    session->setCurrentPicture(picture);
    // Never filled by createFrom, so it has no pixels even though a current picture is now there.
    IMAGE_CLIP empty(IMAGE_CLIP::newArgs());
    EXPECT_FALSE(LayImageClipAsLens(&empty, corners));
    EXPECT_TRUE(selectedLenses(picture).empty());
    EXPECT_FALSE(errorPending());
    session->setCurrentPicture(nullptr);
}

} // namespace
} // namespace panels_test
