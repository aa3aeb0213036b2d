// The effect brush and smudge: what the effect brush hands on to and asks
// of its carried operation, how it brackets strokes, its copies and its
// record; smudge's pick-up and mix over small stores.
#include <gtest/gtest.h>

#include "editor/op_prototypes.h"
#include "effects/brighten_op.h"
#include "effects/effect_prototype_rows.h"
#include "effects/smudge_effect.h"
#include "effects/stroke_effect_op.h"
#include "effects/tests/distortion_fixtures.h"
#include "effects/tests/op_fixtures.h"
#include "effects/tests/point_fixtures.h"
#include "effects/water_effect.h"
#include "effects/blur_sharpen_ops.h"
#include "geometry/brushes/ellipse_brush.h"
#include "foundation/byte_fields.h"

namespace {

class EffectBrushes : public PointEffectTest {
protected:
    static void dabOver(PIX_STORE *store, const BBOX &dab, SMUDGE_EFFECT &smudge)
    {
        store->effect(dab, &smudge, 255);
        store->commit();
        EXPECT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    }
};

// The effect brush with its data gathering open to the tests.
class OPEN_STROKE_EFFECT_OP : public STROKE_EFFECT_OP {
public:
    using STROKE_EFFECT_OP::_acqData;
};

SMUDGE_EFFECT *carriedSmudge(STROKE_EFFECT_OP &op)
{
    auto *smudge = dynamic_cast<SMUDGE_OP *>(op.viewEffectOp());
    return smudge != nullptr ? smudge->viewOwnEffect() : nullptr;
}

} // namespace

// 0.3 of the picture and 0.7 of the carried colour through the 16.16
// tables.
TEST_F(EffectBrushes, SmudgeMixesThroughItsTables)
{
    SMUDGE_EFFECT smudge(SMUDGE_EFFECT::newArgs());
    smudge.initForStroke();
    ASSERT_TRUE(smudge.isPickingUp());
    EXPECT_EQ(smudge.mixByte(200, 100), 200);
    MEMORY_TEST_STORE *store = paintedStore(1, 1, OTYPE_RGBA, 1, 1, [](int32_t, int32_t) -> BYTES {
        return {255, 0, 0, 0};
    });
    dabOver(store, BBOX(0, 0, 0, 0), smudge);
    ASSERT_FALSE(smudge.isPickingUp());
    const struct {
        uint8_t picture, carried, mixed;
    } cases[] = {{200, 100, 130}, {255, 0, 76}, {0, 255, 178}, {100, 100, 100}, {255, 255, 255}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.picture));
        EXPECT_EQ(smudge.mixByte(c.picture, c.carried), c.mixed);
    }
    smudge.termForStroke();
    EXPECT_FALSE(smudge.hasTables());
}

// The first dab picks the colour up and changes nothing; the next one
// lays the mix of what is there and what was carried; a dab half outside
// mixes with the edge repeated and writes only inside.  A dab outside a
// stroke does nothing.
TEST_F(EffectBrushes, SmudgeDabsAlongAStroke)
{
    MEMORY_TEST_STORE *store = paintedStore(4, 1, OTYPE_RGBA, 4, 1, [](int32_t x, int32_t) -> BYTES {
        const uint8_t v = x < 2 ? 100 : 200;
        return {255, v, v, v};
    });
    const BYTES before = storeBytes(store, 4, 1);
    SMUDGE_EFFECT smudge(SMUDGE_EFFECT::newArgs());
    dabOver(store, BBOX(0, 0, 1, 0), smudge);
    EXPECT_EQ(storeBytes(store, 4, 1), before);
    smudge.initForStroke();
    dabOver(store, BBOX(0, 0, 1, 0), smudge);
    EXPECT_EQ(storeBytes(store, 4, 1), before);
    // Carried 100 over picture 200: 130; alpha 255 stays.
    dabOver(store, BBOX(0, 2, 3, 0), smudge);
    EXPECT_EQ(pixelAt(store, 2, 0), (BYTES{255, 130, 130, 130}));
    EXPECT_EQ(pixelAt(store, 3, 0), (BYTES{255, 130, 130, 130}));
    EXPECT_EQ(pixelAt(store, 1, 0), (BYTES{255, 100, 100, 100}));
    // Half outside on the right: the carried 130s over 130 and the
    // repeated edge 130; the store's width is kept.
    dabOver(store, BBOX(0, 3, 4, 0), smudge);
    EXPECT_EQ(pixelAt(store, 3, 0), (BYTES{255, 130, 130, 130}));
    EXPECT_FALSE(errorPending());
    // A larger dab picks up again.
    smudge.initEffect(store, OTYPE_RGBA);
    smudge.setAttributes(BBOX(0, 0, 3, 0), BBOX(0, 0, 3, 0), FALSE, FALSE);
    EXPECT_TRUE(smudge.isPickingUp());
    EXPECT_EQ(smudge.viewCapacity(), 4u);
    smudge.endEffect();
    smudge.termForStroke();
}

