// Every window filter on the block road, at 1, 2, 4 and 8 threads: the
// same bytes each time, and nothing outside the box changed (an edit the
// store holds uncommitted outside the box stays).  A random picture of
// mixed alpha, tiles smaller than the picture, a box not on tile edges.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "effects/tests/point_fixtures.h"
#include "effects/tests/window_cases.h"
#include "foundation/tests/sanitized_share.h"
#include "foundation/worker_pool.h"

namespace {

// The seed of the picture; LW_WINDOW_THREADS_SEED overrides it.
uint32_t threadsSeed()
{
    const char *text = std::getenv("LW_WINDOW_THREADS_SEED");
    return text != nullptr ? uint32_t(std::strtoul(text, nullptr, 10)) : 20261214u;
}

// FNV-1a of a picture's bytes, for the failure message.
uint64_t hashOf(const std::vector<uint8_t> &bytes)
{
    uint64_t h = 1469598103934665603ull;
    for (uint8_t b : bytes)
        h = (h ^ b) * 1099511628211ull;
    return h;
}

class WindowPictureTest : public PointEffectTest {
protected:
    static constexpr int32_t W = 150, H = 90;

    void TearDown() override
    {
        setWorkerCount(0);
        PointEffectTest::TearDown();
    }

    // Writes one pixel at the current level.
    static void setPixel(PIX_STORE *store, int32_t x, int32_t y, const BYTES &value)
    {
        uint32_t spanX = 0, spanY = 0;
        store->viewTileSpan(&spanX, &spanY);
        TILE *tile = nullptr;
        store->editTile(int32_t(uint32_t(y) / spanY), int32_t(uint32_t(x) / spanX), &tile);
        ASSERT_NE(tile, nullptr);
        TILE_LAYOUT layout;
        tile->viewLayout(&layout);
        std::memcpy(layout.data + ptrdiff_t(y - layout.origin_y) * layout.row_bytes +
                        ptrdiff_t(x - layout.origin_x) * layout.bytes_per_pixel,
                    value.data(), value.size());
        store->releaseTile(tile);
    }

