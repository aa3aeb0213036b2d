#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "editor/display/canvas.h"
#include "editor/session.h"
#include "editor/tests/display_test_picture.h"
#include "editor/tests/session_folders_fixture.h"
#include "picture/render_layers/overlay_layer.h"
#include "picture/tests/grey_source.h"
#include "platform/display_surface.h"

namespace {

// A picture held open by the overlay, showing a grey store.
class ShownPicture : public OVERLAID_PICTURE {
public:
    explicit ShownPicture(PIX_STORE *display) : store(display) {}
    void open(Boolean, Boolean) override { ++opens; }
    void close(Boolean) override { --opens; }
    void viewDisplayStore(PIX_STORE **store_ptr) override { *store_ptr = store; }
    PIX_STORE *store;
    int opens = 0;
};

class OverlayDisplayTest : public SessionFoldersTest {};

// Whether every pixel of the window inside `box` (display = picture
// coordinates at level 0) differs from the plain picture, and every pixel
// outside it shows the picture under the layer's empty grey.
std::string overlayShownIn(OFFSCREEN_SURFACE &surface, const BBOX &box, const BBOX &picture_box)
{
    for (int32_t y = picture_box.top; y <= picture_box.bottom; ++y)
        for (int32_t x = picture_box.left; x <= picture_box.right; ++x) {
            uint8_t plain[4], under_grey[4];
            TestPicture::pixelAt(x, y, plain);
            std::memcpy(under_grey, plain, 4);
            const uint8_t grey[4] = {CANVAS_EMPTY_BYTE, CANVAS_EMPTY_BYTE, CANVAS_EMPTY_BYTE, CANVAS_EMPTY_BYTE};
            blockRoutines[OTYPE_RGBA][OTYPE_RGBA][OP_COMPOSITE](grey, under_grey, 255, nullptr, 1, 1, 4, 4, 4, 4, 0,
                                                                0);
            const uint8_t *shown = surface.pixels() + (std::size_t(y) * surface.width() + x) * 4;
            const bool inside = y >= box.top && y <= box.bottom && x >= box.left && x <= box.right;
            if (inside ? std::memcmp(shown, under_grey, 4) == 0 : std::memcmp(shown, under_grey, 4) != 0)
                return "pixel (" + std::to_string(x) + "," + std::to_string(y) + ")";
        }
    return "";
}

TEST_F(OverlayDisplayTest, AnOverlayShownOnTheCanvasCoversItsBoxUntilHidden)
{
    SESSION session;
    ASSERT_FALSE(errorPending());
    std::unique_ptr<RASTER_FILE> store(makeGreySource(20, 10));
    ShownPicture overlaid(store.get());
    TestPicture host(48, 32);
    OFFSCREEN_SURFACE surface(48, 32);
    V787_CANVAS canvas(&surface, &host, nullptr, FALSE);
    canvas.redrawArea(canvas.viewWindowBox());
    const std::vector<uint8_t> plain(surface.pixels(), surface.pixels() + 48 * 32 * 4);
    const uint8_t tint[4] = {255, 255, 51, 0};
    {
        OVERLAY_LAYER overlay(nullptr, &host, 0.25f, tint);
        CANVAS_LAYER *layer = nullptr;
        canvas.addLayer(&overlay, &layer);
        ASSERT_NE(layer, nullptr);
        // Set while hidden: nothing reaches the window.
        overlay.setOverlayPicture(&overlaid, LONG_POINT(10, 5));
        EXPECT_EQ(std::memcmp(plain.data(), surface.pixels(), plain.size()), 0);
        layer->show();
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        const BBOX all(0, 0, 47, 31);
        EXPECT_EQ(overlayShownIn(surface, BBOX(5, 10, 29, 14), all), "");
        // Moved: the old place shows the picture under the grey again.
        overlay.setOverlayPicture(&overlaid, LONG_POINT(20, 20));
        EXPECT_EQ(overlayShownIn(surface, BBOX(20, 20, 39, 29), all), "");
        EXPECT_EQ(overlaid.opens, 1);
        // Another opacity redraws the box with other pixels.
        const std::vector<uint8_t> before(surface.pixels(), surface.pixels() + plain.size());
        overlay.setOverlayOpacity(0.8f);
        EXPECT_NE(std::memcmp(before.data(), surface.pixels(), plain.size()), 0);
        EXPECT_EQ(overlayShownIn(surface, BBOX(20, 20, 39, 29), all), "");
        layer->hide();
        EXPECT_EQ(std::memcmp(plain.data(), surface.pixels(), plain.size()), 0);
        canvas.removeLayer(layer);
    }
    EXPECT_EQ(overlaid.opens, 0);
    EXPECT_FALSE(errorPending());
}

} // namespace
