// The store's resampling and geometry over every stored pixel type, checked
// by invariants that need no expected image, and held to the same bytes at
// every thread count of the worker pool.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "foundation/tests/sanitized_share.h"
#include "foundation/worker_pool.h"
#include "kernels/vector_paths.h"
#include "pixels/pix_store_resample.h"
#include "pixels/tests/memory_test_store.h"
#include "pixels/tests/pix_store_fixtures.h"
#include "pixels/tests/resample_operations.h"

namespace {

using Pixel = std::vector<uint8_t>;

struct PIXEL_TYPE_CASE {
    const char *name;
    Otype type;
};
// One of each layout: four and five bytes, the one-byte mask, and the
// two-byte (alpha and value) types.
const PIXEL_TYPE_CASE pixelTypes[] = {
    {"rgba", OTYPE_RGBA}, {"cmyka", OTYPE_CMYKA}, {"mask", OTYPE_MASK},
    {"graya", OTYPE_GRAYA}, {"red", OTYPE_RED},   {"hue", OTYPE_HUE},
};

// Fixes the pool's thread count for one scope.
struct RESAMPLE_WORKERS {
    explicit RESAMPLE_WORKERS(int32_t n) { setWorkerCount(n); }
    ~RESAMPLE_WORKERS() { setWorkerCount(0); }
};

class ResamplePixelTypes : public PixStoreTest, public ::testing::WithParamInterface<PIXEL_TYPE_CASE> {
protected:
    int32_t bpp() const { return pixBytesPerPixel[GetParam().type]; }

    // A w x h store of the case's type on tiles of 8 x 8, every pixel
    // painted with what value gives for its point and channel.
    PIX_STORE *source(int32_t w, int32_t h, const std::function<uint8_t(int32_t, int32_t, int32_t)> &value)
    {
        MEMORY_TEST_STORE *store = memoryStore(uint32_t(w), uint32_t(h), GetParam().type, 8, 8);
        const int32_t n = bpp();
        paint(store, [&](int32_t x, int32_t y) {
            Pixel p(static_cast<size_t>(n), 0);
            for (int32_t c = 0; c < n; ++c) p[size_t(c)] = value(x, y, c);
            return p;
        });
        store->commit();
        return store;
    }
    // Runs op from src into a new store and answers it.
    PIX_STORE *apply(PIX_STORE *src, const std::function<void(PIX_STORE *, PIX_STORE *)> &op)
    {
        PIX_STORE *dst = unsetStore();
        op(src, dst);
        EXPECT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        return dst;
    }
    // Width, height and every byte, row by row.
    static std::vector<uint8_t> contents(PIX_STORE *store)
    {
        uint32_t w = 0, h = 0;
        store->viewSize(&w, &h);
        std::vector<uint8_t> bytes = {uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8)};
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                const Pixel p = pixelAt(store, int32_t(x), int32_t(y));
                bytes.insert(bytes.end(), p.begin(), p.end());
            }
        return bytes;
    }
    // Width, height and every byte read at once through a pixel buffer of
    // the store's own type: quicker than contents, for comparing two
    // results made the same way.
    std::vector<uint8_t> bufferContents(PIX_STORE *store)
    {
        uint32_t w = 0, h = 0;
        store->viewSize(&w, &h);
        std::vector<uint8_t> bytes(4 + size_t(w) * h * size_t(bpp()));
        bytes[0] = uint8_t(w), bytes[1] = uint8_t(w >> 8), bytes[2] = uint8_t(h), bytes[3] = uint8_t(h >> 8);
        store->open(TRUE);
        store->fillPixelBuffer(GetParam().type, BBOX(0, 0, int32_t(w) - 1, int32_t(h) - 1),
                               reinterpret_cast<char *>(bytes.data() + 4), TRUE);
        store->close(TRUE);
        EXPECT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        return bytes;
    }
    // The mean of each channel over the whole store.
    std::vector<double> means(PIX_STORE *store)
    {
        uint32_t w = 0, h = 0;
        store->viewSize(&w, &h);
        std::vector<double> sum(size_t(bpp()), 0.0);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                const Pixel p = pixelAt(store, int32_t(x), int32_t(y));
                for (size_t c = 0; c < p.size(); ++c) sum[c] += p[c];
            }
        for (double &s : sum) s /= double(w) * double(h);
        return sum;
    }
};

