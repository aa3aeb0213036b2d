// A lens's hard copy kept in a real picture file: made from the lens's
// valid pixel cache, saved with the picture, found again after the picture
// is reopened and taken back as the lens's cache, after which the file no
// longer holds it.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "foundation/error_slots.h"
#include "foundation/tests/container_test_support.h"
#include "picture/objects/graphic_cache.h"
#include "picture/objects/lens.h"
#include "picture/objects/op_layer.h"
#include "picture/picture/picture.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/region.h"
#include "picture/tests/picture_object_doubles.h"
#include "picture/tests/replay_test_support.h"
#include "picture/tests/picture_error_assert.h"


namespace {

constexpr uint32_t WIDTH = 16;
constexpr uint32_t HEIGHT = 12;

class GraphicHardCopy : public ContainerTestOf<REPLAY_TEST_SESSION> {
protected:
    void SetUp() override
    {
        undoLevels = 4;
        ContainerTestOf<REPLAY_TEST_SESSION>::SetUp();
        registerPictureTestTypes();
        store = whiteStore(WIDTH, HEIGHT);
        target.top = store.get();
        target.box = BBOX(0, 0, WIDTH - 1, HEIGHT - 1);
        target.replayBox = target.roiBox = target.clipBox = target.box;
    }
    void TearDown() override
    {
        store.reset();
        ContainerTestOf<REPLAY_TEST_SESSION>::TearDown();
    }

    // The first lens of the picture's current op layer.
    static LENS *firstLens(PICTURE *picture)
    {
        OP_LAYER *layer = nullptr;
        viewCurrOpLayer(picture, &layer);
        if (layer == nullptr)
            return nullptr;
        LENS_LIST *lenses = nullptr;
        layer->viewLensList(&lenses);
        LENS *lens = nullptr;
        Boolean found = FALSE;
        if (lenses != nullptr)
            lenses->viewFirst(&lens, &found);
        return found ? lens : nullptr;
    }

    std::unique_ptr<FAST_RASTER> store;
    TEST_REPLAY_PICTURE target;
};

TEST_F(GraphicHardCopy, HardCopySurvivesSavingAndIsAdoptedAfterReopening)
{
    TY_PATH path = pathOf("hard.tsy");
    const BBOX lens_box(2, 3, 9, 7);
    {
        PICTURE picture(&path);
        RGB_COLOR white(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        white.setRGB(1.0f, 1.0f, 1.0f);
        picture.create(WIDTH, HEIGHT, OTYPE_RGBA, 72.0f, &white);
        ASSERT_NO_PICTURE_ERROR();
        LENS *lens = nullptr;
        picture.addLens(new REGION(new PIC_TEST_SHAPE(FLOAT_BBOX(2, 3, 9, 7)), REGION::newArgs()), &lens);
        ASSERT_NO_PICTURE_ERROR();
        ASSERT_NE(lens, nullptr);
        PAINT_TEST_OP op(lens_box, 60);
        BRED_OP *copy = nullptr;
        lens->recordOp(&op, nullptr, &copy);
        ASSERT_NO_PICTURE_ERROR();
        // The lens's cache is filled by a replay onto the test's store, and
        // the requested hard copy goes into the picture's file.
        lens->requestHardCopy();
        lens->replayOn(&target);
        ASSERT_NO_PICTURE_ERROR();
        ASSERT_TRUE(lens->isCacheValid());
        auto *hard_copy = dynamic_cast<PIX_STORE *>(lens->viewRef(GRAPHIC_HARD_COPY_SLOT));
        ASSERT_NE(hard_copy, nullptr);
        EXPECT_EQ(hard_copy->viewFile(), lens->viewFile());
        picture.commit();
        picture.close(TRUE);
        ASSERT_NO_PICTURE_ERROR();
    }
    {
        PICTURE picture(&path);
        picture.open(TRUE, FALSE);
        ASSERT_NO_PICTURE_ERROR();
        LENS *lens = firstLens(&picture);
        ASSERT_NE(lens, nullptr);
        EXPECT_FALSE(lens->isCacheValid());
        BBOX cache_box;
        lens->viewCacheBBox(cache_box);
        EXPECT_EQ(cache_box, lens_box);
        auto *hard_copy = dynamic_cast<PIX_STORE *>(lens->viewRef(GRAPHIC_HARD_COPY_SLOT));
        ASSERT_NE(hard_copy, nullptr) << "the hard copy was saved with the picture";
        hard_copy->open(FALSE);
        ASSERT_NO_PICTURE_ERROR();
        EXPECT_EQ(redBytes(hard_copy), std::vector<uint8_t>(7 * 6, 60));
        hard_copy->close(FALSE);

        lens->adoptHardCopy();
        ASSERT_NO_PICTURE_ERROR();
        EXPECT_EQ(lens->viewRef(GRAPHIC_HARD_COPY_SLOT), nullptr);
        ASSERT_TRUE(lens->isCacheValid());
        ASSERT_NE(lens->viewCache(), nullptr);
        EXPECT_EQ(redBytes(lens->viewCache()->viewStore()), std::vector<uint8_t>(7 * 6, 60));
        // The adopted cache stands for the op: a replay pastes it without
        // running the op (which read back knows nothing of its grey).
        lens->replayOn(&target);
        ASSERT_NO_PICTURE_ERROR();
        std::vector<uint8_t> expected(WIDTH * HEIGHT, 255);
        for (int32_t y = lens_box.top; y <= lens_box.bottom; ++y)
            for (int32_t x = lens_box.left; x <= lens_box.right; ++x)
                expected[size_t(y) * WIDTH + size_t(x)] = 60;
        EXPECT_EQ(redBytes(store.get()), expected);
        picture.commit();
        picture.close(TRUE);
        ASSERT_NO_PICTURE_ERROR();
    }
    PICTURE picture(&path);
    picture.open(FALSE, FALSE);
    ASSERT_NO_PICTURE_ERROR();
    LENS *lens = firstLens(&picture);
    ASSERT_NE(lens, nullptr);
    EXPECT_EQ(lens->viewRef(GRAPHIC_HARD_COPY_SLOT), nullptr) << "the adopted copy left the file";
    picture.close(FALSE);
    ASSERT_NO_PICTURE_ERROR();
}

} // namespace
