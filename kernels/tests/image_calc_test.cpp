/*
 * Checks two families of per-pixel routines: calculations that combine two images, and blend-if,
 * which decides whether and how a paint pixel goes over the one below. A calculation writes colour
 * into an output pixel, leaves its alpha alone, and reads its parameters through an untyped
 * pointer whose real type depends on the calculation. Blend-if gets the addresses of the source
 * and colour pointers and may point them at new pixels, so its tests look at the pointers as well
 * as the bytes behind them. The small helpers grey and blendIf set up these calls.
 */
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "foundation/tests/test_session.h"
#include "foundation/error_slots.h"
#include "foundation/tests/library_test.h"
#include "kernels/image_calc.h"

namespace {

using Px2 = std::array<uint8_t, 2>;
using Px4 = std::array<uint8_t, 4>;
using Px5 = std::array<uint8_t, 5>;

class ImageCalc : public LibraryTest {
protected:
    TEST_SESSION session;
};

// One grey calculation on first f and second s.
uint8_t grey(int calc, uint8_t f, uint8_t s, const void *params, uint8_t other = 0, uint8_t mask = 0)
{
    // The mask's own first byte is 0 and its value sits in the second, so a composite that went by
    // the first byte would ignore the mask argument.
    const Px2 first = {255, f}, second = {255, s}, o = {255, other}, m = {0, mask};
    Px2 out = {77, 0};
    imageCalcTable[OTYPE_GRAYA][calc](first.data(), second.data(), m.data(), out.data(), o.data(), params);
    EXPECT_EQ(out[0], 77);  // the alpha is never written
    return out[1];
}

TEST_F(ImageCalc, WorkedExamples)
{
    // Add takes a bare float that divides the sum: 200 + 100 is 300, held to 255 at scale 1 and
    // 150 at scale 2.
    const float one = 1.0f, two = 2.0f;
    EXPECT_EQ(grey(CALC_ADD, 200, 100, &one), 255);
    EXPECT_EQ(grey(CALC_ADD, 200, 100, &two), 150);
    // Subtract takes a scale and an offset: 100 - 150 + 128 = 78, while 10 - 200 + 128 = -62 is
    // held at 0.
    const IMAGE_CALC_PARAMS sub = {1.0f, 128};
    EXPECT_EQ(grey(CALC_SUBTRACT, 100, 150, &sub), 78);
    EXPECT_EQ(grey(CALC_SUBTRACT, 10, 200, &sub), 0);
    // Intensity works on the first image alone, so the other image pointers may be null. An offset
    // of -300 takes even 255 below zero, and the output keeps its alpha of 9.
    const IMAGE_CALC_PARAMS dim = {1.0f, -300};
    const Px4 rgb = {255, 10, 200, 255};
    Px4 out = {9, 9, 9, 9};
    imageCalcTable[OTYPE_RGBA][CALC_INTENSITY](rgb.data(), nullptr, nullptr, out.data(), nullptr, &dim);
    EXPECT_EQ(out, (Px4{9, 0, 0, 0}));

    // For a blend the float is the weight of the first image out of 255, so 127 gives 255 * 127 /
    // 255 = 127. Add reads the same kind of pointer as a divisor: (10 + 20) / -1 is negative and
    // ends at 0.
    const float half = 127.0f, full = 255.0f, none = 0.0f, minus = -1.0f;
    // Cases that need no parameters pass null. Multiply scales back by 255 and drops the fraction:
    // 128 * 100 / 255 = 50.2 gives 50. The composite takes the first image where the mask is 255
    // and the second where it is 0, and extract at 0 returns the other image's 99.
    const struct {
        const char *what;
        int calc;
        uint8_t f, s;
        const void *params;
        uint8_t other, mask, expected;
    } cases[] = {
        {"add, negative scale", CALC_ADD, 10, 20, &minus, 0, 0, 0},
        {"intensity up", CALC_INTENSITY, 100, 0, &sub, 0, 0, 228},
        {"multiply white", CALC_MULTIPLY, 255, 255, nullptr, 0, 0, 255},
        {"multiply", CALC_MULTIPLY, 128, 100, nullptr, 0, 0, 50},
        {"difference", CALC_DIFFERENCE, 30, 200, nullptr, 0, 0, 170},
        {"blend all first", CALC_BLEND, 30, 200, &full, 0, 0, 30},
        {"blend all second", CALC_BLEND, 30, 200, &none, 0, 0, 200},
        {"blend", CALC_BLEND, 255, 0, &half, 0, 0, 127},
        {"composite by the mask", CALC_COMPOSITE, 255, 0, nullptr, 0, 255, 255},
        {"composite, no mask", CALC_COMPOSITE, 255, 0, nullptr, 0, 0, 0},
        {"extract", CALC_EXTRACT, 40, 0, &none, 99, 0, 99},
        {"lighter", CALC_LIGHTER, 40, 90, nullptr, 0, 0, 90},
        {"darker", CALC_DARKER, 40, 90, nullptr, 0, 0, 40},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(grey(c.calc, c.f, c.s, c.params, c.other, c.mask), c.expected);
    }
}

TEST_F(ImageCalc, LighterAndDarkerTakeWholePixels)
{
    // Equal luminance: second wins both.
    const Px4 a = {255, 100, 100, 100}, b = {255, 100, 100, 100 + 1};
    // Taking the larger value channel by channel would give 255, 255, 255, a colour in neither
    // image. The choice is made once for the pixel, so green wins as lighter and magenta as
    // darker.
    const Px4 first = {255, 0, 255, 0}, second = {255, 255, 0, 255};  // 59 vs 41 of luminance
    Px4 out{};
    imageCalcTable[OTYPE_RGBA][CALC_LIGHTER](a.data(), b.data(), nullptr, out.data(), nullptr, nullptr);
    EXPECT_EQ(out, (Px4{0, 100, 100, 101}));
    imageCalcTable[OTYPE_RGBA][CALC_LIGHTER](first.data(), second.data(), nullptr, out.data(), nullptr, nullptr);
    EXPECT_EQ(out, (Px4{0, 0, 255, 0}));
    imageCalcTable[OTYPE_RGBA][CALC_DARKER](first.data(), second.data(), nullptr, out.data(), nullptr, nullptr);
    EXPECT_EQ(out, (Px4{0, 255, 0, 255}));
    // More ink is darker.
    const Px5 light = {255, 10, 10, 10, 200}, dark = {255, 200, 200, 200, 0};
    // The light pixel holds 230 of ink, mostly black, against 600 with no black in the dark one,
    // so the black ink by itself does not decide.
    Px5 cmyk{};
    imageCalcTable[OTYPE_CMYKA][CALC_LIGHTER](light.data(), dark.data(), nullptr, cmyk.data(), nullptr, nullptr);
    EXPECT_EQ(cmyk, (Px5{0, 10, 10, 10, 200}));
    imageCalcTable[OTYPE_CMYKA][CALC_DARKER](light.data(), dark.data(), nullptr, cmyk.data(), nullptr, nullptr);
    EXPECT_EQ(cmyk, (Px5{0, 200, 200, 200, 0}));

    for (Otype t = 0; t < OTYPE_COUNT; ++t)
        for (int c = 0; c < IMAGE_CALC_COUNT; ++c)
            EXPECT_EQ(imageCalcTable[t][c] != nullptr, t == OTYPE_RGBA || t == OTYPE_CMYKA || t == OTYPE_GRAYA);
}

TEST_F(ImageCalc, ZeroScaleIsRefused)
{
    const float zero = 0.0f;
    const IMAGE_CALC_PARAMS sub = {0.0f, 10};
    for (int calc : {CALC_ADD, CALC_SUBTRACT}) {
        SCOPED_TRACE(calc);
        // Cleared on each pass, or the error from the add would satisfy the check for the
        // subtract.
        resetErrorState();
        const Px4 f = {255, 1, 2, 3}, s = {255, 4, 5, 6};
        Px4 out = {9, 9, 9, 9};
        // The cast gives both arms of the conditional a common type, as pointers to float and to
        // the parameter struct have none.
        imageCalcTable[OTYPE_RGBA][calc](f.data(), s.data(), nullptr, out.data(), nullptr,
                                         calc == CALC_ADD ? static_cast<const void *>(&zero) : &sub);
        EXPECT_EQ(out, (Px4{9, 9, 9, 9}));
        EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION);
    }
}

