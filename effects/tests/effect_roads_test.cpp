// The two roads of an effect through a pixel store of every kind: the block
// road, where the effect writes whole rectangles, and the vector road, where
// the effect's fill interpreter turns the box into runs tile by tile.
#include "pixels/tests/pix_store_fixtures.h"

#include "foundation/worker_pool.h"
#include "paint/effect.h"
#include "paint/point_effect.h"
#include "pixels/pix_vec.h"
#include "pixels/pix_vec_list.h"

namespace {

using PIXELS = std::vector<uint8_t>;

// An effect of the block road: writes one constant pixel over its region.
class BLOCK_EFFECT : public EFFECT {
public:
    BLOCK_EFFECT() : EFFECT(newPersArgs(EFFECT_LEVEL_TYPE, 4, 4)) {}
    Boolean canPerformOnBlock() override { return TRUE; }
    void setAttributes(const BBOX &r, const BBOX &, Boolean, Boolean) override { region = r; }
    void _perform() override
    {
        const int64_t n = int64_t(region.right - region.left + 1) * (region.bottom - region.top + 1);
        std::vector<char> buffer(size_t(n) * 4);
        for (int64_t i = 0; i < n; ++i) std::memcpy(&buffer[size_t(i) * 4], "\xff\x01\x02\x03", 4);
        _writePixels(buffer.data(), region, PIX_STORE_REPLACE_PIXELS);
    }
    void endEffect() override { ++ends; }
    BBOX region;
    int ends = 0;
};

// An effect of the vector road: every run pixel becomes one opaque pixel.
class RUN_EFFECT : public EFFECT {
public:
    RUN_EFFECT() : EFFECT(newPersArgs(EFFECT_LEVEL_TYPE, 4, 4)) {}
    void loadPixelData(PIX_VEC_LIST *list) override
    {
        ++loads;
        PIX_VEC *vec = nullptr;
        Boolean found = FALSE;
        for (list->viewFirstVec(&vec, &found); found; list->viewNextVec(&vec, &found)) {
            EXPECT_NE(sourceTile, nullptr);
            for (int32_t i = 0; i < vec->viewCount(); ++i)
                std::memcpy(vec->viewData() + ptrdiff_t(i) * vec->viewPixelStep(), "\xff\x09\x08\x07", 4);
        }
    }
    void endEffect() override { ++ends; }
    int loads = 0;
    int ends = 0;
};

// A point effect that adds 20 to every colour byte, held to 255, mapping in
// place when asked: whole tiles are then handed out without their earlier
// bytes.
class ADD_EFFECT : public POINT_EFFECT {
public:
    explicit ADD_EFFECT(bool in_place) : POINT_EFFECT(newPersArgs(POINT_EFFECT_LEVEL_TYPE, POINT_EFFECT_BODY_END, 4)),
                                         inPlace(in_place) {}
    Boolean canPerformOnBlock() override { return TRUE; }
    Boolean mapsInPlace() override { return inPlace ? TRUE : FALSE; }
    void _updatePixels(const unsigned char *src, unsigned char *dst, uint32_t row_bytes, BBOX box) override
    {
        const int32_t cols = box.right - box.left + 1;
        for (int32_t y = box.top; y <= box.bottom; ++y, src += row_bytes, dst += cols * 4)
            for (int32_t i = 0; i < cols * 4; ++i)
                dst[i] = i % 4 == 0 ? src[i] : uint8_t(std::min(src[i] + 20, 255));
    }
    bool inPlace;
};

// Mapped in place or through buffers, at every thread count, a point effect
// leaves the same bytes in every page, and still reads the level before
// the step when it runs twice in it (a tile handed out to be overwritten
// is never the page it reads).
TEST_P(Effects, PointEffectInPlaceLeavesTheBytesOfTheBuffers)
{
    // A point effect reads the previous level, which a simple raster does
    // not have; the fast raster's and the in-memory raster's is their
    // creation fill, so only the two roads are compared there.
    if (std::string(GetParam().name) == "simple") GTEST_SKIP() << "no previous tiles";
    const BBOX boxes[] = {BBOX(0, 0, 29, 29), BBOX(10, 10, 19, 19), BBOX(3, 0, 24, 29), BBOX(5, 6, 14, 24)};
    const bool previous = GetParam().commitSetsPrevious;
    auto added = [](const PIXELS &p) {
        PIXELS out = p;
        for (size_t k = 1; k < out.size(); ++k) out[k] = uint8_t(std::min(out[k] + 20, 255));
        return out;
    };
    for (const BBOX &box : boxes)
        for (int32_t threads : {1, 2, 4, 8}) {
            SCOPED_TRACE(::testing::Message() << box.top << "," << box.left << "," << box.right << ","
                                              << box.bottom << " at " << threads);
            setWorkerCount(threads);
            std::vector<PIXELS> results;
            for (bool in_place : {false, true}) {
                PIX_STORE *s = kindStore(30, 30, OTYPE_RGBA, 10, 10);
                ASSERT_NO_FATAL_FAILURE(paint(s, rgbaAt));
                s->commit();
                ADD_EFFECT effect(in_place);
                s->effect(box, &effect, 255);
                s->effect(box, &effect, 255);
                ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
                PIXELS all;
                for (int32_t y = 0; y < 30; ++y)
                    for (int32_t x = 0; x < 30; ++x) {
                        const bool in = x >= box.left && x <= box.right && y >= box.top && y <= box.bottom;
                        const PIXELS got = pixelAt(s, x, y);
                        if (previous) {
                            ASSERT_EQ(got, in ? added(rgbaAt(x, y)) : rgbaAt(x, y))
                                << x << "," << y << (in_place ? " in place" : "");
                        }
                        all.insert(all.end(), got.begin(), got.end());
                    }
                results.push_back(all);
            }
            EXPECT_EQ(results[0], results[1]);
        }
    setWorkerCount(0);
}

TEST_P(Effects, BlockRoadWritesThroughTheBuffers)
{
    BLOCK_EFFECT effect;
    const BBOX box(5, 6, 14, 24);
    store->effect(box, &effect, 255);
    ASSERT_NO_FATAL_FAILURE(expectInsideOutside(box, PIXELS{255, 1, 2, 3}));
    EXPECT_EQ(effect.region, box);
    EXPECT_EQ(effect.ends, 1);
    EXPECT_EQ(store->viewEffectOpacity(), 255);
    // Below full opacity the effect's buffers are composited and the store
    // keeps the opacity.
    store->effect(box, &effect, 100);
    EXPECT_EQ(store->viewEffectOpacity(), 100);
}

TEST_P(Effects, VectorRoadCompositesTheRuns)
{
    // The runs are computed from the previous tile, which a simple raster
    // does not have; the fast raster's is its creation fill, which is enough.
    if (std::string(GetParam().name) == "simple") GTEST_SKIP() << "no previous tiles";
    RUN_EFFECT effect;
    const BBOX box(4, 3, 25, 21);
    store->effect(box, &effect, 77);
    ASSERT_NO_FATAL_FAILURE(expectInsideOutside(box, PIXELS{255, 9, 8, 7}));
    EXPECT_EQ(effect.ends, 1);
    EXPECT_GE(effect.loads, 9);
    EXPECT_EQ(store->viewEffectOpacity(), 255);
}

TEST_P(Effects, VectorRoadOverNoPixelsCompositesNothing)
{
    RUN_EFFECT effect;
    store->effect(BBOX(40, 40, 60, 60), &effect, 255);
    EXPECT_EQ(effect.loads, 0);
    ASSERT_NO_FATAL_FAILURE(expectInsideOutside(BBOX(), PIXELS{}));
}

INSTANTIATE_TEST_SUITE_P(Kinds, Effects, ::testing::ValuesIn(storeKinds()), storeKindName);

}  // namespace
