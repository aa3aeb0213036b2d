// Equalise, the stored histogram, reduce, de-interlace and the water
// brush over small stores: what each writes where, what it leaves, their
// settings, copies and comparisons, and their records read back byte for
// byte, widened when older and refused when damaged.
#include <cmath>
#include <cstring>
#include <memory>

#include "editor/op_prototypes.h"
#include "effects/brighten_op.h"
#include "effects/effect_prototype_rows.h"
#include "effects/de_interlace_effect.h"
#include "effects/equalize_effect.h"
#include "effects/histogram_effect.h"
#include "effects/reduce_effect.h"
#include "effects/tests/distortion_fixtures.h"
#include "effects/tests/op_fixtures.h"
#include "effects/tests/point_fixtures.h"
#include "effects/water_effect.h"
#include "foundation/byte_fields.h"

namespace {

class AreaColourEffects : public PointEffectTest {
protected:
    // Runs the effect over `box` of the store and checks nothing is pending.
    static void runOver(PIX_STORE *store, const BBOX &box, EFFECT &effect)
    {
        store->effect(box, &effect, 255);
        EXPECT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    }
};

// Counts of one opaque grey level in every colour table.
HISTOGRAM_ARRAY oneLevelCounts(int32_t level, int32_t count)
{
    HISTOGRAM_ARRAY counts;
    counts.reset();
    for (int32_t t = 0; t < 3; ++t)
        counts.viewTable(t).addCount(level, count);
    return counts;
}

const STORED_OP_CASE AREA_COLOUR_OPS[] = {
    {"equalise", [] { return static_cast<BRED_OP *>(new EQUALIZE_OP()); }, 126, 30, 117, 22,
     {0, 0, 0x80, 0x3F, 0, 0, 0, 0}, 0},
    {"histogram", [] { return static_cast<BRED_OP *>(new HISTOGRAM_OP()); }, 244, 84, 239, 25,
     std::vector<unsigned char>(HISTOGRAM_ARRAY_RECORD_BYTES, 0), 0},
    {"reduce", [] { return static_cast<BRED_OP *>(new REDUCE_OP()); }, 88, 11, 80, 41, {2, 0, 0, 0, 0, 0, 0, 0}, 0},
    {"de-interlace", [] { return static_cast<BRED_OP *>(new DE_INTERLACE_OP()); }, 207, 50, 208, 15, {0, 0, 0, 0}, 0},
};

} // namespace

