// A real picture as the host of lenses made from shape sets: the region
// joins the picture's region layer, the lens its current op layer, and
// both are in the file after a commit and reopen.
#include <gtest/gtest.h>

#include <memory>

#include "foundation/tests/container_test_support.h"
#include "geometry/rectangle.h"
#include "kernels/otype.h"
#include "picture/objects/lens.h"
#include "picture/objects/op_layer.h"
#include "picture/picture/picture.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/region.h"
#include "picture/render_layers/region_layer.h"
#include "picture/objects/shape_set_conversions.h"
#include "picture/tests/picture_object_doubles.h"
#include "picture/tests/picture_test_session.h"
#include "picture/tests/replay_test_support.h"
#include "pixels/color.h"
#include "pixels/pix_store.h"
#include "shapesets/shape_set_cal.h"

namespace {

class PictureRegions : public ContainerTestOf<PICTURE_TEST_SESSION> {
protected:
    void SetUp() override
    {
        undoLevels = 4;
        ContainerTestOf<PICTURE_TEST_SESSION>::SetUp();
        registerPictureTestTypes();
    }

    std::unique_ptr<PICTURE> blank(const char *name)
    {
        TY_PATH path = pathOf(name);
        auto picture = std::make_unique<PICTURE>(&path);
        RGB_COLOR white(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        white.setRGB(1, 1, 1);
        picture->create(60, 50, OTYPE_RGBA, 72.0f, &white);
        return picture;
    }

    static LENS_LIST *lensesOf(PICTURE *picture)
    {
        OP_LAYER *layer = nullptr;
        viewCurrOpLayer(picture, &layer);
        LENS_LIST *lenses = nullptr;
        if (layer != nullptr)
            layer->viewLensList(&lenses);
        return lenses;
    }

    template <typename MEMBER, typename LIST> static MEMBER *firstOf(LIST *list)
    {
        MEMBER *first = nullptr;
        Boolean found = FALSE;
        list->viewFirst(&first, &found);
        return found ? first : nullptr;
    }

    static std::unique_ptr<SHAPE_SET_CAL> squareSet(int32_t left, int32_t top, int32_t side)
    {
        RECTANGLE square(LONG_POINT(left, top), LONG_POINT(left + side, top + side), RECTANGLE::newArgs());
        return std::make_unique<SHAPE_SET_CAL>(&square);
    }
};

// The whole round: made from a square set, listed in the region layer and
// as a lens, and the lens with its region's outline back after reopening.
TEST_F(PictureRegions, LensFromASetIsStoredWithItsRegion)
{
    auto picture = blank("lens.tsy");
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    REGION_LAYER *layer = picture->viewRegionLayer();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->viewRegionCount(), 0);

    auto set = squareSet(10, 12, 20);
    makeIntoALens(*set, picture.get());
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    ASSERT_EQ(layer->viewRegionCount(), 1);
    LENS_LIST *lenses = lensesOf(picture.get());
    ASSERT_NE(lenses, nullptr);
    ASSERT_EQ(lenses->viewCount(), 1);
    LENS *lens = firstOf<LENS>(lenses);
    ASSERT_NE(lens, nullptr);
    REGION *listed = firstOf<REGION>(layer->viewRegionList());
    EXPECT_EQ(lens->viewRegion(), listed);

    // The region's mask: full inside the square, clear well outside it.
    layer->updateAll();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    PIX_STORE *mask = nullptr;
    picture->viewRegionMaskStore(&mask);
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(maskAlphaAt(mask, 20, 22), 255);
    EXPECT_EQ(maskAlphaAt(mask, 2, 2), 0);
    EXPECT_EQ(maskAlphaAt(mask, 50, 40), 0);

    picture->commit();
    picture->close(TRUE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(layer->viewRegionCount(), 0) << "a closed picture lists no regions";

    picture->open(FALSE, FALSE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    lenses = lensesOf(picture.get());
    ASSERT_NE(lenses, nullptr);
    ASSERT_EQ(lenses->viewCount(), 1);
    lens = firstOf<LENS>(lenses);
    ASSERT_NE(lens, nullptr);
    ASSERT_NE(lens->viewRegion(), nullptr);
    FLOAT_BBOX box;
    lens->viewRegionFloatBBox(box);
    EXPECT_FLOAT_EQ(box.left, 10.0f);
    EXPECT_FLOAT_EQ(box.top, 12.0f);
    EXPECT_FLOAT_EQ(box.right, 30.0f);
    EXPECT_FLOAT_EQ(box.bottom, 32.0f);
    picture->close(FALSE);
}

// A border band becomes a second lens beside the first; a band of no
// width adds nothing; a region the picture cannot take is refused.
TEST_F(PictureRegions, BorderLensesAndRefusals)
{
    auto picture = blank("band.tsy");
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    auto set = squareSet(15, 15, 20);
    makeIntoALens(*set, picture.get());
    makeBorderLens(*set, picture.get(), 2.0f, 3.0f);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(picture->viewRegionLayer()->viewRegionCount(), 2);
    EXPECT_EQ(lensesOf(picture.get())->viewCount(), 2);

    picture->addRegion(nullptr, TRUE);
    EXPECT_EQ(takeError(), ERR_INVALID_INVOCATION);
    EXPECT_EQ(picture->viewRegionLayer()->viewRegionCount(), 2);

    picture->commit();
    picture->close(TRUE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    picture->open(FALSE, FALSE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(lensesOf(picture.get())->viewCount(), 2);
    picture->close(FALSE);
}

} // namespace

// Leaving fast mode leaves the region mask to be recomputed; the picture's
// region alpha update (what an operation asks before it masks its pixels)
// brings back the regions still listed.
TEST_F(PictureRegions, TheRegionAlphaUpdateBringsTheMaskUpToDate)
{
    auto picture = blank("remade.tsy");
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    auto set = squareSet(10, 12, 20);
    makeIntoALens(*set, picture.get());
    REGION_LAYER *layer = picture->viewRegionLayer();
    ASSERT_NE(layer, nullptr);
    layer->updateAll();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];

    picture->setFastModeFactor(2, BBOX(0, 0, 59, 49), FALSE);
    picture->setFastModeFactor(0, BBOX(0, 0, 59, 49), FALSE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    ASSERT_EQ(layer->viewRegionCount(), 1);
    picture->updateRegionAlpha();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    PIX_STORE *mask = nullptr;
    picture->viewRegMaskPixStore(&mask, TRUE);
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(maskAlphaAt(mask, 20, 22), 255);
    EXPECT_EQ(maskAlphaAt(mask, 2, 2), 0);
    picture->close(FALSE);
}
