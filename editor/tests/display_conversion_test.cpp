// Tiles of every document type shown on the display: each pixel becomes
// the display pixel of its colour with its own alpha, whatever the buffer
// held before, and a redraw shows the same again.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "editor/display/canvas.h"
#include "editor/session.h"
#include "editor/tests/session_folders_fixture.h"
#include "kernels/color_models.h"
#include "kernels/otype.h"
#include "picture/render_layers/rend_layer.h"
#include "pixels/tile.h"
#include "platform/display_surface.h"

namespace {

// A picture of one pixel type whose every pixel is the same, handed to the
// canvas as a picture hands its tiles.
class OneColourPicture : public REND_LAYER {
public:
    OneColourPicture(Otype type, const std::vector<uint8_t> &pixel) : pixel_(pixel) { pixelType = type; }
    void viewRefSize(int32_t *w, int32_t *h) override
    {
        *w = SIDE;
        *h = SIDE;
    }
    void supplyPixels(REND_LAYER_CLIENT *layer, const BBOX &) override
    {
        std::vector<char> data;
        for (int i = 0; i < SIDE * SIDE; ++i)
            data.insert(data.end(), pixel_.begin(), pixel_.end());
        TILE tile(data.data(), BBOX(0, 0, SIDE - 1, SIDE - 1), pixelType, 0, 0, 1);
        layer->updateFromTile(&tile, nullptr);
    }
    static constexpr int32_t SIDE = 6;

private:
    std::vector<uint8_t> pixel_;
};

class DisplayConversionTest : public SessionFoldersTest {};

TEST_F(DisplayConversionTest, DocumentTypesShowTheirColourWithTheirOwnAlpha)
{
    SESSION session;
    ASSERT_FALSE(errorPending());
    auto fromCmyk = [](std::vector<uint8_t> cmyka) {
        std::vector<uint8_t> argb(4, 0);
        argb[0] = cmyka[0];
        cmykToArgb(cmyka.data(), argb.data());
        return argb;
    };
    struct Case {
        const char *name;
        Otype type;
        std::vector<uint8_t> pixel, shown;
    };
    const std::vector<Case> cases = {
        {"opaque RGB", OTYPE_RGBA, {255, 10, 20, 30}, {255, 10, 20, 30}},
        {"translucent RGB", OTYPE_RGBA, {128, 10, 20, 30}, {128, 10, 20, 30}},
        {"opaque grey", OTYPE_GRAYA, {255, 90}, {255, 90, 90, 90}},
        {"translucent grey", OTYPE_GRAYA, {100, 40}, {100, 40, 40, 40}},
        {"opaque CMYK", OTYPE_CMYKA, {255, 0, 255, 255, 0}, fromCmyk({255, 0, 255, 255, 0})},
        {"translucent CMYK", OTYPE_CMYKA, {128, 60, 10, 20, 5}, fromCmyk({128, 60, 10, 20, 5})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.shown[0], c.pixel[0]) << "the display keeps the pixel's alpha";
        OneColourPicture picture(c.type, c.pixel);
        // The buffer held something else before: the window of another
        // picture, and the zero-filled memory of a new window.
        for (uint8_t before : {uint8_t(0), uint8_t(255), uint8_t(77)}) {
            OFFSCREEN_SURFACE surface(OneColourPicture::SIDE, OneColourPicture::SIDE);
            std::memset(surface.pixels(), before, std::size_t(surface.rowBytes()) * surface.height());
            V787_CANVAS canvas(&surface, &picture, nullptr, FALSE);
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
            for (int redraw = 0; redraw < 2; ++redraw) {
                canvas.redrawArea(canvas.viewWindowBox());
                for (int32_t i = 0; i < OneColourPicture::SIDE * OneColourPicture::SIDE; ++i)
                    ASSERT_EQ(std::memcmp(surface.pixels() + i * 4, c.shown.data(), 4), 0)
                        << "pixel " << i << " before " << int(before) << " redraw " << redraw << ": "
                        << int(surface.pixels()[i * 4]) << " " << int(surface.pixels()[i * 4 + 1]);
            }
        }
    }
}

} // namespace
