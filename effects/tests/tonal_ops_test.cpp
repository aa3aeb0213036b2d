// The operations of the tonal point effects on the effect-operation
// pattern: their values, their setters and getters, their stored records
// (read back byte for byte, older records widened, damaged records
// refused), copies, key frames of their effects, and their prototype rows.
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

#include "editor/op_prototypes.h"
#include "effects/add_noise_effect.h"
#include "effects/brighten_op.h"
#include "effects/contrast_effect.h"
#include "effects/convert_to_bw_effect.h"
#include "effects/convert_to_gray_effect.h"
#include "effects/negative_effect.h"
#include "effects/posterize_effect.h"
#include "effects/tests/op_fixtures.h"
#include "effects/tests/point_fixtures.h"
#include "effects/video_color_effect.h"
#include "foundation/tests/numbered_pers_file.h"
#include "foundation/ty_path.h"
#include "platform/file_system.h"

namespace {

// One operation class: a new operation with its settings changed from the
// defaults, and the values of its pattern.
struct OP_CASE {
    const char *name;
    std::function<EFFECT_OP *()> make;
    int32_t type, kind, effectType, effectBody;
};

const OP_CASE OP_CASES[] = {
    {"contrast", [] { auto *op = new CONTRAST_OP(); op->setAmount(-0.4f); return static_cast<EFFECT_OP *>(op); },
     119, 23, 118, 12},
    {"negative", [] { return static_cast<EFFECT_OP *>(new NEGATIVE_OP()); }, 110, 22, 109, 12},
    {"video colour", [] { return static_cast<EFFECT_OP *>(new VIDEO_COLOR_OP()); }, 209, 51, 210, 12},
    {"add noise", [] { auto *op = new ADD_NOISE_OP(); op->setAmount(40); return static_cast<EFFECT_OP *>(op); },
     99, 16, 100, 16},
    {"threshold",
     [] {
         auto *op = new CONVERT_TO_BW_OP();
         op->setThreshold(77);
         HISTOGRAM_ARRAY *h = nullptr;
         op->viewOwnEffect()->viewHistogram(&h);
         h->viewTable(0).addCount(3, 41);
         h->viewTable(2).addCount(255, 7);
         // The array reaches the record when the effect changes it; here
         // the test changed it behind its back, so copy it over.
         CONVERT_TO_BW_EFFECT fresh(CONVERT_TO_BW_EFFECT::newArgs());
         op->viewOwnEffect()->_copyTo(&fresh);
         fresh._copyTo(op->viewOwnEffect());
         return static_cast<EFFECT_OP *>(op);
     },
     86, 12, 87, 4132},
    {"greyscale", [] { return static_cast<EFFECT_OP *>(new CONVERT_TO_GRAY_OP()); }, 140, 32, 139, 12},
    {"posterise",
     [] { auto *op = new POSTERIZE_OP(); op->setColorLevels(14, 6, 3, 9); return static_cast<EFFECT_OP *>(op); },
     83, 9, 56, 28},
};

class TonalOps : public PointEffectTest {};

} // namespace

TEST_F(TonalOps, ValuesOfTheClasses)
{
    for (const OP_CASE &c : OP_CASES) {
        std::unique_ptr<EFFECT_OP> op(c.make());
        ASSERT_FALSE(errorPending()) << c.name;
        EXPECT_EQ(op->viewType(), c.type) << c.name;
        EXPECT_EQ(op->viewKind(), c.kind) << c.name;
        EXPECT_EQ(op->viewBodyBytes(), 204) << c.name;
        EXPECT_EQ(op->viewAllRefCount(), 5) << c.name;
        EXPECT_TRUE(op->isEffect());
        ASSERT_NE(op->viewEffect(), nullptr) << c.name;
        EXPECT_EQ(op->viewEffect()->viewType(), c.effectType) << c.name;
        EXPECT_EQ(op->viewEffect()->viewBodyBytes(), c.effectBody) << c.name;
    }
}

