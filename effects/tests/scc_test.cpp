// Selective colour correction: the derived amounts, the checks of the
// list, the parameter copy, pixels passing unchanged on both roads with
// and without corrections, the operation's values, stored and damaged
// records.
#include "effects/scc_op.h"

#include <cstring>

#include "effects/tests/level_fixtures.h"
#include "foundation/byte_fields.h"
#include "foundation/pers_types.h"
#include "foundation/tests/mem_pers_file.h"
#include "kernels/hsb.h"

// Inside the namespace whose names the cases use: they come first,
// whatever other test files compiled with this one open.
namespace scc_offsets {
namespace {

// Adds to the shared effect fixture only the step of binding. The cases need it because setParams
// just stores the list: the range and plate checks run, and the amounts appear, once the effect is
// bound to a store.
class SelectiveColor : public LevelEffectTest {
protected:
    // Binds the effect to a small store so that it derives its amounts.
    void bind(SCC_EFFECT *effect)
    {
        // One constant colour, alpha first, is enough here: the cases that bind look at the
        // derived amounts and the errors, not at pixels.
        MEMORY_TEST_STORE *store =
            paintedStore(4, 4, OTYPE_RGBA, 16, 16, [](int32_t, int32_t) { return BYTES{255, 1, 2, 3}; });
        effect->initEffect(store, OTYPE_RGBA);
    }
};

// Builds one list entry from the values that matter to a case. The custom colour, the plate flag
// and the reserved fields keep what SCC_CORRECTION's own construction gives them, so a case sets
// those afterwards if it needs them.
SCC_CORRECTION sccCorrection(int32_t range, int32_t plate, int16_t percent, int16_t tolerance = 100)
{
    SCC_CORRECTION c;
    c.color2correct = range;
    c.plate2change = plate;
    c.platePercent = percent;
    c.tolerance = tolerance;
    return c;
}

} // namespace

TEST_F(SelectiveColor, DefaultsAndDerivedAmounts)
{
    SCC_EFFECT effect(SCC_EFFECT::newArgs());
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(effect.viewBodyBytes(), 1296);
    EXPECT_TRUE(effect.hasPercentTable());
    const unsigned char *b = effect.viewBody();
    EXPECT_EQ(getInt16(b, SCC_COUNT), 0);
    // The first and the last of the 40 corrections, each 32 bytes long, stand for the whole list.
    // Within a correction, offset 20 holds the tolerance, 24 the plate and 28 the plate flag, so
    // an unused entry has tolerance 100, plate 0 and flag 1.
    for (int32_t i : {0, 39}) {
        const size_t at = size_t(SCC_FIRST_CORRECTION + 32 * i);
        EXPECT_EQ(getInt16(b, at + 20), 100);
        EXPECT_EQ(b[at + 28], 1);
        EXPECT_EQ(getInt32(b, at + 24), 0);
    }
    bind(&effect);
    ASSERT_FALSE(errorPending());
    EXPECT_FALSE(effect.viewHasCorrections());

    // Range 2, plate 1, 50 % at tolerance 100: range 2 active with amount
    // 0, entry 9 amount 127 with the correction's flag.
    SCC_PARAMS p;
    p.count = 2;
    p.corrections[0] = sccCorrection(2, 1, 50);
    p.corrections[0].plateFlag = 0;
    // The highest range with the highest plate reaches the last amount: entries are numbered range
    // * 4 + plate, so 9 * 4 + 3 = 39. The percentage scales to 255, -20 giving -51, and the
    // range's amount comes from what the tolerance leaves of 100: 60 % of 255 is 153.
    p.corrections[1] = sccCorrection(9, 3, -20, 40);
    p.corrections[1].customColor[0] = 1.0f;
    p.corrections[1].customColor[1] = 0.5f;
    effect.setParams(p);
    // Bound a second time because the amounts seen so far belong to the empty list; the new
    // parameters take effect only here.
    bind(&effect);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_TRUE(effect.viewHasCorrections());
    EXPECT_TRUE(effect.viewRangeActive(2));
    EXPECT_FALSE(effect.viewRangeActive(3));
    EXPECT_EQ(effect.viewRangeAmount(2), 0);
    EXPECT_EQ(effect.viewPlateAmount(9), 127);
    EXPECT_EQ(effect.viewPlateFlag(9), 0);
    // Entry 8 is range 2 with plate 0, which no correction names, so it shows the flag's default
    // beside the 0 given to its neighbour.
    EXPECT_EQ(effect.viewPlateFlag(8), 1);
    EXPECT_TRUE(effect.viewRangeActive(9));
    EXPECT_EQ(effect.viewRangeAmount(9), 153);
    EXPECT_EQ(effect.viewPlateAmount(39), -51);
    // The custom colour 1, 0.5, 0 as bytes 255, 127, 0 in hue, saturation
    // and brightness.
    const uint8_t rgb[4] = {255, 255, 127, 0};
    uint8_t hsb[4] = {};
    // The expected bytes come from the same conversion the kernels offer. Byte 0 of both arrays is
    // alpha, which is why the comparison starts at hsb + 1.
    rgbToHsb(rgb, hsb);
    EXPECT_EQ(std::vector<int>(effect.viewCustomHsb(), effect.viewCustomHsb() + 3),
              std::vector<int>(hsb + 1, hsb + 4));
    EXPECT_EQ(effect.viewCustomHsb()[2], 255);
}

TEST_F(SelectiveColor, RefusedLists)
{
    // Ranges run from 0 to 9 and plates from 0 to 3, so 10 and 4 are the first values too large.
    // The last case is wrong in both fields and pins the order of the checks: the range is
    // reported before the plate.
    const struct {
        const char *name;
        int16_t count;
        int32_t bad, range, plate;
        const char *message;
    } cases[] = {
        {"plate 4", 3, 1, 2, 4, "params->corrections[1].plate2change out of range"},
        {"range 10", 2, 0, 10, 0, "params->corrections[0].color2correct out of range"},
        {"range -1 before a bad plate", 1, 0, -1, 7, "params->corrections[0].color2correct out of range"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case ends with an error pending, which would otherwise fail the next case's check
        // that setParams itself raises none.
        resetErrorState();
        SCC_EFFECT effect(SCC_EFFECT::newArgs());
        SCC_PARAMS p;
        p.count = c.count;
        p.corrections[c.bad] = sccCorrection(c.range, c.plate, 10);
        effect.setParams(p);
        ASSERT_FALSE(errorPending());
        bind(&effect);
        EXPECT_EQ(errorCode[errorLevel], ERR_SCC_PARAMS);
        EXPECT_STREQ(errorMessage[errorLevel], c.message);
        EXPECT_STREQ(errorWhere[errorLevel], "SCC_EFFECT::checkSCCParams(  )");
        EXPECT_FALSE(effect.viewHasCorrections());
    }
    // A count beyond the 40 corrections is refused and nothing is copied.
    for (int16_t count : {int16_t(41), int16_t(-1)}) {
        resetErrorState();
        SCC_EFFECT effect(SCC_EFFECT::newArgs());
        SCC_PARAMS p;
        p.count = count;
        // Range 1 differs from the 0 of a fresh body, so a copy made in spite of the refusal would
        // show in the first correction.
        p.corrections[0] = sccCorrection(1, 1, 10);
        effect.setParams(p);
        EXPECT_EQ(errorCode[errorLevel], ERR_SCC_PARAMS) << count;
        EXPECT_EQ(getInt16(effect.viewBody(), SCC_COUNT), 0);
        EXPECT_EQ(getInt32(effect.viewBody(), SCC_FIRST_CORRECTION), 0);
        // Cleared so that the error seen next can only come from the direct call of the check.
        resetErrorState();
        p.count = count;
        EXPECT_FALSE(SCC_EFFECT::checkSCCParams(p));
        EXPECT_EQ(errorCode[errorLevel], ERR_SCC_PARAMS);
    }
    resetErrorState();
}

// Count 3 copies three corrections; the others, and each correction's
// byte 29, keep the target's values; reserved fields are not compared.
TEST_F(SelectiveColor, ParameterCopyAndComparison)
{
    SCC_EFFECT a(SCC_EFFECT::newArgs());
    SCC_PARAMS p;
    p.count = 5;
    for (int32_t i = 0; i < 5; ++i)
        p.corrections[i] = sccCorrection(i, i % 4, int16_t(10 * i));
    a.setParams(p);
    p.count = 3;
    // Fills five entries though the count is 3, so that copying too many would overwrite the 3 and
    // the 40 left by the first list in entries 3 and 4.
    for (int32_t i = 0; i < 5; ++i)
        p.corrections[i] = sccCorrection(8, 2, -5);
    // The two reserved fields fare differently: this one is copied along with the correction,
    // while flagReserved, byte 29, is left behind and stays 0 in the target.
    p.corrections[0].reserved = 0xDEADBEEF;
    p.corrections[0].flagReserved = 0x77;
    a.setParams(p);
    const unsigned char *b = a.viewBody();
    EXPECT_EQ(getInt16(b, SCC_COUNT), 3);
    EXPECT_EQ(getInt32(b, SCC_FIRST_CORRECTION + 32 * 2), 8);
    EXPECT_EQ(getInt32(b, SCC_FIRST_CORRECTION + 32 * 3), 3);
    EXPECT_EQ(getInt16(b, SCC_FIRST_CORRECTION + 32 * 4 + 30), 40);
    EXPECT_EQ(getU32(b, SCC_FIRST_CORRECTION + 16), 0xDEADBEEFu);
    EXPECT_EQ(b[SCC_FIRST_CORRECTION + 29], 0);

    EFFECT *copy = nullptr;
    a.duplicate(&copy);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->viewType(), SCC_EFFECT_TYPE);
    EXPECT_TRUE(a.isEquivalent(copy));
    delete copy;
    // Each row names a byte whose lowest bit is flipped in an exact copy, and whether that must
    // make the effects unequal. Bytes 16 and 22 of a correction are reserved, and 32 * 3 starts
    // the fourth correction, which lies beyond the count of 3.
    const struct {
        int32_t offset;
        bool counts;
    } flips[] = {{SCC_FIRST_CORRECTION, true},           {SCC_FIRST_CORRECTION + 8, true},
                 {SCC_FIRST_CORRECTION + 20, true},      {SCC_FIRST_CORRECTION + 24, true},
                 {SCC_FIRST_CORRECTION + 28, true},      {SCC_FIRST_CORRECTION + 30, true},
                 {SCC_FIRST_CORRECTION + 16, false},     {SCC_FIRST_CORRECTION + 22, false},
                 {SCC_FIRST_CORRECTION + 32 * 3, false}, {SCC_COUNT, true}};
    for (const auto &f : flips) {
        SCC_EFFECT other(SCC_EFFECT::newArgs());
        a._copyTo(&other);
        other.viewBody()[f.offset] ^= 1;
        EXPECT_EQ(a.isEquivalent(&other), f.counts ? FALSE : TRUE) << "byte " << f.offset;
    }
    EXPECT_FALSE(a.isEquivalent(nullptr));
}

// With or without corrections every pixel comes back as it was, on both
// roads and at 1 and 4 threads.
TEST_F(SelectiveColor, PixelsPassUnchanged)
{
    for (int16_t count : {int16_t(0), int16_t(1)}) {
        SCC_PARAMS p;
        p.count = count;
        // Filled in for both counts; with count 0 the entry is present but not part of the list.
        p.corrections[0] = sccCorrection(2, 1, 50);
        expectRoadsMatchReference<SCC_EFFECT>([&](SCC_EFFECT *effect) { effect->setParams(p); },
                                              [](int32_t, int32_t c, int32_t) { return uint8_t(c); },
                                              "LW_SCC_SEED", 2381);
    }
}

TEST_F(SelectiveColor, OperationAndRecords)
{
    SCC_OP op;
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(op.viewType(), 243);
    EXPECT_EQ(op.viewKind(), 83);
    EXPECT_EQ(op.viewBodyBytes(), 204);
    EXPECT_EQ(op.viewAllRefCount(), 5);
    ASSERT_NE(op.viewOwnEffect(), nullptr);
    EXPECT_EQ(op.viewOwnEffect()->viewType(), 238);
    {
        MEM_PERS_FILE file;
        auto *stored = new SCC_OP();
        SCC_PARAMS p;
        p.count = 2;
        p.corrections[1] = sccCorrection(9, 2, 75, 60);
        p.corrections[1].customColor[2] = 0.25f;
        stored->setParams(p);
        stored->storeTree(&file);
        // The id is taken before the unloading, since from there on the object is reached only
        // through the file.
        const int32_t id = stored->viewObjectId();
        file.unloadObjects();
        const auto &fx = file.entities[file.entities[id].refs[4]];
        EXPECT_EQ(fx.classNumber, SCC_EFFECT_TYPE);
        // A record leaves out the first 4 bytes of the body, 1296 - 4 = 1292, so every body offset
        // used on it below is lowered by 4.
        ASSERT_EQ(fx.data.size(), 1292u);
        const size_t at = size_t(SCC_FIRST_CORRECTION + 32 - 4);
        EXPECT_EQ(getInt16(fx.data.data(), SCC_COUNT - 4), 2);
        EXPECT_EQ(getInt32(fx.data.data(), at), 9);
        EXPECT_EQ(getFloat(fx.data.data(), at + 12), 0.25f);
        EXPECT_EQ(getInt16(fx.data.data(), at + 20), 60);
        EXPECT_EQ(getInt16(fx.data.data(), at + 30), 75);
        PERS_OBJECT *loaded = nullptr;
        file.viewObject(id, &loaded);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        auto *back = dynamic_cast<SCC_OP *>(loaded);
        ASSERT_NE(back, nullptr);
        SCC_PARAMS r;
        GEOM_INTERP *interp = nullptr;
        back->viewParams(&interp, &r);
        EXPECT_EQ(r.count, 2);
        EXPECT_EQ(r.corrections[1].plate2change, 2);
        SCC_OP plain;
        EXPECT_FALSE(back->isEquivalent(&plain));
        file.unloadObjects();
    }
    // 41 is the first count too large, and 0xFFFF reads as -1 in the signed 16-bit field, so both
    // ends of the range are tried.
    for (uint16_t count : {uint16_t(41), uint16_t(0xFFFF)}) {
        resetErrorState();
        MEM_PERS_FILE file;
        auto *stored = new SCC_OP();
        stored->storeTree(&file);
        const int32_t id = stored->viewObjectId();
        file.unloadObjects();
        // Written straight into the stored record, because setParams refuses such a count and
        // could not produce it.
        putU16(file.entities[file.entities[id].refs[4]].data.data(), size_t(SCC_COUNT - 4), count);
        PERS_OBJECT *loaded = nullptr;
        file.viewObject(id, &loaded);
        EXPECT_EQ(errorCode[errorLevel], ERR_DAMAGED_OBJECT) << count;
        EXPECT_EQ(loaded, nullptr);
        resetErrorState();
        file.unloadObjects();
    }
}

}  // namespace scc_offsets
