// The reduced copies a zoomed-out display reads: random walks of changes
// (written into the store, then forgotten as a render layer does), reads at
// random factors and boxes, and store switches, each read checked against
// a plain picture of the store's pixels; refused stores; a failing store.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/tests/sanitized_share.h"
#include "pixels/reduced_tile_cache.h"
#include "pixels/tests/pix_store_fixtures.h"

namespace {

class ReducedTileCacheTest : public PixStoreTest {
public:
    // The store's pixels as a plain array, kept with every write.
    struct MODEL {
        int32_t width = 0, height = 0, bpp = 0;
        std::vector<uint8_t> pixels;
        const uint8_t *at(int64_t x, int64_t y) const { return &pixels[std::size_t((y * width + x) * bpp)]; }
    };

    // Writes the box of the store and the model with one pixel value.
    static void writeBox(PIX_STORE *store, MODEL &model, const BBOX &box, const std::vector<uint8_t> &value)
    {
        for (int32_t y = box.top; y <= box.bottom; ++y)
            for (int32_t x = box.left; x <= box.right; ++x)
                std::memcpy(&model.pixels[std::size_t((int64_t(y) * model.width + x) * model.bpp)], value.data(),
                            std::size_t(model.bpp));
        int32_t r0 = 0, c0 = 0, r1 = -1, c1 = -1;
        store->viewTileRange(box, &r0, &c0, &r1, &c1);
        for (int32_t r = r0; r <= r1; ++r)
            for (int32_t c = c0; c <= c1; ++c) {
                TILE *tile = nullptr;
                store->editTile(r, c, &tile);
                ASSERT_NE(tile, nullptr);
                TILE_LAYOUT layout;
                tile->viewLayout(&layout);
                for (int32_t y = std::max(box.top, layout.bbox.top); y <= std::min(box.bottom, layout.bbox.bottom); ++y)
                    for (int32_t x = std::max(box.left, layout.bbox.left);
                         x <= std::min(box.right, layout.bbox.right); ++x)
                        std::memcpy(layout.data + ptrdiff_t(y - layout.origin_y) * layout.row_bytes +
                                        ptrdiff_t(x - layout.origin_x) * layout.bytes_per_pixel,
                                    value.data(), std::size_t(model.bpp));
                store->releaseTile(tile);
            }
    }

    // A store of the size and type, every pixel different, and its model.
    MEMORY_TEST_STORE *makeStore(int32_t w, int32_t h, Otype type, uint32_t tw, uint32_t th, MODEL &model)
    {
        MEMORY_TEST_STORE *store = memoryStore(uint32_t(w), uint32_t(h), type, tw, th);
        model.width = w;
        model.height = h;
        model.bpp = pixBytesPerPixel[type];
        model.pixels.assign(std::size_t(w) * h * model.bpp, 0);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                for (int32_t k = 0; k < model.bpp; ++k)
                    model.pixels[std::size_t((int64_t(y) * w + x) * model.bpp + k)] = uint8_t(x * 7 + y * 13 + k * 101);
        // Tiles reach past the store's edges; their pixels there are not
        // the picture's.
        paint(store, [&](int32_t x, int32_t y) {
            if (x >= w || y >= h)
                return std::vector<uint8_t>(std::size_t(model.bpp), 0);
            const uint8_t *p = model.at(x, y);
            return std::vector<uint8_t>(p, p + model.bpp);
        });
        return store;
    }