// One level counted maps that level and every level above it to 254 (the
// single-precision 1/255 makes the last step fall short of 255), every
// level below to 0; alpha stays, a half-transparent colour is taken at its
// level and multiplied back, alpha 0 stays as it was.  Without counts the
// effect changes nothing.
TEST_F(AreaColourEffects, EqualiseMapsEveryColourThroughOneTable)
{
    const auto value = [](int32_t x, int32_t) -> BYTES {
        switch (x) {
        case 0: return {255, 102, 102, 102};
        case 1: return {128, 64, 50, 0};  // levels 127, 99, 0
        case 2: return {0, 5, 6, 7};
        default: return {200, 200, 110, 80}; // levels 255, 140, 102
        }
    };
    const struct {
        const char *name;
        bool counted;
        BYTES expected;
    } cases[] = {
        {"counted", true, {255, 254, 254, 254, 128, 127, 0, 0, 0, 5, 6, 7, 200, 199, 199, 199}},
        {"no counts", false, {255, 102, 102, 102, 128, 64, 50, 0, 0, 5, 6, 7, 200, 200, 110, 80}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MEMORY_TEST_STORE *store = paintedStore(4, 1, OTYPE_RGBA, 2, 1, value);
        EQUALIZE_EFFECT equalise(EQUALIZE_EFFECT::newArgs());
        if (c.counted)
            equalise.equalizeFrom(oneLevelCounts(102, 10));
        EXPECT_EQ(equalise.hasMap(), c.counted);
        runOver(store, BBOX(0, 0, 3, 0), equalise);
        EXPECT_EQ(storeBytes(store, 4, 1), c.expected);
    }
    EQUALIZE_EFFECT equalise(EQUALIZE_EFFECT::newArgs());
    equalise.equalizeFrom(oneLevelCounts(0, 1));
    for (int32_t v : {0, 1, 128, 255})
        EXPECT_EQ(equalise.viewMapAt(v), 254) << v;
}

// Applying the stored histogram changes no pixel; two histogram effects are
// equivalent whatever they count, not with another class; copies carry the
// counts.
TEST_F(AreaColourEffects, HistogramEffectCarriesCountsOnly)
{
    MEMORY_TEST_STORE *store = paintedStore(6, 5, OTYPE_RGBA, 4, 4, rgbaAt);
    const BYTES before = storeBytes(store, 6, 5);
    HISTOGRAM_EFFECT histogram(HISTOGRAM_EFFECT::newArgs());
    histogram.setHistogram(oneLevelCounts(9, 3));
    runOver(store, BBOX(0, 0, 5, 4), histogram);
    EXPECT_EQ(storeBytes(store, 6, 5), before);
    EXPECT_EQ(getInt32(histogram.viewBody(), HISTOGRAM_EFFECT_ARRAY_AT + 8 + 1028 + 4 * 9), 3);

    HISTOGRAM_EFFECT empty(HISTOGRAM_EFFECT::newArgs());
    EQUALIZE_EFFECT equalise(EQUALIZE_EFFECT::newArgs());
    EXPECT_TRUE(histogram.isEquivalent(&empty));
    EXPECT_FALSE(histogram.isEquivalent(&equalise));
    EXPECT_FALSE(histogram.isEquivalent(nullptr));
    EFFECT *copy = nullptr;
    histogram.duplicate(&copy);
    ASSERT_NE(copy, nullptr);
    std::unique_ptr<EFFECT> owned(copy);
    EXPECT_TRUE(dynamic_cast<HISTOGRAM_EFFECT *>(copy)->viewHistogram() == histogram.viewHistogram());
    EXPECT_EQ(std::memcmp(copy->viewBody() + 4, histogram.viewBody() + 4, HISTOGRAM_ARRAY_RECORD_BYTES), 0);
    histogram.setToDefault();
    EXPECT_FALSE(errorPending());
}

// The pixel n times as far from the middle: factor 2 about (10, 10); a
// factor of 1 or less maps every pixel onto itself, on a store too.
TEST_F(AreaColourEffects, ReduceMapsFromFactorTimesAsFar)
{
    const struct {
        int32_t factor, x, y, sx, sy;
    } cases[] = {{2, 20, 10, 30, 10}, {2, 7, 13, 4, 16}, {3, 10, 10, 10, 10}, {1, 17, 3, 17, 3}, {0, 2, 19, 2, 19}};
    for (const auto &c : cases) {
        REDUCE_EFFECT reduce(REDUCE_EFFECT::newArgs());
        reduce.setFactor(c.factor);
        reduce.prepareForBox(BBOX(0, 0, 20, 20));
        float sx = 0.0f, sy = 0.0f;
        reduce._mapPixel(c.x, c.y, &sx, &sy);
        EXPECT_EQ(int32_t(sx), c.sx) << c.factor << " " << c.x;
        EXPECT_EQ(int32_t(sy), c.sy) << c.factor << " " << c.y;
    }
    {
        MEMORY_TEST_STORE *store = paintedStore(9, 7, OTYPE_RGBA, 4, 4, rgbaAt);
        const BYTES before = storeBytes(store, 9, 7);
        REDUCE_EFFECT reduce(REDUCE_EFFECT::newArgs());
        reduce.setFactor(1);
        runOver(store, BBOX(0, 0, 8, 6), reduce);
        EXPECT_EQ(storeBytes(store, 9, 7), before);
    }
    {
        MEMORY_TEST_STORE *store = paintedStore(21, 21, OTYPE_RGBA, 8, 8, rgbaAt);
        REDUCE_EFFECT reduce(REDUCE_EFFECT::newArgs());
        runOver(store, BBOX(0, 0, 20, 20), reduce);
        EXPECT_EQ(pixelAt(store, 12, 10), rgbaAt(14, 10));
        EXPECT_EQ(pixelAt(store, 10, 9), rgbaAt(10, 8));
    }
    REDUCE_EFFECT reduce(REDUCE_EFFECT::newArgs());
    MAGNIFY_EFFECT magnify(MAGNIFY_EFFECT::newArgs());
    REDUCE_EFFECT other(REDUCE_EFFECT::newArgs());
    EXPECT_FALSE(reduce.isEquivalent(&magnify));
    EXPECT_TRUE(reduce.isEquivalent(&other));
    other.setFactor(5);
    EXPECT_FALSE(reduce.isEquivalent(&other));
    REDUCE_OP op;
    op.setFactor(7);
    int32_t factor = 0;
    op.viewFactor(&factor);
    EXPECT_EQ(factor, 7);
    int16_t margin = 0;
    op.viewRenderedBBoxCode(&margin);
    EXPECT_EQ(margin, 64);
}

// Every row of the chosen field is replaced over the whole width: by its
// partner (the row below an even row, above an odd one) or by the average
// of its neighbours; a row with one neighbour in the area copies it, an
// area of one row stays.  Row values 255, 60, 0, 31: averaging 255 and 0
// gives 127.
TEST_F(AreaColourEffects, DeInterlaceReplacesTheChosenField)
{
    const uint8_t rows[] = {255, 60, 0, 31};
    const auto rowPixel = [](uint8_t v) { return BYTES{v, v, uint8_t(v / 2), 0}; };
    constexpr int32_t AVERAGE_0_2 = -1;
    constexpr int32_t AVERAGE_1_3 = -2;
    const struct {
        const char *name;
        int32_t height;
        Boolean interpolate, odd;
        std::vector<int32_t> from; // the row each row shows afterwards
    } cases[] = {
        {"one row, duplication", 1, FALSE, FALSE, {0}},
        {"one row, interpolation", 1, TRUE, TRUE, {0}},
        {"4 rows, duplication, even", 4, FALSE, FALSE, {1, 1, 3, 3}},
        {"4 rows, duplication, odd", 4, FALSE, TRUE, {0, 0, 2, 2}},
        {"3 rows, duplication, even", 3, FALSE, FALSE, {1, 1, 1}},
        {"3 rows, interpolation, even", 3, TRUE, FALSE, {1, 1, 1}},
        {"4 rows, interpolation, odd", 4, TRUE, TRUE, {0, AVERAGE_0_2, 2, 2}},
        {"4 rows, interpolation, even", 4, TRUE, FALSE, {1, 1, AVERAGE_1_3, 3}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MEMORY_TEST_STORE *store = paintedStore(5, 4, OTYPE_RGBA, 4, 4,
                                                [&](int32_t, int32_t y) { return rowPixel(rows[y]); });
        DE_INTERLACE_EFFECT effect(DE_INTERLACE_EFFECT::newArgs());
        effect.setParams(c.odd, c.interpolate);
        runOver(store, BBOX(0, 0, 4, c.height - 1), effect);
        for (int32_t y = 0; y < 4; ++y) {
            BYTES want = rowPixel(rows[y]);
            if (y < c.height) {
                const int32_t f = c.from[size_t(y)];
                if (f >= 0)
                    want = rowPixel(rows[f]);
                else {
                    const int32_t a = f == AVERAGE_0_2 ? 0 : 1;
                    const BYTES p = rowPixel(rows[a]), q = rowPixel(rows[a + 2]);
                    for (size_t k = 0; k < 4; ++k)
                        want[k] = uint8_t((p[k] + q[k]) / 2);
                }
            }
            for (int32_t x = 0; x < 5; ++x)
                EXPECT_EQ(pixelAt(store, x, y), want) << x << "," << y;
        }
    }
}

// The effect can be duplicated and copied; two choices compare and copy;
// the operation forwards both.
TEST_F(AreaColourEffects, DeInterlaceSettingsCopies)
{
    DE_INTERLACE_OP op;
    Boolean odd = TRUE, interpolate = TRUE;
    op.viewParams(&odd, &interpolate);
    EXPECT_FALSE(odd);
    EXPECT_FALSE(interpolate);
    op.setParams(TRUE, FALSE);
    op.viewParams(&odd, &interpolate);
    EXPECT_TRUE(odd);
    EXPECT_FALSE(interpolate);
    EXPECT_EQ(op.viewOwnEffect()->viewBody()[DE_INTERLACE_ODD_AT], 1);
    EXPECT_EQ(op.viewOwnEffect()->viewBody()[DE_INTERLACE_INTERPOLATE_AT], 0);

    EFFECT *copy = nullptr;
    op.viewOwnEffect()->duplicate(&copy);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    ASSERT_NE(copy, nullptr);
    std::unique_ptr<EFFECT> owned(copy);
    EXPECT_EQ(copy->viewType(), DE_INTERLACE_EFFECT_TYPE);
    EXPECT_TRUE(copy->isEquivalent(op.viewOwnEffect()));
    DE_INTERLACE_EFFECT plain(DE_INTERLACE_EFFECT::newArgs());
    EXPECT_FALSE(plain.isEquivalent(copy));
    copy->_copyTo(&plain);
    EXPECT_TRUE(plain.isEquivalent(copy));
    EXPECT_FALSE(plain.isEquivalent(nullptr));
}

// A plop becomes one colour: the first plop of a stroke the plain average
// (truncated), each later one mixed with the previous plop's colour; a
// restarted stroke forgets it; an empty plop paints nothing.
TEST_F(AreaColourEffects, WaterMixesEachPlopWithTheLast)
{
    // Columns 0-1 grey 100 and 201 (average 150), columns 2-3 grey 200.
    const auto value = [](int32_t x, int32_t) -> BYTES {
        const uint8_t g = x == 0 ? 100 : x == 1 ? 201 : 200;
        return {255, g, g, g};
    };
    const struct {
        const char *name;
        float mixture;
        uint8_t second;
    } cases[] = {{"mixture 0", 0.0f, 200}, {"mixture 0.5", 0.5f, 175}, {"mixture 1", 1.0f, 150}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MEMORY_TEST_STORE *store = paintedStore(4, 2, OTYPE_RGBA, 4, 2, value);
        WATER_EFFECT water(WATER_EFFECT::newArgs());
        water.setMixture(c.mixture);
        water.initForStroke();
        runOver(store, BBOX(0, 0, 1, 1), water);
        EXPECT_EQ(pixelAt(store, 0, 0), (BYTES{255, 150, 150, 150}));
        EXPECT_EQ(pixelAt(store, 1, 1), (BYTES{255, 150, 150, 150}));
        runOver(store, BBOX(0, 2, 3, 1), water);
        EXPECT_EQ(pixelAt(store, 3, 1), (BYTES{255, c.second, c.second, c.second}));
        EXPECT_EQ(water.viewMixedChannel(0), 255);
    }
    // 100 then 200 at one half: trunc(200 x 0.5 + 100 x 0.5) = 150.
    MEMORY_TEST_STORE *store = paintedStore(4, 1, OTYPE_RGBA, 4, 1, [](int32_t x, int32_t) -> BYTES {
        const uint8_t g = x < 2 ? 100 : 200;
        return {255, g, g, g};
    });
    WATER_EFFECT water(WATER_EFFECT::newArgs());
    water.initForStroke();
    runOver(store, BBOX(0, 0, 1, 0), water);
    runOver(store, BBOX(0, 2, 3, 0), water);
    EXPECT_EQ(pixelAt(store, 2, 0), (BYTES{255, 150, 150, 150}));
    // A new stroke starts from the plain average again.
    water.initForStroke();
    store->commit();
    runOver(store, BBOX(0, 0, 0, 0), water);
    EXPECT_EQ(pixelAt(store, 0, 0), (BYTES{255, 100, 100, 100}));
    // An empty plop: nothing averaged, nothing written, the colour kept.
    water.initEffect(store, OTYPE_RGBA);
    water.setAttributes(BBOX(0, 0, -1, -1), BBOX(0, 0, -1, -1), FALSE, FALSE);
    water._perform();
    water.endEffect();
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(water.viewMixedChannel(1), 100);
    EXPECT_EQ(storeBytes(store, 4, 1), (BYTES{255, 100, 100, 100, 255, 100, 100, 100, 255, 150, 150, 150, 255, 150, 150, 150}));
}

// The operation keeps the mixture in its record (0.5 when new), hands it to
// its effect, copies and compares it, and brushes with its own defaults.
TEST_F(AreaColourEffects, WaterOperationKeepsTheMixture)
{
    WATER_OP op;
    float mixture = 0.0f;
    op.viewMixture(&mixture);
    EXPECT_EQ(mixture, 0.5f);
    EXPECT_EQ(op.viewOwnEffect()->viewMixture(), 0.5f);
    EXPECT_EQ(op.viewBodyBytes(), WATER_OP_BODY_END);
    EXPECT_EQ(op.viewKind(), WATER_OP_KIND);
    int16_t brush[3] = {};
    op.viewDefaultBrush(&brush[0], &brush[1], &brush[2]);
    EXPECT_EQ((std::vector<int16_t>{brush[0], brush[1], brush[2]}), (std::vector<int16_t>{5, 0, 3}));
    int32_t spacing = 0;
    op.viewUserSpacing(&spacing);
    EXPECT_EQ(spacing, 10);
    op.setMixture(0.25f);
    EXPECT_EQ(op.viewOwnEffect()->viewMixture(), 0.25f);

    WATER_OP other;
    EXPECT_FALSE(op.isEquivalent(&other));
    op.copyTo(&other);
    other.viewMixture(&mixture);
    EXPECT_EQ(mixture, 0.25f);
    EXPECT_EQ(other.viewOwnEffect()->viewMixture(), 0.25f);
    EXPECT_TRUE(op.isEquivalent(&other));
    EQUALIZE_OP equalise;
    EXPECT_FALSE(op.isEquivalent(&equalise));
}

// Types, kinds, rows and new records, stored and read back byte for byte;
// the water operation's mixture at 204.
TEST_F(AreaColourEffects, NewOperationsStoredAndReadBack)
{
    installEffectPrototypeRows();
    OP_PROTOTYPES::constructAll();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    for (const auto &c : AREA_COLOUR_OPS)
        expectStoredAndReadBack(c);
    BRED_OP *proto = OP_PROTOTYPES::viewOp(PROTO_WATER);
    ASSERT_NE(proto, nullptr);
    EXPECT_EQ(proto->viewType(), WATER_OP_TYPE);
    OP_PROTOTYPES::destroyAll();

    MEM_PERS_FILE file;
    auto *water = new WATER_OP();
    water->setMixture(0.75f);
    const int32_t id = storedAndUnloaded(file, water);
    EXPECT_EQ(file.entities[id].data.size(), size_t(WATER_OP_BODY_END - 4));
    EXPECT_EQ(getFloat(file.entities[id].data.data(), WATER_OP_MIXTURE_AT - 4), 0.75f);
    EXPECT_TRUE(file.entities[file.entities[id].refs[4]].data.empty());
    PERS_OBJECT *loaded = nullptr;
    file.viewObject(id, &loaded);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    auto *back = dynamic_cast<WATER_OP *>(loaded);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->viewOwnEffect()->viewMixture(), 0.75f);
    file.unloadObjects();
}

// A negative stored count and a mixture that is not a number are refused;
// records stored before the later fields read with zeros.
TEST_F(AreaColourEffects, DamagedAndOlderRecords)
{
    expectRecordRefused(AREA_COLOUR_OPS[1].make, 4 + 4 * 17, 0xFFFFFFFFu);
    expectOpRecordRefused(new WATER_OP(), WATER_OP_MIXTURE_AT, 0x7FC00000u);
    {
        MEM_PERS_FILE file;
        const int32_t id = storedAndUnloaded(file, new WATER_OP());
        useLayout(file, {{WATER_OP_TYPE, 204, 5}});
        file.entities[id].data.resize(200);
        file.entities[id].size = 200;
        PERS_OBJECT *loaded = nullptr;
        file.viewObject(id, &loaded);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        auto *back = dynamic_cast<WATER_OP *>(loaded);
        ASSERT_NE(back, nullptr);
        float mixture = 1.0f;
        back->viewMixture(&mixture);
        EXPECT_EQ(mixture, 0.0f);
        EXPECT_EQ(back->viewOwnEffect()->viewMixture(), 0.0f);
        file.unloadObjects();
    }
    {
        MEM_PERS_FILE file;
        auto *op = new DE_INTERLACE_OP();
        op->setParams(TRUE, TRUE);
        const int32_t id = storedAndUnloaded(file, op);
        useLayout(file, {{DE_INTERLACE_EFFECT_TYPE, 4, 0}});
        auto &effect = file.entities[file.entities[id].refs[4]];
        effect.data.clear();
        effect.size = 0;
        PERS_OBJECT *loaded = nullptr;
        file.viewObject(id, &loaded);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        Boolean odd = TRUE, interpolate = TRUE;
        dynamic_cast<DE_INTERLACE_OP *>(loaded)->viewParams(&odd, &interpolate);
        EXPECT_FALSE(odd);
        EXPECT_FALSE(interpolate);
        file.unloadObjects();
    }
}
