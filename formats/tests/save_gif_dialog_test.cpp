// "Save As GIF" headless: the size estimate, the colour count's bounds, the
// controls an animation enables, Apply and Cancel, and the preview's
// reduction and the quantiser it hands to the writer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "formats/color_quantizer.h"
#include "formats/dialogs/save_gif_dialog.h"
#include "formats/export_options.h"
#include "formats/gif_raster_file.h"
#include "formats/tests/format_test_support.h"

namespace {

class SaveGifDialog : public ForeignFileTest {
protected:
    void TearDown() override
    {
        GIF_RASTER_FILE::setSharedQuantizer(nullptr);
        ForeignFileTest::TearDown();
    }
    // A picture of `colors` colours on the 5-bit grid.
    PIX_STORE *picture(uint32_t w, uint32_t h, uint32_t colors)
    {
        PIX_STORE *store = memoryStore(w, h, OTYPE_RGBA, 0, 0);
        paint(store, [&](int32_t x, int32_t y) {
            const uint32_t k = uint32_t(x + y * 7) % colors;
            return std::vector<uint8_t>{255, uint8_t(8 + 8 * (k % 30)), uint8_t(8 + 8 * (k / 30)), 64};
        });
        return store;
    }
};

TEST_F(SaveGifDialog, EstimateFollowsSizeColoursAndFrames)
{
    struct CASE {
        uint32_t w, h;
        int32_t colors, frames;
        const char *text;
    } cases[] = {{100, 100, 256, 1, "    6.05"}, {100, 100, 2, 1, "    0.80"}, {100, 100, 256, 3, "   18.14"},
                 {7, 3, 3, 1, "    0.02"}};
    for (const CASE &c : cases) {
        char text[32];
        std::snprintf(text, sizeof text, "%8.2f", CSaveGifDialog::estimateKilobytes(c.w, c.h, c.colors, c.frames));
        EXPECT_STREQ(text, c.text);
    }
    PIX_STORE *store = picture(100, 100, 300);
    CSaveGifDialog dialog(FALSE, 256, FALSE, FALSE, nullptr);
    dialog.setSource(store, nullptr);
    dialog.setPreviewSize(100, 100);
    dialog.initDialog();
    // Black keeps an entry of its own that this picture never uses.
    ASSERT_EQ(dialog.viewColors(), 255);
    EXPECT_EQ(dialog.viewEstimateText(), "Size: about \"    6.05\" KBs");
}

// The first initialisation takes the colours the reduction uses as the
// count and its bound; typed counts are clamped to 1 … that bound.  The
// preview's quantiser becomes the writer's, and a new count drops it.
TEST_F(SaveGifDialog, ColourCountIsBounded)
{
    PIX_STORE *store = picture(40, 30, 20);
    CSaveGifDialog dialog(FALSE, 256, FALSE, TRUE, nullptr);
    dialog.setSource(store, nullptr);
    dialog.initDialog();
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(dialog.viewMaxColors(), dialog.viewColors());
    EXPECT_GE(dialog.viewColors(), 20);
    EXPECT_LE(dialog.viewColors(), 21);  // black has its own entry
    EXPECT_NE(GIF_RASTER_FILE::viewSharedQuantizer(), nullptr);
    EXPECT_TRUE(dialog.isInterlaceEnabled());
    EXPECT_FALSE(dialog.isFrameEnabled());
    const int32_t most = dialog.viewMaxColors();
    dialog.changeColors(0);
    EXPECT_EQ(dialog.viewColors(), 1);
    EXPECT_EQ(GIF_RASTER_FILE::viewSharedQuantizer(), nullptr);
    dialog.changeColors(-5);
    EXPECT_EQ(dialog.viewColors(), 1);
    dialog.changeColors(999);
    EXPECT_EQ(dialog.viewColors(), most);
    dialog.changeColors(4);
    ASSERT_NE(dialog.viewPreview(), nullptr);
    // The reduced preview uses at most four colours.
    std::vector<uint32_t> seen;
    const auto &reduced = dialog.viewPreview()->viewReduced();
    for (size_t i = 0; i < reduced.size(); i += 4) {
        const uint32_t c = uint32_t(reduced[i + 1]) << 16 | uint32_t(reduced[i + 2]) << 8 | reduced[i + 3];
        if (std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
    }
    EXPECT_LE(seen.size(), 4u);
    // The preview fits the control: 40 × 30 into 128 × 128 scales by 3.2.
    EXPECT_EQ(dialog.viewPreview()->viewWidth(), 128u);
    EXPECT_EQ(dialog.viewPreview()->viewHeight(), 96u);
}

// An animation disables interlacing and bounds the frame to 1 … count.
TEST_F(SaveGifDialog, AnimationsEnableTheFrameControls)
{
    PIX_STORE *a = picture(20, 10, 5), *b = picture(20, 10, 9);
    EXPORT_ANIMATION animation;
    animation.frames = {a, b};
    CSaveGifDialog dialog(FALSE, 256, FALSE, TRUE, nullptr);
    dialog.setSource(a, &animation);
    dialog.initDialog();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_FALSE(dialog.isInterlaceEnabled());
    EXPECT_FALSE(dialog.viewInterlace());
    EXPECT_TRUE(dialog.isFrameEnabled());
    EXPECT_NE(GIF_RASTER_FILE::viewSharedQuantizer(), nullptr);
    dialog.changeFrame(7);
    EXPECT_EQ(dialog.viewFrame(), 2);
    dialog.changeFrame(-1);
    EXPECT_EQ(dialog.viewFrame(), 1);
    EXPECT_EQ(dialog.viewEstimateText().find("KBs") != std::string::npos, true);
}

// Apply calls the target once per change; Cancel after an Apply with other
// values applies the initial values again.
TEST_F(SaveGifDialog, CancelAfterApplyRestores)
{
    PIX_STORE *store = picture(30, 20, 40);
    const uint8_t white[4] = {255, 255, 255, 255};
    CSaveGifDialog dialog(FALSE, 256, FALSE, FALSE, white);
    dialog.setSource(store, nullptr);
    std::vector<std::pair<int32_t, Boolean>> applied;
    dialog.setApplyTarget([&](const CSaveGifDialog &d) { applied.emplace_back(d.viewColors(), d.viewTransparency()); },
                          TRUE);
    dialog.initDialog();
    const int32_t initial = dialog.viewColors();
    EXPECT_TRUE(dialog.isApplyEnabled());
    dialog.apply();
    EXPECT_TRUE(applied.empty());
    dialog.changeColors(8);
    dialog.changeTransparency(TRUE);
    EXPECT_TRUE(dialog.isSwatchShown());
    dialog.apply();
    dialog.apply();
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0], std::make_pair(int32_t(8), Boolean(TRUE)));
    dialog.cancel();
    ASSERT_EQ(applied.size(), 2u);
    EXPECT_EQ(applied[1], std::make_pair(initial, Boolean(FALSE)));
    EXPECT_EQ(dialog.viewColors(), initial);
    EXPECT_EQ(dialog.viewPreview(), nullptr);
    EXPECT_EQ(dialog.viewSwatchLabel(), "Web Page \nBackground\nColor");
}

}  // namespace