TEST_F(TonalOps, SettersAndGetters)
{
    GEOM_INTERP *interp = reinterpret_cast<GEOM_INTERP *>(1);
    CONTRAST_OP contrast;
    float amount = 9.0f;
    contrast.viewAttributes(&interp, &amount);
    EXPECT_EQ(amount, 0.0f);
    EXPECT_EQ(interp, nullptr);
    contrast.setAmount(0.25f);
    contrast.viewAttributes(&interp, &amount);
    EXPECT_EQ(amount, 0.25f);

    ADD_NOISE_OP noise;
    EXPECT_EQ(noise.viewAmount(), 3);
    noise.setAmount(17);
    EXPECT_EQ(noise.viewOwnEffect()->viewPointMode(), 17);
    // Scaling the lens never takes the noise away: the amount is a level,
    // not a size, and stays as it was at every factor.
    for (float factor : {2.0f, 0.5f, 3.0f}) {
        noise.scale(factor, factor, FLOAT_POINT(0.0f, 0.0f));
        EXPECT_EQ(noise.viewAmount(), 17) << factor;
    }

    CONVERT_TO_BW_OP bw;
    int32_t level = 0;
    bw.viewAttributes(&interp, &level);
    EXPECT_EQ(level, 125);
    bw.setThreshold(300);
    bw.viewAttributes(&interp, &level);
    EXPECT_EQ(level, 300);
    EXPECT_EQ(bw.viewHistogramPointer(), nullptr);
    // Without a current picture a rebuild leaves the pointer alone.
    bw.viewHistogram(TRUE);
    EXPECT_EQ(bw.viewHistogramPointer(), nullptr);
    bw.viewHistogram(FALSE);
    HISTOGRAM_ARRAY *own = nullptr;
    bw.viewOwnEffect()->viewHistogram(&own);
    EXPECT_EQ(bw.viewHistogramPointer(), own);
    own->viewTable(1).addCount(9, 4);
    bw.clearHistogram();
    EXPECT_EQ(own->viewMaxCount(), 0);

    POSTERIZE_OP posterize;
    int32_t model = 0, l1 = 0, l2 = 0, l3 = 0;
    posterize.viewColorLevels(&interp, &model, &l1, &l2, &l3);
    EXPECT_EQ((std::array<int32_t, 4>{model, l1, l2, l3}), (std::array<int32_t, 4>{1, 4, 4, 4}));
    posterize.setColorLevels(7, 1, 2, 3);
    interp = reinterpret_cast<GEOM_INTERP *>(1);
    posterize.viewColorLevels(&interp, &model, &l1, &l2, &l3);
    EXPECT_EQ(errorCode[errorLevel], ERR_COLOR_MODEL_NOT_SET);
    EXPECT_STREQ(errorMessage[errorLevel], "Color Model not set");
    EXPECT_STREQ(errorWhere[errorLevel],
                 "POSTERIZE_EFFECT::viewColorLevels( int *mdl_type_ptr, \t\t\t\t\t\tlong *, long *, long *)");
    EXPECT_EQ(interp, reinterpret_cast<GEOM_INTERP *>(1));
    EXPECT_EQ(model, 1);
    resetErrorState();
}

// Store and read back: the operation and its effect, byte for byte;
// a copy (outside a duplication pass) is equivalent and has its own
// effect.
TEST_F(TonalOps, StoredReadBackAndCopied)
{
    for (const OP_CASE &c : OP_CASES) {
        SCOPED_TRACE(c.name);
        MEM_PERS_FILE file;
        EFFECT_OP *op = c.make();
        BRED_OP *copy = nullptr;
        op->duplicate(nullptr, &copy, nullptr);
        ASSERT_NE(copy, nullptr);
        EXPECT_TRUE(op->isEquivalent(copy));
        EXPECT_NE(op->viewEffect(), static_cast<EFFECT_OP *>(copy)->viewEffect());
        EFFECT *effect = op->viewEffect();
        const std::vector<unsigned char> record(effect->viewBody() + 4, effect->viewBody() + c.effectBody);
        const int32_t id = storedAndUnloaded(file, op);
        PERS_OBJECT *loaded = nullptr;
        file.viewObject(id, &loaded);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        auto *back = dynamic_cast<EFFECT_OP *>(loaded);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->viewType(), c.type);
        EFFECT *read = back->viewEffect();
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(std::vector<unsigned char>(read->viewBody() + 4, read->viewBody() + c.effectBody), record);
        EXPECT_TRUE(back->isEquivalent(copy));
        delete copy;
        file.unloadObjects();
    }
}

