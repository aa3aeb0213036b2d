// Scaling by a rational factor with integer area weights: the taps on
// plain lines, and the store passes along X and Y over every store kind.
#include <functional>
#include <string>
#include <vector>

#include "pixels/resample_kernels.h"
#include "pixels/tests/page_failures.h"
#include "pixels/tests/pix_store_fixtures.h"

namespace {

using Pixel = std::vector<uint8_t>;

// Each line is scaled twice with the same taps, once lying as a row and once as a column, and both
// must agree. For 2/3, pixel 0 takes all of 0 and half of 30, so 15 / 1.5 gives 10; pixel 1 takes
// half of 30 and all of 60, so 75 / 1.5 gives 50.
TEST(AreaTaps, LinesScaledByAFraction)
{
    struct Case {
        const char *name;
        int32_t p, q;
        std::vector<uint8_t> in;
        std::vector<uint8_t> out;
    };
    const Case cases[] = {
        // Destination pixel t covers source [1.5 t, 1.5 t + 1.5).
        {"reduce by 2/3", 2, 3, {0, 30, 60, 90, 120, 150}, {10, 50, 100, 140}},
        // Destination pixel t covers source [2t / 3, (2t + 2) / 3).
        {"enlarge by 3/2", 3, 2, {0, 30, 60, 90}, {0, 15, 30, 60, 75, 90}},
        // The part of a pixel past the last whole destination pixel is left.
        {"halve an odd line", 1, 2, {10, 20, 30, 40, 50}, {15, 35}},
        {"half rounds up", 1, 2, {0, 1}, {1}},
        // However small the factor, one pixel, weighted by what it covers.
        {"far below one pixel", 1, 1000, {77, 99}, {88}},
        {"one to one", 7, 7, {5, 6, 7}, {5, 6, 7}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The length is rounded down, 5 pixels at 1/2 giving 2, but does not fall below one for a
        // valid factor: 2 pixels at 1/1000 give 1. It must match before the buffers below are
        // sized by it.
        const int32_t n = areaScaledLength(int32_t(c.in.size()), c.p, c.q);
        ASSERT_EQ(n, int32_t(c.out.size()));
        std::vector<AREA_TAP> taps(static_cast<size_t>(n));
        buildAreaTaps(int32_t(c.in.size()), c.p, c.q, n, taps.data());
        std::vector<uint8_t> in = c.in, across(static_cast<size_t>(n)), down(static_cast<size_t>(n));
        const int32_t len = int32_t(in.size());
        areaPlaneX(PIXEL_PLANE{in.data(), len, 1, len, 1}, PIXEL_PLANE{across.data(), n, 1, n, 1}, taps.data());
        EXPECT_EQ(across, c.out);
        // The same line as a column.
        uint64_t acc[1];
        areaPlaneY(PIXEL_PLANE{in.data(), 1, len, 1, 1}, PIXEL_PLANE{down.data(), 1, n, 1, 1}, taps.data(), acc);
        EXPECT_EQ(down, c.out);
    }
    // A zero factor term or an empty line gives length 0, and so does a result too large for
    // int32_t, as INT32_MAX doubled would be.
    EXPECT_EQ(areaScaledLength(4, 0, 3), 0);
    EXPECT_EQ(areaScaledLength(4, 3, 0), 0);
    EXPECT_EQ(areaScaledLength(0, 1, 1), 0);
    EXPECT_EQ(areaScaledLength(INT32_MAX, 2, 1), 0);
}

// A store that runs the passes on other stores.
class OPERATING_STORE : public MEMORY_TEST_STORE {
public:
    using PIX_STORE::____scaleInX;
    using PIX_STORE::____scaleInY;
};

// Runs its tests once for each store kind, so the passes are held to the same results whatever
// holds the pixels.
class AreaScaleKinds : public PixStoreKindTest {
protected:
    // Width and height are in stored pixels; the store itself is larger by the scale. Dividing x
    // and y by the scale gives all pixels of a scale x scale block the same value, so at scale 2
    // pixels 2 and 3 both show stored pixel 1.
    PIX_STORE *source(int32_t w, int32_t h, int32_t scale, const std::function<Pixel(int32_t, int32_t)> &stored)
    {
        PIX_STORE *store = kindStore(uint32_t(w * scale), uint32_t(h * scale), OTYPE_RGBA, 4, 3, scale);
        paint(store, [&](int32_t x, int32_t y) { return stored(x / scale, y / scale); });
        store->commit();
        return store;
    }
    // Reads the first pixel of the block that stored pixel (i, j) covers. A store not yet acquired
    // is opened here and left open for the reads that follow.
    static Pixel storedAt(PIX_STORE *store, int32_t i, int32_t j)
    {
        if (!store->isAcquired()) store->open(TRUE);
        const int32_t s = store->scaleFactor();
        return pixelAt(store, i * s, j * s);
    }
    // The passes are called on this store but work on the source and destination passed to them.
    OPERATING_STORE operating;
};

// Stored pixel (i, j) of the sources: a ramp along one axis, another down
// the other, so that each pass is checked on its own axis.
Pixel ramp(int32_t i, int32_t j) { return {255, uint8_t(30 * i), uint8_t(30 * j), uint8_t(100 + i - j)}; }

// Channel 1 grows with i and channel 2 with j, so the scaled axis must show the resampled ramp
// while the other keeps its steps of 30. A pass that mixed up the axes would fail on both
// channels.
TEST_P(AreaScaleKinds, PassesAlongXAndY)
{
    struct Case {
        const char *name;
        bool alongX;
        int32_t numerator, denominator;
        int32_t scale;
        // Stored pixels along the axis: 6 in, these out.
        std::vector<uint8_t> out;
    };
    // Along the axis the ramp is 0, 30, ... 150.
    const Case cases[] = {
        {"2/3 in X", true, 2, 3, 1, {10, 50, 100, 140}},
        {"4/6 in X (reduced to 2/3)", true, 4, 6, 1, {10, 50, 100, 140}},
        {"2/3 in Y", false, 2, 3, 1, {10, 50, 100, 140}},
        {"3/2 in Y", false, 3, 2, 1, {0, 15, 30, 60, 75, 90, 120, 135, 150}},
        {"2/3 in X at scale 2", true, 2, 3, 2, {10, 50, 100, 140}},
        {"3/2 in Y at scale 2", false, 3, 2, 2, {0, 15, 30, 60, 75, 90, 120, 135, 150}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PIX_STORE *src = source(6, 6, c.scale, ramp);
        // The destination starts without a size, so the size checked below can only come from the
        // pass.
        PIX_STORE *dst = unsetKindStore();
        if (c.alongX) {
            operating.____scaleInX(c.numerator, c.denominator, src, dst, 0);
        } else {
            operating.____scaleInY(c.numerator, c.denominator, src, dst, 0);
        }
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        uint32_t w = 0, h = 0;
        dst->viewSize(&w, &h);
        // Sizes count full pixels, not stored ones: 9 stored pixels at scale 2 make 18, and the
        // untouched axis stays at 12.
        const uint32_t along = uint32_t(c.out.size()) * uint32_t(c.scale);
        EXPECT_EQ(w, c.alongX ? along : 6u * uint32_t(c.scale));
        EXPECT_EQ(h, c.alongX ? 6u * uint32_t(c.scale) : along);
        for (int32_t t = 0; t < int32_t(c.out.size()); ++t)
            for (int32_t k = 0; k < 6; ++k) {
                const Pixel got = c.alongX ? storedAt(dst, t, k) : storedAt(dst, k, t);
                ASSERT_EQ(got.size(), 4u);
                // The source has 255 everywhere in this channel, so any set of weights that does
                // not add up to a whole would show here.
                EXPECT_EQ(got[0], 255);
                EXPECT_EQ(got[c.alongX ? 1 : 2], c.out[size_t(t)]) << t << "," << k;
                // Across the axis nothing moves.
                EXPECT_EQ(got[c.alongX ? 2 : 1], 30 * k) << t << "," << k;
            }
        // The source must come through unchanged, in all four channels.
        for (int32_t j = 0; j < 6; ++j)
            for (int32_t i = 0; i < 6; ++i) ASSERT_EQ(storedAt(src, i, j), ramp(i, j));
    }
}

TEST_P(AreaScaleKinds, FactorsThatAreNotPositiveAreRefused)
{
    PIX_STORE *src = source(6, 6, 1, ramp);
    // Zero and negative values are tried in each position, with the other term valid, so neither
    // check can hide behind the other.
    const int32_t bad[][2] = {{0, 3}, {2, 0}, {-2, 3}, {2, -3}};
    for (const auto &f : bad) {
        SCOPED_TRACE(std::to_string(f[0]) + "/" + std::to_string(f[1]));
        PIX_STORE *dst = unsetKindStore();
        operating.____scaleInX(f[0], f[1], src, dst, 0);
        ASSERT_TRUE(errorPending());
        // The text is compared exactly, spacing included: this one has two spaces before the
        // closing bracket and the one for Y has one.
        EXPECT_STREQ(errorWhere[errorLevel], "PIX_STORE::____scaleInX( int, int, PIX_STORE *, PIX_STORE *, long  )");
        // The error is cleared between the calls so that the next assertion sees an error of its
        // own.
        resetErrorState();
        operating.____scaleInY(f[0], f[1], src, dst, 0);
        ASSERT_TRUE(errorPending());
        EXPECT_STREQ(errorWhere[errorLevel], "PIX_STORE::____scaleInY( int, int, PIX_STORE *, PIX_STORE *, long )");
        resetErrorState();
        EXPECT_FALSE(dst->isSet());
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, AreaScaleKinds, ::testing::ValuesIn(storeKinds()), storeKindName);

class AreaScaleTest : public PixStoreTest {};

// Uses a memory store because its page operations can be made to fail. The factors give 8 of 12
// columns in X and 12 rows from 9 in Y, so both a reduction and an enlargement are covered.
TEST_F(AreaScaleTest, FailuresGiveEveryTileBackAndClearTheDestination)
{
    MEMORY_TEST_STORE *src = memoryStore(12, 9, OTYPE_RGBA, 4, 3);
    ASSERT_NO_FATAL_FAILURE(paint(src, [](int32_t x, int32_t y) { return ramp(x, y); }));
    src->commit();
    OPERATING_STORE operating;
    for (bool alongX : {true, false}) {
        SCOPED_TRACE(alongX ? "X" : "Y");
        MEMORY_TEST_STORE *dst = nullptr;
        // The result must be above zero, as otherwise no operation failed and the checks proved
        // nothing.
        EXPECT_GT(failEachPageOperation(
            src,
            [&] {
                // Every run gets a fresh destination, and since it is captured by reference, the
                // check in the last lambda looks at the one from the latest run.
                dst = unsetStore();
                if (alongX) {
                    operating.____scaleInX(5, 7, src, dst, 0);
                } else {
                    operating.____scaleInY(7, 5, src, dst, 0);
                }
                EXPECT_EQ(dst->heldPages(), 0);
            },
            [&] { EXPECT_FALSE(dst->isSet()); }), 0);
    }
    // The ramp wraps in 8 bits here, 30 * 9 = 270 being stored as 14, which does no harm because
    // both sides are built by the same function.
    for (int32_t y = 0; y < 9; ++y)
        for (int32_t x = 0; x < 12; ++x) ASSERT_EQ(pixelAt(src, x, y), ramp(x, y));
}

}  // namespace
