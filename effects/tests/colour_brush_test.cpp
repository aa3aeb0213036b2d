// The colour brush: its rule on one pixel of each model, both roads over
// rows longer than a fixed work buffer would hold, its settings, copies,
// key frames and its record.
#include <gtest/gtest.h>

#include <string>

#include "editor/op_prototypes.h"
#include "effects/brighten_op.h"
#include "effects/effect_prototype_rows.h"
#include "effects/color_brush_effect.h"
#include "effects/tests/distortion_fixtures.h"
#include "effects/tests/op_fixtures.h"
#include "effects/tests/point_fixtures.h"
#include "effects/water_effect.h"
#include "foundation/byte_fields.h"
#include "platform/tests/temp_dir.h"

namespace {

class ColourBrush : public PointEffectTest {
protected:
    // The effect's factors derived as a perform derives them.
    void bind(COLOR_BRUSH_EFFECT &effect)
    {
        MEMORY_TEST_STORE *store = paintedStore(1, 1, OTYPE_RGBA, 1, 1, [](int32_t, int32_t) -> BYTES {
            return {255, 0, 0, 0};
        });
        effect.initEffect(store, OTYPE_RGBA);
        effect.endEffect();
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
    TEMP_DIR temp;
};

} // namespace

// One pixel of the model through the rule: amounts scale and clamp to
// alpha, a disabled channel keeps its value, the hue turns by degrees
// through whole-degree integers, and a hue shift of 0 leaves hue alone.
TEST_F(ColourBrush, RuleOnOnePixel)
{
    const struct {
        const char *name;
        int16_t model;
        int16_t amount[4];
        bool on[4];
        BYTES in, out;
    } cases[] = {
        {"red +50", 1, {50, 0, 0, 0}, {true, false, false, false}, {255, 100, 40, 30}, {255, 150, 40, 30}},
        {"red +50 clamped", 1, {50, 0, 0, 0}, {true, false, false, false}, {255, 200, 40, 30}, {255, 255, 40, 30}},
        {"clamped to alpha", 1, {50, 0, 0, 0}, {true, false, false, false}, {128, 100, 40, 30}, {128, 128, 40, 30}},
        {"-100 and below", 1, {-100, -150, 90, 0}, {true, true, false, false}, {255, 100, 40, 30}, {255, 0, 0, 30}},
        {"alpha 0", 1, {50, 50, 50, 0}, {true, true, true, false}, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"cmyk black", 12, {0, 0, 0, 10}, {false, false, false, true}, {255, 1, 2, 3, 100}, {255, 1, 2, 3, 110}},
        {"hue 180 from 0", 14, {180, 0, 0, 0}, {true, false, false, false}, {255, 0, 9, 9}, {255, 127, 9, 9}},
        {"hue 180 from 255", 14, {180, 0, 0, 0}, {true, false, false, false}, {255, 255, 9, 9}, {255, 126, 9, 9}},
        {"hue -180 from 0", 14, {-180, 0, 0, 0}, {true, false, false, false}, {255, 0, 9, 9}, {255, 127, 9, 9}},
        {"hue 0 untouched", 14, {0, 0, 0, 0}, {true, false, false, false}, {255, 200, 9, 9}, {255, 200, 9, 9}},
        {"hue off", 14, {90, 0, 0, 0}, {false, false, false, false}, {255, 200, 9, 9}, {255, 200, 9, 9}},
        {"hue far beyond", 14, {900, 0, 0, 0}, {true, false, false, false}, {255, 0, 9, 9}, {255, 127, 9, 9}},
        {"saturation", 14, {0, 50, -50, 0}, {false, true, true, false}, {255, 10, 100, 100}, {255, 10, 150, 50}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        COLOR_BRUSH_EFFECT effect(COLOR_BRUSH_EFFECT::newArgs());
        effect.setColorModel(c.model);
        for (int32_t k = 0; k < 4; ++k)
            effect.setChannel(k + 1, c.amount[k], c.on[k] ? TRUE : FALSE);
        ASSERT_NO_FATAL_FAILURE(bind(effect));
        BYTES p = c.in;
        effect.mapModelPixel(p.data());
        EXPECT_EQ(p, c.out);
    }
}

// A row of 400 pixels (more than 1500 bytes) changes whole on both roads;
// the block road leaves a pixel of alpha 0 as it was.  An HSB turn comes
// back as RGB.
TEST_F(ColourBrush, BothRoadsOverLongRows)
{
    const auto value = [](int32_t x, int32_t) -> BYTES {
        if (x == 7)
            return {0, 0, 0, 0};
        return {255, 100, 40, 30};
    };
    for (const bool on_runs : {false, true}) {
        SCOPED_TRACE(on_runs ? "vector road" : "block road");
        MEMORY_TEST_STORE *store = paintedStore(400, 2, OTYPE_RGBA, 64, 2, value);
        VECTOR_ROAD<COLOR_BRUSH_EFFECT> runs;
        COLOR_BRUSH_EFFECT blocks(COLOR_BRUSH_EFFECT::newArgs());
        store->effect(BBOX(0, 0, 399, 1), on_runs ? static_cast<EFFECT *>(&runs) : &blocks, 255);
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        for (int32_t x : {0, 374, 375, 399})
            EXPECT_EQ(pixelAt(store, x, 1), (BYTES{255, 150, 40, 30})) << x;
        EXPECT_EQ(pixelAt(store, 7, 0), (BYTES{0, 0, 0, 0}));
    }
    // Grey under a hue turn stays grey; red turned half way becomes cyan.
    MEMORY_TEST_STORE *store = paintedStore(2, 1, OTYPE_RGBA, 2, 1, [](int32_t x, int32_t) -> BYTES {
        return x == 0 ? BYTES{255, 90, 90, 90} : BYTES{255, 255, 0, 0};
    });
    COLOR_BRUSH_EFFECT hue(COLOR_BRUSH_EFFECT::newArgs());
    hue.setColorModel(14);
    hue.setChannel1(180, TRUE);
    store->effect(BBOX(0, 0, 1, 0), &hue, 255);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(pixelAt(store, 0, 0), (BYTES{255, 90, 90, 90}));
    const BYTES turned = pixelAt(store, 1, 0);
    EXPECT_EQ(turned[0], 255);
    EXPECT_LT(turned[1], 10);
    EXPECT_GT(turned[2], 240);
    EXPECT_GT(turned[3], 240);
}

// Settings through the operation; copies and comparisons only with a
// colour brush; the interpreter comes with the settings.
TEST_F(ColourBrush, OperationSettingsCopiesAndComparisons)
{
    COLOR_BRUSH_OP op;
    EXPECT_EQ(op.viewKind(), COLOR_BRUSH_OP_KIND);
    int32_t spacing = 0;
    op.viewDefaultSpacing(&spacing);
    EXPECT_EQ(spacing, 25);
    op.setAttribute(12);
    op.setModeWord(1);
    op.setChannel2(-20, TRUE);
    op.setChannel4(30, TRUE);
    GEOM_INTERP *interp = reinterpret_cast<GEOM_INTERP *>(&op);
    int16_t m = 0, w = 0, a[4] = {};
    Boolean on[4] = {};
    op.viewAttributes(&interp, &m, &w, &a[0], &a[1], &a[2], &a[3], &on[0], &on[1], &on[2], &on[3]);
    EXPECT_EQ(interp, nullptr);
    EXPECT_EQ((std::vector<int32_t>{m, w, a[0], a[1], a[2], a[3], on[0], on[1], on[2], on[3]}),
              (std::vector<int32_t>{12, 1, 50, -20, 0, 30, 1, 1, 0, 1}));

    COLOR_BRUSH_OP other;
    EXPECT_FALSE(op.isEquivalent(&other));
    op.copyTo(&other);
    EXPECT_TRUE(op.isEquivalent(&other));
    other.setModeWord(2);
    EXPECT_FALSE(op.isEquivalent(&other));
    WATER_OP water;
    op.copyTo(&water);
    EXPECT_FALSE(op.isEquivalent(&water));
    COLOR_BRUSH_EFFECT effect(COLOR_BRUSH_EFFECT::newArgs());
    WATER_EFFECT water_effect(WATER_EFFECT::newArgs());
    effect._copyTo(&water_effect);
    EXPECT_FALSE(effect.isEquivalent(&water_effect));
    EXPECT_FALSE(effect.isEquivalent(nullptr));
}

// Amounts rounded between key frames, on flags of either, the first's
// model.
TEST_F(ColourBrush, KeyFrames)
{
    const struct {
        int16_t from, to, expected;
    } cases[] = {{10, 20, 15}, {10, 11, 11}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.to);
        auto *a = new COLOR_BRUSH_EFFECT(COLOR_BRUSH_EFFECT::newArgs());
        auto *b = new COLOR_BRUSH_EFFECT(COLOR_BRUSH_EFFECT::newArgs());
        a->setChannel1(c.from, TRUE);
        a->setChannel3(0, FALSE);
        b->setColorModel(14);
        b->setChannel1(c.to, FALSE);
        b->setChannel3(0, TRUE);
        inKeyFrameFiles(temp, a, b, [&](NUMBERED_PERS_FILE &from, NUMBERED_PERS_FILE &to) {
            EXPECT_TRUE(a->interpolate(&from, &to, 0.5f));
            const COLOR_BRUSH_SETTINGS s = a->viewSettings();
            EXPECT_EQ(s.model, 1);
            EXPECT_EQ(s.amount[0], c.expected);
            EXPECT_TRUE(s.on[0]);
            EXPECT_TRUE(s.on[2]);
            EXPECT_FALSE(a->interpolate(&from, nullptr, 0.5f));
        });
    }
}

// The new records byte for byte; an unknown model is refused; a record of
// an older layout reads with model 0 and leaves pixels alone.
TEST_F(ColourBrush, Records)
{
    installEffectPrototypeRows();
    OP_PROTOTYPES::constructAll();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    expectStoredAndReadBack({"colour brush", [] { return static_cast<BRED_OP *>(new COLOR_BRUSH_OP()); },
                             COLOR_BRUSH_OP_TYPE, COLOR_BRUSH_OP_KIND, COLOR_BRUSH_EFFECT_TYPE, PROTO_COLOR_BRUSH,
                             {0, 0, 0x80, 0x3F, 0, 0, 0, 0, 1, 0, 1, 0, 50, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}, 0});
    OP_PROTOTYPES::destroyAll();

    // An unknown model (mode word 1 kept), a weight that is not a number.
    const auto make = [] { return static_cast<BRED_OP *>(new COLOR_BRUSH_OP()); };
    expectRecordRefused(make, 12 - 4, 0x00010063u);
    expectRecordRefused(make, 4 - 4, 0x7FC00000u);
    {
        MEM_PERS_FILE file;
        const int32_t id = storedAndUnloaded(file, new COLOR_BRUSH_OP());
        useLayout(file, {{COLOR_BRUSH_EFFECT_TYPE, 8, 0}});
        auto &effect = file.entities[file.entities[id].refs[4]];
        effect.data.resize(4);
        effect.size = 4;
        PERS_OBJECT *loaded = nullptr;
        file.viewObject(id, &loaded);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        auto *back = dynamic_cast<COLOR_BRUSH_OP *>(loaded);
        ASSERT_NE(back, nullptr);
        COLOR_BRUSH_EFFECT *widened = back->viewOwnEffect();
        EXPECT_EQ(widened->viewSettings().model, 0);
        MEMORY_TEST_STORE *store = paintedStore(2, 1, OTYPE_RGBA, 2, 1, [](int32_t, int32_t) -> BYTES {
            return {255, 100, 40, 30};
        });
        store->effect(BBOX(0, 0, 1, 0), widened, 255);
        EXPECT_FALSE(errorPending());
        EXPECT_EQ(pixelAt(store, 1, 0), (BYTES{255, 100, 40, 30}));
        file.unloadObjects();
    }
}
