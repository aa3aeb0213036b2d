// The colour-effect base: what it answers before a subclass says
// otherwise, the rectangle it keeps, and the operations it refuses.
#include "pixels/tests/pix_store_fixtures.h"

#include <cstring>

#include "effects/color_effect.h"
#include "effects/negative_effect.h"

namespace {

// A colour effect with nothing of its own.
class BARE_COLOR_EFFECT : public COLOR_EFFECT {
public:
    BARE_COLOR_EFFECT() : COLOR_EFFECT(newPersArgs(COLOR_EFFECT_LEVEL_TYPE, COLOR_EFFECT_BODY_END, 4)) {}
};

class ColorEffectBase : public PixStoreTest {};

} // namespace

// It works on whole rectangles, keeps the first rectangle it is handed
// (empty before) and ignores the second; it compares equivalent to any
// effect at all, not to none.
TEST_F(ColorEffectBase, KeepsTheFirstRegionAndMatchesAnyEffect)
{
    BARE_COLOR_EFFECT effect;
    EXPECT_TRUE(effect.canPerformOnBlock());
    EXPECT_TRUE(effect.viewColorRegion().isEmpty());
    effect.setAttributes(BBOX(2, 3, 9, 7), BBOX(0, 0, 40, 40), TRUE, FALSE);
    EXPECT_EQ(effect.viewColorRegion(), BBOX(2, 3, 9, 7));
    effect.setAttributes(BBOX(0, 0, -1, -1), BBOX(1, 1, 4, 4), FALSE, FALSE);
    EXPECT_TRUE(effect.viewColorRegion().isEmpty());

    BARE_COLOR_EFFECT other;
    NEGATIVE_EFFECT negative(NEGATIVE_EFFECT::newArgs());
    EXPECT_TRUE(effect.isEquivalent(&other));
    EXPECT_TRUE(effect.isEquivalent(&negative));
    EXPECT_FALSE(effect.isEquivalent(nullptr));
    effect.reservedColorHook(1, 2);
    EXPECT_FALSE(errorPending());
}

// What a subclass must supply is refused with -3 under the base's where
// text; running the block road without a subclass's perform writes nothing.
TEST_F(ColorEffectBase, RefusesWhatASubclassSupplies)
{
    BARE_COLOR_EFFECT effect;
    effect.setToDefault();
    ASSERT_TRUE(errorPending());
    EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION);
    EXPECT_STREQ(errorWhere[errorLevel], "COLOR_EFFECT::setToDefault(  )");
    resetErrorState();
    effect.loadPixelData(nullptr);
    EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION);
    resetErrorState();

    MEMORY_TEST_STORE *store = memoryStore(8, 8, OTYPE_RGBA, 8, 8);
    ASSERT_NO_FATAL_FAILURE(paint(store, rgbaAt));
    store->effect(BBOX(0, 0, 7, 7), &effect, 255);
    EXPECT_FALSE(errorPending());
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
            EXPECT_EQ(pixelAt(store, x, y), rgbaAt(x, y)) << x << "," << y;
}
