// Resampling and geometry of stores whose stored pixels each stand for
// 2 x 2 store pixels: the operations move stored pixels, so a scale-2 store
// must come out as the same operation on a scale-1 store of its stored
// pixels would, at twice the size in store pixels.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "pixels/tests/page_failures.h"
#include "pixels/tests/pix_store_fixtures.h"

namespace {

using Pixel = std::vector<uint8_t>;

constexpr int32_t SCALE = 2;
// Stored pixels of the sources; the scale-2 source is twice as large in
// store pixels.
constexpr int32_t STORED_W = 12, STORED_H = 8;

// Opaque and different at every stored pixel.
Pixel scaledStoreValue(int32_t i, int32_t j) { return {255, uint8_t(i * 19 + 3), uint8_t(j * 23 + 5), uint8_t(i * j + 7)}; }

class ScaleFactorKinds : public PixStoreKindTest {
protected:
    // A painted, committed RGBA store at `scale` whose stored pixel (i, j)
    // is scaledStoreValue(i, j).
    PIX_STORE *source(int32_t scale)
    {
        PIX_STORE *store = kindStore(uint32_t(STORED_W * scale), uint32_t(STORED_H * scale), OTYPE_RGBA, 5, 3, scale);
        paint(store, [&](int32_t x, int32_t y) { return scaledStoreValue(x / scale, y / scale); });
        store->commit();
        return store;
    }
    static Pixel storedAt(PIX_STORE *store, int32_t i, int32_t j)
    {
        const int32_t s = store->scaleFactor();
        return pixelAt(store, i * s, j * s);
    }
    // The operations close their destination; a native file must be open
    // to hand out its pages.
    static void reopen(PIX_STORE *store)
    {
        if (!store->isAcquired()) store->open(TRUE);
    }
    static void storedSize(PIX_STORE *store, int32_t *w, int32_t *h)
    {
        uint32_t width = 0, height = 0;
        store->viewSize(&width, &height);
        const int32_t s = store->scaleFactor();
        *w = (int32_t(width) + s - 1) / s;
        *h = (int32_t(height) + s - 1) / s;
    }
};

struct Operation {
    const char *name;
    std::function<void(PIX_STORE *, PIX_STORE *)> run;
    // The three-shear rotations size their stages in store pixels, which
    // can round to one stored pixel more or less than at scale 1.
    bool exactSize = true;
};

const Operation operations[] = {
    {"scale 2 x 1", [](PIX_STORE *s, PIX_STORE *d) { s->scaleBy(2.0f, 1.0f, d, 0, nullptr); }},
    {"scale 0.5 x 1.5", [](PIX_STORE *s, PIX_STORE *d) { s->scaleBy(0.5f, 1.5f, d, 0, nullptr); }},
    {"scale 1 x 0.25", [](PIX_STORE *s, PIX_STORE *d) { s->scaleBy(1.0f, 0.25f, d, 0, nullptr); }},
    {"shear in x by 1/2", [](PIX_STORE *s, PIX_STORE *d) { s->shear(0.5f, 0.0f, d, nullptr); }},
    {"shear in x by -1/4", [](PIX_STORE *s, PIX_STORE *d) { s->shear(-0.25f, 0.0f, d, nullptr); }},
    {"shear in y by 1/2", [](PIX_STORE *s, PIX_STORE *d) { s->shear(0.0f, 0.5f, d, nullptr); }},
    {"rotate pi/2", [](PIX_STORE *s, PIX_STORE *d) { s->rotate(float(M_PI / 2), d, nullptr, FALSE); }},
    {"rotate -pi/2", [](PIX_STORE *s, PIX_STORE *d) { s->rotate(-float(M_PI / 2), d, nullptr, FALSE); }},
    {"rotate pi", [](PIX_STORE *s, PIX_STORE *d) { s->rotate(float(M_PI), d, nullptr, FALSE); }},
    {"rotate 0.3 (three shears)", [](PIX_STORE *s, PIX_STORE *d) { s->rotate(0.3f, d, nullptr, FALSE); }, false},
    {"rotate 2.0 (turn, then shears)", [](PIX_STORE *s, PIX_STORE *d) { s->rotate(2.0f, d, nullptr, FALSE); },
     false},
    {"flip 0", [](PIX_STORE *s, PIX_STORE *d) {
         LONG_POINT p;
         s->flip(0.0f, d, &p);
     }},
    {"flip pi/2", [](PIX_STORE *s, PIX_STORE *d) {
         LONG_POINT p;
         s->flip(float(M_PI / 2), d, &p);
     }},
    {"flip pi/4", [](PIX_STORE *s, PIX_STORE *d) {
         LONG_POINT p;
         s->flip(float(M_PI / 4), d, &p);
     }},
    {"flip 3pi/4", [](PIX_STORE *s, PIX_STORE *d) {
         LONG_POINT p;
         s->flip(float(3 * M_PI / 4), d, &p);
     }},
};

// Every operation on the scale-2 store equals the same operation on the
// scale-1 store of its stored pixels, stored pixel for stored pixel.
TEST_P(ScaleFactorKinds, OperationsMoveStoredPixelsAsAtScaleOne)
{
    PIX_STORE *fine = source(1);
    PIX_STORE *coarse = source(SCALE);
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    for (const Operation &op : operations) {
        SCOPED_TRACE(op.name);
        PIX_STORE *expected = unsetKindStore();
        PIX_STORE *got = unsetKindStore();
        op.run(fine, expected);
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        op.run(coarse, got);
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        reopen(expected);
        reopen(got);
        EXPECT_EQ(got->scaleFactor(), SCALE);
        int32_t ew = 0, eh = 0, gw = 0, gh = 0;
        storedSize(expected, &ew, &eh);
        storedSize(got, &gw, &gh);
        if (op.exactSize) {
            ASSERT_EQ(gw, ew);
            ASSERT_EQ(gh, eh);
        } else {
            ASSERT_NEAR(gw, ew, 1);
            ASSERT_NEAR(gh, eh, 1);
        }
        for (int32_t j = 0; j < std::min(eh, gh); ++j)
            for (int32_t i = 0; i < std::min(ew, gw); ++i) ASSERT_EQ(storedAt(got, i, j), storedAt(expected, i, j)) << i << "," << j;
    }
    // Neither source changed.
    for (int32_t j = 0; j < STORED_H; ++j)
        for (int32_t i = 0; i < STORED_W; ++i) {
            ASSERT_EQ(storedAt(fine, i, j), scaledStoreValue(i, j));
            ASSERT_EQ(storedAt(coarse, i, j), scaledStoreValue(i, j));
        }
}

// Checked against images computed here: the exact turn moves stored pixels
// whole, and the enlarging pass interpolates between stored neighbours with
// centres aligned.
TEST_P(ScaleFactorKinds, StoredPixelsOfTurnsAndScalingAreThoseExpected)
{
    PIX_STORE *src = source(SCALE);
    PIX_STORE *turned = unsetKindStore();
    LONG_POINT point(6, 2);
    src->rotate(-float(M_PI / 2), turned, &point, FALSE);
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    reopen(turned);
    uint32_t w = 0, h = 0;
    turned->viewSize(&w, &h);
    EXPECT_EQ(w, uint32_t(STORED_H * SCALE));
    EXPECT_EQ(h, uint32_t(STORED_W * SCALE));
    // The point moves in store pixels: (H - 1 - y, x).
    EXPECT_EQ(point, LONG_POINT(STORED_H * SCALE - 1 - 2, 6));
    for (int32_t j = 0; j < STORED_H; ++j)
        for (int32_t i = 0; i < STORED_W; ++i)
            ASSERT_EQ(storedAt(turned, STORED_H - 1 - j, i), scaledStoreValue(i, j)) << i << "," << j;

    PIX_STORE *wide = unsetKindStore();
    src->scaleBy(2.0f, 1.0f, wide, 0, nullptr);
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    reopen(wide);
    wide->viewSize(&w, &h);
    EXPECT_EQ(w, uint32_t(2 * STORED_W * SCALE));
    EXPECT_EQ(h, uint32_t(STORED_H * SCALE));
    for (int32_t j = 0; j < STORED_H; ++j)
        for (int32_t t = 0; t < 2 * STORED_W; ++t) {
            // Stored column t samples t / 2 - 1/4, held inside the row.
            const double p = std::clamp(t / 2.0 - 0.25, 0.0, double(STORED_W - 1));
            const int32_t a = int32_t(p), b = std::min(a + 1, STORED_W - 1);
            const double f = p - a;
            const Pixel pa = scaledStoreValue(a, j), pb = scaledStoreValue(b, j);
            const Pixel got = storedAt(wide, t, j);
            ASSERT_EQ(got.size(), 4u);
            for (size_t c = 0; c < 4; ++c)
                ASSERT_NEAR(got[c], pa[c] * (1 - f) + pb[c] * f, 0.51) << t << "," << j << " byte " << c;
        }
}

// A valid box off the grid of stored pixels is read from the stored pixel
// under its top left corner, as many stored pixels as its extent holds.
TEST_P(ScaleFactorKinds, ValidBoxOffTheStoredGrid)
{
    PIX_STORE *src = source(SCALE);
    src->setValidBBox(BBOX(3, 1, 20, 14));  // 20 x 12: stored columns 0..9, rows 1..6
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    for (const Operation &op : operations) {
        SCOPED_TRACE(op.name);
        PIX_STORE *dst = unsetKindStore();
        op.run(src, dst);
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        reopen(dst);
        int32_t w = 0, h = 0;
        storedSize(dst, &w, &h);
        if (std::string(op.name) == "flip 0") {
            ASSERT_EQ(w, 10);
            ASSERT_EQ(h, 6);
            for (int32_t j = 0; j < 6; ++j)
                for (int32_t i = 0; i < 10; ++i) ASSERT_EQ(storedAt(dst, i, j), scaledStoreValue(i, 6 - j)) << i << "," << j;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ScaleFactorKinds, ::testing::ValuesIn(storeKinds()), storeKindName);

// The perspective map and the reduced copies read stored pixels too.
class ScaleFactorTest : public PixStoreTest {
protected:
    MEMORY_TEST_STORE *source(int32_t scale)
    {
        MEMORY_TEST_STORE *store =
            memoryStore(uint32_t(STORED_W * scale), uint32_t(STORED_H * scale), OTYPE_RGBA, 5, 3, scale);
        paint(store, [&](int32_t x, int32_t y) { return scaledStoreValue(x / scale, y / scale); });
        store->commit();
        return store;
    }
};

TEST_F(ScaleFactorTest, PerspectiveAndReducedCopiesSampleStoredPixels)
{
    MEMORY_TEST_STORE *src = source(SCALE);
    // The identity over the store's own box reproduces it.
    PIX_STORE *same = unsetStore();
    const float identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    LONG_POINT mapped;
    src->perspective(identity, same, LONG_POINT(0, 0), &mapped,
                     FLOAT_BBOX(0, 0, float(STORED_W * SCALE - 1), float(STORED_H * SCALE - 1)), FALSE);
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    EXPECT_EQ(same->scaleFactor(), SCALE);
    for (int32_t j = 0; j < STORED_H; ++j)
        for (int32_t i = 0; i < STORED_W; ++i)
            ASSERT_EQ(pixelAt(same, i * SCALE, j * SCALE), scaledStoreValue(i, j)) << i << "," << j;

    // A reduced copy of the box takes the stored pixel under each sample.
    PIX_STORE *thumb = unsetStore();
    thumb->createFromBBox(src, 0, 0, STORED_W * SCALE - 1, STORED_H * SCALE - 1, 6, 6, FALSE);
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    uint32_t w = 0, h = 0;
    thumb->viewSize(&w, &h);
    // m = max(ceil(24 / 6), ceil(16 / 6)) = 4: 6 x 4 pixels.
    ASSERT_EQ(w, 6u);
    ASSERT_EQ(h, 4u);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x) ASSERT_EQ(pixelAt(thumb, x, y), scaledStoreValue(x * 4 / SCALE, y * 4 / SCALE));

    // Keeping a scale of 2 (a cleared store keeps its scale), each stored
    // pixel of the copy is the sample at its store point.
    MEMORY_TEST_STORE *kept = memoryStore(4, 4, OTYPE_RGBA, 2, 2, SCALE);
    kept->clear();
    kept->createFromBBox(src, 0, 0, STORED_W * SCALE - 1, STORED_H * SCALE - 1, 6, 6, TRUE);
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    EXPECT_EQ(kept->scaleFactor(), SCALE);
    kept->viewSize(&w, &h);
    ASSERT_EQ(w, 6u);
    ASSERT_EQ(h, 4u);
    for (int32_t y = 0; y < 4; y += SCALE)
        for (int32_t x = 0; x < 6; x += SCALE) ASSERT_EQ(pixelAt(kept, x, y), scaledStoreValue(x * 4 / SCALE, y * 4 / SCALE));

    // 1/n of the store: every n-th store pixel, at scale 1.
    PIX_STORE *half = unsetStore();
    src->reduceInto(4, half);
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    half->viewSize(&w, &h);
    ASSERT_EQ(w, uint32_t(STORED_W * SCALE / 4));
    ASSERT_EQ(h, uint32_t(STORED_H * SCALE / 4));
    for (int32_t y = 0; y < int32_t(h); ++y)
        for (int32_t x = 0; x < int32_t(w); ++x) ASSERT_EQ(pixelAt(half, x, y), scaledStoreValue(x * 4 / SCALE, y * 4 / SCALE));
}

// A failure at any page operation of a scale-2 source leaves no tile held,
// no open unbalanced, the first error the one reported and the destination
// unset.
TEST_F(ScaleFactorTest, FailuresLeaveTilesBalanced)
{
    MEMORY_TEST_STORE *src = source(SCALE);
    for (const Operation &op : operations) {
        SCOPED_TRACE(op.name);
        MEMORY_TEST_STORE *dst = nullptr;
        EXPECT_GT(failEachPageOperation(
            src,
            [&] {
                dst = unsetStore();
                op.run(src, dst);
                EXPECT_EQ(dst->heldPages(), 0);
            },
            [&] { EXPECT_FALSE(dst->isSet()); }), 0);
        EXPECT_EQ(src->opens, src->closes);
    }
    for (int32_t j = 0; j < STORED_H; ++j)
        for (int32_t i = 0; i < STORED_W; ++i) ASSERT_EQ(pixelAt(src, i * SCALE, j * SCALE), scaledStoreValue(i, j));
}

}  // namespace
