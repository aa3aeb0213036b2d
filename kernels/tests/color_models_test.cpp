// Worked examples of each colour model.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "foundation/tests/test_session.h"
#include "kernels/color_models.h"
#include "kernels/document_kernels.h"
#include "kernels/hsb.h"
#include "kernels/cmyk_to_rgb.h"

namespace {

using ModelPx4 = std::array<int, 4>;

// Alpha differs on the two sides, 7 going in and 99 waiting in the output, so an expected 99
// proves that rgbToHsb leaves byte 0 of its destination alone.
ModelPx4 toHsb(int r, int g, int b)
{
    uint8_t in[4] = {7, uint8_t(r), uint8_t(g), uint8_t(b)}, out[4] = {99, 0, 0, 0};
    rgbToHsb(in, out);
    return {out[0], out[1], out[2], out[3]};
}

// Uses the same alpha markers as toHsb, so both directions can be compared as whole pixels.
ModelPx4 fromHsb(int h, int s, int v)
{
    uint8_t in[4] = {7, uint8_t(h), uint8_t(s), uint8_t(v)}, out[4] = {99, 0, 0, 0};
    hsbToRgb(in, out);
    return {out[0], out[1], out[2], out[3]};
}

// Hue, saturation and brightness get one byte each, so the way back is lossy and the table pins
// both directions. Green has hue 85 and returns as 4, 255, 0; the near-white 255, 254, 254 reads
// as saturation 0 and returns as pure white.
TEST(HsbModel, BytePairWorkedExamples)
{
    const struct {
        int r, g, b;
        ModelPx4 hsb, back;
    } cases[] = {
        {255, 0, 0, {99, 0, 255, 255}, {99, 255, 0, 0}},
        {0, 255, 0, {99, 85, 255, 255}, {99, 4, 255, 0}},
        {0, 0, 255, {99, 170, 255, 255}, {99, 0, 4, 255}},
        {255, 255, 0, {99, 42, 255, 255}, {99, 255, 250, 0}},
        {128, 128, 128, {99, 0, 0, 128}, {99, 128, 128, 128}},
        {0, 0, 0, {99, 0, 0, 0}, {99, 0, 0, 0}},
        {255, 254, 254, {99, 0, 0, 255}, {99, 255, 255, 255}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.r << "," << c.g << "," << c.b);
        const ModelPx4 hsb = toHsb(c.r, c.g, c.b);
        EXPECT_EQ(hsb, c.hsb);  // byte 0 untouched
        // The way back starts from the computed values, not the expected ones, so a wrong forward
        // result can fail this line as well.
        EXPECT_EQ(fromHsb(hsb[1], hsb[2], hsb[3]), c.back);
    }
    // With saturation 0 the hue has no effect and the brightness lands in all three channels.
    for (int h : {0, 100, 254}) EXPECT_EQ(fromHsb(h, 0, 77), (ModelPx4{99, 77, 77, 77}));
    // In place.
    uint8_t px[4] = {5, 0, 255, 0};
    // Source and destination are the same array, so no channel may be overwritten before it has
    // been read. The result must equal the one for green with two buffers.
    rgbToHsb(px, px);
    hsbToRgb(px, px);
    EXPECT_EQ((ModelPx4{px[0], px[1], px[2], px[3]}), (ModelPx4{5, 4, 255, 0}));
}

// This pair takes hue in degrees and the rest in percent. Whole percents lose detail: 128 of 255
// becomes 50, and 50 percent of 255 is 127.5, which comes back as 127.
TEST(HsbModel, PercentPairWorkedExamples)
{
    int32_t h, s, v, r, g, b;
    rgbToHsbPercent(0, 255, 0, &h, &s, &v);
    EXPECT_EQ((ModelPx4{h, s, v, 0}), (ModelPx4{120, 100, 100, 0}));
    hsbPercentToRgb(h, s, v, &r, &g, &b);
    EXPECT_EQ((ModelPx4{r, g, b, 0}), (ModelPx4{0, 255, 0, 0}));
    rgbToHsbPercent(128, 128, 128, &h, &s, &v);
    EXPECT_EQ((ModelPx4{h, s, v, 0}), (ModelPx4{0, 0, 50, 0}));
    hsbPercentToRgb(h, s, v, &r, &g, &b);
    EXPECT_EQ((ModelPx4{r, g, b, 0}), (ModelPx4{127, 127, 127, 0}));
    // A hue of 360 is not folded back to 0 but gives black, while a negative hue still gives a
    // colour. A caller that needs wrapping has to do it first.
    hsbPercentToRgb(360, 50, 50, &r, &g, &b);
    EXPECT_EQ((ModelPx4{r, g, b, 0}), (ModelPx4{0, 0, 0, 0}));
    hsbPercentToRgb(-30, 50, 50, &r, &g, &b);
    EXPECT_EQ((ModelPx4{r, g, b, 0}), (ModelPx4{127, 31, 63, 0}));
    hsbPercentToRgb(200, 0, 40, &r, &g, &b);
    EXPECT_EQ(r, g);
    EXPECT_EQ(g, b);
    // The fractional parts make no difference to this result, which is the one for 120, 100 and
    // 100.
    hsbPercentToRgbFloat(120.9f, 100.5f, 100.2f, &r, &g, &b);
    EXPECT_EQ((ModelPx4{r, g, b, 0}), (ModelPx4{0, 255, 0, 0}));
    // Casting NaN or 1e30 to an int is undefined in C++, so these arguments only test that the
    // call returns; the results are not compared.
    hsbPercentToRgbFloat(std::numeric_limits<float>::quiet_NaN(), 1e30f, -1e30f, &r, &g, &b);  // no trap
}

class ColorModels : public ::testing::Test {
protected:
    // cmykToArgb needs a current session, unlike the HSB functions tested above without this
    // fixture.
    TEST_SESSION session;
};

TEST_F(ColorModels, LuminanceWorkedExamples)
{
    // Both pixels have alpha 0, which must not darken the luminance.
    const uint8_t white[4] = {0, 255, 255, 255}, greenBlue[4] = {0, 0, 90, 90};
    EXPECT_EQ(argbLuminance(white), 255);
    EXPECT_EQ(argbLuminance(greenBlue), 62);
    // Equal channels do not always give back their own level: the listed values come out one
    // lower, such as 23 giving 22, and the others are exact.
    const std::vector<int> lower = {23,  41,  46,  55,  63,  82,  92,  97,  101, 110, 111, 126, 159,
                                    164, 184, 189, 194, 197, 202, 209, 220, 222, 237, 245, 247, 252};
    for (int v = 0; v < 256; ++v) {
        uint8_t g;
        rgbValuesToGray(v, v, v, &g);
        const bool isLower = std::find(lower.begin(), lower.end(), v) != lower.end();
        EXPECT_EQ(g, isLower ? v - 1 : v) << v;
    }
    // Black ink alone gives grey 255, because neither the byte version here nor the fraction
    // version below takes black into account.
    const uint8_t blackInk[5] = {0, 0, 0, 0, 255};
    uint8_t g = 0;
    cmykToGray(blackInk, &g);
    EXPECT_EQ(g, 255);
    rgbFractionsToGray(1.0f, 1.0f, 1.0f, &g);
    EXPECT_EQ(g, 255);
    cmyFractionsToGray(0, 0, 0, 1.0f, &g);
    EXPECT_EQ(g, 255);
}

// Each ink is 255 minus its channel, less the generated black: 128 gives 127 - 84 = 43, and 0
// gives 255 - 254 = 1. Among the greys listed, 191 has no black yet and 190 has 1. Pure red needs
// no cyan and gets no black.
TEST_F(ColorModels, BlackGenerationWorkedExamples)
{
    const struct {
        int r, g, b;
        std::array<int, 5> cmyk;
    } cases[] = {
        {255, 255, 255, {9, 0, 0, 0, 0}},   {0, 0, 0, {9, 1, 1, 1, 254}},
        {128, 128, 128, {9, 43, 43, 43, 84}}, {192, 192, 192, {9, 63, 63, 63, 0}},
        {191, 191, 191, {9, 64, 64, 64, 0}}, {190, 190, 190, {9, 64, 64, 64, 1}},
        {255, 0, 0, {9, 0, 255, 255, 0}},
    };
    for (const auto &c : cases) {
        const uint8_t rgb[4] = {9, uint8_t(c.r), uint8_t(c.g), uint8_t(c.b)};
        uint8_t out[5];
        rgbToCmyk(rgb, out);
        EXPECT_EQ((std::array<int, 5>{out[0], out[1], out[2], out[3], out[4]}), c.cmyk) << c.r;
    }
    uint8_t v[5] = {77, 0, 0, 0, 0};
    // rgbValuesToCmyk generates the same black but does not take it out of the inks, so 0, 0, 0
    // gives three times 255 plus 254. The alpha of 77 already in the pixel stays.
    rgbValuesToCmyk(v, 0, 0, 0);
    EXPECT_EQ((std::array<int, 5>{v[0], v[1], v[2], v[3], v[4]}), (std::array<int, 5>{77, 255, 255, 255, 254}));
    rgbValuesToCmyk(v, 192, 192, 192);
    EXPECT_EQ((std::array<int, 5>{v[0], v[1], v[2], v[3], v[4]}), (std::array<int, 5>{77, 63, 63, 63, 0}));
    const uint8_t grey0[2] = {33, 0};
    uint8_t k[5];
    // Grey does have black removed, ending in the same inks as RGB black, and its alpha is copied.
    grayToCmyk(grey0, k);
    EXPECT_EQ((std::array<int, 5>{k[0], k[1], k[2], k[3], k[4]}), (std::array<int, 5>{33, 1, 1, 1, 254}));
}

// The expected colours are not plain complements: full cyan gives 0, 160, 221 and not 0, 255, 255.
// Full black alone gives the same colour as the other three inks at full strength.
TEST_F(ColorModels, InkCubeWorkedExamples)
{
    const struct {
        int c, m, y, k;
        std::array<int, 3> rgb;
    } cases[] = {
        {0, 0, 0, 0, {255, 255, 255}},   {255, 0, 0, 0, {0, 160, 221}},  {255, 255, 255, 0, {33, 24, 15}},
        {128, 128, 128, 0, {116, 105, 98}}, {0, 0, 0, 255, {33, 24, 15}}, {200, 0, 0, 100, {1, 124, 165}},
        {0, 255, 0, 0, {199, 0, 131}},   {0, 0, 255, 0, {255, 225, 0}},
    };
    for (const auto &c : cases) {
        uint8_t inks[4] = {uint8_t(c.c), uint8_t(c.m), uint8_t(c.y), uint8_t(c.k)}, rgb[3];
        cmykToRgb(inks, rgb);
        EXPECT_EQ((std::array<int, 3>{rgb[0], rgb[1], rgb[2]}), c.rgb) << c.c << "," << c.k;
        const uint8_t px[5] = {200, uint8_t(c.c), uint8_t(c.m), uint8_t(c.y), uint8_t(c.k)};
        uint8_t out[4] = {};
        cmykToArgb(px, out);
        EXPECT_EQ((ModelPx4{out[0], out[1], out[2], out[3]}), (ModelPx4{200, c.rgb[0], c.rgb[1], c.rgb[2]}));
        EXPECT_EQ(px[1], c.c);  // the input is unchanged
    }
    uint8_t folded[4] = {200, 0, 0, 100}, rgb[3];
    // cmykToRgb folds black into the other inks in the caller's own buffer. With 200, 0, 0 and
    // black 100, each ink rises by 55, the room that 200 leaves below 255. A caller that still
    // needs its inks has to pass a copy.
    cmykToRgb(folded, rgb);
    EXPECT_EQ((std::array<int, 3>{folded[0], folded[1], folded[2]}), (std::array<int, 3>{255, 55, 55}));
    uint8_t inPlace[4] = {255, 0, 0, 9};
    // Only the first three bytes are inks here. The 9 is neither used as black nor changed, and
    // the colour is that of plain cyan.
    cmykToRgbInPlace(inPlace);
    EXPECT_EQ((ModelPx4{inPlace[0], inPlace[1], inPlace[2], inPlace[3]}), (ModelPx4{0, 160, 221, 9}));
}

// This is a plain TEST without the fixture, so that no session is current. The whole output must
// then stay as it was, alpha included.
TEST(ColorModelsWithoutSession, CmykToArgbWritesNothing)
{
    ASSERT_EQ(SESSION_SERVICES::current(), nullptr);
    const uint8_t px[5] = {255, 1, 2, 3, 4};
    uint8_t out[4] = {5, 6, 7, 8};
    cmykToArgb(px, out);
    EXPECT_EQ((ModelPx4{out[0], out[1], out[2], out[3]}), (ModelPx4{5, 6, 7, 8}));
}

TEST_F(ColorModels, ComplementAndHsbCompositions)
{
    // Each channel becomes 255 minus itself, so a second pass restores the pixel, and alpha is
    // carried through unchanged.
    const uint8_t px[4] = {10, 20, 30, 40};
    uint8_t once[4], twice[4];
    complementColor(px, once);
    complementColor(once, twice);
    EXPECT_EQ((ModelPx4{once[0], once[1], once[2], once[3]}), (ModelPx4{10, 235, 225, 215}));
    EXPECT_EQ((ModelPx4{twice[0], twice[1], twice[2], twice[3]}), (ModelPx4{10, 20, 30, 40}));

    // Forward and back through HSB keeps the destination's alpha.
    const uint8_t cyan[5] = {123, 255, 0, 0, 0};
    uint8_t hsb[4] = {0, 0, 0, 0}, back[5];
    cmykToHsb(cyan, hsb);
    EXPECT_EQ(hsb[0], 0);
    hsbToCmyk(hsb, back);
    EXPECT_EQ(back[0], 123);

    const uint8_t grey[2] = {40, 100};
    uint8_t comp[4];
    grayToComplement(grey, comp);
    EXPECT_EQ((ModelPx4{comp[0], comp[1], comp[2], comp[3]}), (ModelPx4{40, 155, 155, 155}));

    uint8_t argb[4] = {9, 0, 0, 0};
    // The starting alpha of 9 shows that cmykValuesToArgb sets byte 0 to 0, so a caller that wants
    // another alpha has to store it afterwards.
    cmykValuesToArgb(argb, 255, 0, 0, 0);
    EXPECT_EQ((ModelPx4{argb[0], argb[1], argb[2], argb[3]}), (ModelPx4{0, 0, 160, 221}));
    hsbValuesToArgb(argb, 85, 255, 255);
    EXPECT_EQ((ModelPx4{argb[0], argb[1], argb[2], argb[3]}), (ModelPx4{0, 4, 255, 0}));
    uint8_t c5[5];
    // Fractions are cut, not rounded: 0.5 * 255 = 127.5 gives 127.
    cmykFromFractions(c5, 77, 1.0f, 0.5f, 0, 0);
    EXPECT_EQ((std::array<int, 5>{c5[0], c5[1], c5[2], c5[3], c5[4]}), (std::array<int, 5>{77, 255, 127, 0, 0}));
    const uint8_t paper[5] = {255, 0, 0, 0, 0};
    // Luminance measures light rather than ink, so bare paper is 255.
    EXPECT_EQ(cmykToLuminance(paper), 255);
}

}  // namespace
