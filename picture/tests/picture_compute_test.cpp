// A picture filled by an image calculation: the working pixels, the base
// pixels and the thumbnail all end up with the result.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/error_slots.h"
#include "foundation/tests/container_test_support.h"
#include "kernels/image_calc.h"
#include "kernels/otype.h"
#include "picture/picture/picture.h"
#include "picture/tests/picture_object_doubles.h"
#include "picture/tests/picture_test_session.h"
#include "pixels/color.h"
#include "pixels/pix_store.h"

namespace {

// Owns the pictures a test makes, so that they can be destroyed while the session they were made
// under is still there.
class PictureCompute : public ContainerTestOf<PICTURE_TEST_SESSION> {
protected:
    void SetUp() override
    {
        ContainerTestOf<PICTURE_TEST_SESSION>::SetUp();
        registerPictureTestTypes();
    }
    void TearDown() override
    {
        // Must come before the base class's TearDown: no picture may outlive the set-up it was
        // built on.
        pictures.clear();
        ContainerTestOf<PICTURE_TEST_SESSION>::TearDown();
    }
    // Makes a 16 by 12 picture of one colour. The result is borrowed: the vector owns it, and it
    // stays valid when a later call grows the vector, since that moves the unique_ptr and not the
    // picture.
    PICTURE *filled(const char *name, float r, float g, float b)
    {
        TY_PATH path = pathOf(name);
        pictures.push_back(std::make_unique<PICTURE>(&path));
        RGB_COLOR colour(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        colour.setRGB(r, g, b);
        pictures.back()->create(16, 12, OTYPE_RGBA, 72.0f, &colour);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        return pictures.back().get();
    }
    static PIX_STORE *workOf(PICTURE *picture)
    {
        PIX_STORE *store = nullptr;
        picture->viewWorkPixStore(&store);
        return store;
    }
    // The alpha, red, green and blue of the store's pixel (3, 2).
    static std::vector<int> pixelOf(PIX_STORE *store)
    {
        // Starts null so that a buffer that was not made gives an empty vector, which matches no
        // four-byte expectation.
        char *buffer = nullptr;
        // The box reads top, left, right, bottom with both ends included, so (2, 3, 3, 2) is the
        // one pixel in column 3, row 2.
        store->createPixelBuffer(OTYPE_RGBA, BBOX(2, 3, 3, 2), &buffer);
        store->fillPixelBuffer(OTYPE_RGBA, BBOX(2, 3, 3, 2), buffer, TRUE);
        std::vector<int> bytes;
        for (int i = 0; i < 4 && buffer != nullptr; ++i)
            bytes.push_back(static_cast<unsigned char>(buffer[i]));
        PIX_STORE::deletePixelBuffer(buffer);
        return bytes;
    }

    std::vector<std::unique_ptr<PICTURE>> pictures;
};

TEST_F(PictureCompute, TheLighterOfTwoPicturesReachesEveryStore)
{
    PICTURE *first = filled("first.tsy", 0.2f, 0.8f, 0.0f);
    // Higher than the first in red, green and blue alike, so it wins whatever the luminance
    // weights; its red of 0.6 becomes 0.6 * 255 = 153.
    PICTURE *second = filled("second.tsy", 0.6f, 1.0f, 1.0f);
    // The target starts white, so the red byte, 153 and no longer 255, is what shows that the
    // result arrived.
    PICTURE *target = filled("target.tsy", 1.0f, 1.0f, 1.0f);
    // Lighter takes the whole pixel of greater luminance.
    const std::vector<int> lighter = {255, 153, 255, 255};
    target->computeImage(CALC_LIGHTER, nullptr, nullptr, workOf(first), workOf(second), nullptr);
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    EXPECT_EQ(pixelOf(workOf(target)), lighter);
    PIX_STORE *base = nullptr;
    target->viewCurrPixStore(&base);
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(pixelOf(base), lighter);
    PIX_STORE *thumbnail = nullptr;
    target->_viewThumbNail(&thumbnail);
    ASSERT_NE(thumbnail, nullptr);
    EXPECT_EQ(pixelOf(thumbnail), lighter);
}

TEST_F(PictureCompute, ACalculationWithoutItsSourcesIsRefused)
{
    PICTURE *target = filled("alone.tsy", 1.0f, 1.0f, 1.0f);
    const std::vector<int> white = {255, 255, 255, 255};
    target->computeImage(CALC_LIGHTER, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION);
    // Without this the error of the first call would still be pending and would satisfy the check
    // on the second.
    resetErrorState();
    // Lighter needs a second picture: refused by the tiles, nothing changed.
    target->computeImage(CALC_LIGHTER, nullptr, nullptr, workOf(target), nullptr, nullptr);
    EXPECT_TRUE(errorPending());
    resetErrorState();
    EXPECT_EQ(pixelOf(workOf(target)), white);
}

} // namespace