    // Reads the box at the factor and checks every tile handed out: on the
    // factor's cell grid, starting at multiples of the factor, holding the
    // model's pixels at its samples; together they hold every sample of
    // the box within the store exactly once.  Answers the bytes handed.
    static std::size_t checkRead(REDUCED_TILE_CACHE &cache, PIX_STORE *store, const MODEL &model, int32_t q,
                                 const BBOX &box)
    {
        const BBOX within(std::max(box.top, 0), std::max(box.left, 0), std::min(box.right, model.width - 1),
                          std::min(box.bottom, model.height - 1));
        std::vector<int> seen(std::size_t(model.width) * model.height, 0);
        std::size_t bytes = 0;
        const int64_t span = int64_t(REDUCED_TILE_SIDE) * q;
        const bool served = cache.supply(store, q, box, [&](TILE *tile) {
            BBOX tb;
            tile->viewBBox(&tb);
            TILE_LAYOUT layout;
            tile->viewLayout(&layout);
            EXPECT_EQ(tile->viewScale(), q);
            EXPECT_EQ(tb.top % q, 0);
            EXPECT_EQ(tb.left % q, 0);
            EXPECT_EQ(tb.top / span, tb.bottom / span);
            EXPECT_EQ(tb.left / span, tb.right / span);
            EXPECT_LE(tb.right, model.width - 1);
            EXPECT_LE(tb.bottom, model.height - 1);
            bytes += std::size_t(layout.row_bytes) * layout.height;
            for (int64_t y = tb.top; y <= tb.bottom; y += q)
                for (int64_t x = tb.left; x <= tb.right; x += q) {
                    ++seen[std::size_t(y * model.width + x)];
                    const uint8_t *p = layout.data + (y - tb.top) / q * layout.row_bytes + (x - tb.left) / q * layout.bytes_per_pixel;
                    if (std::memcmp(p, model.at(x, y), std::size_t(model.bpp)) != 0) {
                        ADD_FAILURE() << "pixel " << x << "," << y << " at factor " << q;
                        return;
                    }
                }
        });
        EXPECT_TRUE(served);
        if (within.isEmpty())
            return bytes;
        for (int64_t y = within.top + (q - within.top % q) % q; y <= within.bottom; y += q)
            for (int64_t x = within.left + (q - within.left % q) % q; x <= within.right; x += q)
                if (seen[std::size_t(y * model.width + x)] != 1) {
                    ADD_FAILURE() << "sample " << x << "," << y << " handed " << seen[std::size_t(y * model.width + x)]
                                  << " times at factor " << q;
                    return bytes;
                }
        return bytes;
    }
};

// Whether every stored pixel of a handed tile is the model's pixel at its
// sample, whatever the tile's factor.
::testing::AssertionResult holdsTheModel(TILE *tile, const ReducedTileCacheTest::MODEL &model)
{
    BBOX tb;
    tile->viewBBox(&tb);
    TILE_LAYOUT layout;
    tile->viewLayout(&layout);
    const int64_t f = tile->viewScale();
    for (int64_t y = tb.top; y <= tb.bottom; y += f)
        for (int64_t x = tb.left; x <= tb.right; x += f) {
            const uint8_t *p =
                layout.data + (y - tb.top) / f * layout.row_bytes + (x - tb.left) / f * layout.bytes_per_pixel;
            if (std::memcmp(p, model.at(x, y), std::size_t(model.bpp)) != 0)
                return ::testing::AssertionFailure() << "pixel " << x << "," << y << " of a tile of factor " << f;
        }
    return ::testing::AssertionSuccess();
}

uint32_t seedFromEnvironment()
{
    const char *text = std::getenv("LW_REDUCED_TILE_SEED");
    return text != nullptr ? uint32_t(std::strtoul(text, nullptr, 10)) : 20261213u;
}

TEST_F(ReducedTileCacheTest, RandomChangesAndReadsMatchThePlainPicture)
{
    for (const bool deferring : {false, true}) {
    SCOPED_TRACE(deferring ? "deferring, copies made in random slices" : "made by the reads");
    const uint32_t seed = seedFromEnvironment();
    SCOPED_TRACE("LW_REDUCED_TILE_SEED=" + std::to_string(seed));
    std::mt19937 random(seed);
    auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(random); };
    // Two stores a read can switch between: tiles of other sides than the
    // reduced tiles', cut at the edges; an RGBA and a grey one.
    MODEL models[2];
    PIX_STORE *stores_[2] = {makeStore(700, 530, OTYPE_RGBA, 100, 70, models[0]),
                             makeStore(333, 410, OTYPE_GRAYA, 64, 64, models[1])};
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    // A budget of a few tiles, so that tiles are dropped and made again.
    const std::size_t budget = std::size_t(REDUCED_TILE_SIDE) * REDUCED_TILE_SIDE * 4 * 3;
    REDUCED_TILE_CACHE cache(budget);
    std::ostringstream log;
    const int32_t factors[] = {2, 3, 4, 5, 8};
    int current = 0;
    for (int step = 0; step < 300 / SANITIZED_SHARE; ++step) {
        MODEL &model = models[current];
        PIX_STORE *store = stores_[current];
        const int what = pick(0, 9);
        if (what < 4) {
            // A change, told to the cache as a render layer tells it.
            const int32_t x0 = pick(0, model.width - 1), y0 = pick(0, model.height - 1);
            const BBOX box(y0, x0, std::min(model.width - 1, x0 + pick(0, 90)), std::min(model.height - 1, y0 + pick(0, 90)));
            std::vector<uint8_t> value(std::size_t(model.bpp));
            for (uint8_t &b : value)
                b = uint8_t(pick(0, 255));
            log << "change " << box.left << "," << box.top << "-" << box.right << "," << box.bottom << "; ";
            ASSERT_NO_FATAL_FAILURE(writeBox(store, model, box, value));
            cache.forget(box);
        } else if (what < 9) {
            const int32_t q = factors[pick(0, 4)];
            const int32_t x0 = pick(-50, model.width), y0 = pick(-50, model.height);
            const BBOX box(y0, x0, x0 + pick(0, 600), y0 + pick(0, 600));
            log << "read " << q << " " << box.left << "," << box.top << "-" << box.right << "," << box.bottom << "; ";
            if (deferring) {
                // What a deferred read hands, its own tiles and other
                // factors' alike, is the store's pixels; the copies it
                // queued, made a few at a time, are too.
                cache.setDeferred(true);
                cache.supply(store, q, box, [&](TILE *tile) { EXPECT_TRUE(holdsTheModel(tile, model)); });
                while (cache.buildPending(store, pick(1, 5), [](const BBOX &) {}) > 0)
                    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
                ASSERT_FALSE(HasFailure()) << "step " << step << ": " << log.str();
                cache.setDeferred(false);
            }
            const std::size_t handed = checkRead(cache, store, model, q, box);
            ASSERT_FALSE(HasFailure()) << "step " << step << ": " << log.str();
            EXPECT_LE(cache.viewKeptBytes(), budget + handed) << log.str();
            // A second read of the same box makes nothing while it fits.
            if (handed <= budget / 2) {
                const uint64_t made = cache.viewMadeCount();
                checkRead(cache, store, model, q, box);
                EXPECT_EQ(cache.viewMadeCount(), made) << "step " << step << ": " << log.str();
            }
        } else {
            current = 1 - current;
            log << "switch; ";
        }
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
    }
}

TEST_F(ReducedTileCacheTest, StoresThatCannotBeReducedAreLeftToTheCaller)
{
    MODEL model;
    PIX_STORE *plain = makeStore(300, 300, OTYPE_RGBA, 128, 128, model);
    PIX_STORE *coarse = memoryStore(300, 300, OTYPE_RGBA, 64, 64, 2);
    PIX_STORE *unset = unsetStore();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    struct Case {
        const char *name;
        PIX_STORE *store;
        int32_t factor;
    };
    const Case cases[] = {{"factor 1", plain, 1}, {"factor 0", plain, 0}, {"scale 2", coarse, 2},
                          {"unset", unset, 2}, {"none", nullptr, 2}};
    REDUCED_TILE_CACHE cache;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int handed = 0;
        EXPECT_FALSE(REDUCED_TILE_CACHE::canReduce(c.store, c.factor));
        EXPECT_FALSE(cache.supply(c.store, c.factor, BBOX(0, 0, 299, 299), [&](TILE *) { ++handed; }));
        EXPECT_EQ(handed, 0);
        EXPECT_FALSE(errorPending());
    }
}

