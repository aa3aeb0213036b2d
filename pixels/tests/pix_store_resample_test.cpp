// The store's resampling and geometry, checked through the tiles' own bytes
// against images computed here from the fixture's values.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "foundation/page_buffer_heap.h"
#include "foundation/worker_pool.h"
#include "pixels/tests/page_failures.h"
#include "pixels/tests/pix_store_fixtures.h"
#include "pixels/tests/resample_operations.h"

namespace {

using Pixel = std::vector<uint8_t>;

void expectSize(PIX_STORE *store, uint32_t w, uint32_t h)
{
    uint32_t width = 0, height = 0;
    store->viewSize(&width, &height);
    EXPECT_EQ(width, w);
    EXPECT_EQ(height, h);
    BBOX valid;
    store->viewValidBBox(valid);
    EXPECT_EQ(valid, BBOX(0, 0, int32_t(w) - 1, int32_t(h) - 1));
}

// Over the memory store, whose page failures and pixel types the cases set.
class PixStoreResampleTest : public PixStoreTest {
protected:
    // An RGBA store of w x h on tiles of 8 x 8, every pixel painted.
    PIX_STORE *source(int32_t w, int32_t h, const std::function<Pixel(int32_t, int32_t)> &value = rgbaAt)
    {
        MEMORY_TEST_STORE *store = memoryStore(uint32_t(w), uint32_t(h), OTYPE_RGBA, 8, 8);
        paint(store, value);
        store->commit();
        return store;
    }
};

// Over every store kind: sources, destinations and (through the kind's own
// or the session's scratch stores) the stores in between.
class ResampleKinds : public PixStoreKindTest {
protected:
    PIX_STORE *source(int32_t w, int32_t h, const std::function<Pixel(int32_t, int32_t)> &value = rgbaAt)
    {
        PIX_STORE *store = kindStore(uint32_t(w), uint32_t(h), OTYPE_RGBA, 8, 8);
        paint(store, value);
        store->commit();
        return store;
    }
    PIX_STORE *unsetStore() { return unsetKindStore(); }
    // An operation hands its destination back committed and closed; it is
    // read, as a caller would, after opening it again for reading.
    void reopen(PIX_STORE *store)
    {
        store->open(TRUE);
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        reopened.push_back(store);
    }
    // Closed for reading as they were opened, before the fixture closes
    // what creation left open for editing.
    void TearDown() override
    {
        for (PIX_STORE *store : reopened) store->close(TRUE);
        PixStoreKindTest::TearDown();
    }
    std::vector<PIX_STORE *> reopened;
};

// Smooth, opaque and different in every channel.
Pixel smoothAt(int32_t x, int32_t y)
{
    return {255, uint8_t(128 + 100 * std::sin(x / 9.0) * std::cos(y / 11.0)), uint8_t(2 * x + y),
            uint8_t(60 + 50 * std::cos((x + y) / 13.0))};
}

TEST_P(ResampleKinds, QuarterTurnsAndFlipsMoveWholePixels)
{
    const int32_t W = 13, H = 10;
    PIX_STORE *src = source(W, H);
    struct Case {
        const char *name;
        std::function<void(PIX_STORE *, PIX_STORE *, LONG_POINT *)> run;
        bool swaps;
        // Where source pixel (x, y) lands.
        std::function<LONG_POINT(int32_t, int32_t)> to;
    };
    const Case cases[] = {
        {"rotate -pi/2 (clockwise)", [](PIX_STORE *s, PIX_STORE *d, LONG_POINT *p) { s->rotate(-float(M_PI / 2), d, p, FALSE); },
         true, [&](int32_t x, int32_t y) { return LONG_POINT(H - 1 - y, x); }},
        {"rotate pi/2", [](PIX_STORE *s, PIX_STORE *d, LONG_POINT *p) { s->rotate(float(M_PI / 2), d, p, FALSE); },
         true, [&](int32_t x, int32_t y) { return LONG_POINT(y, W - 1 - x); }},
        {"rotate pi", [](PIX_STORE *s, PIX_STORE *d, LONG_POINT *p) { s->rotate(float(M_PI), d, p, FALSE); },
         false, [&](int32_t x, int32_t y) { return LONG_POINT(W - 1 - x, H - 1 - y); }},
        {"flip 0", [](PIX_STORE *s, PIX_STORE *d, LONG_POINT *p) { s->flip(0.0f, d, p); },
         false, [&](int32_t x, int32_t y) { return LONG_POINT(x, H - 1 - y); }},
        {"flip pi", [](PIX_STORE *s, PIX_STORE *d, LONG_POINT *p) { s->flip(float(M_PI), d, p); },
         false, [&](int32_t x, int32_t y) { return LONG_POINT(x, H - 1 - y); }},
        {"flip pi/2", [](PIX_STORE *s, PIX_STORE *d, LONG_POINT *p) { s->flip(float(M_PI / 2), d, p); },
         false, [&](int32_t x, int32_t y) { return LONG_POINT(W - 1 - x, y); }},
        {"flip pi/4", [](PIX_STORE *s, PIX_STORE *d, LONG_POINT *p) { s->flip(float(M_PI / 4), d, p); },
         true, [&](int32_t x, int32_t y) { return LONG_POINT(H - 1 - y, W - 1 - x); }},
        {"flip 3pi/4", [](PIX_STORE *s, PIX_STORE *d, LONG_POINT *p) { s->flip(float(3 * M_PI / 4), d, p); },
         true, [&](int32_t x, int32_t y) { return LONG_POINT(y, x); }},
        {"flip 5pi/4 (beyond pi)", [](PIX_STORE *s, PIX_STORE *d, LONG_POINT *p) { s->flip(float(5 * M_PI / 4), d, p); },
         true, [&](int32_t x, int32_t y) { return LONG_POINT(H - 1 - y, W - 1 - x); }},
        {"rotate 5pi/2 (beyond 2pi)", [](PIX_STORE *s, PIX_STORE *d, LONG_POINT *p) { s->rotate(float(5 * M_PI / 2), d, p, FALSE); },
         true, [&](int32_t x, int32_t y) { return LONG_POINT(y, W - 1 - x); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PIX_STORE *dst = unsetStore();
        LONG_POINT point(3, 7);
        c.run(src, dst, &point);
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        ASSERT_NO_FATAL_FAILURE(reopen(dst));
        expectSize(dst, c.swaps ? H : W, c.swaps ? W : H);
        EXPECT_EQ(point, c.to(3, 7));
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) {
                const LONG_POINT p = c.to(x, y);
                ASSERT_EQ(pixelAt(dst, p.x, p.y), rgbaAt(x, y)) << x << "," << y;
            }
    }
    // The source is untouched.
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) ASSERT_EQ(pixelAt(src, x, y), rgbaAt(x, y));
}

TEST_P(ResampleKinds, ValidBoxAwayFromTheOriginIsWhatMoves)
{
    PIX_STORE *src = source(20, 12);
    src->setValidBBox(BBOX(2, 3, 9, 6));  // 7 wide, 5 high
    PIX_STORE *dst = unsetStore();
    LONG_POINT point(3, 2);
    src->flip(float(M_PI / 2), dst, &point);
    ASSERT_FALSE(errorPending());
    ASSERT_NO_FATAL_FAILURE(reopen(dst));
    expectSize(dst, 7, 5);
    EXPECT_EQ(point, LONG_POINT(6, 0));
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 7; ++x) ASSERT_EQ(pixelAt(dst, 6 - x, y), rgbaAt(x + 3, y + 2));
}