// ---- blend-if --------------------------------------------------------------

struct BlendIfCall {
    // Equal to the pointer passed in when the routine left the source alone, otherwise the address
    // of the pixel to paint instead.
    const uint8_t *src;
    const uint8_t *colour;
};

// Source and colour are copied into the result first, and the routine receives the addresses of
// those copies, so the caller's own pointers stay put. Previous and dest are separate arguments,
// though the tests here give the same pixel for both.
BlendIfCall blendIf(Otype list, Otype tile, const uint8_t *src, const uint8_t *previous, const uint8_t *dest,
                    const uint8_t *colour, bool colourGiven, uint8_t ifMode, uint8_t mode, uint8_t flags = 0,
                    uint32_t range = 0)
{
    BlendIfCall c{src, colour};
    blendIfTable[list][tile](&c.src, previous, dest, &c.colour, colourGiven, ifMode, mode, flags, range);
    return c;
}

TEST_F(ImageCalc, BlendIfCells)
{
    for (Otype s = 0; s < OTYPE_COUNT; ++s)
        for (Otype t = 0; t < OTYPE_COUNT; ++t) {
            // A source must be of the tile's type or a mask, and the tile one of the three full
            // canvas types; other pairs have to be null.
            const bool filled = (s == t || s == OTYPE_MASK) &&
                                (t == OTYPE_RGBA || t == OTYPE_CMYKA || t == OTYPE_GRAYA);
            EXPECT_EQ(blendIfTable[s][t] != nullptr, filled) << s << " " << t;
        }
}

