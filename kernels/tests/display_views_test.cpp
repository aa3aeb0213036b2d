#include <gtest/gtest.h>

#include <array>
#include <string>

#include "foundation/tests/test_session.h"
#include "foundation/error_slots.h"
#include "foundation/tests/library_test.h"
#include "kernels/color_models.h"
#include "kernels/display_views.h"
#include "kernels/hsb.h"

namespace {

using Px4 = std::array<uint8_t, 4>;

class DisplayViews : public LibraryTest {
protected:
    // The pixel as the canvas shows it in a mode: through the block routine
    // when there is one, else through the per-pixel routine.
    Px4 show(int mode, Px4 p, bool viaBlock)
    {
        DisplayBlockRoutine block = displayBlockTable[OTYPE_RGBA][mode];
        if (viaBlock && block) block(p.data(), 1, 1, 4, 0);
        else displayPixelTable[OTYPE_RGBA][mode](p.data());
        return p;
    }
    TEST_SESSION session;
};

TEST_F(DisplayViews, PerPixelViewOfEachMode)
{
    const Px4 p = {200, 180, 90, 30};
    uint8_t hsb[4] = {0, 0, 0, 0};
    rgbToHsb(p.data(), hsb);
    uint8_t cmyk[5];
    rgbToCmyk(p.data(), cmyk);
    Px4 preview{};
    cmykToArgb(cmyk, preview.data());
    const uint8_t grey = uint8_t(int32_t((90 * 0.59 + 30 * 0.11) + 180 * 0.30));
    const struct {
        int mode;
        Px4 expected;
    } views[] = {
        {DISPLAY_NORMAL, p},
        {DISPLAY_GRAY, {200, grey, grey, grey}},
        {DISPLAY_RED, {200, 180, 0, 0}},
        {DISPLAY_GREEN, {200, 0, 90, 0}},
        {DISPLAY_BLUE, {200, 0, 0, 30}},
        {DISPLAY_CYAN, {200, 0, 75, 75}},
        {DISPLAY_MAGENTA, {200, 165, 0, 165}},
        {DISPLAY_YELLOW, {200, 225, 225, 0}},
        {DISPLAY_HUE, {200, hsb[1], hsb[1], hsb[1]}},
        {DISPLAY_SATURATION, {200, hsb[2], hsb[2], hsb[2]}},
        {DISPLAY_BRIGHTNESS, {200, 180, 180, 180}},
        {DISPLAY_CMYK, {200, preview[1], preview[2], preview[3]}},
    };
    for (const auto &v : views) {
        SCOPED_TRACE(v.mode);
        EXPECT_EQ(show(v.mode, p, false), v.expected);
    }
}

TEST_F(DisplayViews, WorkedExamples)
{
    EXPECT_EQ(show(DISPLAY_GRAY, {255, 255, 255, 255}, false), (Px4{255, 255, 255, 255}));
    // The weighted sum in doubles falls just below 63.
    EXPECT_EQ(show(DISPLAY_GRAY, {255, 0, 90, 90}, false), (Px4{255, 62, 62, 62}));
    EXPECT_EQ(show(DISPLAY_CYAN, {255, 200, 10, 20}, false), (Px4{255, 0, 55, 55}));
    // The preview keeps the alpha and shows white as the ink cube's paper.
    const Px4 white = {77, 255, 255, 255};
    uint8_t cmyk[5];
    rgbToCmyk(white.data(), cmyk);
    Px4 paper{};
    cmykToArgb(cmyk, paper.data());
    EXPECT_EQ(paper[0], 77);
    EXPECT_EQ(show(DISPLAY_CMYK, white, false), paper);
    EXPECT_EQ(show(DISPLAY_CMYK, white, true), paper);
}

TEST_F(DisplayViews, BlockViewsWhereThereIsOne)
{
    // The plate block views show a real separation, the per-pixel views a
    // complement: they agree on white only through the paper colour.
    for (int mode = DISPLAY_NORMAL; mode <= DISPLAY_CMYK; ++mode) {
        const bool hasBlock = mode == DISPLAY_NORMAL || mode == DISPLAY_GRAY ||
                              (mode >= DISPLAY_CYAN && mode <= DISPLAY_YELLOW) || mode == DISPLAY_CMYK;
        EXPECT_EQ(displayBlockTable[OTYPE_RGBA][mode] != nullptr, hasBlock) << mode;
    }
    const Px4 p = {255, 120, 60, 200};
    EXPECT_EQ(show(DISPLAY_NORMAL, p, true), p);
    EXPECT_EQ(show(DISPLAY_RED, p, true), (Px4{255, 120, 0, 0}));
}

TEST_F(DisplayViews, OtherCanvasTypes)
{
    for (int mode = 0; mode < DISPLAY_MODE_COUNT; ++mode) {
        SCOPED_TRACE(mode);
        // A CMYK or grey canvas shows every mode as it is.
        for (Otype t : {OTYPE_CMYKA, OTYPE_GRAYA}) {
            std::array<uint8_t, 5> px = {10, 20, 30, 40, 50};
            displayPixelTable[t][mode](px.data());
            displayBlockTable[t][mode](px.data(), 1, 1, 5, 0);
            EXPECT_EQ(px, (std::array<uint8_t, 5>{10, 20, 30, 40, 50}));
        }
        for (Otype t = OTYPE_RED; t <= OTYPE_BRIGHTNESS; ++t) {
            EXPECT_EQ(displayPixelTable[t][mode], nullptr);
            EXPECT_EQ(displayBlockTable[t][mode], nullptr);
        }
    }
    // No type and the mask have no views; neither has mode 0.
    for (Otype t : {OTYPE_NONE, OTYPE_MASK, OTYPE_RGBA}) {
        console.clear();
        uint8_t px[4] = {1, 2, 3, 4};
        displayPixelTable[t][0](px);
        EXPECT_EQ(px[1], 2);
        EXPECT_NE(console.find("This operation is not yet implemented.."), std::string::npos);
        clearError();
    }
}

}  // namespace