// A resize writes each new tile wholly inside the new store as its bands
// come, from buffers that may hold anyone's old bytes; a tile across the
// store's edge keeps the background beyond it.  The page buffers are left
// dirty first, and every factor gives a size off the tiles' grid.
TEST_P(ResampleKinds, ResizedStoresKeepTheirBackgroundBeyondTheEdge)
{
    {
        std::vector<unsigned char *> dirty;
        for (int i = 0; i < 4000; ++i) {
            unsigned char *b = PAGE_BUFFER_HEAP::process().take(8 * 8 * 4, false);
            ASSERT_NE(b, nullptr);
            std::memset(b, 0xEE, 8 * 8 * 4);
            dirty.push_back(b);
        }
        for (unsigned char *b : dirty)
            PAGE_BUFFER_HEAP::process().give(b);
    }
    const int32_t W = 21, H = 13;
    PIX_STORE *src = source(W, H);
    const struct {
        float sx, sy;
        int32_t threads;
    } cases[] = {{1.5f, 1.5f, 1}, {1.5f, 1.5f, 8}, {0.9f, 0.9f, 8}, {1.5f, 1.0f, 8}, {1.0f, 0.7f, 8}, {0.5f, 2.0f, 4}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.sx << " x " << c.sy << ", " << c.threads << " threads");
        setWorkerCount(c.threads);
        PIX_STORE *out = unsetStore();
        src->scaleBy(c.sx, c.sy, out, 0, nullptr);
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        ASSERT_NO_FATAL_FAILURE(reopen(out));
        // The background: clear, the same everywhere beyond the edge.
        Pixel background;
        uint32_t w = 0, h = 0, down = 0, across = 0;
        out->viewSize(&w, &h);
        out->viewTileCounts(&down, &across);
        for (uint32_t r = 0; r < down; ++r)
            for (uint32_t col = 0; col < across; ++col) {
                TILE *tile = nullptr;
                out->viewTile(int32_t(r), int32_t(col), &tile);
                ASSERT_FALSE(errorPending());
                TILE_LAYOUT lay;
                tile->viewLayout(&lay);
                for (int32_t y = 0; y < lay.height; ++y)
                    for (int32_t x = 0; x < lay.width; ++x) {
                        const int64_t px = int64_t(lay.origin_x) + x, py = int64_t(lay.origin_y) + y;
                        if (px < int64_t(w) && py < int64_t(h))
                            continue;
                        const uint8_t *p = lay.data + ptrdiff_t(y) * lay.row_bytes + ptrdiff_t(x) * 4;
                        if (background.empty()) {
                            background.assign(p, p + 4);
                            ASSERT_EQ(background[0], 0);
                            ASSERT_EQ(std::count(background.begin(), background.end(), 0xEE), 0);
                        }
                        ASSERT_EQ(Pixel(p, p + 4), background) << "beyond the edge at " << px << "," << py;
                    }
                out->releaseTile(tile);
            }
    }
    setWorkerCount(0);
}

