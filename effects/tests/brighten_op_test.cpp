// The brightness operations on the effect-operation pattern: their values,
// their stored records (store and read back, older records widened,
// damaged records refused), copies within and outside a duplication pass,
// and a lens with a brighten operation replayed over a real picture.
#include "effects/blur_sharpen_ops.h"
#include "effects/brighten_op.h"
#include "effects/effect_prototype_rows.h"

#include <cmath>
#include <cstring>

#include "editor/op_prototypes.h"
#include "editor/session.h"
#include "effects/tests/op_fixtures.h"
#include "effects/tests/point_fixtures.h"
#include "foundation/byte_fields.h"
#include "foundation/pers_object_table.h"
#include "foundation/pers_types.h"
#include "foundation/tests/mem_pers_file.h"
#include "geometry/rectangle.h"
#include "paint/fill_interp.h"
#include "picture/objects/lens.h"
#include "picture/objects/op_layer.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/region.h"
#include "picture/picture/picture.h"
#include "pixels/color.h"

// Inside the namespace whose names the cases use: they come first,
// whatever other test files compiled with this one open.
namespace brighten_offsets {
namespace {

class BrightenOp : public PointEffectTest {
protected:
    static BRIGHTEN_EFFECT *effectOf(EFFECT_OP *op) { return dynamic_cast<BRIGHTEN_EFFECT *>(op->viewEffect()); }
};

} // namespace

// The values of the two classes: types, kinds, the amount conversions, the
// zone levels of a new operation and the brush triples.
TEST_F(BrightenOp, ValuesOfTheTwoClasses)
{
    BRIGHTEN_OP brighten;
    DARKEN_OP darken;
    ASSERT_FALSE(errorPending());
    const struct {
        EFFECT_OP *op;
        int32_t type, kind, zoneLevel, level20;
    } cases[] = {{&brighten, 84, 6, 120, 120}, {&darken, 85, 7, 80, 80}};
    for (const auto &c : cases) {
        EXPECT_EQ(c.op->viewType(), c.type);
        EXPECT_EQ(c.op->viewKind(), c.kind);
        EXPECT_EQ(c.op->viewBodyBytes(), 204);
        EXPECT_EQ(c.op->viewAllRefCount(), 5);
        EXPECT_TRUE(c.op->isEffect());
        BRIGHTEN_ZONES zones;
        effectOf(c.op)->viewZones(&zones);
        EXPECT_EQ(zones.shadowLevel, c.zoneLevel);
        EXPECT_EQ(zones.highlightLevel, c.zoneLevel);
        int16_t column = 0, category = 0, row = 0;
        c.op->viewDefaultBrush(&column, &category, &row);
        EXPECT_EQ((std::array<int, 3>{column, category, row}), (std::array<int, 3>{7, 0, 4}));
        c.op->viewUserBrush(&column, &category, &row);
        EXPECT_EQ((std::array<int, 3>{column, category, row}), (std::array<int, 3>{7, 0, 4}));
    }
    brighten.setAmount(20);
    darken.setAmount(20);
    EXPECT_EQ(effectOf(&brighten)->viewLevel(), 120);
    EXPECT_EQ(effectOf(&darken)->viewLevel(), 80);
    EXPECT_FALSE(effectOf(&brighten)->viewAutoZones());
    GEOM_INTERP *interp = reinterpret_cast<GEOM_INTERP *>(1);
    int32_t amount = 0;
    darken.viewAttributes(&interp, &amount);
    EXPECT_EQ(interp, nullptr);
    EXPECT_EQ(amount, 20);
    darken.setShadowAmount(30);
    darken.setMidtoneAmount(-10);
    darken.setHighlightAmount(0);
    darken.setLowThreshold(60);
    darken.setHighThreshold(200);
    int16_t zone, low, high;
    int32_t shadow, midtone, highlight;
    darken.viewZoneAttributes(&zone, &low, &high, &shadow, &midtone, &highlight);
    EXPECT_EQ((std::array<int, 6>{zone, low, high, shadow, midtone, highlight}),
              (std::array<int, 6>{1, 60, 200, 30, -10, 0}));
    BRIGHTEN_ZONES stored;
    effectOf(&darken)->viewZones(&stored);
    EXPECT_EQ(stored.shadowLevel, 70);
    EXPECT_EQ(stored.midtoneLevel, 110);
}

// Operations of different classes whose effects hold equal values are not
// equivalent; copyTo into another kind copies nothing.
TEST_F(BrightenOp, EquivalenceAndCopiesKeepToTheirClass)
{
    BRIGHTEN_OP brighten;
    DARKEN_OP darken;
    effectOf(&darken)->setDefaultLevels(BRIGHTEN_OP_KIND);
    ASSERT_TRUE(effectOf(&brighten)->isEquivalent(effectOf(&darken)));
    EXPECT_FALSE(brighten.isEquivalent(&darken));
    BRIGHTEN_OP other;
    EXPECT_TRUE(brighten.isEquivalent(&other));
    other.setAmount(55);
    EXPECT_FALSE(brighten.isEquivalent(&other));
    darken.setAmount(40);
    brighten.copyTo(&darken);
    EXPECT_EQ(effectOf(&darken)->viewLevel(), 60);
    other.copyTo(&brighten);
    EXPECT_TRUE(brighten.isEquivalent(&other));
    EXPECT_FALSE(brighten.isEquivalent(nullptr));
}

// Outside a duplication pass every copy is new; inside one the same copy
// comes back for the same operation, made once.
TEST_F(BrightenOp, DuplicateInAndOutOfAPass)
{
    BRIGHTEN_OP op;
    op.setAmount(33);
    BRED_OP *first = nullptr;
    BRED_OP *second = nullptr;
    Boolean created = FALSE;
    op.duplicate(nullptr, &first, &created);
    EXPECT_TRUE(created);
    op.duplicate(nullptr, &second, nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    EXPECT_TRUE(op.isEquivalent(first));
    EXPECT_TRUE(dynamic_cast<GRAPHIST_GI_OP *>(first)->isRecorded());
    EXPECT_NE(effectOf(&op), effectOf(dynamic_cast<EFFECT_OP *>(first)));
    delete first;
    delete second;

    MEM_PERS_FILE file;
    auto *stored = new BRIGHTEN_OP();
    file.storeObject(stored); // gives the operation an object id
    PERS_OBJECT::beginEntityTable(8);
    BRED_OP *a = nullptr;
    BRED_OP *b = nullptr;
    Boolean made_a = FALSE, made_b = TRUE;
    stored->duplicate(nullptr, &a, &made_a);
    stored->duplicate(nullptr, &b, &made_b);
    EXPECT_EQ(PERS_OBJECT::entityTableCount(), 1);
    PERS_OBJECT::endEntityTable();
    EXPECT_TRUE(made_a);
    EXPECT_FALSE(made_b);
    EXPECT_EQ(a, b);
    delete a;
    file.unloadObjects();
}

namespace {

// An effect operation whose copying fails on demand, counting its live
// objects: a failed duplicate must delete only a copy it made itself.
class COPY_FAULT_OP final : public EFFECT_OP_OF<COPY_FAULT_OP, BRIGHTEN_EFFECT> {
public:
    static constexpr int32_t TYPE = BRIGHTEN_OP_TYPE;
    static constexpr int32_t KIND = BRIGHTEN_OP_KIND;
    static constexpr const char *W_CONSTRUCTOR = "COPY_FAULT_OP::COPY_FAULT_OP()";
    static constexpr const char *W_DUPLICATE = "COPY_FAULT_OP::duplicate( OP_RASTER_MGR *, BRED_OP ** )";
    COPY_FAULT_OP() : EFFECT_OP_OF(newArgs()) { ++live; }
    explicit COPY_FAULT_OP(const ImplConstr &args) : EFFECT_OP_OF(args) { ++live; }
    ~COPY_FAULT_OP() override { --live; }
    void _copyTo(BRED_OP *other) override
    {
        if (failCopies)
            reportInvalidInvocation("COPY_FAULT_OP::_copyTo( BRED_OP * )");
        else
            EFFECT_OP_OF::_copyTo(other);
    }
    static inline int32_t live = 0;
    static inline bool failCopies = false;
};

} // namespace

// A duplicate whose copying fails deletes the copy it made, and leaves the
// copy a duplication pass handed it (made by an earlier ask) alive and
// registered; the out-pointer keeps its value either way.
TEST_F(BrightenOp, AFailedDuplicateDeletesOnlyItsOwnCopy)
{
    MEM_PERS_FILE file;
    auto *stored = new COPY_FAULT_OP();
    file.storeObject(stored);
    const int32_t before = COPY_FAULT_OP::live;
    for (const bool in_pass : {false, true}) {
        SCOPED_TRACE(in_pass ? "a copy the pass handed over" : "a copy of its own");
        BRED_OP *earlier = nullptr;
        if (in_pass) {
            PERS_OBJECT::beginEntityTable(8);
            stored->duplicate(nullptr, &earlier, nullptr);
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
            ASSERT_NE(earlier, nullptr);
        }
        const int32_t alive = COPY_FAULT_OP::live;
        COPY_FAULT_OP::failCopies = true;
        BRED_OP *sentinel = reinterpret_cast<BRED_OP *>(&file);
        BRED_OP *copy = sentinel;
        stored->duplicate(nullptr, &copy, nullptr);
        COPY_FAULT_OP::failCopies = false;
        EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION);
        resetErrorState();
        EXPECT_EQ(copy, sentinel);
        EXPECT_EQ(COPY_FAULT_OP::live, alive);
        if (in_pass) {
            PERS_OBJECT *registered = nullptr;
            int32_t entity = -1;
            EXPECT_TRUE(PERS_OBJECT::viewEntityCopy(stored->viewObjectId(), &registered, &entity));
            EXPECT_EQ(registered, earlier);
            EXPECT_EQ(earlier->viewKind(), BRIGHTEN_OP_KIND);
            PERS_OBJECT::endEntityTable();
            delete earlier;
        }
        EXPECT_EQ(COPY_FAULT_OP::live, before);
    }
    file.unloadObjects();
}

// Store and read back: the operation, its effect in slot 5 and the
// effect's record byte for byte.
TEST_F(BrightenOp, StoredAndReadBack)
{
    MEM_PERS_FILE file;
    auto *op = new DARKEN_OP();
    op->setAmount(15);
    BRIGHTEN_EFFECT *effect = effectOf(op);
    effect->setZone(2);
    effect->setLowThreshold(-3);
    effect->setHighThreshold(250);
    effect->setPointWeight(0.5f);
    effect->setPointMode(-7);
    const int32_t id = storedAndUnloaded(file, op);
    const int32_t effect_id = file.entities[id].refs[4];
    // The effect's stored data (from body offset 4): weight, mode, zone,
    // thresholds, level, zone levels, switch and padding.
    const std::vector<unsigned char> expected = {
        0x00, 0x00, 0x00, 0x3F, 0xF9, 0xFF, 0xFF, 0xFF, 0x02, 0x00, 0xFD, 0xFF,
        0xFA, 0x00, 0x55, 0x00, 0x50, 0x00, 0x50, 0x00, 0x50, 0x00, 0x00, 0x00};
    EXPECT_EQ(file.entities[effect_id].classNumber, BRIGHTEN_EFFECT_TYPE);
    EXPECT_EQ(std::vector<unsigned char>(file.entities[effect_id].data.begin(),
                                         file.entities[effect_id].data.begin() + 24),
              expected);
    PERS_OBJECT *loaded = nullptr;
    file.viewObject(id, &loaded);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    auto *back = dynamic_cast<DARKEN_OP *>(loaded);
    ASSERT_NE(back, nullptr);
    int32_t amount = 0;
    GEOM_INTERP *interp = nullptr;
    back->viewAttributes(&interp, &amount);
    EXPECT_EQ(amount, 15);
    EXPECT_EQ(effectOf(back)->viewPointWeight(), 0.5f);
    // Read back, the zone levels are what was stored, not a kind's default.
    BRIGHTEN_ZONES zones;
    effectOf(back)->viewZones(&zones);
    EXPECT_EQ(zones.zone, 2);
    EXPECT_EQ(zones.lowThreshold, -3);
    EXPECT_EQ(zones.shadowLevel, 80);
    file.unloadObjects();
}

// Damaged records are refused with -4304 and no object.
TEST_F(BrightenOp, DamagedRecordsAreRefused)
{
    const struct {
        const char *name;
        bool onEffect;
        int32_t offset; // stored data offset (body offset - 4); -1: slot 5
        uint32_t value;
    } cases[] = {
        {"zone switch 2", true, AUTO_ZONES - 4, 2},
        {"weight not a number", true, 0, 0x7FC00000u},
        {"weight infinite", true, 0, 0x7F800000u},
        {"slot 5 holds a shape", false, -1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        resetErrorState();
        MEM_PERS_FILE file;
        auto *op = new BRIGHTEN_OP();
        op->setParts(new RECTANGLE(LONG_POINT(0, 0), LONG_POINT(4, 4), RECTANGLE::newArgs()), nullptr);
        const int32_t id = storedAndUnloaded(file, op);
        auto &refs = file.entities[id].refs;
        if (c.onEffect) {
            auto &data = file.entities[refs[4]].data;
            if (c.offset == 0)
                putU32(data.data(), 0, c.value);
            else
                data[size_t(c.offset)] = uint8_t(c.value);
        } else {
            refs[4] = refs[1];
        }
        PERS_OBJECT *loaded = nullptr;
        file.viewObject(id, &loaded);
        EXPECT_EQ(errorCode[errorLevel], ERR_DAMAGED_OBJECT);
        EXPECT_EQ(loaded, nullptr);
        resetErrorState();
        file.unloadObjects();
    }
}

// An operation stored before the effect slot existed (4 references) reads
// with a null effect in slot 5 and its other references in place; an
// older point-effect part reads with zeros.
TEST_F(BrightenOp, OlderRecordsAreWidened)
{
    MEM_PERS_FILE file;
    auto *made = new BRIGHTEN_OP();
    made->setAmount(25);
    made->setParts(new RECTANGLE(LONG_POINT(1, 2), LONG_POINT(7, 9), RECTANGLE::newArgs()), nullptr);
    const int32_t id = storedAndUnloaded(file, made);
    useLayout(file, {{EFFECT_OP_LEVEL_TYPE, 204, 4}, {BRIGHTEN_OP_TYPE, 204, 4}, {POINT_EFFECT_LEVEL_TYPE, 4, 0},
                     {BRIGHTEN_EFFECT_TYPE, 20, 0}});
    // As an older program wrote them: the operation without its fifth
    // reference, the effect without the point-effect part.
    auto &entity = file.entities[id];
    const int32_t effect_id = entity.refs[4];
    entity.refs.resize(4);
    auto &old_effect = file.entities[effect_id];
    old_effect.data.erase(old_effect.data.begin(), old_effect.data.begin() + 8);
    old_effect.size -= 8;
    PERS_OBJECT *loaded = nullptr;
    file.viewObject(id, &loaded);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    auto *op = dynamic_cast<BRIGHTEN_OP *>(loaded);
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->viewAllRefCount(), 5);
    EXPECT_EQ(op->viewEffect(), nullptr);
    GEOM_COMP *shape = nullptr;
    op->viewShape(&shape);
    EXPECT_NE(dynamic_cast<RECTANGLE *>(shape), nullptr);
    // Asking for its amount gives nothing rather than a crash.
    int32_t amount = -1;
    GEOM_INTERP *interp = nullptr;
    op->viewAttributes(&interp, &amount);
    EXPECT_EQ(amount, 0);
    PERS_OBJECT *fx = nullptr;
    file.viewObject(effect_id, &fx);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    auto *effect = dynamic_cast<BRIGHTEN_EFFECT *>(fx);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->viewPointWeight(), 0.0f);
    EXPECT_EQ(effect->viewPointMode(), 0);
    EXPECT_EQ(effect->viewLevel(), 125);
    EXPECT_TRUE(effect->viewAutoZones() == FALSE);
    file.unloadObjects();
}