TEST_F(ReducedTileCacheTest, AFailingStoreGivesEveryTileBackAndKeepsNothingHalfMade)
{
    MODEL model;
    MEMORY_TEST_STORE *store = makeStore(600, 400, OTYPE_RGBA, 100, 100, model);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    for (int32_t after = 0; after < 40; ++after) {
        SCOPED_TRACE("page operation " + std::to_string(after));
        REDUCED_TILE_CACHE cache;
        store->failPageOpAfter = after;
        cache.supply(store, 3, BBOX(0, 0, 599, 399), [](TILE *) {});
        const bool failed = errorPending();
        resetErrorState();
        store->failPageOpAfter = -1;
        EXPECT_EQ(store->heldPages(), 0);
        // What is kept is whole: read again, every sample is right.
        checkRead(cache, store, model, 3, BBOX(0, 0, 599, 399));
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        if (!failed)
            break;
    }
}

TEST_F(ReducedTileCacheTest, DeferredReadsShowWhatIsKeptAndQueueTheRest)
{
    MODEL model;
    // Cells of 256 x 256 picture pixels at factor 2 (6 x 5 of them), of
    // 512 at factor 4 (3 x 3), of 384 at factor 3 (4 x 3).
    PIX_STORE *store = makeStore(1500, 1100, OTYPE_RGBA, 100, 70, model);
    MODEL other_model;
    PIX_STORE *other = makeStore(600, 600, OTYPE_RGBA, 64, 64, other_model);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    const BBOX all(0, 0, 1499, 1099);
    REDUCED_TILE_CACHE cache;
    cache.setDeferred(true);
    struct READ {
        int missing = 0;
        std::vector<int32_t> factors;
    };
    auto read = [&](int32_t q) {
        READ r;
        cache.supply(
            store, q, all,
            [&](TILE *tile) {
                EXPECT_TRUE(holdsTheModel(tile, model));
                r.factors.push_back(tile->viewScale());
            },
            [&] {
                EXPECT_TRUE(r.factors.empty()) << "cleared after a tile was handed";
                ++r.missing;
            });
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        return r;
    };
    // Nothing kept: the box is cleared and every cell queued.
    READ first = read(2);
    EXPECT_EQ(first.missing, 1);
    EXPECT_TRUE(first.factors.empty());
    EXPECT_EQ(cache.viewPendingCount(), 30u);
    EXPECT_EQ(cache.viewMadeCount(), 0u);
    // A few at a time, in the order asked; each made cell told.
    std::vector<BBOX> told;
    EXPECT_EQ(cache.buildPending(store, 4, [&](const BBOX &box) { told.push_back(box); }), 26u);
    ASSERT_EQ(told.size(), 4u);
    EXPECT_EQ(told[0], BBOX(0, 0, 255, 255));
    EXPECT_EQ(told[3], BBOX(0, 768, 1023, 255));
    // Those made show at their factor; the rest stay queued.
    READ second = read(2);
    EXPECT_EQ(second.missing, 1);
    EXPECT_EQ(second.factors, std::vector<int32_t>(4, 2));
    EXPECT_EQ(cache.viewPendingCount(), 26u);
    while (cache.buildPending(store, 7, [](const BBOX &) {}) > 0)
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(cache.viewMadeCount(), 30u);
    // Factor 4 drawn meanwhile from factor 2's tiles, which hold its exact
    // samples; factor 3 from factor 4's and then factor 2's, finer last.
    READ fourth = read(4);
    EXPECT_EQ(fourth.missing, 1);
    EXPECT_EQ(fourth.factors, std::vector<int32_t>(30, 2));
    while (cache.buildPending(store, 3, [](const BBOX &) {}) > 0)
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    READ third = read(3);
    ASSERT_EQ(third.factors.size(), 39u);
    EXPECT_TRUE(std::is_sorted(third.factors.rbegin(), third.factors.rend()));
    EXPECT_EQ(third.factors.front(), 4);
    EXPECT_EQ(cache.viewPendingCount(), 12u);
    // Queued for one store, asked to build for another: the queue goes.
    EXPECT_EQ(cache.buildPending(other, 4, [](const BBOX &) { ADD_FAILURE() << "made for another store"; }), 0u);
    EXPECT_EQ(cache.viewPendingCount(), 0u);
    // An edit's cells are made at once, exact, queueing nothing, even
    // beside many other missing cells.
    const uint64_t made = cache.viewMadeCount();
    ASSERT_NO_FATAL_FAILURE(writeBox(store, model, BBOX(300, 300, 900, 700), {9, 8, 7, 6}));
    cache.forget(BBOX(300, 300, 900, 700));
    checkRead(cache, store, model, 2, all);
    EXPECT_EQ(cache.viewMadeCount(), made + 6);
    EXPECT_EQ(cache.viewPendingCount(), 0u);
    ASSERT_NO_FATAL_FAILURE(writeBox(store, model, BBOX(20, 20, 60, 60), {1, 2, 3, 4}));
    cache.forget(BBOX(20, 20, 60, 60));
    READ after_edit = read(3);
    EXPECT_EQ(after_edit.missing, 1);
    EXPECT_EQ(cache.viewPendingCount(), 12u);
    // No stand-in the edit made stale: factor 2's first cell is gone.
    EXPECT_EQ(std::count(after_edit.factors.begin(), after_edit.factors.end(), 2), 29);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
}