TEST_F(ImageCalc, BlendIfReplace)
{
    const Px4 under = {255, 128, 128, 128};
    const Px4 clear = {0, 50, 50, 50};
    BlendIfCall c = blendIf(OTYPE_RGBA, OTYPE_RGBA, clear.data(), under.data(), under.data(), clear.data(), false, 0,
                            BLEND_REPLACE);
    // The source is fully transparent but carries colour values of 50. Replace must clear these
    // too, in the source and the colour alike.
    EXPECT_EQ(Px4({c.src[0], c.src[1], c.src[2], c.src[3]}), (Px4{0, 0, 0, 0}));
    EXPECT_EQ(Px4({c.colour[0], c.colour[1], c.colour[2], c.colour[3]}), (Px4{0, 0, 0, 0}));

    // Range bytes (0, 255, 0, 255) always hold; (128, 255, 0, 255) fail for
    // a black paint.
    const Px4 black = {255, 0, 0, 0};
    // The range is packed with its first byte lowest: 0xFF00FF00 reads as 0, 255, 0, 255. If mode
    // 3 is the one that looks at it.
    c = blendIf(OTYPE_RGBA, OTYPE_RGBA, black.data(), under.data(), under.data(), black.data(), false, 3,
                BLEND_REPLACE, 0, 0xFF00FF00u);
    EXPECT_EQ(Px4({c.src[0], c.src[1], c.src[2], c.src[3]}), black);
    // The lowest byte is now 0x80, so paint needs a luminance of at least 128. Black has 0, and
    // the refused paint comes back with alpha 0.
    c = blendIf(OTYPE_RGBA, OTYPE_RGBA, black.data(), under.data(), under.data(), black.data(), false, 3,
                BLEND_REPLACE, 0, 0xFF00FF80u);
    EXPECT_EQ(c.src[0], 0);

    // Modes 1 and 2 compare the luminances.
    const Px4 white = {255, 255, 255, 255};
    // White has luminance 255 against 128 below. Mode 1 drops the lighter paint by setting its
    // alpha to 0, and mode 2 lets it through.
    c = blendIf(OTYPE_RGBA, OTYPE_RGBA, white.data(), under.data(), under.data(), white.data(), false, 1,
                BLEND_REPLACE);
    EXPECT_EQ(c.src[0], 0);
    c = blendIf(OTYPE_RGBA, OTYPE_RGBA, white.data(), under.data(), under.data(), white.data(), false, 2,
                BLEND_REPLACE);
    EXPECT_EQ(c.src[0], 255);

    // A blend mode above 3 changes nothing.
    c = blendIf(OTYPE_RGBA, OTYPE_RGBA, white.data(), under.data(), under.data(), black.data(), true, 0, 4);
    // Compares addresses, not bytes: an equal copy would not count as unchanged.
    EXPECT_EQ(c.src, white.data());
    EXPECT_EQ(c.colour, black.data());
}