TEST_P(ResampleKinds, DoubleAndHalfSizeExact)
{
    const int32_t W = 20, H = 12;
    PIX_STORE *src = source(W, H);
    // Independent separable references: rows first, each pass rounded.
    auto enlargeAxis = [](const std::function<double(int32_t)> &at, int32_t length, int32_t t) {
        const double p = std::clamp((t + 0.5) / 2.0 - 0.5, 0.0, double(length - 1));
        const int32_t i = int32_t(p);
        const double f = p - i;
        return int32_t(at(i) * (1 - f) + (i + 1 < length ? at(i + 1) : 0.0) * f + 0.5);
    };
    PIX_STORE *big = unsetStore();
    LONG_POINT hot(5, 3);
    src->scaleBy(2.0f, 2.0f, big, 0, &hot);
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    ASSERT_NO_FATAL_FAILURE(reopen(big));
    expectSize(big, 40, 24);
    EXPECT_EQ(hot, LONG_POINT(10, 6));
    for (int32_t c = 0; c < 4; ++c)
        for (int32_t ty = 0; ty < 24; ++ty)
            for (int32_t tx = 0; tx < 40; ++tx) {
                auto rowValue = [&](int32_t y) {
                    return double(enlargeAxis([&](int32_t x) { return double(rgbaAt(x, y)[size_t(c)]); }, W, tx));
                };
                ASSERT_EQ(pixelAt(big, tx, ty)[size_t(c)], enlargeAxis(rowValue, H, ty)) << tx << "," << ty << " c" << c;
            }

    PIX_STORE *small = unsetStore();
    src->scaleBy(0.5f, 0.5f, small, 0, nullptr);
    ASSERT_FALSE(errorPending());
    ASSERT_NO_FATAL_FAILURE(reopen(small));
    expectSize(small, 10, 6);
    for (int32_t c = 0; c < 4; ++c)
        for (int32_t ty = 0; ty < 6; ++ty)
            for (int32_t tx = 0; tx < 10; ++tx) {
                auto half = [&](int32_t y) {
                    return (rgbaAt(2 * tx, y)[size_t(c)] + rgbaAt(2 * tx + 1, y)[size_t(c)] + 1) / 2;
                };
                ASSERT_EQ(pixelAt(small, tx, ty)[size_t(c)], (half(2 * ty) + half(2 * ty + 1) + 1) / 2);
            }

    // Within 0.01 of 1 in both directions: a plain copy.
    PIX_STORE *same = unsetStore();
    src->scaleBy(1.004f, 0.996f, same, 0, nullptr);
    ASSERT_FALSE(errorPending());
    ASSERT_NO_FATAL_FAILURE(reopen(same));
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) ASSERT_EQ(pixelAt(same, x, y), rgbaAt(x, y));

    // One factor: one pass; a tiny one still leaves a pixel.
    PIX_STORE *thin = unsetStore();
    src->scaleBy(1e-6f, 1.0f, thin, 0, nullptr);
    ASSERT_FALSE(errorPending());
    expectSize(thin, 1, 12);

    for (float bad : {0.0f, -1.0f, NAN, INFINITY}) {
        PIX_STORE *none = unsetStore();
        src->scaleBy(bad, 2.0f, none, 0, nullptr);
        EXPECT_TRUE(errorPending()) << bad;
        resetErrorState();
    }
}

