// The two roads of an effect through a pixel store of every kind: the block
// road, where the effect writes whole rectangles, and the vector road, where
// the effect's fill interpreter turns the box into runs tile by tile.
#include "pixels/tests/pix_store_fixtures.h"

#include "paint/effect.h"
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