TEST_F(ImageCalc, BlendIfSubtractAndAdd)
{
    const Px4 previous = {255, 150, 50, 255};
    const Px4 paint = {255, 100, 100, 100};
    BlendIfCall c = blendIf(OTYPE_RGBA, OTYPE_RGBA, paint.data(), previous.data(), previous.data(), paint.data(),
                            false, 0, BLEND_SUBTRACT);
    // The paint is taken from what lies below and held at 0: 150 - 100 = 50, 50 - 100 gives 0, 255
    // - 100 = 155. With no colour given, the colour pointer stays as it was.
    EXPECT_EQ(Px4({c.src[0], c.src[1], c.src[2], c.src[3]}), (Px4{255, 50, 0, 155}));
    EXPECT_EQ(c.colour, paint.data());
    c = blendIf(OTYPE_RGBA, OTYPE_RGBA, paint.data(), previous.data(), previous.data(), paint.data(), false, 0,
                BLEND_ADD);
    EXPECT_EQ(Px4({c.src[0], c.src[1], c.src[2], c.src[3]}), (Px4{255, 250, 150, 255}));

    // Grey: half-transparent paint un-scaled, added, scaled back.
    const Px2 greyPaint = {128, 64}, greyUnder = {255, 200};
    BlendIfCall g = blendIf(OTYPE_GRAYA, OTYPE_GRAYA, greyPaint.data(), greyUnder.data(), greyUnder.data(),
                            greyPaint.data(), false, 1, BLEND_ADD);
    // Colours are stored scaled by their alpha, so 64 at alpha 128 stands for about 127. Adding
    // 200 is held to 255, and 255 * 128 / 255 = 128.
    EXPECT_EQ(Px2({g.src[0], g.src[1]}), (Px2{128, 128}));
    g = blendIf(OTYPE_GRAYA, OTYPE_GRAYA, greyPaint.data(), greyUnder.data(), greyUnder.data(), greyPaint.data(),
                false, 1, BLEND_SUBTRACT);
    // The same paint subtracted: 200 - 127 = 73, and 73 * 128 / 255 = 36.6 gives 36.
    EXPECT_EQ(Px2({g.src[0], g.src[1]}), (Px2{128, 36}));

    // A colour above its alpha is taken as full, not beyond.
    const Px4 loud = {100, 255, 255, 255};
    c = blendIf(OTYPE_RGBA, OTYPE_RGBA, loud.data(), previous.data(), previous.data(), loud.data(), false, 0,
                BLEND_ADD);
    // Un-scaling 255 at alpha 100 would give 650; it is held to 255, the sum is held there again,
    // and scaling back gives 255 * 100 / 255 = 100.
    EXPECT_EQ(Px4({c.src[0], c.src[1], c.src[2], c.src[3]}), (Px4{100, 100, 100, 100}));
}

TEST_F(ImageCalc, BlendIfMixOfComponents)
{
    const Px4 previous = {255, 0, 0, 255};
    const Px4 source = {255, 10, 10, 10};
    const Px4 red = {255, 255, 0, 0};
    // Everything from the colour: the colour itself.
    BlendIfCall c = blendIf(OTYPE_RGBA, OTYPE_RGBA, source.data(), previous.data(), previous.data(), red.data(), true,
                            0, BLEND_HSB_MIX, BLEND_HSB_FROM_COLOUR);
    EXPECT_EQ(Px4({c.colour[0], c.colour[1], c.colour[2], c.colour[3]}), red);
    EXPECT_EQ(Px4({c.src[0], c.src[1], c.src[2], c.src[3]}), red);
    // Hue from the colour, saturation and brightness of the blue below.
    c = blendIf(OTYPE_RGBA, OTYPE_RGBA, source.data(), previous.data(), previous.data(), red.data(), true, 0,
                BLEND_HSB_MIX, 0x08);
    // Pure blue has full saturation and brightness, so turning its hue to red gives pure red. The
    // source is a dark grey, and taking saturation or brightness from it would show at once.
    EXPECT_EQ(Px4({c.colour[0], c.colour[1], c.colour[2], c.colour[3]}), (Px4{255, 255, 0, 0}));
    // A transparent source with source flags paints the previous pixel at
    // the colour's alpha.
    const Px4 clear = {0, 0, 0, 0};
    const Px4 halfColour = {128, 0, 0, 0};
    c = blendIf(OTYPE_RGBA, OTYPE_RGBA, clear.data(), previous.data(), previous.data(), halfColour.data(), true, 0,
                BLEND_HSB_MIX, 0x01);
    EXPECT_EQ(c.src, clear.data());
    // The blue below is scaled by the colour's alpha, 255 * 128 / 255 = 128, while the alpha byte
    // reads 255. The source pointer is left alone.
    EXPECT_EQ(Px4({c.colour[0], c.colour[1], c.colour[2], c.colour[3]}), (Px4{255, 0, 0, 128}));
}