// Different in every channel and at every point, without a pattern that
// any of the operations maps onto itself.
uint8_t noiseAt(int32_t x, int32_t y, int32_t c)
{
    return uint8_t((x * 37 + y * 101 + c * 59 + ((x ^ y) * 13)) & 0xff);
}
// Smooth, so that the means of a resampled image stay those of the
// original.
uint8_t typedSmoothAt(int32_t x, int32_t y, int32_t c)
{
    return uint8_t(128 + 90 * std::sin(x / 7.0 + c) * std::cos(y / 9.0 - c));
}

TEST_P(ResamplePixelTypes, TurnsAndFlipsComeBackToTheOriginal)
{
    PIX_STORE *src = source(21, 13, noiseAt);
    const std::vector<uint8_t> original = contents(src);
    struct Case {
        const char *name;
        int32_t times;
        std::function<void(PIX_STORE *, PIX_STORE *)> op;
    };
    const Case cases[] = {
        {"four quarter turns", 4, [](PIX_STORE *s, PIX_STORE *d) { s->rotate(float(M_PI / 2), d, nullptr, FALSE); }},
        {"four quarter turns back", 4,
         [](PIX_STORE *s, PIX_STORE *d) { s->rotate(-float(M_PI / 2), d, nullptr, FALSE); }},
        {"two half turns", 2, [](PIX_STORE *s, PIX_STORE *d) { s->rotate(float(M_PI), d, nullptr, FALSE); }},
        {"two flips about x", 2, [](PIX_STORE *s, PIX_STORE *d) { LONG_POINT p; s->flip(0.0f, d, &p); }},
        {"two flips about y", 2, [](PIX_STORE *s, PIX_STORE *d) { LONG_POINT p; s->flip(float(M_PI / 2), d, &p); }},
        {"two flips about a diagonal", 2,
         [](PIX_STORE *s, PIX_STORE *d) { LONG_POINT p; s->flip(float(M_PI / 4), d, &p); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PIX_STORE *at = src;
        for (int32_t i = 0; i < c.times; ++i) {
            at = apply(at, c.op);
            if (i + 1 < c.times) {
                EXPECT_NE(contents(at), original);
            }
        }
        EXPECT_EQ(contents(at), original);
    }
}

TEST_P(ResamplePixelTypes, ConstantStoreStaysConstant)
{
    const uint8_t level[] = {200, 17, 99, 240, 3};
    PIX_STORE *src = source(19, 14, [&](int32_t, int32_t, int32_t c) { return level[c]; });
    struct Case {
        const char *name;
        std::function<void(PIX_STORE *, PIX_STORE *)> op;
    };
    const Case cases[] = {
        {"scale 2 x 0.5", [](PIX_STORE *s, PIX_STORE *d) { s->scaleBy(2.0f, 0.5f, d, 0, nullptr); }},
        {"scale 1.5 x 0.9", [](PIX_STORE *s, PIX_STORE *d) { s->scaleBy(1.5f, 0.9f, d, 0, nullptr); }},
        {"scale 0.33 x 3.1", [](PIX_STORE *s, PIX_STORE *d) { s->scaleBy(0.33f, 3.1f, d, 0, nullptr); }},
        {"quarter turn", [](PIX_STORE *s, PIX_STORE *d) { s->rotate(float(M_PI / 2), d, nullptr, FALSE); }},
        {"reduced copy", [](PIX_STORE *s, PIX_STORE *d) { s->reduceInto(3, d); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PIX_STORE *dst = apply(src, c.op);
        uint32_t w = 0, h = 0;
        dst->viewSize(&w, &h);
        ASSERT_GT(w * h, 0u);
        const Pixel want(level, level + bpp());
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) ASSERT_EQ(pixelAt(dst, int32_t(x), int32_t(y)), want) << x << "," << y;
    }
}

TEST_P(ResamplePixelTypes, MeanHoldsWithinOneLevel)
{
    PIX_STORE *src = source(48, 40, typedSmoothAt);
    const std::vector<double> before = means(src);
    const float factors[] = {2.0f, 0.5f};
    for (float f : factors) {
        SCOPED_TRACE(f);
        PIX_STORE *dst = apply(src, [f](PIX_STORE *s, PIX_STORE *d) { s->scaleBy(f, f, d, 0, nullptr); });
        uint32_t w = 0, h = 0;
        dst->viewSize(&w, &h);
        EXPECT_EQ(w, uint32_t(48 * f));
        EXPECT_EQ(h, uint32_t(40 * f));
        const std::vector<double> after = means(dst);
        for (size_t c = 0; c < after.size(); ++c) EXPECT_NEAR(after[c], before[c], 1.0) << "channel " << c;
    }
}

// Every operation cut into bands gives the same bytes on one thread and on
// four, and with the kernels' vector paths off, over a store of many bands
// on small tiles.
TEST_P(ResamplePixelTypes, SameBytesAtEveryThreadCount)
{
    PIX_STORE *src = source(90, 60, noiseAt);
    std::vector<RESAMPLE_OPERATION> operations = resampleOperations(true);
    operations.push_back({"enlarge 1.5", [](PIX_STORE *s, PIX_STORE *d) { s->scaleBy(1.5f, 1.5f, d, 0, nullptr); }});
    operations.push_back({"reduce 0.9", [](PIX_STORE *s, PIX_STORE *d) { s->scaleBy(0.9f, 0.9f, d, 0, nullptr); }});
    operations.push_back({"rotate 0.4", [](PIX_STORE *s, PIX_STORE *d) { s->rotate(0.4f, d, nullptr, FALSE); }});
    operations.push_back({"reduced copy", [](PIX_STORE *s, PIX_STORE *d) { s->reduceInto(2, d); }});
    operations.push_back({"perspective of the whole", [](PIX_STORE *s, PIX_STORE *d) {
                              const float m[3][3] = {{1.2f, 0.1f, 3}, {-0.05f, 0.9f, 2}, {0.0004f, 0.0002f, 1}};
                              LONG_POINT mapped;
                              s->perspective(m, d, LONG_POINT(0, 0), &mapped, FLOAT_BBOX(0, 0, 89, 59), FALSE);
                          }});
    // Enlarged over several destination tiles.
    operations.push_back({"perspective over tiles", [](PIX_STORE *s, PIX_STORE *d) {
                              const float m[3][3] = {{2.5f, 0.2f, 0}, {0.1f, 2.5f, 0}, {0.002f, 0.001f, 1}};
                              LONG_POINT mapped;
                              s->perspective(m, d, LONG_POINT(0, 0), &mapped, FLOAT_BBOX(0, 0, 89, 59), FALSE);
                          }});
    for (const RESAMPLE_OPERATION &op : operations) {
        SCOPED_TRACE(op.name);
        std::vector<uint8_t> one, four;
        {
            RESAMPLE_WORKERS workers(1);
            one = bufferContents(apply(src, op.run));
        }
        {
            RESAMPLE_WORKERS workers(4);
            four = bufferContents(apply(src, op.run));
        }
        ASSERT_GT(one.size(), 4u);
        EXPECT_EQ(one, four);
        // And with the vector paths of the kernels switched off.
        {
            RESAMPLE_WORKERS workers(4);
            setVectorLimit(VECTOR_LIMIT::None);
            four = bufferContents(apply(src, op.run));
            setVectorLimit(VECTOR_LIMIT::Any);
        }
        EXPECT_EQ(one, four) << "plain walk";
    }
}

// The three shears of a rotation as separate passes, each into a store of
// its own: what the rotation must give byte for byte, and the point too.
class SHEAR_PASSES : public MEMORY_TEST_STORE {
public:
    void rotateByShears(float theta, PIX_STORE *source, PIX_STORE *destination, LONG_POINT *point, Boolean crop,
                        const std::function<PIX_STORE *()> &newStore)
    {
        BBOX region;
        source->viewValidBBox(region);
        if (region == BBOX(0, 0, 0, 0) || region.isEmpty()) source->viewBBox(region);
        const int32_t width = region.right - region.left + 1, height = region.bottom - region.top + 1;
        const float a = std::tan(-theta / 2.0f), b = std::sin(theta);
        const int32_t nx = int32_t(a * 500.0f), ny = int32_t(b * 500.0f);
        const int32_t marginY = crop ? int32_t(std::fabs(float(height) * a * b) + 0.5f) : 0;
        const int32_t marginX = crop ? int32_t(std::fabs(float(width) * a * b) + 0.5f) : 0;
        PIX_STORE *first = newStore(), *second = newStore();
        ____shearInX(nx, 500, source, first, point, 0);
        first->open(TRUE);
        ____shearInY(ny, 500, first, second, point, marginY);
        first->close(TRUE);
        second->open(TRUE);
        ____shearInX(nx, 500, second, destination, point, marginX);
        second->close(TRUE);
    }
};

// A rotation by any angle gives the bytes and the point of its three
// shears run one after the other into stores of their own, on one thread
// and on four, cropped or not, with and without an exact turn first, over
// a source whose valid box starts inside it and whose sheared rows take
// several bands.
TEST_P(ResamplePixelTypes, RotationEqualsItsThreeShearsInTurn)
{
    const struct {
        float angle;
        float turn;      // the exact turn taken first (0 for none)
        float residual;  // the angle left for the shears, in raster terms
    } cases[] = {
        {0.4f, 0.0f, float(std::fmod(-double(0.4f), 2.0 * 3.14159265358979323846))},
        {-0.7f, 0.0f, float(std::fmod(-double(-0.7f), 2.0 * 3.14159265358979323846))},
        {0.05f, 0.0f, float(std::fmod(-double(0.05f), 2.0 * 3.14159265358979323846))},
        // Raster angle 2.0: a quarter turn, then 2.0 - pi/2.
        {-2.0f, -1.57079633f, 2.0f - 1.57079633f},
        // Raster angle -2.6: a half turn, then -2.6 + pi.
        {2.6f, 3.14159265f, -2.6f + 3.14159265f},
    };
    // At scale 1, and at scale 2, where every stored pixel stands for 2 x 2.
    PIX_STORE *sources[2] = {source(90, 230, noiseAt), memoryStore(90, 230, GetParam().type, 8, 8, 2)};
    paint(sources[1], [&](int32_t x, int32_t y) {
        Pixel p(static_cast<size_t>(bpp()), 0);
        for (int32_t c = 0; c < bpp(); ++c) p[size_t(c)] = noiseAt(x / 2, y / 2, c);
        return p;
    });
    sources[1]->commit();
    for (PIX_STORE *store : sources) store->setValidBBox(BBOX(3, 5, 85, 221));
    ASSERT_FALSE(errorPending());
    for (PIX_STORE *src : sources)
        for (const auto &c : cases)
            for (Boolean crop : {FALSE, TRUE}) {
                SCOPED_TRACE(testing::Message() << "scale " << src->scaleFactor() << ", angle " << c.angle
                                                << (crop ? " cropped" : ""));
                SHEAR_PASSES passes;
                PIX_STORE *from = src;
                LONG_POINT expectedPoint(17, 23);
                if (c.turn != 0.0f) {
                    from = apply(src, [&](PIX_STORE *s, PIX_STORE *d) { s->rotate(c.turn, d, &expectedPoint, FALSE); });
                    from->open(TRUE);
                }
                PIX_STORE *expected = unsetStore();
                passes.rotateByShears(c.residual, from, expected, &expectedPoint, crop, [&] { return unsetStore(); });
                if (c.turn != 0.0f) from->close(TRUE);
                ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
                const std::vector<uint8_t> bytes = bufferContents(expected);
                for (int32_t threads : {1, 4}) {
                    RESAMPLE_WORKERS workers(threads);
                    LONG_POINT point(17, 23);
                    PIX_STORE *rotated = apply(src, [&](PIX_STORE *s, PIX_STORE *d) { s->rotate(c.angle, d, &point, crop); });
                    EXPECT_EQ(bufferContents(rotated), bytes) << threads << " threads";
                    EXPECT_EQ(point.x, expectedPoint.x);
                    EXPECT_EQ(point.y, expectedPoint.y);
                }
            }
}

// A resize by two factors runs both directions in one pass; its bytes are
// those of the two one-factor resizes in turn.
TEST_P(ResamplePixelTypes, TwoFactorsEqualTheTwoPassesInTurn)
{
    PIX_STORE *src = source(61, 47, noiseAt);
    const std::pair<float, float> factors[] = {{2.0f, 0.5f}, {0.5f, 2.0f}, {1.5f, 1.5f}, {0.9f, 0.9f},
                                               {0.3f, 0.7f}, {3.3f, 2.2f}};
    for (const auto &pair : factors) {
        const float sx = pair.first, sy = pair.second;
        SCOPED_TRACE(testing::Message() << sx << " x " << sy);
        for (int32_t threads : {1, 4}) {
            RESAMPLE_WORKERS workers(threads);
            PIX_STORE *across = apply(src, [sx](PIX_STORE *s, PIX_STORE *d) { s->scaleBy(sx, 1.0f, d, 0, nullptr); });
            PIX_STORE *both = apply(across, [sy](PIX_STORE *s, PIX_STORE *d) { s->scaleBy(1.0f, sy, d, 0, nullptr); });
            PIX_STORE *fused = apply(src, [&](PIX_STORE *s, PIX_STORE *d) { s->scaleBy(sx, sy, d, 0, nullptr); });
            EXPECT_EQ(bufferContents(fused), bufferContents(both)) << threads << " threads";
        }
    }
}

// Compositing one store over another tile by tile gives the same bytes on
// one thread and on four, across tile grids that do not line up.
TEST_P(ResamplePixelTypes, TileCompositeSameBytesAtEveryThreadCount)
{
    PIX_STORE *over = memoryStore(60, 40, GetParam().type, 16, 16);
    paint(over, [&](int32_t x, int32_t y) {
        Pixel p(static_cast<size_t>(bpp()), 0);
        for (int32_t c = 0; c < bpp(); ++c) p[size_t(c)] = noiseAt(x + 3, y * 2, c);
        return p;
    });
    over->commit();
    const LONG_POINT offsets[] = {LONG_POINT(5, 3), LONG_POINT(-7, 4), LONG_POINT(0, 0)};
    const float opacities[] = {1.0f, 0.5f, 0.0f};
    for (const LONG_POINT &offset : offsets)
        for (float opacity : opacities)
            for (Boolean premultiplied : {TRUE, FALSE}) {
                SCOPED_TRACE(testing::Message() << offset.x << "," << offset.y << " opacity " << opacity
                                                << (premultiplied ? " premultiplied" : ""));
                std::vector<uint8_t> results[2];
                const int32_t threads[] = {1, 4};
                for (int i = 0; i < 2; ++i) {
                    RESAMPLE_WORKERS workers(threads[i]);
                    PIX_STORE *under = source(70, 50, noiseAt);
                    under->compositeFrom(over, BBOX(0, 0, 59, 39), offset, opacity, premultiplied);
                    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
                    results[i] = bufferContents(under);
                }
                EXPECT_EQ(results[0], results[1]);
            }
}

// Pixel buffers of another type filled from the store and stored into it
// convert a tile row at a time on the pool, and large tiles in bands of
// rows: the bytes are the same on one thread, on four and with the vector
// paths off, and the buffer read at once holds what each pixel read alone
// holds.  Small tiles give many tiles to a row; large ones give blocks the
// pool cuts into bands.  The box starts and ends inside tiles.
TEST_P(ResamplePixelTypes, PixelBufferConversionsSameBytesAtEveryThreadCount)
{
    const Otype bufferTypes[] = {OTYPE_RGBA, OTYPE_CMYKA, OTYPE_GRAYA};
    const struct {
        int32_t w, h, tile;
        BBOX box;
    } layouts[] = {{90, 60, 8, BBOX(3, 5, 86, 57)},
                   {300, 260, 256, BBOX(1, 2, 298, 257)},
                   {40, 300, 8, BBOX(2, 1, 38, 297)}};
    for (const auto &layout : layouts)
        for (Otype bufferType : bufferTypes) {
            SCOPED_TRACE(testing::Message() << "tiles of " << layout.tile << ", buffer type " << int(bufferType));
            MEMORY_TEST_STORE *store = memoryStore(uint32_t(layout.w), uint32_t(layout.h), GetParam().type,
                                                   uint32_t(layout.tile), uint32_t(layout.tile));
            paint(store, [&](int32_t x, int32_t y) {
                Pixel p(static_cast<size_t>(bpp()), 0);
                for (int32_t c = 0; c < bpp(); ++c) p[size_t(c)] = noiseAt(x, y, c);
                return p;
            });
            store->commit();
            const BBOX box = layout.box;
            const size_t n = size_t(pixBytesPerPixel[bufferType]);
            const size_t bytes = size_t(regionWidth(box)) * size_t(regionHeight(box)) * n;
            // Each pixel alone: a block of one, never split (a share of
            // the pixels in sanitized builds; the others keep the bytes
            // of the buffer read at once, below).
            std::vector<uint8_t> alone(bytes);
            std::vector<bool> read_alone(bytes / n);
            store->open(TRUE);
            for (int32_t y = box.top; y <= box.bottom; ++y)
                for (int32_t x = box.left; x <= box.right; ++x) {
                    const size_t at = size_t(y - box.top) * size_t(regionWidth(box)) + size_t(x - box.left);
                    if (sanitizedSkips(at))
                        continue;
                    read_alone[at] = true;
                    store->fillPixelBuffer(bufferType, BBOX(y, x, x, y),
                                           reinterpret_cast<char *>(alone.data()) + at * n, TRUE);
                }
            store->close(TRUE);
            ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
            // Stored back: a buffer of the other type with every byte set.
            std::vector<uint8_t> incoming(bytes);
            for (size_t i = 0; i < bytes; ++i) incoming[i] = uint8_t(i * 7 + i / 13);
            // Many tile rows give the pool several groups of rows; a few
            // give runs of tiles along a row.
            const struct {
                int32_t threads;
                VECTOR_LIMIT vectors;
            } runs[] = {{1, VECTOR_LIMIT::Any}, {4, VECTOR_LIMIT::Any}, {4, VECTOR_LIMIT::None},
                        {2, VECTOR_LIMIT::Any}, {8, VECTOR_LIMIT::Any}};
            std::vector<uint8_t> read[5], stored[5];
            for (int k = 0; k < 5; ++k) {
                RESAMPLE_WORKERS workers(runs[k].threads);
                setVectorLimit(runs[k].vectors);
                read[k].assign(bytes, 0);
                store->open(TRUE);
                store->fillPixelBuffer(bufferType, box, reinterpret_cast<char *>(read[k].data()), TRUE);
                store->close(TRUE);
                PIX_STORE *copy = apply(store, [](PIX_STORE *s, PIX_STORE *d) { s->scaleBy(1.0f, 1.0f, d, 0, nullptr); });
                copy->open(FALSE);
                std::vector<uint8_t> buffer = incoming;
                copy->storePixelBuffer(bufferType, box, reinterpret_cast<char *>(buffer.data()), FALSE);
                copy->close(FALSE);
                setVectorLimit(VECTOR_LIMIT::Any);
                ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
                stored[k] = bufferContents(copy);
            }
            for (size_t at = 0; at < read_alone.size(); ++at)
                if (!read_alone[at])
                    std::copy_n(read[0].begin() + std::ptrdiff_t(at * n), n, alone.begin() + std::ptrdiff_t(at * n));
            EXPECT_EQ(read[0], alone);
            EXPECT_EQ(read[1], read[0]) << "four threads";
            EXPECT_EQ(read[2], read[0]) << "plain walk";
            EXPECT_EQ(stored[1], stored[0]) << "four threads";
            EXPECT_EQ(stored[2], stored[0]) << "plain walk";
            for (int k = 3; k < 5; ++k) {
                EXPECT_EQ(read[k], read[0]) << runs[k].threads << " threads";
                EXPECT_EQ(stored[k], stored[0]) << runs[k].threads << " threads";
            }
            EXPECT_NE(stored[0], bufferContents(store)) << "nothing stored";
        }
}

// A resize straight into the caller's memory gives, at every thread count,
// the bytes of the store scaleBy makes, pixel by pixel, at viewScaledSize's
// size: by two factors and along one axis (computed in place), by none
// (the store read whole); of a store at scale 1 and of one at scale 2.
// scaleBy makes the same store at every thread count (its bands are scaled
// down straight into the new store's tiles).  Refused factors report and
// leave the buffer alone.
TEST_P(ResamplePixelTypes, ScaleIntoBufferGivesTheResizedStoresBytesAtEveryThreadCount)
{
    PIX_STORE *src = source(61, 147, noiseAt);
    const std::pair<float, float> factors[] = {{1.5f, 1.5f}, {0.5f, 0.5f}, {0.9f, 0.9f}, {0.3f, 2.7f},
                                               {2.0f, 1.0f}, {1.0f, 0.5f}, {1.0f, 1.0f}};
    for (const auto &pair : factors) {
        const float sx = pair.first, sy = pair.second;
        SCOPED_TRACE(testing::Message() << sx << " x " << sy);
        PIX_STORE *made = apply(src, [&](PIX_STORE *s, PIX_STORE *d) { s->scaleBy(sx, sy, d, 0, nullptr); });
        const std::vector<uint8_t> expected = contents(made);
        for (int32_t threads : {1, 2, 4, 8}) {
            RESAMPLE_WORKERS workers(threads);
            uint32_t w = 0, h = 0;
            src->viewScaledSize(sx, sy, &w, &h);
            std::vector<uint8_t> got = {uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8)};
            got.resize(4 + size_t(w) * h * size_t(bpp()), 0xEE);
            src->scaleIntoBuffer(sx, sy, reinterpret_cast<char *>(got.data() + 4));
            ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
            EXPECT_EQ(got, expected) << threads << " threads";
            PIX_STORE *again = apply(src, [&](PIX_STORE *s, PIX_STORE *d) { s->scaleBy(sx, sy, d, 0, nullptr); });
            EXPECT_EQ(contents(again), expected) << threads << " threads, through a store";
        }
    }
    // A store keeping one pixel per 2 x 2: the stored pixels of the store
    // scaleBy makes, read whole as the buffer's caller would.
    MEMORY_TEST_STORE *coarse = memoryStore(61, 147, GetParam().type, 8, 8, 2);
    paint(coarse, [&](int32_t x, int32_t y) {
        Pixel p(static_cast<size_t>(bpp()), 0);
        for (int32_t c = 0; c < bpp(); ++c) p[size_t(c)] = noiseAt(x / 2, y / 2, c);
        return p;
    });
    coarse->commit();
    for (const auto &pair : factors) {
        const float sx = pair.first, sy = pair.second;
        SCOPED_TRACE(testing::Message() << "scale 2, " << sx << " x " << sy);
        PIX_STORE *made = apply(coarse, [&](PIX_STORE *s, PIX_STORE *d) { s->scaleBy(sx, sy, d, 0, nullptr); });
        uint32_t w = 0, h = 0, storedW = 0, storedH = 0;
        made->viewSize(&w, &h);
        coarse->viewScaledSize(sx, sy, &storedW, &storedH);
        ASSERT_EQ(storedW, (w + 1) / 2);
        ASSERT_EQ(storedH, (h + 1) / 2);
        std::vector<uint8_t> expected(size_t(storedW) * storedH * size_t(bpp()), 0);
        made->open(TRUE);
        made->fillPixelBuffer(GetParam().type, BBOX(0, 0, int32_t(w) - 1, int32_t(h) - 1),
                              reinterpret_cast<char *>(expected.data()), TRUE);
        made->close(TRUE);
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        for (int32_t threads : {1, 2, 4, 8}) {
            RESAMPLE_WORKERS workers(threads);
            std::vector<uint8_t> got(expected.size(), 0xEE);
            coarse->scaleIntoBuffer(sx, sy, reinterpret_cast<char *>(got.data()));
            ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
            EXPECT_EQ(got, expected) << threads << " threads";
        }
    }
    // A picture wide enough that its bands are cut lower than its tiles to
    // keep their buffers small: each band fills part of every tile it meets.
    MEMORY_TEST_STORE *wide = memoryStore(2999, 45, GetParam().type, 64, 64);
    paint(wide, [&](int32_t x, int32_t y) {
        Pixel p(static_cast<size_t>(bpp()), 0);
        for (int32_t c = 0; c < bpp(); ++c) p[size_t(c)] = noiseAt(x, y, c);
        return p;
    });
    wide->commit();
    uint32_t wideW = 0, wideH = 0;
    wide->viewScaledSize(1.5f, 1.5f, &wideW, &wideH);
    std::vector<uint8_t> direct(size_t(wideW) * wideH * size_t(bpp()), 0xEE);
    wide->scaleIntoBuffer(1.5f, 1.5f, reinterpret_cast<char *>(direct.data()));
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    for (int32_t threads : {1, 2, 4, 8}) {
        RESAMPLE_WORKERS workers(threads);
        PIX_STORE *made = apply(wide, [](PIX_STORE *s, PIX_STORE *d) { s->scaleBy(1.5f, 1.5f, d, 0, nullptr); });
        std::vector<uint8_t> got(direct.size(), 0xEE);
        made->open(TRUE);
        made->fillPixelBuffer(GetParam().type, BBOX(0, 0, int32_t(wideW) - 1, int32_t(wideH) - 1),
                              reinterpret_cast<char *>(got.data()), TRUE);
        made->close(TRUE);
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        EXPECT_EQ(got, direct) << threads << " threads, bands lower than the tiles";
    }
    for (float bad : {0.0f, -1.0f, NAN, INFINITY}) {
        uint32_t w = 7, h = 7;
        src->viewScaledSize(bad, 1.5f, &w, &h);
        EXPECT_EQ(w, 0u);
        EXPECT_EQ(h, 0u);
        uint8_t untouched[4] = {1, 2, 3, 4};
        src->scaleIntoBuffer(1.5f, bad, reinterpret_cast<char *>(untouched));
        EXPECT_TRUE(errorPending());
        resetErrorState();
        EXPECT_EQ(untouched[0], 1);
        EXPECT_EQ(untouched[3], 4);
    }
}

INSTANTIATE_TEST_SUITE_P(Types, ResamplePixelTypes, ::testing::ValuesIn(pixelTypes),
                         [](const ::testing::TestParamInfo<PIXEL_TYPE_CASE> &info) { return std::string(info.param.name); });

}  // namespace