// The threshold's histogram travels with it: stored, read back, copied.
TEST_F(TonalOps, ThresholdHistogramTravels)
{
    MEM_PERS_FILE file;
    auto *op = static_cast<CONVERT_TO_BW_OP *>(OP_CASES[4].make());
    const int32_t id = storedAndUnloaded(file, op);
    PERS_OBJECT *loaded = nullptr;
    file.viewObject(id, &loaded);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    auto *back = dynamic_cast<CONVERT_TO_BW_OP *>(loaded);
    ASSERT_NE(back, nullptr);
    back->viewHistogram(FALSE);
    EXPECT_EQ(back->viewHistogramPointer()->viewTable(0).viewCount(3), 41);
    EXPECT_EQ(back->viewHistogramPointer()->viewTable(2).viewCount(255), 7);
    BRED_OP *copy = nullptr;
    back->duplicate(nullptr, &copy, nullptr);
    auto *bw = dynamic_cast<CONVERT_TO_BW_OP *>(copy);
    ASSERT_NE(bw, nullptr);
    EXPECT_EQ(bw->viewHistogramPointer(), nullptr);
    bw->viewHistogram(FALSE);
    EXPECT_EQ(*bw->viewHistogramPointer(), *back->viewHistogramPointer());
    // Equal thresholds with different histograms are equivalent.
    bw->clearHistogram();
    EXPECT_TRUE(bw->viewOwnEffect()->isEquivalent(back->viewOwnEffect()));
    delete copy;
    file.unloadObjects();
}

// Damaged records are refused with -4304 and no object: a weight that is
// not a number in every effect, a negative histogram count.
TEST_F(TonalOps, DamagedRecordsAreRefused)
{
    for (const OP_CASE &c : OP_CASES)
        for (int32_t damage = 0; damage < (c.effectType == CONVERT_TO_BW_EFFECT_TYPE ? 2 : 1); ++damage) {
            SCOPED_TRACE(std::string(c.name) + (damage ? " negative count" : " weight"));
            resetErrorState();
            MEM_PERS_FILE file;
            const int32_t id = storedAndUnloaded(file, c.make());
            auto &data = file.entities[file.entities[id].refs[4]].data;
            if (damage == 0)
                putU32(data.data(), 0, 0x7FC00000u);
            else
                putU32(data.data(), size_t(convert_to_bw_offsets::HISTOGRAM_RECORD - 4 + 8 + 1028 + 40), 0x80000000u);
            PERS_OBJECT *loaded = nullptr;
            file.viewObject(id, &loaded);
            EXPECT_EQ(errorCode[errorLevel], ERR_DAMAGED_OBJECT);
            EXPECT_EQ(loaded, nullptr);
            resetErrorState();
            file.unloadObjects();
        }
}

// Effects stored by an older layout, with no fields of their own, read
// with zeros: threshold 0 and no counts, seed 0, and a posterise model of
// 0, which its getter refuses.
TEST_F(TonalOps, OlderRecordsAreWidened)
{
    const struct {
        int32_t op;
        int32_t effectType;
    } cases[] = {{4, CONVERT_TO_BW_EFFECT_TYPE}, {3, ADD_NOISE_EFFECT_TYPE}, {6, POSTERIZE_EFFECT_TYPE}};
    for (const auto &c : cases) {
        SCOPED_TRACE(OP_CASES[c.op].name);
        MEM_PERS_FILE file;
        const int32_t id = storedAndUnloaded(file, OP_CASES[c.op].make());
        useLayout(file, {{c.effectType, 12, 0}});
        auto &effect = file.entities[file.entities[id].refs[4]];
        effect.data.resize(8);
        effect.size = 8;
        PERS_OBJECT *loaded = nullptr;
        file.viewObject(id, &loaded);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EFFECT *read = dynamic_cast<EFFECT_OP *>(loaded)->viewEffect();
        ASSERT_NE(read, nullptr);
        if (auto *bw = dynamic_cast<CONVERT_TO_BW_EFFECT *>(read)) {
            int32_t level = -1;
            bw->viewThreshold(&level);
            EXPECT_EQ(level, 0);
            HISTOGRAM_ARRAY *h = nullptr;
            bw->viewHistogram(&h);
            EXPECT_EQ(h->viewMaxCount(), 0);
        } else if (auto *noise = dynamic_cast<ADD_NOISE_EFFECT *>(read)) {
            EXPECT_EQ(noise->viewNoiseSeed(), 0);
            EXPECT_EQ(noise->viewAmount(), 40);
        } else {
            int32_t m = -1, l1 = -1, l2 = -1, l3 = -1;
            dynamic_cast<POSTERIZE_EFFECT *>(read)->viewColorLevels(&m, &l1, &l2, &l3);
            EXPECT_EQ(errorCode[errorLevel], ERR_COLOR_MODEL_NOT_SET);
            EXPECT_EQ(m, -1);
            resetErrorState();
        }
        file.unloadObjects();
    }
}