    static std::function<BYTES(int32_t, int32_t)> picture(uint32_t seed) { return mixedAlphaPicture(W, H, seed); }
};

class WindowThreadCounts : public WindowPictureTest, public ::testing::WithParamInterface<WINDOW_CASE> {};

TEST_P(WindowThreadCounts, SameBytesAtEveryThreadCountAndOnlyTheBoxWritten)
{
    const WINDOW_CASE &c = GetParam();
    const uint32_t seed = threadsSeed();
    const BBOX box(5, 7, 140, 83);
    const BYTES marked{255, 1, 2, 3};
    // 32-px tiles give the pool a few boxes; 6-px tiles give it more boxes
    // than the tiles it holds ahead, so that held slots and each thread's
    // buffers are taken again and again (at one and eight threads: the
    // many small pages are slow under the sanitizers).
    for (int32_t side : {32, 6}) {
        std::vector<uint8_t> first;
        for (int32_t threads : {1, 2, 4, 8}) {
            if (side < 32 && threads != 1 && threads != 8)
                continue;
            setWorkerCount(threads);
            MEMORY_TEST_STORE *store = paintedStore(W, H, OTYPE_RGBA, side, side, picture(seed));
            // An uncommitted edit outside the box (on a tile the box covers in
            // part, with 32-px tiles): the effect must keep it.
            setPixel(store, 3, 40, marked);
            const std::vector<uint8_t> before = storeBytes(store, W, H);
            std::unique_ptr<EFFECT> effect(c.make());
            store->effect(box, effect.get(), 255);
            ASSERT_FALSE(errorPending()) << c.name << ": " << errorMessage[errorLevel];
            const std::vector<uint8_t> after = storeBytes(store, W, H);
            for (int32_t y = 0; y < H; ++y) {
                for (int32_t x = 0; x < W; ++x) {
                    if (y >= box.top && y <= box.bottom && x >= box.left && x <= box.right)
                        continue;
                    for (size_t k = 0; k < 4; ++k) {
                        ASSERT_EQ(after[size_t(y * W + x) * 4 + k], before[size_t(y * W + x) * 4 + k])
                            << c.name << " wrote (" << x << ", " << y << ") at " << threads << " threads, tiles "
                            << side << ", seed " << seed;
                    }
                }
            }
            if (threads == 1)
                first = after;
            else
                EXPECT_EQ(hashOf(after), hashOf(first))
                    << c.name << " at " << threads << " threads, tiles " << side << ", seed " << seed;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(WindowFilters, WindowThreadCounts, ::testing::ValuesIn(windowCases),
                         [](const ::testing::TestParamInfo<WINDOW_CASE> &info) {
                             std::string name;
                             for (const char *p = info.param.name; *p != '\0'; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// The output pages wholly inside a tile may be handed out without their
// earlier bytes (the test store fills them with a pattern): a tile whose
// step writes nothing (a motion blur of no distance) keeps the current
// level's pixels, an uncommitted edit included, and tiles read ahead when
// the walk stops on a refused page are computed all the same.  Every
// pixel is then either as before or as the whole run makes it, at every
// thread count.  The refusals come at many points of the walk, so that
// some come part of the way through a box's output pages.
using WindowBoxesNotComputed = WindowPictureTest;

TEST_F(WindowBoxesNotComputed, KeepTheirPixels)
{
    struct NOT_COMPUTED {
        const char *name;
        std::function<EFFECT *()> make;
        bool refused;  // refused at many points of the walk, or never
    };
    const NOT_COMPUTED cases[] = {
        {"motion blur of no distance",
         [] {
             auto *e = new MOTION_BLUR_EFFECT(MOTION_BLUR_EFFECT::newArgs());
             e->setMotionParams(0, 0, 0, 0);
             return static_cast<EFFECT *>(e);
         },
         false},
        {"sharpen", levelOf<SHARP_3X3_EFFECT>(1), true},
        {"edge", plain<EDGE_EFFECT>(), true},
        {"motion blur 5",
         [] {
             auto *e = new MOTION_BLUR_EFFECT(MOTION_BLUR_EFFECT::newArgs());
             e->setMotionParams(5, 30, 1, 1);
             return static_cast<EFFECT *>(e);
         },
         true},
        {"maximum 3", windowOf<MAXIMUM_EFFECT>(3), true},
        {"median 3", windowOf<MEDIAN_EFFECT>(3), true},
    };
    const uint32_t seed = threadsSeed();
    const BBOX box(0, 0, W - 1, H - 1);
    uint64_t index = 0;  // sanitized builds take a share of the refusals
    for (const NOT_COMPUTED &c : cases) {
        // Counted over the thread counts of the case: a sanitized build
        // tries only a few refusals at each count.
        int32_t tried = 0, refused = 0;
        for (int32_t threads : {1, 2, 4, 8}) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(threads) + " threads");
            setWorkerCount(threads);
            const BYTES edit{255, 4, 5, 6};
            MEMORY_TEST_STORE *whole = paintedStore(W, H, OTYPE_RGBA, 16, 16, picture(seed));
            setPixel(whole, 40, 40, edit);
            const std::vector<uint8_t> before = storeBytes(whole, W, H);
            std::unique_ptr<EFFECT> effect(c.make());
            // Counted down by every page operation of the whole run.
            constexpr int32_t UNLIMITED = 1 << 30;
            whole->failPageOpAfter = UNLIMITED;
            whole->effect(box, effect.get(), 255);
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
            const int32_t operations = UNLIMITED - whole->failPageOpAfter;
            whole->failPageOpAfter = -1;
            const std::vector<uint8_t> done = storeBytes(whole, W, H);
            // Page operations before the refusal (-1: none): ten points
            // spread over the walk.  Tiles that neighbouring boxes share are
            // taken once while one of those boxes still holds them, so on
            // several threads a run may take fewer than the whole run did:
            // a refusal it never reaches leaves it complete.
            std::vector<int32_t> refusals;
            for (int32_t k = 0; k < 10; ++k)
                refusals.push_back(20 + k * (operations * 8 / 10 - 20) / 10);
            if (!c.refused) {
                EXPECT_EQ(hashOf(done), hashOf(before));
            }
            for (int32_t failAfter : c.refused ? refusals : std::vector<int32_t>{-1}) {
                if (failAfter >= 0 && sanitizedSkips(index++))
                    continue;
                SCOPED_TRACE("refused after " + std::to_string(failAfter) + " page operations");
                MEMORY_TEST_STORE *store = paintedStore(W, H, OTYPE_RGBA, 16, 16, picture(seed));
                setPixel(store, 40, 40, edit);
                std::unique_ptr<EFFECT> failing(c.make());
                store->failPageOpAfter = failAfter;
                store->effect(box, failing.get(), 255);
                const bool failed = errorPending();
                const bool reached = store->failPageOpAfter == 0;
                resetErrorState();
                store->failPageOpAfter = -1;
                if (failAfter >= 0) {
                    ++tried;
                    refused += failed ? 1 : 0;
                }
                EXPECT_TRUE(!failed || reached);
                EXPECT_EQ(store->heldPages(), 0);
                const std::vector<uint8_t> after = storeBytes(store, W, H);
                if (!failed) {
                    EXPECT_EQ(hashOf(after), hashOf(done));
                }
                for (size_t i = 0; i < after.size(); i += 4)
                    ASSERT_TRUE(std::memcmp(&after[i], &before[i], 4) == 0 ||
                                std::memcmp(&after[i], &done[i], 4) == 0)
                        << "pixel (" << (i / 4) % W << ", " << (i / 4) / W << "), seed " << seed;
            }
        }
        // Most refusals fall inside the walk whatever the threads did.
        EXPECT_GE(2 * refused, tried) << c.name;
    }
}

} // namespace