// Half outside on the left: the outside pixel repeats the first inside
// one, so a dab over two colours mixes each with its own carried colour.
TEST_F(EffectBrushes, SmudgeRepeatsTheEdgeOutsideTheStore)
{
    MEMORY_TEST_STORE *store = paintedStore(2, 1, OTYPE_RGBA, 2, 1, [](int32_t x, int32_t) -> BYTES {
        const uint8_t v = x == 0 ? 0 : 255;
        return {255, v, v, v};
    });
    SMUDGE_EFFECT smudge(SMUDGE_EFFECT::newArgs());
    smudge.initForStroke();
    dabOver(store, BBOX(0, -1, 0, 0), smudge);   // carries 0, 0
    dabOver(store, BBOX(0, 0, 1, 0), smudge);    // 0 under 0, 255 under 0
    EXPECT_EQ(pixelAt(store, 0, 0), (BYTES{255, 0, 0, 0}));
    EXPECT_EQ(pixelAt(store, 1, 0), (BYTES{255, 76, 76, 76}));
    smudge.termForStroke();
}

// Without a carried operation the brush answers with its own values
// (column 9, spacing 100); with one, with the carried operation's, and
// its setters reach both.  Unless told to keep them, the carried
// operation takes the brush's user values when it is set.
TEST_F(EffectBrushes, EffectBrushHandsItsSettingsOn)
{
    STROKE_EFFECT_OP op;
    EXPECT_EQ(op.viewKind(), STROKE_EFFECT_OP_KIND);
    EXPECT_EQ(op.viewType(), STROKE_EFFECT_OP_TYPE);
    EXPECT_EQ(op.viewBodyBytes(), 204);
    EXPECT_EQ(op.viewAllRefCount(), 5);
    int16_t b[3] = {};
    op.viewUserBrush(&b[0], &b[1], &b[2]);
    EXPECT_EQ((std::vector<int16_t>{b[0], b[1], b[2]}), (std::vector<int16_t>{9, 0, 2}));
    int32_t spacing = 0;
    op.viewDefaultSpacing(&spacing);
    EXPECT_EQ(spacing, 100);

    for (const Boolean keep : {TRUE, FALSE}) {
        SCOPED_TRACE(int(keep));
        SMUDGE_OP smudge;
        op.setUserOpacity(0.5f);
        op.setEffectOp(&smudge, keep);
        op.viewUserBrush(&b[0], &b[1], &b[2]);
        op.viewUserSpacing(&spacing);
        float opacity = 0.0f;
        op.viewUserOpacity(&opacity);
        if (keep) {
            EXPECT_EQ((std::vector<int16_t>{b[0], b[1], b[2]}), (std::vector<int16_t>{4, 0, 3}));
            EXPECT_EQ(spacing, 10);
            EXPECT_EQ(opacity, 1.0f);
        } else {
            EXPECT_EQ((std::vector<int16_t>{b[0], b[1], b[2]}), (std::vector<int16_t>{9, 0, 2}));
            EXPECT_EQ(spacing, 100);
            EXPECT_EQ(opacity, 0.5f);
        }
        op.setUserSpacing(33);
        smudge.viewUserSpacing(&spacing);
        EXPECT_EQ(spacing, 33);
        op.setEffectOp(nullptr, TRUE);
        op.viewUserSpacing(&spacing);
        EXPECT_EQ(spacing, 33);
        op.setUserSpacing(100);
    }
}