TEST_P(ResampleKinds, ShearsInXAndY)
{
    PIX_STORE *src = source(10, 4);
    // 1/2 in X: 2 columns wider; the bottom row moves by 2 whole pixels.
    PIX_STORE *dx = unsetStore();
    LONG_POINT hot(0, 3);
    src->shear(0.5f, 0.0f, dx, &hot);
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    ASSERT_NO_FATAL_FAILURE(reopen(dx));
    expectSize(dx, 12, 4);
    EXPECT_EQ(hot, LONG_POINT(2, 3));
    for (int32_t x = 0; x < 10; ++x) ASSERT_EQ(pixelAt(dx, x + 2, 3), rgbaAt(x, 3));
    EXPECT_EQ(pixelAt(dx, 0, 3)[0], 0);  // the transparent background

    // 1/2 in Y on 10 columns: 5 rows taller, the tenth column 5 down.
    PIX_STORE *dy = unsetStore();
    src->shear(0.001f, 0.5f, dy, nullptr);
    ASSERT_FALSE(errorPending());
    ASSERT_NO_FATAL_FAILURE(reopen(dy));
    expectSize(dy, 10, 9);
    for (int32_t y = 0; y < 4; ++y) ASSERT_EQ(pixelAt(dy, 9, y + 5), rgbaAt(9, y));

    // Both factors: both shears.
    PIX_STORE *both = unsetStore();
    src->shear(0.5f, 0.5f, both, nullptr);
    ASSERT_FALSE(errorPending());
    expectSize(both, 12, 4 + 6);

    // No shear at all: the valid area as it is.
    PIX_STORE *none = unsetStore();
    src->shear(0.0f, 0.0f, none, nullptr);
    ASSERT_FALSE(errorPending());
    ASSERT_NO_FATAL_FAILURE(reopen(none));
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 10; ++x) ASSERT_EQ(pixelAt(none, x, y), rgbaAt(x, y));
}

TEST_P(ResampleKinds, RotationThereAndBackWithinTolerance)
{
    const int32_t W = 48, H = 40;
    PIX_STORE *src = source(W, H, smoothAt);
    // Uncropped, the three shears widen, heighten and widen again: by
    // ceil(extent x k / 500) with k = 127 (tan 0.25) and 239 (sin 0.5).
    PIX_STORE *whole = unsetStore();
    src->rotate(0.5f, whole, nullptr, FALSE);
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    const int32_t w1 = W + (H * 127 + 499) / 500, h2 = H + (w1 * 239 + 499) / 500, w3 = w1 + (h2 * 127 + 499) / 500;
    expectSize(whole, uint32_t(w3), uint32_t(h2));

    // Cropped, about the bounding box of the turned rectangle.
    PIX_STORE *turned = unsetStore();
    LONG_POINT centre(W / 2, H / 2);
    src->rotate(0.5f, turned, &centre, TRUE);
    ASSERT_FALSE(errorPending());
    ASSERT_NO_FATAL_FAILURE(reopen(turned));
    uint32_t tw = 0, th = 0;
    turned->viewSize(&tw, &th);
    const double bw = W * std::cos(0.5) + H * std::sin(0.5), bh = W * std::sin(0.5) + H * std::cos(0.5);
    EXPECT_NEAR(double(tw), bw, 3.0);
    EXPECT_NEAR(double(th), bh, 3.0);
    EXPECT_NEAR(centre.x, tw / 2.0, 2.0);
    EXPECT_NEAR(centre.y, th / 2.0, 2.0);

    PIX_STORE *back = unsetStore();
    LONG_POINT again = centre;
    turned->rotate(-0.5f, back, &again, TRUE);
    ASSERT_FALSE(errorPending());
    ASSERT_NO_FATAL_FAILURE(reopen(back));
    // The source's pixels come back near where they were, within the
    // blur of six linear passes.
    double error = 0, count = 0, worst = 0;
    for (int32_t y = 8; y < H - 8; ++y)
        for (int32_t x = 8; x < W - 8; ++x) {
            const Pixel got = pixelAt(back, x - W / 2 + again.x, y - H / 2 + again.y);
            const Pixel want = smoothAt(x, y);
            for (size_t c = 1; c < 4; ++c) {
                const double d = std::fabs(double(got[c]) - want[c]);
                error += d, ++count, worst = std::max(worst, d);
            }
        }
    EXPECT_LT(error / count, 4.0);
    EXPECT_LT(worst, 24.0);

    // Two radians: a quarter turn, then the residual by shears.
    PIX_STORE *far = unsetStore();
    src->rotate(2.0f, far, nullptr, TRUE);
    ASSERT_FALSE(errorPending());
    far->viewSize(&tw, &th);
    EXPECT_NEAR(double(tw), W * std::fabs(std::cos(2.0)) + H * std::sin(2.0), 3.0);
}

