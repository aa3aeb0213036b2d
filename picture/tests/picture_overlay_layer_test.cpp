// The picture's own overlay: an overlay layer made with the canvas pixel
// type, which gives the picture it shows back when it goes.
#include <gtest/gtest.h>

#include <memory>

#include "foundation/error_slots.h"
#include "picture/render_layers/picture_overlay_layer.h"
#include "picture/tests/grey_source.h"
#include "picture/tests/picture_test_session.h"

namespace {

// A picture that counts how often it is held open.
class HeldPicture : public OVERLAID_PICTURE {
public:
    explicit HeldPicture(PIX_STORE *display) : store(display) {}
    void open(Boolean, Boolean) override { ++held; }
    void close(Boolean) override { --held; }
    void viewDisplayStore(PIX_STORE **store_ptr) override { *store_ptr = store; }
    PIX_STORE *store;
    int held = 0;
};

class PlainHost : public REND_LAYER {};

class PictureOverlayLayer : public PicturePageSessionTest {};

TEST_F(PictureOverlayLayer, MadeWithTheCanvasTypeAndGivesThePictureBack)
{
    std::unique_ptr<RASTER_FILE> store(makeGreySource(8, 6));
    HeldPicture picture(store.get());
    PlainHost host;
    const uint8_t tint[4] = {255, 0, 128, 255};
    {
        PICTURE_OVERLAY_LAYER overlay(nullptr, &host, 0.25f, tint);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(overlay.viewOpacity(), 63);
        EXPECT_EQ(overlay.viewPixelSize(), 4);
        EXPECT_EQ(overlay.viewFlag(), 0);
        overlay.setOverlayPicture(&picture, LONG_POINT(2, 3));
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(picture.held, 1);
        EXPECT_EQ(overlay.viewOriginOffset(), LONG_POINT(2, 3));
    }
    EXPECT_EQ(picture.held, 0) << "the overlay's end closes the picture it showed";
    EXPECT_FALSE(errorPending());
}

} // namespace