// Blur and sharpen records written before the level field existed (body
// 204 bytes) read with the operation's own level 0, the effect's level
// as it was stored.
TEST_F(BrightenOp, OlderBlurAndSharpenRecordsReadWithLevelZero)
{
    const struct {
        const char *name;
        int32_t type;
        BRED_OP *(*make)();
    } cases[] = {
        {"blur", BLUR_OP_TYPE, [] { auto *op = new BLUR_OP(); op->setLevel(2); return static_cast<BRED_OP *>(op); }},
        {"sharpen", SHARPEN_OP_TYPE,
         [] { auto *op = new SHARPEN_OP(); op->setLevel(2); return static_cast<BRED_OP *>(op); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MEM_PERS_FILE file;
        const int32_t id = storedAndUnloaded(file, c.make());
        useLayout(file, {{c.type, LEVEL_OP_LEVEL, viewPersTypeInfo(c.type)->refSlots}});
        auto &entity = file.entities[id];
        // The level is the record's last field.
        ASSERT_EQ(getInt32(entity.data.data(), entity.data.size() - 4), 2) << entity.data.size();
        entity.data.resize(entity.data.size() - 4);
        entity.size -= 4;
        PERS_OBJECT *loaded = nullptr;
        file.viewObject(id, &loaded);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        int32_t own = -1, level = -1;
        GEOM_INTERP *interp = nullptr;
        if (auto *blur = dynamic_cast<BLUR_OP *>(loaded)) {
            own = blur->viewOwnLevel();
            blur->viewAttributes(&interp, &level);
        } else if (auto *sharpen = dynamic_cast<SHARPEN_OP *>(loaded)) {
            own = sharpen->viewOwnLevel();
            sharpen->viewAttributes(&interp, &level);
        }
        EXPECT_EQ(own, 0);
        EXPECT_EQ(level, 2);
        file.unloadObjects();
    }
}

// The alternate operation is the other class's prototype once built; the
// other effect operations' rows are built alike.
TEST_F(BrightenOp, AlternateIsTheOtherPrototype)
{
    // Other tests of this program may have built the prototypes already.
    OP_PROTOTYPES::destroyAll();
    BRIGHTEN_OP brighten;
    EXPECT_EQ(brighten.viewAltOp(), &brighten);
    installEffectPrototypeRows();
    OP_PROTOTYPES::constructAll();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_NE(dynamic_cast<DARKEN_OP *>(brighten.viewAltOp()), nullptr);
    DARKEN_OP darken;
    EXPECT_NE(dynamic_cast<BRIGHTEN_OP *>(darken.viewAltOp()), nullptr);
    // The rows of the tonal point effects (built once a process, so here).
    const struct {
        int32_t row;
        int32_t type;
    } rows[] = {{1, 99}, {8, 119}, {PROTO_CONVERT_TO_BW, 86}, {11, 140}, {32, 110}, {PROTO_POSTERIZE, 83}, {50, 209}};
    for (const auto &r : rows) {
        BRED_OP *op = OP_PROTOTYPES::viewOp(r.row);
        ASSERT_NE(op, nullptr) << r.row;
        EXPECT_EQ(op->viewType(), r.type) << r.row;
        EXPECT_EQ(OP_PROTOTYPES::viewRow(r.row)->type, r.type) << r.row;
    }
    // Blur and sharpen are each other's alternate, as brighten and darken.
    BLUR_OP blur;
    SHARPEN_OP sharpen;
    EXPECT_NE(dynamic_cast<SHARPEN_OP *>(blur.viewAltOp()), nullptr);
    EXPECT_NE(dynamic_cast<BLUR_OP *>(sharpen.viewAltOp()), nullptr);
    OP_PROTOTYPES::destroyAll();
    EXPECT_EQ(blur.viewAltOp(), &blur);
}

}  // namespace brighten_offsets
