/*
 * Tests the routines in which one side of the pair is a single channel, such as red, hue or cyan,
 * with an alpha before it. A case usually sends one small pixel through a cell of the per-pixel
 * table and compares the whole result, so components that must stay put are checked along with the
 * one that changes. The groups run from single channels onto RGB, grey and CMYK to document types
 * onto single channels. One test fixes which cells hold a routine, the stub, the empty routine or
 * null.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "foundation/tests/test_session.h"
#include "foundation/error_slots.h"
#include "foundation/tests/library_test.h"
#include "kernels/color_models.h"
#include "kernels/routine_matrices.h"
#include "kernels/single_channel_kernels.h"

namespace {

using Px4 = std::array<uint8_t, 4>;
using Px5 = std::array<uint8_t, 5>;
using Px2 = std::array<uint8_t, 2>;

class SingleChannelKernels : public LibraryTest {
protected:
    // Runs pixelRoutines[source][destination][op] on one pixel.
    template <class D>
    D run(Otype source, Otype destination, int op, Px2 s, D d, int32_t o = 255, Px2 c = {0, 0})
    {
        // D must be as wide as the destination type, Px2 for grey, Px4 for RGB and Px5 for CMYK,
        // because the routine writes through d.data(). d is a copy, so the caller can start again
        // from the same pixel.
        PixelRoutine r = pixelRoutines[source][destination][op];
        // Googletest allows ASSERT only in functions that return void, so a null cell is recorded
        // here and the if then skips the call. The caller gets its pixel back unchanged.
        EXPECT_NE(r, nullptr) << "cell [" << source << "][" << destination << "] op " << op;
        if (r) r(s.data(), d.data(), o, c.data());
        return d;
    }
    TEST_SESSION session;  // the ink-cube conversion runs only inside a session
};

// ---- onto RGB ------------------------------------------------------------

TEST_F(SingleChannelKernels, OntoRgbWorkedExamples)
{
    struct Case {
        const char *what;
        Otype source;
        int op;
        Px2 s;
        Px4 d;
        int32_t o;
        Px2 c;
        // All four bytes are compared because the hue, saturation and brightness types can change
        // several at once: brightness 50 scales 200, 150, 100 to 50, 37, 25, and saturation 0 sets
        // the three components to the largest, 128.
        Px4 expected;
    };
    // Half red gives 100 + 200 * 127 / 255 = 199.6, kept as 199. Cyan 30 is stored in red as 255 -
    // 30 = 225. CompositeColor on green brings the alpha down to 127, lowers red from 200 to that
    // alpha, leaves blue at 100 because it is below, and scales green to 150 * 127 / 255 = 74.
    const Case cases[] = {
        {"composite opaque red", OTYPE_RED, OP_COMPOSITE, {255, 200}, {255, 10, 20, 30}, 255, {0, 0}, {255, 200, 20, 30}},
        {"composite half red", OTYPE_RED, OP_COMPOSITE, {128, 100}, {255, 200, 50, 50}, 255, {0, 0}, {255, 199, 50, 50}},
        {"replace hue 85 onto red", OTYPE_HUE, OP_REPLACE, {255, 85}, {255, 255, 0, 0}, 255, {0, 0}, {255, 4, 255, 0}},
        {"replace own hue keeps colour", OTYPE_HUE, OP_REPLACE, {128, 0}, {255, 255, 0, 0}, 255, {0, 0}, {128, 255, 0, 0}},
        {"replace cyan", OTYPE_CYAN, OP_REPLACE, {255, 30}, {255, 200, 100, 50}, 255, {0, 0}, {255, 225, 100, 50}},
        {"compositeColor green lowers red", OTYPE_GREEN, OP_COMPOSITE_COLOR, {128, 0}, {255, 200, 150, 100}, 255, {0, 0},
         {127, 127, 74, 100}},
        {"compositeColorWithOpacity brightness", OTYPE_BRIGHTNESS, OP_COMPOSITE_COLOR_WITH_OPACITY, {255, 0},
         {255, 200, 150, 100}, 255, {100, 50}, {100, 50, 37, 25}},
        {"compositeWithOpacity saturation writes alpha", OTYPE_SATURATION, OP_COMPOSITE_WITH_OPACITY, {255, 0},
         {128, 128, 64, 32}, 255, {0, 0}, {255, 128, 128, 128}},
        {"compositeWithOpacity hue keeps alpha", OTYPE_HUE, OP_COMPOSITE_WITH_OPACITY, {255, 0}, {128, 128, 64, 32},
         255, {0, 0}, {128, 128, 32, 32}},
        {"maskIn blue", OTYPE_BLUE, OP_MASK_IN, {128, 0}, {255, 200, 150, 100}, 255, {0, 0}, {128, 200, 150, 50}},
        {"maskIn saturation keeps alpha", OTYPE_SATURATION, OP_MASK_IN, {255, 0}, {200, 100, 50, 25}, 255, {0, 0},
         {200, 100, 50, 25}},
        // Full coverage and opacity give full value (the reciprocal constant
        // alone would give 254).
        {"replaceWithColorOpacityInside at full scale", OTYPE_RED, OP_REPLACE_WITH_COLOR_OPACITY_INSIDE, {255, 0},
         {255, 0, 0, 0}, 255, {255, 255}, {255, 255, 0, 0}},
        {"convertWithOpacity at full scale", OTYPE_GREEN, OP_CONVERT_WITH_OPACITY, {255, 255}, {255, 0, 0, 0}, 255,
         {0, 0}, {255, 0, 255, 0}},
        {"replaceFaded makes opaque", OTYPE_MAGENTA, OP_REPLACE_FADED, {10, 200}, {30, 10, 20, 30}, 128, {0, 0},
         {255, 10, 155, 30}},
        {"only the low byte of the opacity", OTYPE_RED, OP_REPLACE_WITH_OPACITY, {255, 200}, {255, 0, 0, 0}, 256 + 128,
         {0, 0}, {255, 100, 0, 0}},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.what);
        EXPECT_EQ(run(t.source, OTYPE_RGBA, t.op, t.s, t.d, t.o, t.c), t.expected);
    }
}

TEST_F(SingleChannelKernels, MaskOutOfHsbSourceScalesOwnAlpha)
{
    for (Otype t : {OTYPE_HUE, OTYPE_SATURATION, OTYPE_BRIGHTNESS}) {
        SCOPED_TRACE(t);
        EXPECT_EQ(run(t, OTYPE_RGBA, OP_MASK_OUT, {255, 0}, Px4{200, 100, 50, 25})[0], 0);
        EXPECT_EQ(run(t, OTYPE_RGBA, OP_MASK_OUT, {0, 0}, Px4{200, 100, 50, 25}), (Px4{200, 100, 50, 25}));
    }
}

TEST_F(SingleChannelKernels, XorTwiceRestoresOntoRgb)
{
    const Px4 d = {200, 180, 90, 33};
    const Px2 s = {77, 141};
    for (Otype t = OTYPE_RED; t <= OTYPE_BRIGHTNESS; ++t) {
        SCOPED_TRACE(t);
        const Px4 once = run(t, OTYPE_RGBA, OP_XOR, s, d);
        const Px4 twice = run(t, OTYPE_RGBA, OP_XOR, s, once);
        // The test relies on enum order: types up to yellow work on one component byte or its
        // complement, where xor undoes itself exactly. For the alpha, 200 ^ 77 = 133 and 133 ^ 77
        // = 200.
        if (t <= OTYPE_YELLOW) EXPECT_EQ(twice, d);
        else EXPECT_EQ(twice[0], d[0]);  // the colour passes through HSB twice
    }
}

TEST_F(SingleChannelKernels, NotImplementedAndNullCells)
{
    for (Otype t = OTYPE_RED; t <= OTYPE_BRIGHTNESS; ++t) {
        SCOPED_TRACE(t);
        for (Otype dst : {OTYPE_RGBA, OTYPE_CMYKA}) {
            for (int op : {0, 34, 36, 37}) {
                EXPECT_EQ(pixelRoutines[t][dst][op], notImplementedPixel);
                EXPECT_EQ(blockRoutines[t][dst][op], notImplementedBlock);
            }
            // For these operations the block table is null, so single-channel sources onto RGB and
            // CMYK have to go through the per-pixel table.
            for (int op = 1; op <= 33; ++op) {
                EXPECT_NE(pixelRoutines[t][dst][op], nullptr);
                EXPECT_EQ(blockRoutines[t][dst][op], nullptr);
            }
        }
        for (int op = 0; op < OPERATION_COUNT; ++op) {
            PixelRoutine r = pixelRoutines[t][OTYPE_GRAYA][op];
            // Onto grey the operations fall into three groups: 14 to 25 compute, 26 to 31 may be
            // called but do nothing, and the rest are null and must not be called.
            if (op >= 14 && op <= 25) EXPECT_NE(r, nullptr);
            else if (op >= 26 && op <= 31) EXPECT_EQ(r, emptyPixel);
            else EXPECT_EQ(r, nullptr);
            EXPECT_EQ(blockRoutines[t][OTYPE_GRAYA][op], nullptr);
            for (Otype src : {OTYPE_RGBA, OTYPE_CMYKA, OTYPE_GRAYA})
                EXPECT_EQ(pixelRoutines[src][t][op] != nullptr, op >= 26 && op <= 31);
            EXPECT_EQ(pixelRoutines[OTYPE_MASK][t][op], nullptr);
        }
    }
    // The stub prints its notice and leaves the pixel as it was.
    Px4 d = {1, 2, 3, 4};
    const Px2 s = {255, 255};
    pixelRoutines[OTYPE_RED][OTYPE_RGBA][OP_REPLACE_COLOR](s.data(), d.data(), 255, s.data());
    EXPECT_EQ(d, (Px4{1, 2, 3, 4}));
    EXPECT_NE(console.find("This operation is not yet implemented.."), std::string::npos);
}

// ---- onto grey -----------------------------------------------------------

TEST_F(SingleChannelKernels, OntoGrayWorkedExamples)
{
    struct Case {
        const char *what;
        Otype source;
        int op;
        Px2 s;
        Px2 d;
        Px2 expected;
    };
    // Writing one component moves the grey by that component's share of the luminance. Red 255
    // over grey 100 adds about 0.3 * 155 = 46.5 and gives 146; inside alpha 128 only half of that
    // is added, which gives 123. Green 0 over 50 takes away about 0.59 * 50 and leaves 20.
    const Case cases[] = {
        {"red", OTYPE_RED, OP_COMPOSITE, {255, 255}, {255, 100}, {255, 146}},
        {"blue", OTYPE_BLUE, OP_COMPOSITE, {255, 255}, {255, 100}, {255, 117}},
        {"saturation", OTYPE_SATURATION, OP_COMPOSITE, {255, 255}, {255, 200}, {255, 60}},
        {"brightness", OTYPE_BRIGHTNESS, OP_COMPOSITE, {255, 200}, {255, 100}, {255, 200}},
        {"hue through the luminance, 23", OTYPE_HUE, OP_COMPOSITE, {255, 100}, {255, 23}, {255, 22}},
        {"hue through the luminance, 24", OTYPE_HUE, OP_COMPOSITE, {255, 100}, {255, 24}, {255, 24}},
        {"compositeInside red", OTYPE_RED, OP_COMPOSITE_INSIDE, {255, 255}, {128, 100}, {128, 123}},
        {"composite never writes the alpha", OTYPE_GREEN, OP_COMPOSITE, {255, 0}, {100, 50}, {100, 20}},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.what);
        EXPECT_EQ(run(t.source, OTYPE_GRAYA, t.op, t.s, t.d), t.expected);
    }
    // The complement family goes through the inks: a cyan value equal to
    // 255 minus the grey leaves the grey as it is.
    EXPECT_EQ(run(OTYPE_CYAN, OTYPE_GRAYA, OP_COMPOSITE, {255, 155}, Px2{255, 100}), (Px2{255, 100}));
    for (Otype t = OTYPE_RED; t <= OTYPE_BRIGHTNESS; ++t)
        for (int op = OP_CONVERT; op <= OP_CONVERT_WITH_OPACITY_OUTSIDE; ++op)
            EXPECT_EQ(run(t, OTYPE_GRAYA, op, {255, 77}, Px2{200, 100}), (Px2{200, 100}));
}

// ---- onto CMYK -----------------------------------------------------------

TEST_F(SingleChannelKernels, RedOntoCmykRebuildsInksOnlyWhenRedChanges)
{
    const Px5 d = {255, 40, 120, 200, 30};
    Px4 rgb{};
    // The red that these inks stand for is worked out first, since the result turns on whether the
    // incoming red equals it.
    cmykToArgb(d.data(), rgb.data());

    // The same red: the inks stay bit for bit, only the alpha changes.
    Px5 same = run(OTYPE_RED, OTYPE_CMYKA, OP_REPLACE, {90, rgb[1]}, d);
    EXPECT_EQ(same, (Px5{90, 40, 120, 200, 30}));

    // Another red: all inks come from the RGB form with new black.
    const uint8_t red = uint8_t(rgb[1] + 60);
    // Adding 60 gives a different byte even where the sum wraps past 255, so this call cannot fall
    // into the unchanged case above.
    Px5 changed = run(OTYPE_RED, OTYPE_CMYKA, OP_REPLACE, {90, red}, d);
    Px4 edited = rgb;
    edited[1] = red;
    Px5 expected{};
    rgbToCmyk(edited.data(), expected.data());
    expected[0] = 90;
    EXPECT_EQ(changed, expected);
}

TEST_F(SingleChannelKernels, ComplementModelNeverChangesBlack)
{
    const Px5 d = {255, 40, 120, 200, 77};
    const Px2 s = {200, 10};
    const Px2 c = {255, 250};
    for (Otype t : {OTYPE_RED, OTYPE_GREEN, OTYPE_BLUE, OTYPE_HUE, OTYPE_SATURATION, OTYPE_BRIGHTNESS}) {
        for (int op = OP_COMPOSITE; op <= OP_CONVERT_WITH_OPACITY_OUTSIDE; ++op) {
            // Four combinations are left out because they go through the ink cube and may change
            // black: green with compositeOutside, and red, green and blue with
            // compositeColorWithOpacity.
            const bool inkCube = (t == OTYPE_GREEN && op == OP_COMPOSITE_OUTSIDE) ||
                                 (t <= OTYPE_BLUE && op == OP_COMPOSITE_COLOR_WITH_OPACITY);
            if (inkCube) continue;
            SCOPED_TRACE(testing::Message() << "type " << t << " op " << op);
            EXPECT_EQ(run(t, OTYPE_CMYKA, op, s, d, 200, c)[4], 77);
        }
    }
}

TEST_F(SingleChannelKernels, CyanOntoCmykWorksOnItsInk)
{
    struct Case {
        const char *what;
        int op;
        Px2 s;
        Px5 d;
        int32_t o;
        Px2 c;
        Px5 expected;
    };
    // In compositeColor the source alpha 255 lets the colour {100, 30} take over alpha and cyan.
    // Inks above the new alpha of 100 are lowered to it, as 150 and 120 are, while 20, 90 and 10
    // lie below and stay. ReplaceFaded makes the pixel opaque even at opacity 0, where the ink
    // itself becomes 0.
    const Case cases[] = {
        {"composite opaque", OP_COMPOSITE, {255, 17}, {40, 200, 1, 2, 3}, 255, {0, 0}, {255, 17, 1, 2, 3}},
        {"replaceWithColorInside at full scale", OP_REPLACE_WITH_COLOR_INSIDE, {255, 0}, {255, 0, 9, 9, 9}, 255,
         {0, 255}, {255, 255, 9, 9, 9}},
        {"replaceFaded makes opaque", OP_REPLACE_FADED, {255, 100}, {3, 0, 0, 0, 0}, 0, {0, 0}, {255, 0, 0, 0, 0}},
        {"compositeColor lowers the other inks and black", OP_COMPOSITE_COLOR, {255, 0}, {255, 50, 150, 100, 120}, 255,
         {100, 30}, {100, 30, 100, 100, 100}},
        {"compositeColor keeps inks below the alpha", OP_COMPOSITE_COLOR, {255, 0}, {255, 50, 20, 90, 10}, 255,
         {100, 30}, {100, 30, 20, 90, 10}},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.what);
        EXPECT_EQ(run(OTYPE_CYAN, OTYPE_CMYKA, t.op, t.s, t.d, t.o, t.c), t.expected);
    }
}

TEST_F(SingleChannelKernels, XorTwiceRestoresOntoCmyk)
{
    const Px5 d = {200, 180, 90, 33, 12};
    const Px2 s = {77, 141};
    for (Otype t : {OTYPE_CYAN, OTYPE_MAGENTA, OTYPE_YELLOW}) {
        SCOPED_TRACE(t);
        EXPECT_EQ(run(t, OTYPE_CMYKA, OP_XOR, s, run(t, OTYPE_CMYKA, OP_XOR, s, d)), d);
    }
    // For red and hue the test demands only that the alpha return exactly. Their colour change
    // passes through an RGB form of the inks, which need not lead back to the same bytes.
    for (Otype t : {OTYPE_RED, OTYPE_HUE}) {
        SCOPED_TRACE(t);
        EXPECT_EQ(run(t, OTYPE_CMYKA, OP_XOR, s, run(t, OTYPE_CMYKA, OP_XOR, s, d))[0], d[0]);
    }
}

// ---- document types onto single-channel types ----------------------------

TEST_F(SingleChannelKernels, DocumentOntoSingleChannel)
{
    const Px4 rgb = {255, 200, 100, 50};
    struct Case {
        const char *what;
        int op;
        uint8_t dA;
        Px2 expected;
    };
    // The destination alpha acts as the coverage. Red 200 read as cyan is 255 - 200 = 55. That
    // value appears at full coverage, or at none for the Outside form, and the other cases give 0.
    const Case cases[] = {
        {"convert, covered", OP_CONVERT, 255, {255, 55}},        {"convert, uncovered", OP_CONVERT, 0, {0, 0}},
        {"convertInside, uncovered", OP_CONVERT_INSIDE, 0, {0, 0}},
        {"convertOutside, uncovered", OP_CONVERT_OUTSIDE, 0, {0, 55}},
        {"convertWithOpacity, uncovered", OP_CONVERT_WITH_OPACITY, 0, {0, 0}},
        {"convertWithOpacityInside, uncovered", OP_CONVERT_WITH_OPACITY_INSIDE, 0, {0, 0}},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.what);
        Px2 d = {t.dA, 99};
        pixelRoutines[OTYPE_RGBA][OTYPE_CYAN][t.op](rgb.data(), d.data(), 255, nullptr);
        EXPECT_EQ(d, t.expected);
    }

    // Opaque conversion at full opacity keeps the value (the reciprocal
    // constant alone would give one less).
    Px2 d = {255, 0};
    const Px4 red200 = {255, 200, 0, 0};
    pixelRoutines[OTYPE_RGBA][OTYPE_RED][OP_CONVERT_WITH_OPACITY](red200.data(), d.data(), 255, nullptr);
    EXPECT_EQ(d, (Px2{255, 200}));

    // Black alone is not read from CMYK, but for operation 31 onto red.
    const Px5 black = {255, 0, 0, 0, 255};
    d = {255, 0};
    pixelRoutines[OTYPE_CMYKA][OTYPE_RED][OP_CONVERT](black.data(), d.data(), 255, nullptr);
    EXPECT_EQ(d, (Px2{255, 255}));
    Px4 cube{};
    // Operation 31 converts the whole CMYK pixel, black included, so the expected red is taken
    // from cmykToArgb and not written as a number. The destination alpha is then set to 0 because
    // an Outside form gives the full value only where the destination covers nothing.
    cmykToArgb(black.data(), cube.data());
    d = {0, 0};
    pixelRoutines[OTYPE_CMYKA][OTYPE_RED][OP_CONVERT_WITH_OPACITY_OUTSIDE](black.data(), d.data(), 255, nullptr);
    EXPECT_EQ(d, (Px2{0, cube[1]}));

    // Grey 90 onto opaque hue, saturation, brightness and cyan.
    const Px2 grey = {255, 90};
    // Equal components have neither hue nor saturation, so both are 0. Brightness and blue take
    // the grey 90 as it is, and cyan takes its complement, 255 - 90 = 165.
    const struct {
        Otype t;
        uint8_t v;
    } fromGrey[] = {{OTYPE_HUE, 0}, {OTYPE_SATURATION, 0}, {OTYPE_BRIGHTNESS, 90}, {OTYPE_CYAN, 165}, {OTYPE_BLUE, 90}};
    for (const auto &g : fromGrey) {
        SCOPED_TRACE(g.t);
        d = {255, 7};
        pixelRoutines[OTYPE_GRAYA][g.t][OP_CONVERT](grey.data(), d.data(), 255, nullptr);
        EXPECT_EQ(d, (Px2{255, g.v}));
    }
}

}  // namespace
