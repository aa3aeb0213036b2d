// The build-up effect over a picture of many tiles, at 1, 2, 4 and 8
// threads: the same bytes each time, and nothing outside the box changed.
// Its runs are composited into the tiles on the worker pool.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "kernels/otype.h"
#include "paint/build_up_effect.h"
#include "foundation/worker_pool.h"
#include "pixels/tests/pix_store_fixtures.h"

namespace {

// The seed of the picture; LW_BUILD_UP_THREADS_SEED overrides it.
uint32_t buildUpThreadsSeed()
{
    const char *text = std::getenv("LW_BUILD_UP_THREADS_SEED");
    return text != nullptr ? uint32_t(std::strtoul(text, nullptr, 10)) : 20261215u;
}

class BuildUpThreadCounts : public PixStoreTest {
protected:
    void TearDown() override
    {
        setWorkerCount(0);
        PixStoreTest::TearDown();
    }
};

TEST_F(BuildUpThreadCounts, SameBytesAtEveryThreadCountAndOnlyTheBoxWritten)
{
    constexpr int32_t W = 150, H = 90;
    const uint32_t seed = buildUpThreadsSeed();
    const BBOX box(5, 7, 140, 83);
    const struct {
        const char *name;
        Otype type;
    } cases[] = {{"rgba", OTYPE_RGBA}, {"grey", OTYPE_GRAYA}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t bpp = pixBytesPerPixel[c.type];
        // Premultiplied pixels (alpha first): a quarter transparent, a
        // quarter part covered, the rest opaque; hues near each other so
        // that the darkening rule is taken as often as not.
        std::vector<std::vector<uint8_t>> pixels;
        std::mt19937 gen(seed);
        for (int32_t i = 0; i < W * H; ++i) {
            const uint32_t kind = gen() % 4;
            const uint8_t a = kind == 0 ? 0 : kind == 1 ? uint8_t(1 + gen() % 254) : 255;
            std::vector<uint8_t> p(size_t(bpp), 0);
            p[0] = a;
            for (int32_t k = 1; k < bpp; ++k)
                p[size_t(k)] = a == 0 ? 0 : uint8_t(gen() % (uint32_t(a) + 1));
            pixels.push_back(p);
        }
        std::vector<uint8_t> first;
        for (int32_t threads : {1, 2, 4, 8}) {
            setWorkerCount(threads);
            MEMORY_TEST_STORE *store = memoryStore(W, H, c.type, 32, 32);
            ASSERT_FALSE(errorPending());
            paint(store, [&](int32_t x, int32_t y) {
                return x < W && y < H ? pixels[size_t(y * W + x)] : std::vector<uint8_t>(size_t(bpp), 0);
            });
            std::vector<uint8_t> before, after;
            for (int32_t y = 0; y < H; ++y)
                for (int32_t x = 0; x < W; ++x) {
                    const std::vector<uint8_t> p = pixelAt(store, x, y);
                    before.insert(before.end(), p.begin(), p.end());
                }
            BUILD_UP_EFFECT effect(BUILD_UP_EFFECT::newArgs());
            store->effect(box, &effect, 255);
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
            for (int32_t y = 0; y < H; ++y)
                for (int32_t x = 0; x < W; ++x) {
                    const std::vector<uint8_t> p = pixelAt(store, x, y);
                    after.insert(after.end(), p.begin(), p.end());
                    if (y < box.top || y > box.bottom || x < box.left || x > box.right) {
                        ASSERT_EQ(p, pixels[size_t(y * W + x)]) << "(" << x << ", " << y << ") at " << threads;
                    }
                }
            ASSERT_NE(after, before) << "changed nothing";
            if (threads == 1)
                first = after;
            else
                ASSERT_TRUE(after == first) << "differs at " << threads << " threads, seed " << seed;
        }
    }
}

} // namespace
