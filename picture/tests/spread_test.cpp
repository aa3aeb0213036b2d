// The spread engine: the ramp, the line, point, uniform and shape kinds at
// known pixels, the opacity spreads' angle and copies, stored records and
// the refusal of damaged ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/tests/mem_pers_file.h"
#include "geometry/ellipse.h"
#include "geometry/rectangle.h"
#include "kernels/otype.h"
#include "masks/tests/pix_map_fixtures.h"
#include "picture/objects/region.h"
#include "picture/spreads/line_spread.h"
#include "picture/spreads/opacity_spread.h"
#include "picture/spreads/point_spread.h"
#include "picture/spreads/shape_spread.h"
#include "picture/spreads/uniform_spread.h"
#include "picture/tests/mask_test_host.h"
#include "pixels/color.h"
#include "pixels/pix_vec.h"
#include "pixels/pix_vec_list.h"

namespace {

// Expands to a fatal assertion, which returns from the function it stands in, so it fits only
// functions that return nothing. More text can be streamed after it.
#define ASSERT_NO_SPREAD_ERROR() \
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel]

// The error code left pending, cleared.
int32_t takeSpreadError()
{
    // The code has to be read before the reset, which clears the slot. Tests use this both to
    // check a refusal and to go on from a clean state.
    const int32_t code = errorCode[errorLevel];
    resetErrorState();
    return code;
}

// The ramp index a spread gives one pixel, computed afresh.
int32_t indexAt(SPREAD &spread, int32_t x, int32_t y)
{
    // With the flag set, the spread computes the pixel from its coordinates alone. Without it, the
    // result would be stepped on from the pixel asked for before, and the order of the calls would
    // matter.
    spread.setFirstPixel(TRUE);
    spread._computeCoeffsFor(x, y);
    return spread.viewRampIndex();
}

// Opacity is 1 at a and 0 at b, so the ramp index is near 255 at the start of the baseline and 0
// at its end. The spread comes back prepared at a sampling factor of 1; a caller that moves the
// baseline has to prepare it again.
std::unique_ptr<LINE_SPREAD> opacityLine(FLOAT_POINT a, FLOAT_POINT b)
{
    auto line = std::make_unique<LINE_SPREAD>(SPREAD_OPACITY_SOURCE, LINE_SPREAD::newArgs());
    line->setOpacity(1.0f, 0.0f);
    line->setBaseline(a, b);
    line->initForSpread(1);
    return line;
}

class SpreadEngine : public MaskTest {};

