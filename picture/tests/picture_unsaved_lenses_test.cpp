// Lenses added to a picture since its last save, and the list links that
// hold them, go with the picture when it is closed or destroyed without
// saving: nothing of them is left in memory (the leak checker of the
// sanitizer run sees every object) and nothing in the file.
#include <gtest/gtest.h>

#include <memory>

#include "foundation/error_slots.h"
#include "foundation/tests/container_test_support.h"
#include "picture/objects/lens.h"
#include "picture/objects/op_layer.h"
#include "picture/picture/picture.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/region.h"
#include "picture/tests/picture_object_doubles.h"
#include "picture/tests/picture_test_session.h"
#include "pixels/color.h"
#include "picture/tests/picture_error_assert.h"


namespace {

class UnsavedLenses : public ContainerTestOf<PICTURE_TEST_SESSION> {
protected:
    void SetUp() override
    {
        undoLevels = 4;
        ContainerTestOf<PICTURE_TEST_SESSION>::SetUp();
        registerPictureTestTypes();
    }

    static int32_t lensCount(PICTURE *picture)
    {
        OP_LAYER *layer = nullptr;
        viewCurrOpLayer(picture, &layer);
        LENS_LIST *lenses = nullptr;
        if (layer != nullptr)
            layer->viewLensList(&lenses);
        return lenses != nullptr ? int32_t(lenses->viewCount()) : -1;
    }
};

TEST_F(UnsavedLenses, ClosingOrDestroyingWithoutSavingFreesThem)
{
    const struct {
        const char *name;
        bool close;
    } cases[] = {{"closed", true}, {"destroyed", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TY_PATH path = pathOf((std::string(c.name) + ".tsy").c_str());
        {
            PICTURE picture(&path);
            RGB_COLOR white(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
            white.setRGB(1.0f, 1.0f, 1.0f);
            picture.create(16, 12, OTYPE_RGBA, 72.0f, &white);
            picture.commit();
            ASSERT_NO_PICTURE_ERROR();
            for (int32_t i = 0; i < 3; ++i) {
                LENS *lens = nullptr;
                picture.addLens(new REGION(new PIC_TEST_SHAPE(FLOAT_BBOX(float(i), 1, 9, 7)), REGION::newArgs()),
                                &lens);
                ASSERT_NO_PICTURE_ERROR();
                ASSERT_NE(lens, nullptr);
            }
            EXPECT_EQ(lensCount(&picture), 3);
            if (c.close)
                picture.close(TRUE);
            ASSERT_NO_PICTURE_ERROR();
        }
        PICTURE again(&path);
        again.open(TRUE, FALSE);
        ASSERT_NO_PICTURE_ERROR();
        EXPECT_EQ(lensCount(&again), 0) << "only the saved picture is in the file";
        again.close(TRUE);
        ASSERT_NO_PICTURE_ERROR();
    }
}

} // namespace