// The passes' work buffers come from the page-buffer heap as their last
// user left them: an operation run again (which takes back the buffers its
// first run gave back) and at another thread count gives the same bytes.
TEST_P(ResampleKinds, RunAgainGivesTheSameBytes)
{
    const int32_t W = 45, H = 37;
    PIX_STORE *src = source(W, H, smoothAt);
    const struct {
        const char *name;
        std::function<void(PIX_STORE *, PIX_STORE *)> run;
    } cases[] = {
        {"rotate 0.5", [](PIX_STORE *s, PIX_STORE *d) { s->rotate(0.5f, d, nullptr, FALSE); }},
        {"rotate -2.5 cropped",
         [](PIX_STORE *s, PIX_STORE *d) {
             LONG_POINT centre(20, 15);
             s->rotate(-2.5f, d, &centre, TRUE);
         }},
        {"scale 1.5", [](PIX_STORE *s, PIX_STORE *d) { s->scaleBy(1.5f, 1.5f, d, 0, nullptr); }},
        {"scale 0.7 x 0.4", [](PIX_STORE *s, PIX_STORE *d) { s->scaleBy(0.7f, 0.4f, d, 0, nullptr); }},
    };
    for (const auto &c : cases) {
        std::vector<Pixel> first;
        for (int32_t threads : {1, 8, 8, 1}) {
            SCOPED_TRACE(testing::Message() << c.name << " at " << threads << " threads");
            setWorkerCount(threads);
            PIX_STORE *out = unsetStore();
            c.run(src, out);
            ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
            ASSERT_NO_FATAL_FAILURE(reopen(out));
            uint32_t w = 0, h = 0;
            out->viewSize(&w, &h);
            std::vector<Pixel> pixels;
            for (int32_t y = 0; y < int32_t(h); ++y)
                for (int32_t x = 0; x < int32_t(w); ++x)
                    pixels.push_back(pixelAt(out, x, y));
            if (first.empty())
                first = pixels;
            else
                ASSERT_EQ(pixels, first);
        }
    }
    setWorkerCount(0);
}