TEST_F(ImageCalc, BlendIfCmykAndGrey)
{
    // CMYK subtract takes the distance of each ink.
    const Px5 paint = {255, 100, 0, 0, 0}, previous = {255, 30, 50, 0, 10};
    BlendIfCall c = blendIf(OTYPE_CMYKA, OTYPE_CMYKA, paint.data(), previous.data(), previous.data(), paint.data(),
                            false, 0, BLEND_SUBTRACT);
    // Unlike the RGB case nothing is held at 0: 30 against 100 gives 70, and 50 against 0 gives
    // 50.
    EXPECT_EQ(Px5({c.src[0], c.src[1], c.src[2], c.src[3], c.src[4]}), (Px5{255, 70, 50, 0, 10}));

    // CMYK mix with everything from the colour: the red of magenta and
    // yellow ink through HSB percent and back into inks.
    const Px5 inks = {255, 0, 255, 255, 0};
    c = blendIf(OTYPE_CMYKA, OTYPE_CMYKA, paint.data(), previous.data(), previous.data(), inks.data(), true, 0,
                BLEND_HSB_MIX, BLEND_HSB_FROM_COLOUR);
    // The way through RGB and back does not return the inks it was given: cyan goes from 0 to 62
    // and magenta from 255 to 226. These values depend on the conversions used, so a change there
    // moves them.
    EXPECT_EQ(Px5({c.colour[0], c.colour[1], c.colour[2], c.colour[3], c.colour[4]}), (Px5{255, 62, 226, 255, 0}));

    // Grey mix: brightness from the source, the rest (nothing) from below.
    const Px2 under = {255, 100}, source = {255, 200}, colour = {255, 50};
    c = blendIf(OTYPE_GRAYA, OTYPE_GRAYA, source.data(), under.data(), under.data(), colour.data(), true, 0,
                BLEND_HSB_MIX, 0x04);
    // Brightness passes through whole percent, which costs a little: 200 / 255 is 78%, and 78% of
    // 255 is 198. The colour's own 50 plays no part.
    EXPECT_EQ(Px2({c.colour[0], c.colour[1]}), (Px2{255, 198}));
    EXPECT_EQ(Px2({c.src[0], c.src[1]}), (Px2{255, 198}));
}

TEST_F(ImageCalc, BlendIfMaskSourceReadsOneByte)
{
    // The mask pixel is a single byte on the heap, so a read past it shows
    // under the address sanitizer.
    std::unique_ptr<uint8_t[]> mask(new uint8_t[1]{200});
    const Px4 previous = {255, 10, 20, 30};
    BlendIfCall c = blendIf(OTYPE_MASK, OTYPE_RGBA, mask.get(), previous.data(), previous.data(), mask.get(), false,
                            0, BLEND_ADD);
    // The mask byte serves as the alpha of a black paint. Adding black leaves the pixel below,
    // scaled to alpha 200: 10 * 200 / 255 = 7.8 gives 7, and 20 and 30 give 15 and 23.
    EXPECT_EQ(Px4({c.src[0], c.src[1], c.src[2], c.src[3]}), (Px4{200, 7, 15, 23}));
    EXPECT_EQ(c.colour, mask.get());
    const Px5 under = {255, 10, 20, 30, 40};
    c = blendIf(OTYPE_MASK, OTYPE_CMYKA, mask.get(), under.data(), under.data(), mask.get(), false, 0,
                BLEND_REPLACE);
    // In CMYK a mask brings no ink of its own, so a replace gives its alpha and four zeros, with
    // nothing from below.
    EXPECT_EQ(Px5({c.src[0], c.src[1], c.src[2], c.src[3], c.src[4]}), (Px5{200, 0, 0, 0, 0}));
}

}  // namespace