TEST_F(ReducedTileCacheTest, AFailingStoreWhileBuildingGivesEveryTileBackAndKeepsNothingHalfMade)
{
    MODEL model;
    MEMORY_TEST_STORE *store = makeStore(1200, 900, OTYPE_RGBA, 100, 100, model);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    const BBOX all(0, 0, 1199, 899);
    // Sanitized builds fail at a share of the operations.
    for (int32_t after = 0; after < 200; after += int32_t(SANITIZED_SHARE)) {
        SCOPED_TRACE("page operation " + std::to_string(after));
        REDUCED_TILE_CACHE cache;
        cache.setDeferred(true);
        cache.supply(store, 3, all, [](TILE *) {});
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        const std::size_t queued = cache.viewPendingCount();
        ASSERT_GT(queued, std::size_t(REDUCED_TILE_CACHE::DEFERRED_MAKE_CELLS));
        store->failPageOpAfter = after;
        cache.buildPending(store, int32_t(queued), [](const BBOX &) {});
        const bool failed = errorPending();
        resetErrorState();
        store->failPageOpAfter = -1;
        EXPECT_EQ(store->heldPages(), 0);
        cache.setDeferred(false);
        checkRead(cache, store, model, 3, all);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        if (!failed)
            break;
    }
}

} // namespace
