// What the tests of the level-table effects share: random premultiplied
// pictures (RGB and CMYK; alpha 0, 255 or anything, each colour up to its
// alpha) mapped by an effect and compared with a plain per-pixel
// reference, on the block road at 1, 2, 4 and 8 threads and, on opaque
// pictures, on the vector road (the test store lays a vector road's result
// over the pixel it came from, which only an opaque result replaces).
#pragma once

#include <functional>
#include <random>
#include <string>

#include "effects/tests/point_fixtures.h"
#include "foundation/tests/model_test_support.h"
#include "foundation/worker_pool.h"

class LevelEffectTest : public PointEffectTest {
protected:
    // `reference` (channel 0 to 3, colour, alpha) gives a colour's result;
    // the seed comes from `seed_name` in the environment when set.
    template <class FX>
    void expectRoadsMatchReference(const std::function<void(FX *)> &set,
                                   const std::function<uint8_t(int32_t, int32_t, int32_t)> &reference,
                                   const std::string &seed_name, uint32_t default_seed)
    {
        const uint32_t seed = uint32_t(modelEnvNumber(seed_name, default_seed));
        std::mt19937 rng(seed);
        for (Otype type : {OTYPE_RGBA, OTYPE_CMYKA})
            for (bool opaque : {false, true}) {
                const int32_t w = 70, h = 45, bpp = pixBytesPerPixel[type];
                std::vector<BYTES> picture(size_t(w * h));
                for (auto &p : picture) {
                    p.assign(size_t(bpp), 0);
                    const uint32_t pick = opaque ? 1 : rng() % 4;
                    p[0] = uint8_t(pick == 0 ? 0 : pick == 1 ? 255 : rng() % 256);
                    for (int32_t k = 1; k < bpp; ++k)
                        p[size_t(k)] = uint8_t(rng() % (uint32_t(p[0]) + 1));
                }
                // Painting covers whole tiles: beyond the picture is clear.
                auto value = [&](int32_t x, int32_t y) {
                    return x < w && y < h ? picture[size_t(y * w + x)] : BYTES(size_t(bpp), 0);
                };
                const BBOX box(2, 1, w - 4, h - 2);
                BYTES expected;
                for (int32_t y = 0; y < h; ++y)
                    for (int32_t x = 0; x < w; ++x) {
                        BYTES q = value(x, y);
                        if (x >= box.left && x <= box.right && y >= box.top && y <= box.bottom && q[0] != 0)
                            for (int32_t k = 1; k < bpp; ++k)
                                q[size_t(k)] = reference(k - 1, q[size_t(k)], q[0]);
                        expected.insert(expected.end(), q.begin(), q.end());
                    }
                // Small tiles make hundreds of them: the block road maps
                // them in groups that start and end within tile rows.
                const struct {
                    bool vectorRoad;
                    int32_t threads;
                    uint32_t tileSide;
                } runs[] = {{false, 1, 16}, {false, 2, 16}, {false, 4, 16}, {false, 8, 16},
                            {true, 1, 16},  {false, 1, 3},  {false, 8, 3}};
                for (const auto &run : runs) {
                    if (run.vectorRoad && !opaque)
                        continue;
                    setWorkerCount(run.threads);
                    MEMORY_TEST_STORE *store = paintedStore(uint32_t(w), uint32_t(h), type, run.tileSide, run.tileSide, value);
                    FX onBlock(FX::newArgs());
                    VECTOR_ROAD<FX> onRuns;
                    FX *effect = run.vectorRoad ? &onRuns : &onBlock;
                    set(effect);
                    store->effect(box, effect, 255);
                    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
                    const BYTES got = storeBytes(store, w, h);
                    size_t first = 0;
                    while (first < got.size() && got[first] == expected[first])
                        ++first;
                    const size_t at = first / size_t(bpp);
                    EXPECT_EQ(first, got.size())
                        << "first difference at pixel " << at % size_t(w) << "," << at / size_t(w) << ": source "
                        << testing::PrintToString(value(int32_t(at % size_t(w)), int32_t(at / size_t(w))))
                        << "; type " << int(type) << ", opaque " << opaque << ", vector road " << run.vectorRoad
                        << ", threads " << run.threads << ", tiles of " << run.tileSide << "; seed " << seed << " (" << seed_name << ")";
                }
                setWorkerCount(0);
            }
    }
};
