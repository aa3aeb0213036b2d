// The effect base as the picture sees it: its answers before any subclass
// says otherwise, the settings the picture hands it, the binding to a store
// and pixel type, and the two block-road targets.
#include "pixels/tests/pix_store_fixtures.h"

#include "paint/effect.h"
#include "geometry/geom_interp.h"
#include "pixels/pix_vec_list.h"

namespace {

// An effect that keeps what the base hands to its hooks.
class WATCHED_EFFECT : public EFFECT {
public:
    explicit WATCHED_EFFECT(Boolean block = FALSE) : EFFECT(newPersArgs(EFFECT_LEVEL_TYPE, 4, 4)), onBlock(block) {}
    Boolean canPerformOnBlock() override { return onBlock; }
    void setInterpreter(GEOM_INTERP *interpreter) override { bound = interpreter; }
    void endEffect() override { ++ends; }
    void _perform() override
    {
        ++performs;
        if (failPerform) reportError(-77, "perform failed", "WATCHED_EFFECT::_perform");
    }
    const unsigned char *black() const { return blackPixelRef; }
    void setTargetKind(int32_t kind, void *to)
    {
        targetKind = kind;
        target = to;
    }

    Boolean onBlock;
    GEOM_INTERP *bound = nullptr;
    int ends = 0;
    int performs = 0;
    bool failPerform = false;
};

// Any interpreter: only its address is handed on.
class PLAIN_INTERP : public GEOM_INTERP {
public:
    PLAIN_INTERP() : GEOM_INTERP(newPersArgs(31, 4, 4)) {}
};

class EffectBase : public PixStoreTest {};

} // namespace

// A fresh effect does not process whole areas, is not in overlay mode,
// prepares the block road's set-up, and applies directly only on the block
// road; handing it a whole area changes nothing and reports nothing.
TEST_F(EffectBase, AnswersOfTheBase)
{
    const struct {
        Boolean block;
        Boolean direct;
    } cases[] = {{FALSE, FALSE}, {TRUE, TRUE}};
    for (const auto &c : cases) {
        WATCHED_EFFECT effect(c.block);
        PICTURE_EFFECT &seen = effect;
        EXPECT_FALSE(seen.processesWholeArea());
        EXPECT_FALSE(effect.viewOverlayMode());
        EXPECT_TRUE(effect.viewSetupFlag());
        for (Otype type : {OTYPE_RGBA, OTYPE_RED, OTYPE_GRAYA})
            EXPECT_EQ(seen.appliesDirectlyIn(type), c.direct) << "block " << int(c.block) << " type " << type;
        seen.processWholeArea(WHOLE_AREA());
        seen.cleanUp();
        EXPECT_FALSE(errorPending());
        EXPECT_EQ(effect.performs, 0);
        EXPECT_EQ(effect.ends, 0);
    }
}

// The settings slots of the base: a subclass must supply duplicate and
// isEquivalent (-3 with their where texts); the rest answer that there is
// nothing to copy, interpolate, read beyond the region or distort.
TEST_F(EffectBase, SettingsSlotsOfTheBase)
{
    WATCHED_EFFECT effect;
    EFFECT *copy = &effect;
    effect.duplicate(&copy);
    EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION);
    EXPECT_STREQ(errorWhere[errorLevel], "EFFECT::duplicate( EFFECT **dup_effect_ptr_ptr )");
    EXPECT_EQ(copy, &effect);
    resetErrorState();
    EXPECT_FALSE(effect.isEquivalent(&effect));
    EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION);
    EXPECT_STREQ(errorWhere[errorLevel], "EFFECT::isEquivalent( const EFFECT* other_effect_ptr )");
    resetErrorState();
    int16_t margin = 7;
    effect.viewMargin(&margin);
    EXPECT_EQ(margin, 0);
    EXPECT_FALSE(effect.interpolate(nullptr, nullptr, 0.5f));
    EXPECT_FALSE(effect.isTransformEffect());
    EXPECT_FALSE(effect.isReservedQuery());
    effect._copyTo(&effect);
    effect.setRegionShape(nullptr);
    effect.initForStroke();
    effect.termForStroke();
    EXPECT_FALSE(errorPending());
}

// The overlay mode is kept as set; the one-shot setting is the set-up
// flag, which clearing drops and setting brings back; the interpreter the
// picture gives reaches the effect's interpreter hook.
TEST_F(EffectBase, KeepsWhatThePictureHandsIt)
{
    WATCHED_EFFECT effect;
    PICTURE_EFFECT &seen = effect;
    seen.setOverlayMode(TRUE);
    EXPECT_TRUE(effect.viewOverlayMode());
    seen.setOverlayMode(FALSE);
    EXPECT_FALSE(effect.viewOverlayMode());
    seen.clearOneShot();
    EXPECT_FALSE(effect.viewSetupFlag());
    effect.setSetupFlag(TRUE);
    EXPECT_TRUE(effect.viewSetupFlag());
    PLAIN_INTERP interpreter;
    seen.takeFromInterpreter(&interpreter);
    EXPECT_EQ(effect.bound, &interpreter);
}

// The vector road's pixels are a subclass's to give: the base refuses with
// -3 and its own where text.
TEST_F(EffectBase, TheBaseHasNoPixelsToLoad)
{
    WATCHED_EFFECT effect;
    PIX_VEC_LIST list(256, OTYPE_RGBA);
    effect.loadPixelData(&list);
    ASSERT_TRUE(errorPending());
    EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION);
    EXPECT_STREQ(errorWhere[errorLevel], "EFFECT::loadPixelData( PIX_VEC_LIST *pix_vec_list_ptr )");
    clearError();
}

// Bound twice in one pixel type the effect keeps its black pixel; bound in
// another it builds the other type's black (alpha 255, no colour).
TEST_F(EffectBase, TheBlackPixelFollowsThePixelType)
{
    MEMORY_TEST_STORE *store = memoryStore(40, 30, OTYPE_RGBA, 16, 16);
    ASSERT_FALSE(errorPending());
    WATCHED_EFFECT effect;
    effect.initEffect(store, OTYPE_RGBA);
    ASSERT_FALSE(errorPending());
    const unsigned char *first = effect.black();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(first, first + 4), (std::vector<uint8_t>{255, 0, 0, 0}));
    const_cast<unsigned char *>(first)[1] = 9;  // a kept pixel keeps even this
    effect.initEffect(store, OTYPE_RGBA);
    EXPECT_EQ(effect.black()[1], 9);
    effect.initEffect(store, OTYPE_GRAYA);
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(std::vector<uint8_t>(effect.black(), effect.black() + 2), (std::vector<uint8_t>{255, 0}));
}

// A target of another kind than picture or store is written nothing and
// nothing is reported; a block road into a picture that fails gives the
// effect's work storage back and keeps the first error.
TEST_F(EffectBase, BlockRoadTargets)
{
    WATCHED_EFFECT effect(TRUE);
    char buffer[16] = {};
    effect.setTargetKind(7, buffer);
    effect._writePixels(buffer, BBOX(0, 0, 1, 1), -2);
    EXPECT_FALSE(errorPending());

    effect.failPerform = true;
    effect.applyToPicture(nullptr);
    ASSERT_TRUE(errorPending());
    EXPECT_EQ(errorCode[errorLevel], -77);
    EXPECT_EQ(effect.ends, 1);
    clearError();
}