// 0.5 of the brush times 0.5 of the carried operation.
TEST_F(EffectBrushes, EffectBrushOpacityTimesTheCarriedOne)
{
    OPEN_STROKE_EFFECT_OP op;
    BLUR_OP blur;
    blur.setOpacity(0.5f);
    op.setOpacity(0.5f);
    op.setEffectOp(&blur, TRUE);
    op._acqData();
    float opacity = 0.0f;
    op.viewOpacity(&opacity);
    EXPECT_EQ(opacity, 0.25f);
    op.setEffectOp(nullptr, TRUE);
}

// A blur on a 128 x 128 brush is laid over the whole stroke, on 128 x 129
// plop by plop, and the flag stays; smudge and water always plop by plop.
TEST_F(EffectBrushes, EffectBrushChoosesPlopByPlop)
{
    BLUR_OP blur;
    SMUDGE_OP smudge;
    WATER_OP water;
    const struct {
        const char *name;
        BRED_OP *carried;
        float w, h;
        bool byPlop;
    } cases[] = {
        {"blur 128 x 128", &blur, 128, 128, false}, {"blur 128 x 129", &blur, 128, 129, true},
        {"smudge", &smudge, 4, 4, true},          {"water", &water, 4, 4, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        STROKE_EFFECT_OP op;
        op.setEffectOp(c.carried, TRUE);
        ELLIPSE_BRUSH brush(ELLIPSE_BRUSH::newArgs());
        brush.setSize(c.w, c.h);
        EXPECT_EQ(bool(op.laysPlopByPlop(&brush)), c.byPlop);
        EXPECT_EQ(bool(brush.isOnePlopAtATime()), c.byPlop);
        if (c.byPlop) {
            STROKE_EFFECT_OP small;
            small.setEffectOp(&blur, TRUE);
            brush.setSize(2, 2);
            small.laysPlopByPlop(&brush);
            EXPECT_TRUE(brush.isOnePlopAtATime());
        }
        op.setEffectOp(nullptr, TRUE);
    }
}

// Every stroke opens the carried effect's stroke; an end or an abort
// closes it, so smudge's tables never outlive the stroke.
TEST_F(EffectBrushes, EffectBrushBracketsEveryStroke)
{
    for (const bool aborted : {false, true}) {
        SCOPED_TRACE(aborted ? "aborted" : "ended");
        STROKE_EFFECT_OP op;
        SMUDGE_OP smudge;
        op.setEffectOp(&smudge, TRUE);
        GEOM_COMP *shape = nullptr;
        op.noteConstructionBegin(LONG_POINT{0, 0}, &shape);
        EXPECT_TRUE(carriedSmudge(op)->hasTables());
        EXPECT_TRUE(op.isStrokeOpen());
        if (aborted)
            op.noteConstructionAbort();
        else
            op.noteConstructionEnd();
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_FALSE(carriedSmudge(op)->hasTables());
        EXPECT_FALSE(op.isStrokeOpen());
        op.setEffectOp(nullptr, TRUE);
    }
}

// Copies go only into another effect brush: another operation's slot 5 is
// not a carried operation.  A copy made for a picture owns a duplicate of
// the carried operation; one that already carries one gets its settings.
TEST_F(EffectBrushes, EffectBrushCopiesOnlyIntoItsOwnClass)
{
    SMUDGE_OP smudge;
    STROKE_EFFECT_OP op;
    op.setEffectOp(&smudge, TRUE);
    WATER_OP water;
    EFFECT *water_effect = water.viewEffect();
    op._copyTo(&water);
    EXPECT_EQ(water.viewEffect(), water_effect);

    BRED_OP *copy = nullptr;
    Boolean is_new = FALSE;
    op.duplicate(nullptr, &copy, &is_new);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    ASSERT_NE(copy, nullptr);
    auto *stroke_copy = dynamic_cast<STROKE_EFFECT_OP *>(copy);
    ASSERT_NE(stroke_copy, nullptr);
    EXPECT_TRUE(is_new);
    EXPECT_TRUE(stroke_copy->isRecorded());
    ASSERT_NE(stroke_copy->viewEffectOp(), nullptr);
    EXPECT_NE(stroke_copy->viewEffectOp(), &smudge);
    EXPECT_EQ(stroke_copy->viewEffectOp()->viewKind(), SMUDGE_OP_KIND);
    EXPECT_TRUE(op.isEquivalent(copy));
    STROKE_EFFECT_OP bare;
    EXPECT_FALSE(op.isEquivalent(&bare));
    op.setEffectOp(nullptr, TRUE);
    delete copy;
}

// A recorded copy of a water stroke, made as recording makes it, keeps the
// stroke's mixture in its record and in its effect; so does the copy of
// a water operation alone.
TEST_F(EffectBrushes, WaterCopiesKeepTheMixture)
{
    WATER_OP water;
    water.setMixture(0.3f);
    STROKE_EFFECT_OP op;
    op.setEffectOp(&water, TRUE);
    BRED_OP *copy = nullptr;
    op.duplicate(nullptr, &copy, nullptr);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    auto *stroke_copy = dynamic_cast<STROKE_EFFECT_OP *>(copy);
    ASSERT_NE(stroke_copy, nullptr);
    auto *carried = dynamic_cast<WATER_OP *>(stroke_copy->viewEffectOp());
    ASSERT_NE(carried, nullptr);
    float mixture = -1.0f;
    carried->viewMixture(&mixture);
    EXPECT_FLOAT_EQ(mixture, 0.3f);
    EXPECT_FLOAT_EQ(carried->viewOwnEffect()->viewMixture(), 0.3f);
    EXPECT_TRUE(carried->isEquivalent(&water));
    op.setEffectOp(nullptr, TRUE);
    delete copy;

    BRED_OP *alone = nullptr;
    water.duplicate(nullptr, &alone, nullptr);
    ASSERT_NE(alone, nullptr);
    mixture = -1.0f;
    dynamic_cast<WATER_OP *>(alone)->viewMixture(&mixture);
    EXPECT_FLOAT_EQ(mixture, 0.3f);
    delete alone;
}

// The record: the painting base's 204 bytes and five references, the
// carried operation in the fifth; a fifth reference that is not an
// operation is refused.  The prototype rows make effect brushes and smudge.
TEST_F(EffectBrushes, EffectBrushRecords)
{
    installEffectPrototypeRows();
    OP_PROTOTYPES::constructAll();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    for (int32_t row : {PROTO_STROKE_EFFECT, PROTO_WATER_STROKE, PROTO_SMUDGE_STROKE})
        EXPECT_EQ(OP_PROTOTYPES::viewOp(row)->viewType(), STROKE_EFFECT_OP_TYPE);
    EXPECT_EQ(OP_PROTOTYPES::viewOp(PROTO_SMUDGE)->viewType(), SMUDGE_OP_TYPE);
    expectStoredAndReadBack({"smudge", [] { return static_cast<BRED_OP *>(new SMUDGE_OP()); }, SMUDGE_OP_TYPE,
                             SMUDGE_OP_KIND, SMUDGE_EFFECT_TYPE, PROTO_SMUDGE, {}, 0});
    OP_PROTOTYPES::destroyAll();

    {
        MEM_PERS_FILE file;
        auto *op = new STROKE_EFFECT_OP();
        op->setRecorded(TRUE);
        op->setEffectOp(new SMUDGE_OP(), TRUE);
        const int32_t id = storedAndUnloaded(file, op);
        EXPECT_EQ(file.entities[id].data.size(), size_t(200));
        ASSERT_EQ(file.entities[id].refs.size(), size_t(5));
        const int32_t carried = file.entities[id].refs[4];
        EXPECT_EQ(file.entities[carried].classNumber, SMUDGE_OP_TYPE);
        const int32_t effect = file.entities[carried].refs[4];
        EXPECT_EQ(file.entities[effect].classNumber, SMUDGE_EFFECT_TYPE);
        EXPECT_TRUE(file.entities[effect].data.empty());
        PERS_OBJECT *loaded = nullptr;
        file.viewObject(id, &loaded);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        auto *back = dynamic_cast<STROKE_EFFECT_OP *>(loaded);
        ASSERT_NE(back, nullptr);
        ASSERT_NE(carriedSmudge(*back), nullptr);
        file.unloadObjects();

        // The carried reference pointed at the smudge effect.
        file.entities[id].refs[4] = effect;
        loaded = nullptr;
        file.viewObject(id, &loaded);
        EXPECT_EQ(errorCode[errorLevel], ERR_DAMAGED_OBJECT);
        EXPECT_EQ(loaded, nullptr);
        resetErrorState();
        file.unloadObjects();
        resetErrorState();
    }
}
