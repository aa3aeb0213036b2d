// The selection box of the current picture: none, the whole picture, one
// region, lenses; truncated to whole pixels.
#include "effects/ty_utilities.h"

#include "editor/session.h"
#include "effects/tests/picture_fixtures.h"
#include "geometry/rectangle.h"
#include "picture/objects/lens.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"

namespace {

// Walks one 64 x 48 grey picture through the states a selection can be in, comparing the float
// box, and for the whole picture also the integer box, with what each state should give. The
// stages share one picture, session and selection, so their order matters: the session gets its
// picture after the first stage, and the selection is emptied before each new set goes in. The
// expected edges come from the lenses' and the selection's own boxes, with loose checks against
// the drawn coordinates.
class TySelectionBox : public PictureEffectTest {
protected:
    static REGION *tyBoxRegion(int32_t left, int32_t top, int32_t right, int32_t bottom)
    {
        return new REGION(new RECTANGLE(LONG_POINT(left, top), LONG_POINT(right, bottom), RECTANGLE::newArgs()),
                          REGION::newArgs());
    }
};

} // namespace

TEST_F(TySelectionBox, NoPictureWholePictureRegionAndLenses)
{
    TY_UTILITIES u;
    FLOAT_BBOX f;
    BBOX b;
    u.viewSelectionFloatBBox(&f);
    EXPECT_TRUE(f.isEmpty());
    // Pins the form of the empty box as well as isEmpty: its right edge is -1.
    EXPECT_EQ(f.right, -1.0f);

    TY_PATH path(temp.path("box.tsy").c_str());
    PICTURE *picture = greyPicture(&path);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    session->setCurrentPicture(picture);

    // Nothing selected: the picture, right and bottom short of the next
    // pixel, so that truncation stays inside the 64 x 48 picture.
    u.viewSelectionFloatBBox(&f);
    EXPECT_EQ(f.left, 0.0f);
    // A right edge of 63.99 or more truncates to 63, the last column; exactly 64 would give a
    // column outside the picture.
    EXPECT_GT(f.right, 63.99f);
    EXPECT_LT(f.right, 64.0f);
    EXPECT_GT(f.bottom, 47.99f);
    EXPECT_LT(f.bottom, 48.0f);
    u.viewSelectionBBox(&b);
    EXPECT_EQ(b.right, 63);
    EXPECT_EQ(b.bottom, 47);

    // Two lenses: the union of their boxes.
    LENS *a = nullptr, *c = nullptr;
    picture->PICTURE::addLens(tyBoxRegion(5, 6, 20, 16), &a);
    picture->PICTURE::addLens(tyBoxRegion(30, 2, 40, 10), &c);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    SELECTION *selection = nullptr;
    picture->viewSelection(&selection);
    ASSERT_NE(selection, nullptr);
    selection->removeAll(FALSE);
    selection->addLens(a, FALSE);
    selection->addLens(c, FALSE);
    ASSERT_EQ(selection->viewMode(), SELECTION_SEVERAL);
    FLOAT_BBOX fa, fc;
    a->viewRegionFloatBBox(fa);
    c->viewRegionFloatBBox(fc);
    u.viewSelectionFloatBBox(&f);
    // Top and right come from the second lens, left and bottom from the first, so the box of
    // either lens alone would fail.
    EXPECT_EQ(f.top, fc.top);
    EXPECT_EQ(f.left, fa.left);
    EXPECT_EQ(f.right, fc.right);
    EXPECT_EQ(f.bottom, fa.bottom);
    EXPECT_NEAR(f.left, 5.0f, 1.0f);
    EXPECT_NEAR(f.right, 40.0f, 1.0f);

    // One region: its own box.
    selection->removeAll(FALSE);
    REGION *region = tyBoxRegion(3, 4, 13, 9);
    picture->addRegion(region, FALSE);
    selection->setRegion(region, FALSE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    ASSERT_EQ(selection->viewMode(), SELECTION_REGION);
    u.viewSelectionFloatBBox(&f);
    EXPECT_EQ(f.left, selection->viewBBox().left);
    EXPECT_EQ(f.bottom, selection->viewBBox().bottom);
    EXPECT_NEAR(f.left, 3.0f, 1.0f);
    EXPECT_NEAR(f.bottom, 9.0f, 1.0f);

    selection->removeAll(FALSE);
    // The session lets go of the picture before it is deleted, so it is not left pointing at freed
    // memory.
    session->setCurrentPicture(nullptr);
    picture->close(FALSE);
    resetErrorState();
    delete picture;
}