// Key frames: the same effect in two files.  Contrast in single precision;
// threshold truncated (100 to 111 and 111 to 100 both give 105 at half);
// noise truncated; posterise level counts rounded, the model the first's.
TEST_F(TonalOps, EffectsInterpolateBetweenKeyFrames)
{
    const struct {
        const char *name;
        std::function<POINT_EFFECT *(int32_t which)> make;
        float fraction;
        std::function<void(POINT_EFFECT *)> check;
    } cases[] = {
        {"contrast", [](int32_t w) { auto *e = new CONTRAST_EFFECT(CONTRAST_EFFECT::newArgs()); e->setPointWeight(w ? 0.6f : 0.2f); return static_cast<POINT_EFFECT *>(e); },
         0.25f, [](POINT_EFFECT *e) { EXPECT_EQ(e->viewPointWeight(), 0.2f + (0.6f - 0.2f) * 0.25f); }},
        {"threshold up", [](int32_t w) { auto *e = new CONVERT_TO_BW_EFFECT(CONVERT_TO_BW_EFFECT::newArgs()); e->setThreshold(w ? 111 : 100); return static_cast<POINT_EFFECT *>(e); },
         0.5f, [](POINT_EFFECT *e) { int32_t t = 0; static_cast<CONVERT_TO_BW_EFFECT *>(e)->viewThreshold(&t); EXPECT_EQ(t, 105); }},
        {"threshold down", [](int32_t w) { auto *e = new CONVERT_TO_BW_EFFECT(CONVERT_TO_BW_EFFECT::newArgs()); e->setThreshold(w ? 100 : 111); return static_cast<POINT_EFFECT *>(e); },
         0.5f, [](POINT_EFFECT *e) { int32_t t = 0; static_cast<CONVERT_TO_BW_EFFECT *>(e)->viewThreshold(&t); EXPECT_EQ(t, 105); }},
        {"noise", [](int32_t w) { auto *e = new ADD_NOISE_EFFECT(ADD_NOISE_EFFECT::newArgs()); e->setAmount(w ? 10 : 3); return static_cast<POINT_EFFECT *>(e); },
         0.5f, [](POINT_EFFECT *e) { EXPECT_EQ(static_cast<ADD_NOISE_EFFECT *>(e)->viewAmount(), 6); }},
        {"posterise", [](int32_t w) { auto *e = new POSTERIZE_EFFECT(POSTERIZE_EFFECT::newArgs()); if (w) e->setColorLevels(12, 9, 2, 100); else e->setColorLevels(1, 2, 2, 4); return static_cast<POINT_EFFECT *>(e); },
         0.5f, [](POINT_EFFECT *e) {
             int32_t m, l1, l2, l3;
             static_cast<POSTERIZE_EFFECT *>(e)->viewColorLevels(&m, &l1, &l2, &l3);
             EXPECT_EQ((std::array<int32_t, 4>{m, l1, l2, l3}), (std::array<int32_t, 4>{1, 6, 2, 52}));
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        POINT_EFFECT *a = c.make(0);
        inKeyFrameFiles(temp, a, c.make(1), [&](NUMBERED_PERS_FILE &from, NUMBERED_PERS_FILE &to) {
            EXPECT_TRUE(a->interpolate(&from, &to, c.fraction));
            c.check(a);
            EXPECT_FALSE(a->interpolate(&from, nullptr, c.fraction));
            EXPECT_FALSE(a->interpolate(&from, &to, std::nanf("")));
            EXPECT_FALSE(errorPending());
        });
    }
}