TEST_P(ResampleKinds, PerspectiveIdentityAndBadMatrices)
{
    PIX_STORE *src = source(20, 12);
    const float identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    PIX_STORE *dst = unsetStore();
    LONG_POINT mapped;
    src->perspective(identity, dst, LONG_POINT(0, 0), &mapped, FLOAT_BBOX(0, 0, 19, 11), TRUE);
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    ASSERT_NO_FATAL_FAILURE(reopen(dst));
    expectSize(dst, 20, 12);
    EXPECT_EQ(mapped, LONG_POINT(0, 0));
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 20; ++x) ASSERT_EQ(pixelAt(dst, x, y), rgbaAt(x, y));

    // A translation: the reference point goes through the matrix, every
    // source pixel through the matrix after the move by the reference.
    const float move[3][3] = {{1, 0, 3}, {0, 1, 2}, {0, 0, 1}};
    PIX_STORE *moved = unsetStore();
    src->perspective(move, moved, LONG_POINT(1, 1), &mapped, FLOAT_BBOX(0, 0, 29, 19), FALSE);
    ASSERT_FALSE(errorPending());
    ASSERT_NO_FATAL_FAILURE(reopen(moved));
    EXPECT_EQ(mapped, LONG_POINT(4, 3));
    EXPECT_EQ(pixelAt(moved, 10, 10), rgbaAt(6, 7));

    const float singular[3][3] = {{1, 2, 0}, {2, 4, 0}, {0, 0, 1}};
    const float broken[3][3] = {{NAN, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (const auto *m : {singular, broken}) {
        PIX_STORE *none = unsetStore();
        src->perspective(m, none, LONG_POINT(0, 0), &mapped, FLOAT_BBOX(0, 0, 19, 11), TRUE);
        EXPECT_EQ(errorCode[errorLevel], ERR_PIX_STORE_GEOMETRY);
        EXPECT_FALSE(none->isSet());
        resetErrorState();
    }
}

// Between four opaque pixels of one colour every sample is that colour,
// fully opaque, wherever it falls: the interpolation's weights add up to
// one at every fraction.
TEST_P(ResampleKinds, PerspectiveKeepsAConstantOpaqueColour)
{
    const Pixel colour = {255, 200, 17, 99};
    PIX_STORE *src = source(24, 20, [&](int32_t, int32_t) { return colour; });
    const float turned[3][3] = {{1.13f, 0.21f, 0.0f}, {-0.17f, 0.94f, 0.0f}, {0.0004f, 0.0007f, 1.0f}};
    PIX_STORE *dst = unsetStore();
    LONG_POINT mapped;
    src->perspective(turned, dst, LONG_POINT(0, 0), &mapped, FLOAT_BBOX(-6, 0, 29, 27), FALSE);
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    ASSERT_NO_FATAL_FAILURE(reopen(dst));
    uint32_t w = 0, h = 0;
    dst->viewSize(&w, &h);
    int32_t inside = 0;
    for (int32_t y = 0; y < int32_t(h); ++y)
        for (int32_t x = 0; x < int32_t(w); ++x) {
            const Pixel p = pixelAt(dst, x, y);
            ASSERT_EQ(p.size(), 4u) << x << "," << y;
            if (p[0] == 0) continue;  // outside the mapped source
            ++inside;
            ASSERT_EQ(p, colour) << x << "," << y;
        }
    EXPECT_GT(inside, 300);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ResampleKinds, ::testing::ValuesIn(storeKinds()), storeKindName);

TEST_F(PixStoreResampleTest, ReducedCopies)
{
    PIX_STORE *src = source(20, 12);
    PIX_STORE *half = unsetStore();
    src->reduceInto(2, half);
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    expectSize(half, 10, 6);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 10; ++x) ASSERT_EQ(pixelAt(half, x, y), rgbaAt(2 * x, 2 * y));

    // A 1000 x 500 box within limits 0 and 0 (128 each): a step of 8.
    MEMORY_TEST_STORE *mask = memoryStore(1000, 500, OTYPE_MASK, 128, 128);
    ASSERT_NO_FATAL_FAILURE(paint(mask, [](int32_t x, int32_t y) { return Pixel{uint8_t(x / 8 + y / 8)}; }));
    mask->commit();
    MEMORY_TEST_STORE *thumb = unsetStore();
    thumb->createFromBBox(mask, 0, 0, 999, 499, 0, 0, FALSE);
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    uint32_t w = 0, h = 0;
    thumb->viewSize(&w, &h);
    EXPECT_EQ(w, 125u);
    EXPECT_EQ(h, 62u);
    EXPECT_EQ(pixelAt(thumb, 7, 3), Pixel{uint8_t(7 + 3)});

    PIX_STORE *none = unsetStore();
    src->reduceInto(0, none);
    EXPECT_TRUE(errorPending());
    resetErrorState();
}

TEST_F(PixStoreResampleTest, FailuresLeaveNoScratchAndClearTheDestination)
{
    MEMORY_TEST_STORE *src = memoryStore(20, 12, OTYPE_RGBA, 8, 8);
    ASSERT_NO_FATAL_FAILURE(paint(src, rgbaAt));
    src->commit();
    for (const RESAMPLE_OPERATION &c : resampleOperations(true)) {
        SCOPED_TRACE(c.name);
        failEachPageOperation(src, [&] {
            MEMORY_TEST_STORE *dst = unsetStore();
            c.run(src, dst);
            EXPECT_EQ(dst->heldPages(), 0);
        });
        EXPECT_EQ(src->opens, src->closes);
    }
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 20; ++x) ASSERT_EQ(pixelAt(src, x, y), rgbaAt(x, y));
}

}  // namespace