TEST_F(SpreadEngine, RampEntriesAreTruncatedAlongTheStep)
{
    RGB_COLOR red(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    RGB_COLOR blue(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    red.setRGB(1, 0, 0);
    blue.setRGB(0, 0, 1);
    LINE_SPREAD line(SPREAD_COLOR_SOURCE, LINE_SPREAD::newArgs());
    // The first colour belongs to the start of the baseline and to the top of the ramp: entry 255
    // is red and entry 0 is blue.
    line.setColor(&red, &blue);
    line.setBaseline(FLOAT_POINT(0, 0), FLOAT_POINT(10, 0));
    line.initForSpread(1);
    ASSERT_NO_SPREAD_ERROR();
    // Red rises by one per entry and comes out whole. Blue falls, and a value a shade below a
    // whole number loses one when truncated: entry 1 holds 253 and not 255 - 1 = 254, entry 128
    // holds 126 and not 127. Rounding instead of truncating would change these bytes.
    const struct {
        int k;
        uint8_t r, g, b;
    } cases[] = {{0, 0, 0, 255}, {1, 1, 0, 253}, {128, 128, 0, 126}, {254, 254, 0, 0}, {255, 255, 0, 0}};
    for (const auto &c : cases) {
        EXPECT_EQ(line.viewRampEntry(c.k, 0), c.r) << c.k;
        EXPECT_EQ(line.viewRampEntry(c.k, 1), c.g) << c.k;
        EXPECT_EQ(line.viewRampEntry(c.k, 2), c.b) << c.k;
    }
}

TEST_F(SpreadEngine, LineIndexRunsFromStartToEndLineWhateverTheRow)
{
    auto line = opacityLine(FLOAT_POINT(10, 10), FLOAT_POINT(110, 10));
    ASSERT_NO_SPREAD_ERROR();
    EXPECT_FLOAT_EQ(line->viewLength(), 100.0f);
    // The baseline runs 100 pixels from x = 10. At x = 60 half of 255 is 127.5, truncated to 127;
    // at the end it is 0. Before the start the index is held at 255 and past the end at 0, however
    // far away the pixel lies. The baseline is level, so the row plays no part.
    const struct {
        int32_t x, index;
    } cases[] = {{10, 254}, {60, 127}, {110, 0}, {0, 255}, {200, 0}, {-5000, 255}, {9000, 0}};
    for (const auto &c : cases)
        for (int32_t y : {10, -500, 700})
            EXPECT_EQ(indexAt(*line, c.x, y), c.index) << c.x << "," << y;

    // Along a run the increments give what a fresh computation gives.
    std::vector<unsigned char> mask(241, 255);
    const int32_t step = 1;
    // The box is given as top, left, right, bottom, so this is the single row y = 10. Its pixels
    // are reached by adding increments, whose small errors build up along the row; hence the
    // tolerance of one against a fresh computation.
    line->applySpreadOnMask(nullptr, mask.data(), BBOX(10, -20, 220, 10), &step);
    for (int32_t x = -20; x <= 220; ++x)
        EXPECT_NEAR(mask[size_t(x + 20)], indexAt(*line, x, 10), 1) << x;
}

TEST_F(SpreadEngine, LineDegenerateAndUprightBaselines)
{
    // Coinciding ends act as a baseline one pixel long to the right.
    auto dot = opacityLine(FLOAT_POINT(5, 5), FLOAT_POINT(5, 5));
    ASSERT_NO_SPREAD_ERROR();
    // A length of 1 and not 0 keeps the division by the length defined. The whole ramp then falls
    // between x = 5 and x = 6, on any row, as the baseline counts as level.
    EXPECT_FLOAT_EQ(dot->viewLength(), 1.0f);
    EXPECT_EQ(indexAt(*dot, 4, 5), 255);
    EXPECT_EQ(indexAt(*dot, 5, 5), 255);
    EXPECT_EQ(indexAt(*dot, 6, 9), 0);
    // An upright baseline: the index follows y only.
    auto upright = opacityLine(FLOAT_POINT(0, 0), FLOAT_POINT(0, 100));
    // The counterpart of the level case: half way down, at y = 50, the index is 127 and at y = 100
    // it is 0, at each of the three columns.
    for (int32_t x : {-300, 0, 300}) {
        EXPECT_EQ(indexAt(*upright, x, 50), 127) << x;
        EXPECT_EQ(indexAt(*upright, x, 100), 0) << x;
    }
    // No baseline: the preparation is refused and the spread stays idle.
    LINE_SPREAD bare(SPREAD_OPACITY_SOURCE, LINE_SPREAD::newArgs());
    // initForSpread returns nothing, so the refusal is read from the error slot. isReady staying
    // false is what keeps the spread from being applied later on.
    bare.initForSpread(1);
    EXPECT_EQ(takeSpreadError(), ERR_SPREAD_NO_BASELINE);
    EXPECT_FALSE(bare.isReady());
}

TEST_F(SpreadEngine, LineFollowsItsBaselineThroughTransforms)
{
    auto line = opacityLine(FLOAT_POINT(10, 10), FLOAT_POINT(110, 10));
    line->moveBy(FLOAT_POINT(0, 50));
    // Prepared afresh after each transform, so that the indices come from the new baseline. The
    // move is straight down and the baseline level, so x = 60 still reads 127, on row 0 as well.
    line->initForSpread(1);
    EXPECT_EQ(indexAt(*line, 60, 0), 127);
    // A quarter turn about the start: the gradient now runs along y, the
    // end 100 pixels above or below the start.
    line->rotate(-1.5707964f, FLOAT_POINT(10, 60));
    line->initForSpread(1);
    ASSERT_NO_SPREAD_ERROR();
    // The start is now (10, 60) and the end lies at y = 160 or y = -40, so the halfway row is 110
    // or 10. The test accepts either sense of rotation and asks only that one of the two rows
    // reads about 127 and that x has no influence.
    for (int32_t x : {-300, 10, 500}) {
        const int32_t below = indexAt(*line, x, 110), above = indexAt(*line, x, 10);
        EXPECT_TRUE(std::abs(below - 127) <= 1 || std::abs(above - 127) <= 1) << below << " " << above;
        EXPECT_EQ(below, indexAt(*line, 10, 110)) << x;
    }
    // Starts at -1, outside the accepted range, so a shear that reports no direction fails. Both
    // amounts are zero: the baseline stays as it is, and its direction must come back within one
    // full turn from 0.
    float direction = -1;
    line->shear(0, 0, FLOAT_POINT(0, 0), &direction);
    ASSERT_NO_SPREAD_ERROR();
    EXPECT_GE(direction, 0.0f);
    EXPECT_LT(direction, 6.2832f);
}

TEST_F(SpreadEngine, PointCoefficientsAreInverseDistanceWeights)
{
    POINT_SPREAD spread(SPREAD_OPACITY_SOURCE, POINT_SPREAD::newArgs());
    const FLOAT_POINT two[2] = {FLOAT_POINT(0, 0), FLOAT_POINT(10, 0)};
    spread.setPoints(two, 2);
    // Each weight is the inverse of the distance, divided by the sum of the inverses. At x = 20
    // the distances are 20 and 10, so 1/20 and 1/10 become 1/3 and 2/3. On a point itself that
    // point takes the full weight and the other none, with no division by zero.
    const struct {
        int32_t x;
        float c0, c1;
    } cases[] = {{0, 1, 0}, {5, 0.5f, 0.5f}, {10, 0, 1}, {20, 10.0f / 30, 20.0f / 30}};
    for (const auto &c : cases) {
        spread._computeCoeffsFor(c.x, 0);
        EXPECT_FLOAT_EQ(spread.viewCoeff(0), c.c0) << c.x;
        EXPECT_FLOAT_EQ(spread.viewCoeff(1), c.c1) << c.x;
    }
    // Coinciding points, one point and none: defined, never NaN.
    const FLOAT_POINT same[2] = {FLOAT_POINT(3, 3), FLOAT_POINT(3, 3)};
    // With both distances zero there is nothing to divide by, and both weights are defined as 0. A
    // single point has weight 1 wherever the pixel lies, and with no points the first weight is 0.
    // Anyone changing the formula has to keep these three cases apart.
    spread.setPoints(same, 2);
    spread._computeCoeffsFor(3, 3);
    EXPECT_EQ(spread.viewCoeff(0), 0.0f);
    EXPECT_EQ(spread.viewCoeff(1), 0.0f);
    spread.setPoints(two, 1);
    spread._computeCoeffsFor(77, -4);
    EXPECT_EQ(spread.viewCoeff(0), 1.0f);
    spread.setPoints(two, 0);
    spread._computeCoeffsFor(1, 1);
    EXPECT_EQ(spread.viewCoeff(0), 0.0f);
    ASSERT_NO_SPREAD_ERROR();
}

TEST_F(SpreadEngine, PointShearTakesOneAxis)
{
    // Only one of the two amounts is applied. With a = 0.005 the first is taken as nothing and y
    // grows by 0.5 x 10, from 20 to 25. With a = 0.02 the first wins: x grows by 0.02 x 20 to
    // 10.4, and b is ignored although it is the larger.
    const struct {
        float a, b, x, y;
    } cases[] = {{0.005f, 0.5f, 10, 25}, {0.02f, 0.5f, 10.4f, 20}};
    for (const auto &c : cases) {
        POINT_SPREAD spread(SPREAD_COLOR_SOURCE, POINT_SPREAD::newArgs());
        const FLOAT_POINT p(10, 20);
        spread.setPoints(&p, 1);
        spread.shear(c.a, c.b, FLOAT_POINT(0, 0), nullptr);
        EXPECT_FLOAT_EQ(spread.viewPoint(0).x, c.x) << c.a;
        EXPECT_FLOAT_EQ(spread.viewPoint(0).y, c.y) << c.a;
    }
}

// A point spread's points follow a bilinear envelope as an outline's knots
// do; a mapping the outline cannot take leaves the points where they were.
TEST_F(SpreadEngine, PointBilinearMovesThePointsAsAnOutline)
{
    const FLOAT_POINT square[4] = {FLOAT_POINT(0, 0), FLOAT_POINT(10, 0), FLOAT_POINT(10, 10), FLOAT_POINT(0, 10)};
    // In the first row the right edge runs from y = 5 to y = 20, 16 pixels with both ends counted,
    // so the corner at (10, 10) lands at 5 + 16 = 21; the left edge counts 11 in the same way. In
    // the second row the envelope is a plain rectangle, which is refused.
    const struct {
        const char *name;
        LONG_POINT b, d;
        bool refused;
        FLOAT_POINT after[4];
    } cases[] = {
        {"vertical envelope", LONG_POINT(10, 5), LONG_POINT(10, 20), false,
         {FLOAT_POINT(0, 0), FLOAT_POINT(10, 5), FLOAT_POINT(10, 21), FLOAT_POINT(0, 11)}},
        {"a rectangle fits neither mapping", LONG_POINT(10, 0), LONG_POINT(10, 10), true,
         {square[0], square[1], square[2], square[3]}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        POINT_SPREAD spread(SPREAD_COLOR_SOURCE, POINT_SPREAD::newArgs());
        spread.setPoints(square, 4);
        spread.bilinear(LONG_POINT(0, 0), c.b, LONG_POINT(0, 10), c.d);
        // The same check serves both rows: an error is demanded where the mapping is refused and
        // forbidden elsewhere. It is cleared before the points are compared, so it cannot reach
        // the next row.
        EXPECT_EQ(errorPending(), c.refused);
        resetErrorState();
        for (int32_t j = 0; j < 4; ++j) {
            EXPECT_NEAR(spread.viewPoint(j).x, c.after[j].x, 0.01f) << j;
            EXPECT_NEAR(spread.viewPoint(j).y, c.after[j].y, 0.01f) << j;
        }
    }
}

// Opacity on a run's alpha: alpha x v x 0.003921569, truncated.
TEST_F(SpreadEngine, OpacityScalesTheAlphaOfRuns)
{
    // The opacity is first truncated to a byte v: 128.5 / 255 gives 128, and 200 x 128 x
    // 0.003921569 = 100.39 gives 100. The factor lies a shade above 1 / 255, so 255 x 255 does not
    // fall below 255 and full opacity leaves a full alpha alone. The extra halves keep v off the
    // edge of a whole number.
    const struct {
        float opacity;
        uint8_t alpha, expected;
    } cases[] = {{128.5f / 255, 200, 100}, {1.0f, 255, 255}, {1.5f / 255, 255, 1}, {0.0f, 255, 0}};
    for (const auto &c : cases) {
        POINT_SPREAD spread(SPREAD_OPACITY_SOURCE, POINT_SPREAD::newArgs());
        const FLOAT_POINT p(0, 0);
        // One point has weight 1 everywhere, so its opacity, the first of the two, applies to all
        // three pixels unchanged.
        spread.setPoints(&p, 1);
        spread.setOpacity(c.opacity, 0);
        spread.initForSpread(1);
        PIX_VEC_LIST list(4096, OTYPE_RGBA);
        PIX_ROW *row = nullptr;
        Boolean full = FALSE;
        list.addPixRow(0, 0, 3, &row, full);
        ASSERT_NE(row, nullptr);
        // All four bytes of a pixel get the value, but alpha is byte 0, and that is the one
        // checked, every fourth byte.
        for (int32_t i = 0; i < 3; ++i) std::memset(row->viewData() + 4 * i, c.alpha, 4);
        spread.applySpreadOn(&list);
        ASSERT_NO_SPREAD_ERROR();
        for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(row->viewData()[4 * i], c.expected) << c.opacity;
    }
}

// Runs of RGBA, then CMYK, then RGBA again through one prepared spread:
// each type gets the stored colour converted afresh, never a conversion of
// the working values another type left.
TEST_F(SpreadEngine, EachPixelTypeInTurnTakesTheStoredColour)
{
    RGB_COLOR colour(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    colour.setRGB(0.2f, 0.4f, 0.6f);
    POINT_SPREAD spread(SPREAD_COLOR_SOURCE, POINT_SPREAD::newArgs());
    const FLOAT_POINT p(0, 0);
    spread.setPoints(&p, 1);
    // Both colours are the same, so a difference in the result can only come from the conversion
    // and not from the place of the pixel.
    spread.setColor(&colour, &colour);
    spread.initForSpread(1);
    // Each call makes a new opaque one-pixel run but reuses the one prepared spread. That is the
    // point of the test: whatever the spread keeps from one pixel type is still there for the
    // next.
    auto paint = [&spread](Otype type) {
        PIX_VEC_LIST list(4096, type);
        PIX_ROW *row = nullptr;
        Boolean full = FALSE;
        list.addPixRow(0, 0, 1, &row, full);
        EXPECT_NE(row, nullptr);
        // The fatal assertions cannot stand in a function that returns a value, so the lambda
        // records the failure and gives back an empty vector, which matches none of the expected
        // results.
        if (row == nullptr) return std::vector<int>();
        const int32_t bytes = pixBytesPerPixel[type];
        std::memset(row->viewData(), 255, size_t(bytes));
        spread.applySpreadOn(&list);
        return std::vector<int>(row->viewData(), row->viewData() + bytes);
    };
    // Alpha first, then 0.2, 0.4 and 0.6 of 255: 51, 102 and 153.
    const std::vector<int> rgb = {255, 51, 102, 153};
    EXPECT_EQ(paint(OTYPE_RGBA), rgb);
    const std::vector<int> cmyk = paint(OTYPE_CMYKA);
    ASSERT_NO_SPREAD_ERROR();
    // Guards the comparison below, which would also hold if both CMYK runs had come out blank.
    EXPECT_NE(cmyk, std::vector<int>(cmyk.size(), 0));
    EXPECT_EQ(paint(OTYPE_RGBA), rgb) << "after CMYK";
    EXPECT_EQ(paint(OTYPE_CMYKA), cmyk) << "after RGBA again";
    ASSERT_NO_SPREAD_ERROR();
}

// A gradient of one colour over runs of every document type with colour:
// each pixel is that colour as the kernels convert an opaque RGB pixel to
// the run's type, whichever kind of spread places it (the line and shape
// kinds through their ramp as well as the point kind), and a CMYK run gets
// its black too.
TEST_F(SpreadEngine, EveryKindWritesTheColourOfTheRunsType)
{
    RGB_COLOR colour(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    colour.setRGB(0.2f, 0.4f, 0.6f);
    const FLOAT_POINT p(3, 0);
    auto line = std::make_unique<LINE_SPREAD>(SPREAD_COLOR_SOURCE, LINE_SPREAD::newArgs());
    line->setBaseline(FLOAT_POINT(0, 0), FLOAT_POINT(8, 0));
    auto point = std::make_unique<POINT_SPREAD>(SPREAD_COLOR_SOURCE, POINT_SPREAD::newArgs());
    point->setPoints(&p, 1);
    CIRCLE circle;
    circle.setCenterAndRadius(LONG_POINT(4, 0), 50);
    auto radial = std::make_unique<SHAPE_SPREAD>(SPREAD_COLOR_SOURCE, SHAPE_SPREAD::newArgs());
    radial->setShape(&circle, FALSE);
    struct KIND {
        const char *name;
        SPREAD *spread;
    };
    const KIND kinds[] = {{"line", line.get()}, {"point", point.get()}, {"radial shape", radial.get()}};
    // CMYK comes first and again last, so each kind converts to it once straight after preparation
    // and once after three other types have gone through.
    const Otype types[] = {OTYPE_CMYKA, OTYPE_GRAYA, OTYPE_RGBA, OTYPE_GREEN, OTYPE_CMYKA};
    for (const KIND &kind : kinds) {
        SCOPED_TRACE(kind.name);
        // The three kinds are prepared once each and then take all five types without a new
        // preparation, so stale values from the type before would show as a wrong colour.
        kind.spread->setColor(&colour, &colour);
        kind.spread->initForSpread(1);
        ASSERT_NO_SPREAD_ERROR();
        for (const Otype type : types) {
            SCOPED_TRACE(testing::Message() << "pixel type " << int(type));
            const int32_t bytes = pixBytesPerPixel[type];
            const uint8_t rgb[MAX_PIXEL_BYTES] = {255, 51, 102, 153, 0};
            uint8_t expected[MAX_PIXEL_BYTES + 3];
            std::memset(expected, 255, sizeof expected);
            // The scan pixel works on the buffer it is given, so convertPixelFrom leaves its
            // result in expected. The source is an opaque RGB pixel with the same colour as the
            // spread.
            SCAN_PIXEL converted(type, expected);
            converted.convertPixelFrom(0, OTYPE_RGBA, rgb);
            PIX_VEC_LIST list(4096, type);
            PIX_ROW *row = nullptr;
            Boolean full = FALSE;
            list.addPixRow(0, 0, 8, &row, full);
            ASSERT_NE(row, nullptr);
            std::memset(row->viewData(), 255, size_t(8 * bytes));
            kind.spread->applySpreadOn(&list);
            ASSERT_NO_SPREAD_ERROR();
            // The tolerance of one allows for the ramp, where the colour has been through a
            // truncation that the direct conversion does not have.
            for (int32_t i = 0; i < 8; ++i)
                for (int32_t c = 0; c < bytes; ++c)
                    EXPECT_NEAR(row->viewData()[i * bytes + c], expected[c], 1) << "pixel " << i << " byte " << c;
        }
        kind.spread->releaseSpread();
    }
}

TEST_F(SpreadEngine, ColourRunsTakeTheRampAndStoredValuesStayAsSet)
{
    RGB_COLOR white(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    RGB_COLOR black(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    white.setRGB(1, 1, 1);
    black.setRGB(0, 0, 0);
    LINE_SPREAD line(SPREAD_COLOR_SOURCE, LINE_SPREAD::newArgs());
    line.setColor(&white, &black);
    line.setBaseline(FLOAT_POINT(0, 0), FLOAT_POINT(100, 0));
    line.initForSpread(1);
    // Taken after initForSpread, so that only the painting is held to leave the body alone.
    // Writing the grey conversion into the record itself would make later runs, and the stored
    // file, start from grey.
    std::vector<unsigned char> before(line.viewBody(), line.viewBody() + LINE_SPREAD_BODY);
    PIX_VEC_LIST list(4096, OTYPE_GRAYA);
    PIX_ROW *row = nullptr;
    Boolean full = FALSE;
    // The run covers x = -10 to -7, all before the baseline's start at 0, so the pixels get the
    // start colour, white. A grey pixel has two bytes, alpha first, which makes the eight bytes
    // filled below.
    list.addPixRow(-10, 0, 4, &row, full);
    ASSERT_NE(row, nullptr);
    std::memset(row->viewData(), 255, 8);
    line.applySpreadOn(&list);
    ASSERT_NO_SPREAD_ERROR();
    EXPECT_EQ(row->viewData()[0], 255);
    EXPECT_GE(row->viewData()[1], 250) << "white before the start line";
    // The conversion to grey worked on a copy: the record keeps RGB.
    EXPECT_EQ(std::vector<unsigned char>(line.viewBody(), line.viewBody() + LINE_SPREAD_BODY), before);
}

TEST_F(SpreadEngine, UniformScalesMasksOnly)
{
    UNIFORM_SPREAD uniform(SPREAD_OPACITY_SOURCE, UNIFORM_SPREAD::newArgs());
    uniform.setOpacity(0.5f, 0);
    uniform.initForSpread(1);
    // An opacity of 0.5 becomes 127. Then 200 x 127 / 255 = 99.6 gives 99, 255 gives 127, and 1
    // gives 0.498, which is cut to 0: a faint mask value can vanish altogether.
    unsigned char mask[4] = {200, 0, 255, 1};
    const int32_t step = 1;
    uniform.applySpreadOnMask(nullptr, mask, BBOX(0, 0, 3, 0), &step);
    EXPECT_EQ(mask[0], 99);
    EXPECT_EQ(mask[1], 0);
    EXPECT_EQ(mask[2], 127);
    EXPECT_EQ(mask[3], 0);
    // An area with its bottom above its top touches nothing.
    unsigned char untouched = 200;
    uniform.applySpreadOnMask(nullptr, &untouched, BBOX(5, 0, 0, 4), &step);
    EXPECT_EQ(untouched, 200);
    PIX_VEC_LIST list(4096, OTYPE_RGBA);
    PIXEL *pixel = nullptr;
    Boolean full = FALSE;
    // The list needs a pixel in it, because an empty one is left alone without an error, as the
    // next test shows, and the refusal would not be reached.
    list.addPixel(0, 0, &pixel, full);
    uniform.applySpreadOn(&list);
    EXPECT_EQ(takeSpreadError(), ERR_INVALID_INVOCATION);
    uniform.bilinear(LONG_POINT(), LONG_POINT(), LONG_POINT(), LONG_POINT());
    EXPECT_EQ(takeSpreadError(), ERR_INVALID_INVOCATION);
}

TEST_F(SpreadEngine, RefusalsOfTheBase)
{
    { SPREAD odd(102, newPersArgs(0, SPREAD_BODY, 4)); }
    // The object was made and destroyed inside its own block; the error raised by the constructor
    // outlives it in the global slots.
    EXPECT_EQ(takeSpreadError(), ERR_SPREAD_SOURCE);
    UNIFORM_SPREAD opacity(SPREAD_OPACITY_SOURCE, UNIFORM_SPREAD::newArgs());
    UNIFORM_SPREAD colour(SPREAD_COLOR_SOURCE, UNIFORM_SPREAD::newArgs());
    RGB_COLOR c(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    // The source type given at construction decides which values a spread accepts: colours are
    // refused by an opacity spread and opacities by a colour spread, each with its own code.
    opacity.setColor(&c, &c);
    EXPECT_EQ(takeSpreadError(), ERR_SPREAD_NOT_COLOR);
    colour.setOpacity(1, 1);
    EXPECT_EQ(takeSpreadError(), ERR_SPREAD_NOT_OPACITY);
    // The 7 marks the variable as untouched: a refused query must not write to its outputs.
    float a = 7, b = 7;
    colour.viewOpacities(&a, &b);
    EXPECT_EQ(takeSpreadError(), ERR_SPREAD_NOT_OPACITY);
    EXPECT_EQ(a, 7);
    PIX_VEC_LIST list(4096, OTYPE_RGBA);
    // The readiness check comes before the look at the list: unprepared, even an empty list is an
    // error, and once prepared the same list is passed over in silence.
    colour.applySpreadOn(&list);
    EXPECT_EQ(takeSpreadError(), ERR_SPREAD_NOT_READY);
    colour.initForSpread(1);
    colour.applySpreadOn(&list);
    ASSERT_NO_SPREAD_ERROR() << "an empty list is left alone";
    SHAPE_SPREAD shape(SPREAD_OPACITY_SOURCE, SHAPE_SPREAD::newArgs());
    shape.setShape(nullptr, FALSE);
    EXPECT_EQ(takeSpreadError(), ERR_NO_OUTER_SHAPE);
}

TEST_F(SpreadEngine, RadialIndexRunsFromCentreToOutline)
{
    CIRCLE circle;
    circle.setCenterAndRadius(LONG_POINT(200, 200), 100);
    SHAPE_SPREAD shape(SPREAD_OPACITY_SOURCE, SHAPE_SPREAD::newArgs());
    shape.setOpacity(1, 0);
    shape.setShape(&circle, FALSE);
    shape.initForSpread(1);
    ASSERT_NO_SPREAD_ERROR();
    EXPECT_FALSE(shape.isContourFitted());
    // The radius is 100, so (250, 200) is half way out and reads 127. The outline itself reads 0,
    // to the right as well as above, and pixels outside stay at 0.
    const struct {
        int32_t x, y, index;
    } cases[] = {{200, 200, 255}, {250, 200, 127}, {300, 200, 0}, {350, 200, 0}, {200, 100, 0}};
    for (const auto &c : cases) EXPECT_EQ(indexAt(shape, c.x, c.y), c.index) << c.x << "," << c.y;
    BBOX out;
    // The box comes back as it went in, even though the circle reaches far beyond it. Only the
    // contour-fitted case further down widens it.
    shape.viewAffectedBBox(BBOX(10, 10, 100, 100), out);
    EXPECT_EQ(out, BBOX(10, 10, 100, 100));
    shape.releaseSpread();
}

// Round outlines, small and large, drawn as circles and as ellipses of
// equal axes, and a near-round ellipse: the radial index of every pixel of
// a grid over each, hashed.  The figure is that of the walk that measured
// the direction of every pixel; a round outline reaches as far in all.
TEST_F(SpreadEngine, RadialIndexOverRoundOutlinesKeepsItsFigure)
{
    // Each index is mixed in by exclusive or and then a multiplication, so the result depends on
    // the order of the values as well. The outlines, their order and the grid steps are all part
    // of the figure; changing any of them calls for a new one.
    uint64_t hash = 1469598103934665603ull;
    const struct {
        bool ellipse;
        int32_t cx, cy, w, h;
    } outlines[] = {{false, 200, 200, 200, 200}, {true, 150, 120, 240, 240}, {true, 3100, 3100, 6144, 6144},
                    {false, 4096, 3072, 6144, 6144}, {true, 150, 120, 241, 240}, {true, 90, 300, 61, 62}};
    for (const auto &o : outlines) {
        CIRCLE circle;
        ELLIPSE ellipse;
        GEOM_COMP *outline = &circle;
        if (o.ellipse) {
            ellipse.setCenterAndSize(LONG_POINT(o.cx, o.cy), o.w, o.h);
            outline = &ellipse;
        } else {
            // The circle takes a radius, so the width is halved; the height is used only for the
            // grid, and in the circle rows it equals the width.
            circle.setCenterAndRadius(LONG_POINT(o.cx, o.cy), o.w / 2);
        }
        SHAPE_SPREAD shape(SPREAD_OPACITY_SOURCE, SHAPE_SPREAD::newArgs());
        shape.setOpacity(1, 0);
        shape.setShape(outline, FALSE);
        shape.initForSpread(1);
        ASSERT_NO_SPREAD_ERROR();
        // Keeps the grid to roughly a hundred steps each way: a width of 200 gives 200 / 97 = 2,
        // 6144 gives 63, and 61 would give 0, which the lower limit turns into 1 so that the loops
        // advance.
        const int32_t stepX = std::max(1, o.w / 97), stepY = std::max(1, o.h / 89);
        // The grid goes 3 pixels past the outline on the near sides and up to 3 on the far ones,
        // so indices held at 0 outside enter the hash too.
        for (int32_t y = o.cy - o.h / 2 - 3; y <= o.cy + o.h / 2 + 3; y += stepY)
            for (int32_t x = o.cx - o.w / 2 - 3; x <= o.cx + o.w / 2 + 3; x += stepX) {
                hash ^= uint64_t(indexAt(shape, x, y));
                hash *= 1099511628211ull;
            }
        ASSERT_NO_SPREAD_ERROR();
        shape.releaseSpread();
    }
    EXPECT_EQ(hash, 16660445288532864447ull);
}

// Colour runs take, pixel by pixel, the ramp entry the kind's own walk
// gives from each run's first pixel: rows at several starts, lengths and
// pixel steps, for the line kind at several slopes and the radial kind on
// a circle and an ellipse (the row walks are held to the pixel walk).
// Level baselines, whose walk is the same on every row, meet runs that
// repeat another's start and length on other rows.
TEST_F(SpreadEngine, ColourRunsFollowThePixelByPixelWalk)
{
    RGB_COLOR first(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    RGB_COLOR second(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    first.setRGB(0.9f, 0.2f, 0.1f);
    second.setRGB(0.1f, 0.3f, 0.8f);
    struct LINE_CASE {
        FLOAT_POINT a, b;
    };
    // Sloped both ways in x, upright, a baseline barely three pixels long, and level in both
    // directions. The short one runs through its whole ramp in a few pixels and is then held at an
    // end for the rest of the row.
    const LINE_CASE lines[] = {{FLOAT_POINT(10, 5), FLOAT_POINT(290, 180)},
                               {FLOAT_POINT(250, 20), FLOAT_POINT(30, 60)},
                               {FLOAT_POINT(100, 0), FLOAT_POINT(100, 190)},
                               {FLOAT_POINT(0, 90), FLOAT_POINT(3, 91)},
                               {FLOAT_POINT(20, 50), FLOAT_POINT(280, 50)},
                               {FLOAT_POINT(260, 120), FLOAT_POINT(-30, 120)}};
    // Holds the line and radial kinds through their base, so that one loop can check them all. The
    // names run in step with it and serve the failure messages only.
    std::vector<std::unique_ptr<SPREAD>> spreads;
    std::vector<std::string> names;
    for (const LINE_CASE &l : lines) {
        auto line = std::make_unique<LINE_SPREAD>(SPREAD_COLOR_SOURCE, LINE_SPREAD::newArgs());
        line->setBaseline(l.a, l.b);
        spreads.push_back(std::move(line));
        names.push_back("line");
    }
    CIRCLE circle;
    circle.setCenterAndRadius(LONG_POINT(150, 100), 90);
    ELLIPSE ellipse;
    ellipse.setCenterAndSize(LONG_POINT(140, 90), 220, 120);
    for (GEOM_COMP *outline : {static_cast<GEOM_COMP *>(&circle), static_cast<GEOM_COMP *>(&ellipse)}) {
        auto radial = std::make_unique<SHAPE_SPREAD>(SPREAD_COLOR_SOURCE, SHAPE_SPREAD::newArgs());
        radial->setShape(outline, FALSE);
        spreads.push_back(std::move(radial));
        names.push_back(outline == &circle ? "circle" : "ellipse");
    }
    struct RUN {
        int32_t x, y, count;
    };
    // Starts before zero, a run of one pixel, a short one beside the circle's centre, and pairs
    // with the same start and length on different rows. The last two share a start but differ by
    // one in length, so a row kept for reuse has to be matched on the length too.
    const RUN runs[] = {{0, 0, 300},   {0, 37, 300}, {-20, 100, 340}, {-20, 50, 340},
                        {37, 57, 1},   {149, 100, 3}, {5, 185, 250},   {5, 186, 249}};
    for (size_t k = 0; k < spreads.size(); ++k) {
        SPREAD &spread = *spreads[k];
        SCOPED_TRACE(names[k] + " " + std::to_string(k));
        spread.setColor(&first, &second);
        spread.initForSpread(1);
        ASSERT_NO_SPREAD_ERROR();
        for (const int32_t step : {1, 2, 3}) {
            PIX_VEC_LIST list(4096, OTYPE_RGBA);
            // With a step, pixel i of a run stands for x + i x step, not x + i; the check below
            // uses the same positions.
            list.setXStep(step);
            std::vector<PIX_ROW *> rows;
            for (const RUN &run : runs) {
                PIX_ROW *row = nullptr;
                Boolean full = FALSE;
                list.addPixRow(run.x, run.y, run.count, &row, full);
                ASSERT_NE(row, nullptr);
                std::memset(row->viewData(), 255, size_t(run.count) * 4);
                // The rows are kept in the order of the runs, so that rows[r] and runs[r] belong
                // together in the comparison.
                rows.push_back(row);
            }
            spread.applySpreadOn(&list);
            ASSERT_NO_SPREAD_ERROR();
            for (size_t r = 0; r < rows.size(); ++r) {
                // Only the first pixel of a run is computed afresh; the flag is dropped after it
                // and the rest are stepped on. indexAt would not do here, since it starts anew at
                // each pixel and can differ by one, while this comparison allows no difference.
                spread.setFirstPixel(TRUE);
                int64_t differing = 0;
                for (int32_t i = 0; i < runs[r].count; ++i) {
                    spread._computeCoeffsFor(runs[r].x + i * step, runs[r].y);
                    spread.setFirstPixel(FALSE);
                    const uint8_t *pixel = rows[r]->viewData() + size_t(i) * 4;
                    // Counts a changed alpha as well as a wrong colour byte. Counting, with one
                    // check per run, gives a single message where a wrong walk would otherwise
                    // print hundreds.
                    differing += pixel[0] != 255;
                    for (int32_t c = 0; c < 3; ++c)
                        differing += pixel[1 + c] != spread.viewRampEntry(spread.viewRampIndex(), c);
                }
                EXPECT_EQ(differing, 0) << "step " << step << ", run " << r;
            }
        }
        spread.releaseSpread();
    }
}

// A filled square from (100, 100) to (199, 199) as a bit mask.
std::unique_ptr<PIX_MAP> squareMask(int32_t left, int32_t side)
{
    // The left value serves as the top as well, so the square lies on the diagonal and covers left
    // to left + side - 1 in both directions.
    auto map = std::make_unique<PIX_MAP>(nullptr);
    PIXELS pixels;
    for (int32_t y = left; y < left + side; ++y)
        for (int32_t x = left; x < left + side; ++x) pixels.insert({x, y});
    addPixels(*map, pixels);
    return map;
}

TEST_F(SpreadEngine, ContourRingsFallInwardFromTheOutline)
{
    // The test keeps this mask and passes a bare pointer, so the one mask serves all the cases and
    // the shifted spread after them.
    std::unique_ptr<PIX_MAP> square = squareMask(100, 100);
    // With width 10 the index falls over rings 1 to 10 counted from the outline: x = 101 is ring 2
    // and gives (10 - 2) x 255 / 9 = 226, and x = 109 is ring 10 and gives 0. A margin moves only
    // the outer limit, here from 99 out to 96, where the index is held at 255. One ring alone has
    // no fall and reads 0.
    const struct {
        int32_t width, margin;
        std::vector<std::pair<int32_t, int32_t>> column_index;
    } cases[] = {
        {10, 0, {{98, 0}, {99, 255}, {100, 255}, {101, 226}, {109, 0}, {150, 0}}},
        {10, 6, {{95, 0}, {96, 255}, {100, 255}, {101, 226}, {109, 0}}},
        {1, 0, {{99, 0}, {100, 0}, {150, 0}}},
    };
    for (const auto &c : cases) {
        SHAPE_SPREAD shape(SPREAD_OPACITY_SOURCE, SHAPE_SPREAD::newArgs());
        shape.setOpacity(1, 0);
        shape.setShapeWithWidth(square.get(), c.width, c.margin, FALSE);
        EXPECT_TRUE(shape.isContourFitted());
        // Half the margin plus one: a margin of 0 gives 1 and a margin of 6 gives 4, which is why
        // the first column with an index is 99 in one case and 96 in the other.
        EXPECT_EQ(shape.viewOffset(), c.margin / 2 + 1);
        shape.initForSpread(1);
        ASSERT_NO_SPREAD_ERROR();
        for (const auto &[x, index] : c.column_index)
            EXPECT_EQ(indexAt(shape, x, 150), index) << "width " << c.width << " margin " << c.margin << " x " << x;
        // Right of and below the rings' box reads as outside.
        EXPECT_EQ(indexAt(shape, 5000, 150), 0);
        // Coordinates far outside must be caught before the ring store is read.
        EXPECT_EQ(indexAt(shape, 150, 5000), 0);
        shape.releaseSpread();
        ASSERT_NO_SPREAD_ERROR();
    }
    // At a sampling factor of 2 with offset 3 the box moves out by 4 at the
    // top and left, by 2 at the bottom and right.
    SHAPE_SPREAD shifted(SPREAD_OPACITY_SOURCE, SHAPE_SPREAD::newArgs());
    shifted.setShapeWithWidth(square.get(), 5, 4, FALSE);
    shifted.initForSpread(2);
    ASSERT_NO_SPREAD_ERROR();
    // The shape's integer box reaches one beyond its last column and row.
    EXPECT_EQ(shifted.viewContourBBox(), BBOX(96, 96, 202, 202));
    BBOX out;
    // The box is widened at the right and bottom to take in the shape's box, up to 200, and not
    // the larger ring box up to 202. Fitted rings depend on the whole outline, unlike the radial
    // case, which returns the box as given.
    shifted.viewAffectedBBox(BBOX(10, 10, 100, 100), out);
    EXPECT_EQ(out, BBOX(10, 10, 200, 200));
    shifted.releaseSpread();
}

TEST_F(SpreadEngine, OpacityAngleFollowsRotationsAndFlips)
{
    // A rotation takes the angle down by its degrees and folds the result: -0.2 radians is about
    // -11 degrees, and 170 + 11 = 181 becomes -179. A half turn from 0 reads 180, not -180. A flip
    // adds 180 and takes off a full turn past 360, so 170 gives 350 without folding, and 350 gives
    // 170.
    const struct {
        int16_t start;
        bool flip;
        float radians;
        int16_t after;
    } cases[] = {{170, false, -0.2f, -179}, {-170, false, 0.2f, 179}, {170, true, 0.0f, 350}, {350, true, 0.0f, 170},
                 {0, false, 3.1415927f, 180}};
    for (const auto &c : cases) {
        OPACITY_UNIFORM_SPREAD spread(OPACITY_UNIFORM_SPREAD::newArgs());
        spread.setAngle(c.start);
        if (c.flip)
            spread.flip(c.radians, LONG_POINT(0, 0));
        else
            spread.rotate(c.radians, LONG_POINT(0, 0));
        ASSERT_NO_SPREAD_ERROR();
        EXPECT_EQ(spread.viewAngle(), c.after) << c.start << (c.flip ? " flipped" : " turned");
    }
}

TEST_F(SpreadEngine, OpacityKindsHoldTheirSpreadAndForward)
{
    OPACITY_UNIFORM_SPREAD uniform(OPACITY_UNIFORM_SPREAD::newArgs());
    ASSERT_NE(uniform.viewSpread(), nullptr);
    EXPECT_EQ(uniform.viewSpread()->viewType(), UNIFORM_SPREAD_TYPE);
    EXPECT_EQ(uniform.viewSpread()->viewSourceType(), SPREAD_OPACITY_SOURCE);
    // Both start at 0, so the -1 of a new spread has to be written by the call.
    int16_t s = 0, e = 0;
    uniform.viewGCIdx(&s, &e);
    EXPECT_EQ(s, -1);
    EXPECT_EQ(e, -1);
    OPACITY_SHAPE_SPREAD shape(OPACITY_SHAPE_SPREAD::newArgs());
    std::unique_ptr<PIX_MAP> square = squareMask(0, 10);
    shape.setShapeWithWidth(square.get(), 5, 0, FALSE);
    // The depth is one less than the width given: 5 gives 4 here, and 7 gives 6 in the stored
    // record below.
    EXPECT_EQ(shape.viewDepth(), 4);
    EXPECT_TRUE(shape.isContourFitted());
    // A copy is another object of the kind, with its own spread.
    shape.setSpreadType(SPREAD_TYPE_CONTOUR_FITTED);
    shape.setAngle(33);
    OPACITY_SPREAD *copy = nullptr;
    Boolean is_new = FALSE;
    shape.duplicate(&copy, nullptr, &is_new);
    ASSERT_NO_SPREAD_ERROR();
    // The caller owns the copy, so it is taken over before the assertions that could leave the
    // test early.
    std::unique_ptr<OPACITY_SPREAD> owned(copy);
    EXPECT_TRUE(is_new);
    EXPECT_EQ(copy->viewType(), OPACITY_SHAPE_SPREAD_TYPE);
    EXPECT_EQ(copy->viewSpreadType(), SPREAD_TYPE_CONTOUR_FITTED);
    EXPECT_EQ(copy->viewAngle(), 33);
    ASSERT_NE(copy->viewSpread(), nullptr);
    EXPECT_NE(copy->viewSpread(), shape.viewSpread());
    // The plain cast is sound because viewType has been compared above. The depth belongs to this
    // kind alone and shows that the copy has more than the common fields.
    EXPECT_EQ(static_cast<OPACITY_SHAPE_SPREAD *>(copy)->viewDepth(), 4);
    // A region applies it at its loading scale.
    OPACITY_UNIFORM_SPREAD half(OPACITY_UNIFORM_SPREAD::newArgs());
    half.setOpacities(0.5f, 0.0f);
    // Preparation and endLoadAlphas form a pair around the calls that apply the opacity.
    half.initForLoadAlphas(2);
    unsigned char alphas[4] = {255, 255, 0, 200};
    // Two rows of two pixels. The opacity 0.5 acts as 127, so 255 becomes 127, 200 becomes 99 and
    // 0 stays 0. The scale of 2 makes no difference to a uniform spread.
    half.applyOpacities(alphas, BBOX(0, 0, 1, 1));
    half.endLoadAlphas();
    EXPECT_EQ(alphas[0], 127);
    EXPECT_EQ(alphas[2], 0);
    EXPECT_EQ(alphas[3], 99);
}

// Records: written byte for byte, read back as they were, older layouts
// padded, damaged ones refused.
TEST_F(SpreadEngine, RecordsRoundTripAndDamageIsRefused)
{
    {
        MEM_PERS_FILE file;
        auto *spread = new OPACITY_LINE_SPREAD(OPACITY_LINE_SPREAD::newArgs());
        // 0.75 and 0.25 are exact in binary, so the stored floats can be compared for equality.
        spread->setOpacities(0.75f, 0.25f);
        spread->setBaseline(FLOAT_POINT(1, 2), FLOAT_POINT(31, 2));
        spread->setSpreadType(SPREAD_TYPE_LINEAR);
        spread->setAngle(-45);
        spread->storeTree(&file);
        ASSERT_NO_SPREAD_ERROR();
        const int32_t id = spread->viewObjectId();
        const MEM_PERS_FILE::ENTITY &stored = file.entities.at(id);
        EXPECT_EQ(stored.classNumber, OPACITY_LINE_SPREAD_TYPE);
        // Two 16-bit values with the low byte first: the spread type and then the angle, where -45
        // is 0xFFD3 and is stored as D3 FF. The opacities are not here; they lie in the line
        // spread, which is an object of its own.
        EXPECT_EQ(stored.data, (std::vector<unsigned char>{0xBD, 0x02, 0xD3, 0xFF}));
        const int32_t line_id = spread->viewSpread()->viewObjectId();
        const MEM_PERS_FILE::ENTITY &line = file.entities.at(line_id);
        ASSERT_EQ(line.data.size(), 64u);
        EXPECT_EQ(getInt16(line.data.data(), 0), SPREAD_OPACITY_SOURCE);
        EXPECT_EQ(getInt16(line.data.data(), 2), 1);
        // The number of points. A baseline has two; the damaged record at the end of this test
        // puts five in the same place.
        EXPECT_EQ(getInt16(line.data.data(), 4), 2);
        // The two values stand twelve bytes apart, at 8 and 20. The last float is the length of
        // the baseline, 31 - 1 = 30.
        EXPECT_EQ(getFloat(line.data.data(), 8), 0.75f);
        EXPECT_EQ(getFloat(line.data.data(), 20), 0.25f);
        EXPECT_EQ(line.data[56], 1);
        EXPECT_EQ(getFloat(line.data.data(), 60), 30.0f);
        file.unloadObjects();
        PERS_OBJECT *object = nullptr;
        file.viewObject(id, &object);
        ASSERT_NO_SPREAD_ERROR();
        auto *again = dynamic_cast<OPACITY_LINE_SPREAD *>(object);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->viewAngle(), -45);
        float in = 0, out = 0;
        again->viewOpacities(&in, &out);
        EXPECT_EQ(in, 0.75f);
        EXPECT_EQ(out, 0.25f);
        again->initForSpread(1);
        ASSERT_NO_SPREAD_ERROR();
        // The baseline came back with the record: x = 16 is half way from 1 to 31 and reads 127,
        // and the row does not matter. Preparation has to come first, as the ramp is not among the
        // stored bytes.
        EXPECT_EQ(indexAt(*again->viewSpread(), 16, 90), 127);
        again->releaseSpread();
        file.unloadObjects();
    }
    {
        // A contour-fitted shape spread keeps its outline, width, offset
        // and centre; reading it changes nothing of its record.
        MEM_PERS_FILE file;
        auto *spread = new OPACITY_SHAPE_SPREAD(OPACITY_SHAPE_SPREAD::newArgs());
        RECTANGLE outline(LONG_POINT(10, 20), LONG_POINT(50, 40), RECTANGLE::newArgs());
        spread->setShapeWithWidth(&outline, 7, 4, FALSE);
        spread->storeTree(&file);
        ASSERT_NO_SPREAD_ERROR();
        const int32_t id = spread->viewObjectId();
        auto *shape = static_cast<SHAPE_SPREAD *>(spread->viewSpread());
        // The centre and the record are copied by value, because unloading takes the objects away
        // before the comparison.
        const LONG_POINT centre = shape->viewCentre();
        const std::vector<unsigned char> record = file.entities.at(shape->viewObjectId()).data;
        ASSERT_EQ(record.size(), 80u);
        EXPECT_EQ(record[57], 1) << "contour-fitted";
        EXPECT_EQ(getInt32(record.data(), 72), 7);
        // The offset is stored, not the margin: 4 / 2 + 1 = 3.
        EXPECT_EQ(getInt32(record.data(), 76), 3);
        file.unloadObjects();
        PERS_OBJECT *object = nullptr;
        file.viewObject(id, &object);
        ASSERT_NO_SPREAD_ERROR();
        auto *again = dynamic_cast<OPACITY_SHAPE_SPREAD *>(object);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->viewDepth(), 6);
        EXPECT_TRUE(again->isContourFitted());
        auto *again_shape = static_cast<SHAPE_SPREAD *>(again->viewSpread());
        EXPECT_EQ(again_shape->viewCentre(), centre);
        ASSERT_NE(again_shape->viewOuterShape(), nullptr);
        // Starts at TRUE, so the answer has to be written. A record marked as changed by mere
        // reading would be written out again for no reason.
        Boolean modified = TRUE;
        again_shape->isModified(&modified);
        EXPECT_FALSE(modified);
        file.unloadObjects();
    }
    {
        // A uniform spread written with a shorter slice gains zero bytes.
        MEM_PERS_FILE file;
        // The shorter slice is that of the common base, SPREAD_LEVEL_TYPE, while the object is a
        // uniform spread: each level of a class has its own entry in the file's table. The 12
        // counts four bytes more than the 8 stored.
        giveOlderLayout(file, SPREAD_LEVEL_TYPE, 12, 0);
        std::vector<unsigned char> data(8, 0);
        putInt16(data.data(), 0, SPREAD_OPACITY_SOURCE);
        putInt16(data.data(), 2, 1);
        const int32_t id = file.putEntity(UNIFORM_SPREAD_TYPE, data, {});
        PERS_OBJECT *object = nullptr;
        file.viewObject(id, &object);
        ASSERT_NO_SPREAD_ERROR();
        auto *old = dynamic_cast<UNIFORM_SPREAD *>(object);
        ASSERT_NE(old, nullptr);
        EXPECT_EQ(old->viewBodyBytes(), UNIFORM_SPREAD_BODY);
        // The values begin at byte 8, which is where the stored data ends, so this one lies wholly
        // in the padding and reads 0.
        EXPECT_EQ(old->viewValue(0, 0), 0.0f);
        file.unloadObjects();
    }
    // A base that loads, and from which each damaged record differs in one respect, so a refusal
    // can be put down to that one change. The bytes set are the source type and the value found at
    // offset 2 in the line record above.
    std::vector<unsigned char> sound(56, 0);
    putInt16(sound.data(), 0, SPREAD_OPACITY_SOURCE);
    putInt16(sound.data(), 2, 1);
    std::vector<unsigned char> too_many = sound, unknown = sound, not_a_number = sound;
    too_many.resize(104, 0);
    putInt16(too_many.data(), 4, 5);
    putInt16(unknown.data(), 0, 102);
    // Not a number defeats ordinary range checks, since comparisons with it come out false; it has
    // to be looked for by itself.
    putFloat(not_a_number.data(), 8, NAN);
    expectRefusedAsDamage(UNIFORM_SPREAD_TYPE, sound, 0,
                          {{"a short uniform spread", std::vector<unsigned char>(20, 0), {}},
                           {"an unknown source type", unknown, {}},
                           {"a value that is not a number", not_a_number, {}}});
    expectRefusedAsDamage(POINT_SPREAD_TYPE, too_many, 0, {{"five points", too_many, {}}});
    std::vector<unsigned char> opacity(4, 0);
    expectRefusedAsDamage(OPACITY_LINE_SPREAD_TYPE, opacity, 1,
                          {{"an opacity spread holding itself", opacity, {-1}}});
    resetErrorState();
}

TEST_F(SpreadEngine, KeyFramesOfAnotherSpreadTypeLeaveTheSpread)
{
    KEY_FRAME_FILES frames("spread-frames-");
    const struct {
        NUMBERED_PERS_FILE *file;
        int16_t type, angle;
        float inside;
    } states[] = {{&frames.first(), SPREAD_TYPE_LINEAR, 10, 0.0f}, {&frames.second(), SPREAD_TYPE_ELLIPTICAL, 50, 1.0f}};
    OPACITY_UNIFORM_SPREAD *made[2] = {nullptr, nullptr};
    for (int k = 0; k < 2; ++k) {
        made[k] = new OPACITY_UNIFORM_SPREAD(OPACITY_UNIFORM_SPREAD::newArgs());
        made[k]->setSpreadType(states[k].type);
        made[k]->setAngle(states[k].angle);
        made[k]->setOpacities(states[k].inside, 0);
        // Both files get the spread and then the opacity spread's inner one in the same order, so
        // that the numbers agree. The assertions below insist on it, as the two states of one
        // object are paired across the files by its id.
        states[k].file->addObject(made[k]);
        states[k].file->addObject(made[k]->viewSpread());
    }
    ASSERT_NO_SPREAD_ERROR();
    ASSERT_EQ(made[0]->viewObjectId(), made[1]->viewObjectId());
    ASSERT_EQ(made[0]->viewSpread()->viewObjectId(), made[1]->viewSpread()->viewObjectId());
    OPACITY_UNIFORM_SPREAD *spread = made[0];
    // The types differ, so the call returns false and moves nothing, neither the angle of 10 nor
    // the opacity of the inner spread. A linear and an elliptical spread have no state between
    // them.
    EXPECT_FALSE(spread->interpolate(&frames.first(), &frames.second(), 0.5f));
    EXPECT_EQ(spread->viewAngle(), 10);
    float in = -1, out = -1;
    spread->viewOpacities(&in, &out);
    EXPECT_EQ(in, 0.0f);
    // Of one type the angle and the opacities move.
    made[1]->setSpreadType(SPREAD_TYPE_LINEAR);
    // Half way: the angle goes from 10 towards 50 and reaches 30, the opacity from 0 towards 1 and
    // reaches 0.5. The result is written into the first frame's own object, so a second call would
    // start from the moved values.
    EXPECT_TRUE(spread->interpolate(&frames.first(), &frames.second(), 0.5f));
    EXPECT_EQ(spread->viewAngle(), 30);
    spread->viewOpacities(&in, &out);
    EXPECT_FLOAT_EQ(in, 0.5f);
    ASSERT_NO_SPREAD_ERROR();
}

// A region keeps a copy of the spread it is given and scales its alpha by
// it; a spread of the same kind passes its values on, another kind
// replaces the copy; the region's copy carries a copy of the spread.
TEST_F(SpreadEngine, RegionKeepsAndAppliesItsOpacitySpread)
{
    std::unique_ptr<PIX_MAP> outline = squareMask(0, 20);
    // release gives the map up to the region, and the test must not delete it.
    REGION region(outline.release(), REGION::newArgs());
    OPACITY_LINE_SPREAD given(OPACITY_LINE_SPREAD::newArgs());
    given.setOpacities(1.0f, 0.0f);
    given.setBaseline(FLOAT_POINT(0, 0), FLOAT_POINT(20, 0));
    given.setSpreadType(SPREAD_TYPE_LINEAR);
    region.setOpacitySpread(&given);
    ASSERT_NO_SPREAD_ERROR();
    auto *held = dynamic_cast<OPACITY_LINE_SPREAD *>(region.viewOpacitySpread());
    ASSERT_NE(held, nullptr);
    // The region holds a copy, so the caller may change or drop the spread it handed in.
    EXPECT_NE(held, &given);
    EXPECT_EQ(held->viewSpreadType(), SPREAD_TYPE_LINEAR);

    MEMORY_TEST_STORE *store = memoryStore(40, 30, OTYPE_MASK, 8, 8);
    // One tile of 8 x 8 mask bytes, the size the store was made with; the region fills the store
    // through this buffer.
    std::vector<uint8_t> tile(64, 0);
    region.loadAlphas(store, tile.data(), int64_t(tile.size()), BBOX(0, 0, 39, 29), FALSE, nullptr);
    ASSERT_NO_SPREAD_ERROR();
    // An independent line spread with the same baseline and opacities gives the expected values.
    // Inside the outline the region's alpha is full, so what is left is the ramp entry itself.
    auto reference = opacityLine(FLOAT_POINT(0, 0), FLOAT_POINT(20, 0));
    // The first row, the last row of the first tile and the last row of the outline. The columns
    // cross tile borders at 8 and 16, where a spread started anew for each tile has to carry on
    // without a jump.
    for (int32_t y : {0, 7, 19})
        for (int32_t x = 0; x < 20; ++x)
            EXPECT_EQ(pixelAt(store, x, y).at(0), reference->viewRampEntry(indexAt(*reference, x, y), 0)) << x << "," << y;
    EXPECT_EQ(pixelAt(store, 25, 5).at(0), 0) << "outside the outline";

    // The same kind passes its values; the held copy stays.
    OPACITY_LINE_SPREAD flat(OPACITY_LINE_SPREAD::newArgs());
    flat.setOpacities(0.5f, 0.5f);
    flat.setBaseline(FLOAT_POINT(0, 0), FLOAT_POINT(20, 0));
    region.setOpacitySpread(&flat);
    // The pointer is the same while the values are new: the held copy took them over. So a pointer
    // to it stays good across a change within one kind, but the change of kind below replaces the
    // object, and held is not used after that.
    EXPECT_EQ(region.viewOpacitySpread(), held);
    float in = 0, out = 0;
    held->viewOpacities(&in, &out);
    EXPECT_EQ(in, 0.5f);
    // Another kind replaces it.
    OPACITY_UNIFORM_SPREAD uniform(OPACITY_UNIFORM_SPREAD::newArgs());
    region.setOpacitySpread(&uniform);
    ASSERT_NE(dynamic_cast<OPACITY_UNIFORM_SPREAD *>(region.viewOpacitySpread()), nullptr);
    REGION *copy = nullptr;
    region.duplicate(nullptr, &copy);
    ASSERT_NO_SPREAD_ERROR();
    std::unique_ptr<REGION> owned(copy);
    ASSERT_NE(copy->viewOpacitySpread(), nullptr);
    EXPECT_NE(copy->viewOpacitySpread(), region.viewOpacitySpread());
    // A move of the region moves a line spread's baseline with it.
    region.setOpacitySpread(&given);
    // The baseline now runs from x = 10 to x = 30, so 10 reads about 254 and the middle, 20, about
    // 127. The spread given in is not touched by this; only the region's copy moves.
    region.moveBy(FLOAT_POINT(10, 0));
    auto *moved = dynamic_cast<OPACITY_LINE_SPREAD *>(region.viewOpacitySpread());
    ASSERT_NE(moved, nullptr);
    // The moved spread needs its own preparation before it can be asked for an index, and a
    // release afterwards.
    moved->initForSpread(1);
    EXPECT_NEAR(indexAt(*moved->viewSpread(), 10, 3), 254, 1);
    EXPECT_NEAR(indexAt(*moved->viewSpread(), 20, 3), 127, 1);
    moved->releaseSpread();
    ASSERT_NO_SPREAD_ERROR();
}

// Rings to the middle of the shape, rings past 255, and the point kind on a
// mask (which has no ramp to read).
TEST_F(SpreadEngine, DeepRingsAndPointMasks)
{
    // With the whole flag set the width of 3 is ignored: 20 pixels grown by one on each side are
    // 22, which makes 11 rings. In the second row the width of 400 is more than the shape can
    // hold, so the shape sets the limit: 602 / 2 = 301 rings. The expected index there is 46 x 255
    // / 299 = 39.
    const struct {
        int32_t side, width;
        Boolean whole;
        int32_t rings, x_in_middle, index_in_middle;
    } cases[] = {
        // Whole shape: the rings run to the middle of the grown square
        // (11 rings), R = 11 - 1.
        {20, 3, TRUE, 10, 110, 0},
        // 301 rings of the grown 600-pixel square: the store's bytes stop
        // at 255, so the middle reads ring 255 (d' 254), not ring 301
        // wrapped to 45.
        {600, 400, FALSE, 300, 400, (300 - 254) * 255 / 299},
    };
    for (const auto &c : cases) {
        std::unique_ptr<PIX_MAP> square = squareMask(100, c.side);
        SHAPE_SPREAD shape(SPREAD_OPACITY_SOURCE, SHAPE_SPREAD::newArgs());
        shape.setShapeWithWidth(square.get(), c.width, 0, c.whole);
        shape.initForSpread(1);
        ASSERT_NO_SPREAD_ERROR();
        EXPECT_EQ(shape.viewRingCount(), c.rings) << c.side;
        EXPECT_EQ(indexAt(shape, c.x_in_middle, 100 + c.side / 2), c.index_in_middle) << c.side;
        shape.releaseSpread();
    }

    POINT_SPREAD points(SPREAD_OPACITY_SOURCE, POINT_SPREAD::newArgs());
    const FLOAT_POINT ends[2] = {FLOAT_POINT(0, 0), FLOAT_POINT(10, 0)};
    points.setPoints(ends, 2);
    points.setOpacity(1.0f, 0.0f);
    points.initForSpread(1);
    unsigned char mask[3] = {255, 255, 0};
    // A step of 5 over x = 0 to 10 makes three pixels, at 0, 5 and 10, one for each byte of the
    // mask.
    const int32_t step = 5;
    points.applySpreadOnMask(nullptr, mask, BBOX(0, 0, 10, 0), &step);
    ASSERT_NO_SPREAD_ERROR();
    EXPECT_EQ(mask[0], 255) << "at the first point";
    // The two points are equally far, so the weights are 0.5 each and the opacities 1 and 0 blend
    // to 0.5, which acts as 127. The point kind has to work this out for each pixel.
    EXPECT_EQ(mask[1], 127) << "half way";
    EXPECT_EQ(mask[2], 0) << "zero stays zero";
}

// Copies carry their own shapes and fields; transforms move the centre.
TEST_F(SpreadEngine, ShapeAndLineCopiesOwnTheirGeometry)
{
    CIRCLE circle;
    circle.setCenterAndRadius(LONG_POINT(50, 40), 20);
    SHAPE_SPREAD shape(SPREAD_COLOR_SOURCE, SHAPE_SPREAD::newArgs());
    shape.setShape(&circle, FALSE);
    EXPECT_EQ(shape.viewCentre(), LONG_POINT(50, 40));
    SPREAD *copy = nullptr;
    Boolean is_new = FALSE;
    shape.duplicate(&copy, nullptr, &is_new);
    ASSERT_NO_SPREAD_ERROR();
    // Owned from here on, so the assertions that follow can leave the test without a leak.
    std::unique_ptr<SPREAD> owned(copy);
    auto *shape_copy = dynamic_cast<SHAPE_SPREAD *>(copy);
    ASSERT_NE(shape_copy, nullptr);
    EXPECT_TRUE(is_new);
    ASSERT_NE(shape_copy->viewOuterShape(), nullptr);
    // The outline is copied along with the spread. If it were shared, the move below would shift
    // the copy too, and both spreads would delete it.
    EXPECT_NE(shape_copy->viewOuterShape(), shape.viewOuterShape());
    EXPECT_EQ(shape_copy->viewCentre(), LONG_POINT(50, 40));
    shape.moveBy(FLOAT_POINT(10, -5));
    EXPECT_EQ(shape.viewCentre(), LONG_POINT(60, 35));
    EXPECT_EQ(shape_copy->viewCentre(), LONG_POINT(50, 40)) << "the copy keeps its own shape";

    LINE_SPREAD line(SPREAD_COLOR_SOURCE, LINE_SPREAD::newArgs());
    line.setBaseline(FLOAT_POINT(0, 0), FLOAT_POINT(8, 6));
    LINE_SPREAD target(SPREAD_COLOR_SOURCE, LINE_SPREAD::newArgs());
    // Fills a spread that exists already, where duplicate makes a new one. The target had no
    // baseline and must end up with its own and not with a pointer to the source's, and with the
    // length as well: sides of 8 and 6 give 10.
    line.copyTo(&target);
    ASSERT_NO_SPREAD_ERROR();
    ASSERT_TRUE(target.hasBaseline());
    EXPECT_NE(target.viewBaseline(), line.viewBaseline());
    EXPECT_FLOAT_EQ(target.viewLength(), 10.0f);
}

} // namespace
