// The operations of the edge, rank and relief filters: their values,
// stored records byte for byte, damaged records refused, copies that keep
// the class, rescaling, key frames, the prototype rows and the emboss that
// painting reaches through its own interface.
#include <cmath>
#include <cstring>
#include <memory>

#include "editor/op_prototypes.h"
#include "effects/brighten_op.h"
#include "effects/effect_prototype_rows.h"
#include "effects/edge_effects.h"
#include "effects/emboss.h"
#include "effects/motion_blur.h"
#include "effects/rank_effects.h"
#include "effects/tests/op_fixtures.h"
#include "effects/tests/point_fixtures.h"
#include "effects/trace_contours.h"
#include "effects/unsharp_mask.h"
#include "foundation/byte_fields.h"
#include "foundation/tests/mem_pers_file.h"
#include "foundation/tests/numbered_pers_file.h"
#include "geometry/float_point.h"
#include "paint/relief_effect.h"

namespace {

// Takes a family of image filter operations through construction, storage, reloading, duplication,
// rescaling and interpolation, and compares the results with exact numbers. An operation refers to
// an effect, and the effect's body holds the settings, so many tests act on the operation but
// inspect the effect. The first four bytes of an effect body are left out of the comparisons, and
// stored offsets count from just after them. The defaults pinned byte for byte in the record test
// are also the starting values of the rescale test, so a changed default affects both. Errors are
// kept in shared state, which a test that provokes one has to reset.
class EdgeRankOps : public PointEffectTest {};

// Every operation of the family with its type, kind, body and effect.
struct ER_OP_ROW {
    // Shown by SCOPED_TRACE, so a failure inside the loop names the operation it belongs to.
    const char *name;
    // Builds a fresh operation on each call and hands it to the caller, who wraps it in a smart
    // pointer or passes it on to be stored.
    std::function<EFFECT_OP *()> make;
    // Both body sizes count the leading four-byte word, so an effect body of 24 gives a 20-byte
    // record in the comparisons below.
    int32_t type, kind, body, effectType, effectBody;
};

// The cast in each lambda gives them all one return type, as the std::function requires. Find
// edges has a body of 208 where the others have 204; the extra four bytes are the ones removed
// again in the older-record test.
const ER_OP_ROW erOpRows[] = {
    {"unsharp mask", [] { return static_cast<EFFECT_OP *>(new USM_OP()); }, 247, 87, 204, 242, 24},
    {"motion blur", [] { return static_cast<EFFECT_OP *>(new MOTION_BLUR_OP()); }, 96, 14, 204, 123, 12},
    {"emboss", [] { return static_cast<EFFECT_OP *>(new EMBOSS_OP()); }, 114, 25, 204, 90, 36},
    {"maximum", [] { return static_cast<EFFECT_OP *>(new MAXIMUM_OP()); }, 103, 18, 204, 91, 8},
    {"minimum", [] { return static_cast<EFFECT_OP *>(new MINIMUM_OP()); }, 104, 19, 204, 92, 8},
    {"median", [] { return static_cast<EFFECT_OP *>(new MEDIAN_OP()); }, 108, 20, 204, 106, 8},
    {"despeckle", [] { return static_cast<EFFECT_OP *>(new DESPECKLE_OP()); }, 112, 24, 204, 113, 12},
    {"trace contours", [] { return static_cast<EFFECT_OP *>(new TRACE_CONTOURS_OP()); }, 144, 37, 204, 143, 16},
    {"find edges", [] { return static_cast<EFFECT_OP *>(new EDGE_OP()); }, 120, 27, 208, 251, 12},
    {"enhance edges", [] { return static_cast<EFFECT_OP *>(new ENHANCE_EDGE_OP()); }, 141, 36, 204, 167, 36},
};

} // namespace

// The values of each operation and its new effect's stored record.
TEST_F(EdgeRankOps, ValuesAndNewRecords)
{
    // The same checks run for each row, so a new operation of the family is covered by adding a
    // row to the table.
    for (const auto &r : erOpRows) {
        SCOPED_TRACE(r.name);
        std::unique_ptr<EFFECT_OP> op(r.make());
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(op->viewType(), r.type);
        EXPECT_EQ(op->viewKind(), r.kind);
        EXPECT_EQ(op->viewBodyBytes(), r.body);
        // Five references in all, numbered 0 to 4; the storage tests find the effect at index 4.
        EXPECT_EQ(op->viewAllRefCount(), 5);
        ASSERT_NE(op->viewEffect(), nullptr);
        EXPECT_EQ(op->viewEffect()->viewType(), r.effectType);
        EXPECT_EQ(op->viewEffect()->viewBodyBytes(), r.effectBody);
    }
    // The new records, after the effect word.
    auto bytes = [](EFFECT_OP *op) {
        // Takes ownership of the operation just made, so it is freed on return. The bytes must
        // therefore be copied into the vector here and not returned as pointers into the body.
        std::unique_ptr<EFFECT_OP> held(op);
        EFFECT *e = held->viewEffect();
        return std::vector<unsigned char>(e->viewBody() + 4, e->viewBody() + e->viewBodyBytes());
    };
    using B = std::vector<unsigned char>;
    // USM: blur radius 1.5 (as reported), kernel length 0, 25, 100, 1.5.
    EXPECT_EQ(bytes(new USM_OP()), (B{0, 0, 0xC0, 0x3F, 0, 0, 0, 0, 0, 0, 0xC8, 0x41, 0, 0, 0xC8, 0x42, 0, 0, 0xC0, 0x3F}));
    // The 11 is the motion distance, held in a single byte. The rescale test starts from it:
    // factor 2 gives 22.
    EXPECT_EQ(bytes(new MOTION_BLUR_OP()), (B{0, 0, 0, 0, 11, 0, 1, 0}));
    // Eight little-endian integers: window 3, three values of 127, angle 135, depth 2, intensity
    // 100, style 0. The window is the depth plus one, and the depth sits at offset 20, where the
    // damage test overwrites it.
    EXPECT_EQ(bytes(new EMBOSS_OP()), (B{3, 0, 0, 0, 127, 0, 0, 0, 127, 0, 0, 0, 127, 0, 0, 0, 135, 0, 0, 0, 2, 0, 0, 0,
                                         100, 0, 0, 0, 0, 0, 0, 0}));
    // The whole record is one integer, the window size 3.
    EXPECT_EQ(bytes(new MAXIMUM_OP()), (B{3, 0, 0, 0}));
    // Window 3 comes first, then the threshold 50 that setThreshold changes.
    EXPECT_EQ(bytes(new DESPECKLE_OP()), (B{3, 0, 0, 0, 50, 0, 0, 0}));
    // Window 3, level 30 and mode 1, four bytes each in the record.
    EXPECT_EQ(bytes(new TRACE_CONTOURS_OP()), (B{3, 0, 0, 0, 30, 0, 0, 0, 1, 0, 0, 0}));
    // The edge type does not appear here because it belongs to the operation and not to its
    // effect, so it is checked separately below.
    EXPECT_EQ(bytes(new EDGE_OP()), (B{3, 0, 0, 0, 50, 0, 0, 0}));
    // Eight integers: 3, 0, 0, 3, 10, 8, 60 and 6. The first is the window, which the damage test
    // sets to 2000.
    EXPECT_EQ(bytes(new ENHANCE_EDGE_OP()), (B{3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 10, 0, 0, 0, 8, 0, 0,
                                               0, 60, 0, 0, 0, 6, 0, 0, 0}));
    EDGE_OP edge;
    EXPECT_EQ(edge.viewEdgeType(), 1);
}

// Stored with settings of their own and read back: the operations' and
// effects' records come back byte for byte, as the same classes.
TEST_F(EdgeRankOps, StoredAndReadBackByteForByte)
{
    // The makers with settings of their own use values that differ from the defaults, so a reader
    // that merely rebuilt a new effect would not pass. Here 12, 300 and 4 replace 25, 100 and 1.5.
    auto usm = [] {
        auto *op = new USM_OP();
        op->setParams(12.0f, 300.0f, 4.0f);
        return static_cast<EFFECT_OP *>(op);
    };
    // Distance 40 fits the one byte it is stored in; a value above 255 would lose its high bits in
    // the setter.
    auto motion = [] {
        auto *op = new MOTION_BLUR_OP();
        op->setMotionParams(40, 225, 1, 0);
        return static_cast<EFFECT_OP *>(op);
    };
    // Depth 4 also moves the window to 5, so the record differs from a new one in a field that is
    // not set directly.
    auto emboss = [] {
        auto *op = new EMBOSS_OP();
        op->setEmbossParams(300, 4, 750, 2);
        return static_cast<EFFECT_OP *>(op);
    };
    auto median = [] {
        auto *op = new MEDIAN_OP();
        op->setWindowSize(15);
        return static_cast<EFFECT_OP *>(op);
    };
    auto despeckle = [] {
        auto *op = new DESPECKLE_OP();
        op->setThreshold(77);
        return static_cast<EFFECT_OP *>(op);
    };
    auto contours = [] {
        auto *op = new TRACE_CONTOURS_OP();
        op->setParams(200, 0);
        return static_cast<EFFECT_OP *>(op);
    };
    std::vector<std::function<EFFECT_OP *()>> makers = {usm, motion, emboss, median, despeckle, contours};
    // The ten default operations follow the six with changed settings, so sixteen records go
    // through the round trip.
    for (const auto &r : erOpRows)
        makers.push_back(r.make);
    for (const auto &make : makers) {
        MEM_PERS_FILE file;
        EFFECT_OP *op = make();
        // Types and bytes are taken before storing, because the operation is handed to
        // storedAndUnloaded and its pointer is not used again.
        const int32_t type = op->viewType();
        const int32_t effect_type = op->viewEffect()->viewType();
        const std::vector<unsigned char> effect_bytes(op->viewEffect()->viewBody() + 4,
                                                      op->viewEffect()->viewBody() + op->viewEffect()->viewBodyBytes());
        const int32_t id = storedAndUnloaded(file, op);
        // The effect is stored as an entity of its own and is reached through the operation's
        // fifth reference.
        const int32_t effect_id = file.entities[id].refs[4];
        EXPECT_EQ(file.entities[effect_id].classNumber, effect_type);
        // The stored data equals the body from its fifth byte on, so the leading word is not part
        // of the record.
        EXPECT_EQ(file.entities[effect_id].data, effect_bytes) << type;
        PERS_OBJECT *loaded = nullptr;
        // Only the operation is asked for by id; its effect has to come back with it through the
        // reference, as the checks on viewEffect show.
        file.viewObject(id, &loaded);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->viewType(), type);
        auto *back = dynamic_cast<EFFECT_OP *>(loaded);
        ASSERT_NE(back, nullptr);
        ASSERT_NE(back->viewEffect(), nullptr);
        EXPECT_EQ(back->viewEffect()->viewType(), effect_type);
        EXPECT_EQ(std::vector<unsigned char>(back->viewEffect()->viewBody() + 4,
                                             back->viewEffect()->viewBody() + back->viewEffect()->viewBodyBytes()),
                  effect_bytes)
            << type;
        // The loaded object is not deleted by the test; the file is told to unload it before both
        // go out of scope.
        file.unloadObjects();
    }
}

// A find-edges operation stored before it had an edge type reads with
// type 0, acts as type 1, and a duplicate is of type 1.
TEST_F(EdgeRankOps, OlderEdgeRecordActsAsTypeOne)
{
    MEM_PERS_FILE file;
    const int32_t id = storedAndUnloaded(file, new EDGE_OP());
    // Declares the older layout for this class: a body of 204 bytes with 5 references, where a new
    // one has 208.
    useLayout(file, {{EDGE_OP_TYPE, 204, 5}});
    // The stored data leaves out the leading word, so the new record has 204 bytes and the older
    // one 200. Cutting the last four removes the edge type.
    file.entities[id].data.resize(200);
    // The recorded size has to shrink by the same four bytes, or it would no longer agree with the
    // data.
    file.entities[id].size -= 4;
    PERS_OBJECT *loaded = nullptr;
    file.viewObject(id, &loaded);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    auto *old = dynamic_cast<EDGE_OP *>(loaded);
    ASSERT_NE(old, nullptr);
    // The stored absence stays visible as 0 after loading; the value is not raised to 1 on
    // reading.
    EXPECT_EQ(old->viewEdgeType(), 0);
    // Acting as type 1 means that the effect in use is a GRADIENT_EFFECT.
    EXPECT_NE(dynamic_cast<GRADIENT_EFFECT *>(old->viewEffect()), nullptr);
    BRED_OP *copy = nullptr;
    old->duplicate(nullptr, &copy, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(static_cast<EDGE_OP *>(copy)->viewEdgeType(), 1);
    // The original still reports 0 and the copy 1, yet they count as equivalent, so the comparison
    // must not rest on the raw edge type.
    EXPECT_TRUE(old->isEquivalent(copy));
    // The duplicate was not loaded from the file, so the test deletes it itself.
    delete copy;
    // A 0 given to the constructor becomes type 1 at once, unlike the 0 that comes from an older
    // record.
    EDGE_OP typed(0, EDGE_OP::newArgs());
    EXPECT_EQ(typed.viewEdgeType(), 1);
    file.unloadObjects();
}

// Damaged records are refused with -4304 and no object.
TEST_F(EdgeRankOps, DamagedRecordsAreRefused)
{
    // Offsets count from the start of the effect's stored data. For the unsharp mask, 0 is the
    // blur radius, 8 the threshold, 12 the sharpness and 16 the radius. The values are raw bits:
    // 0xFFFFFFFD is -3 as a signed integer, 0xBF800000 is -1.0, 0x7F800000 is infinity and
    // 0x7FC00000 is not a number.
    const struct {
        const char *name;
        std::function<EFFECT_OP *()> make;
        size_t offset;
        uint32_t value;
    } cases[] = {
        {"maximum window -1", [] { return static_cast<EFFECT_OP *>(new MAXIMUM_OP()); }, 0, 0xFFFFFFFFu},
        {"median window beyond the limit", [] { return static_cast<EFFECT_OP *>(new MEDIAN_OP()); }, 0, 5000},
        {"despeckle window -3", [] { return static_cast<EFFECT_OP *>(new DESPECKLE_OP()); }, 0, 0xFFFFFFFDu},
        {"emboss depth -1", [] { return static_cast<EFFECT_OP *>(new EMBOSS_OP()); }, 20, 0xFFFFFFFFu},
        {"emboss depth beyond the limit", [] { return static_cast<EFFECT_OP *>(new EMBOSS_OP()); }, 20, 100000},
        {"unsharp threshold not a number", [] { return static_cast<EFFECT_OP *>(new USM_OP()); }, 8, 0x7FC00000u},
        {"unsharp sharpness negative", [] { return static_cast<EFFECT_OP *>(new USM_OP()); }, 12, 0xBF800000u},
        {"unsharp radius infinite", [] { return static_cast<EFFECT_OP *>(new USM_OP()); }, 16, 0x7F800000u},
        {"unsharp blur radius negative", [] { return static_cast<EFFECT_OP *>(new USM_OP()); }, 0, 0xBF800000u},
        {"contours window beyond the limit", [] { return static_cast<EFFECT_OP *>(new TRACE_CONTOURS_OP()); }, 0,
         4000},
        {"gradient window -1", [] { return static_cast<EFFECT_OP *>(new EDGE_OP()); }, 0, 0xFFFFFFFFu},
        {"enhance window beyond the limit", [] { return static_cast<EFFECT_OP *>(new ENHANCE_EDGE_OP()); }, 0, 2000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without a pending error, so the code checked below can only come from
        // its own load.
        resetErrorState();
        MEM_PERS_FILE file;
        const int32_t id = storedAndUnloaded(file, c.make());
        // The damage goes into the effect's record while the operation's own record stays intact.
        // The load is asked for the operation, so the case also shows that a refused effect makes
        // the whole load fail.
        auto &data = file.entities[file.entities[id].refs[4]].data;
        // Keeps the four-byte write inside the record; an offset of 20 needs at least 24 bytes.
        ASSERT_GE(data.size(), c.offset + 4);
        putU32(data.data(), c.offset, c.value);
        PERS_OBJECT *loaded = nullptr;
        file.viewObject(id, &loaded);
        EXPECT_EQ(errorCode[errorLevel], ERR_DAMAGED_OBJECT);
        EXPECT_EQ(loaded, nullptr);
        // The expected error is cleared before unloading, so that the clean-up does not run with
        // it pending.
        resetErrorState();
        file.unloadObjects();
        resetErrorState();
    }
}

// A duplicate keeps the class and every setting; equivalence needs the
// class too (a maximum and a minimum of one window differ).
TEST_F(EdgeRankOps, DuplicatesKeepTheClass)
{
    // The vector owns the effects, while the raw pointers beside it serve for setting them up. It
    // must outlive the later use of jx, which is changed again after the loop.
    std::vector<std::unique_ptr<EFFECT>> effects;
    auto add = [&](EFFECT *e) { effects.emplace_back(e); };
    auto *usm = new USM_EFFECT(USM_EFFECT::newArgs());
    usm->setParams(40.0f, 250.0f, 3.0f);
    add(usm);
    auto *motion = new MOTION_BLUR_EFFECT(MOTION_BLUR_EFFECT::newArgs());
    motion->setMotionParams(30, 135, 1, 0);
    add(motion);
    auto *emboss = new EMBOSS_EFFECT(EMBOSS_EFFECT::newArgs());
    emboss->setEmbossParams(45, 3, 200, 1);
    add(emboss);
    auto *maximum = new MAXIMUM_EFFECT(MAXIMUM_EFFECT::newArgs());
    // Maximum and minimum both get window 7, so that only their class tells them apart in the
    // comparison of pairs.
    maximum->setWindowSize(7);
    add(maximum);
    auto *minimum = new MINIMUM_EFFECT(MINIMUM_EFFECT::newArgs());
    minimum->setWindowSize(7);
    add(minimum);
    auto *median = new MEDIAN_EFFECT(MEDIAN_EFFECT::newArgs());
    median->setWindowSize(9);
    add(median);
    auto *despeckle = new DESPECKLE_EFFECT(DESPECKLE_EFFECT::newArgs());
    despeckle->setThreshold(33);
    add(despeckle);
    auto *contours = new TRACE_CONTOURS_EFFECT(TRACE_CONTOURS_EFFECT::newArgs());
    contours->setParams(99, 0);
    add(contours);
    auto *gradient = new GRADIENT_EFFECT(GRADIENT_EFFECT::newArgs());
    gradient->setGradientLevel(80);
    add(gradient);
    auto *jx = new JX_EDGE_EFFECT(JX_EDGE_EFFECT::newArgs());
    // Starts from the default parameters and changes two, which also separates this effect from
    // the others in the list.
    JX_EDGE_PARAMS p;
    p.edgeFill = 1;
    p.maximumBoost = 90;
    jx->setParams(p);
    add(jx);
    add(new EDGE_EFFECT(EDGE_EFFECT::newArgs()));
    add(new ENHANCE_EDGE_EFFECT(ENHANCE_EDGE_EFFECT::newArgs()));
    for (const auto &effect : effects) {
        SCOPED_TRACE(effect->viewType());
        EFFECT *copy = nullptr;
        effect->duplicate(&copy);
        ASSERT_NE(copy, nullptr);
        std::unique_ptr<EFFECT> held(copy);
        EXPECT_EQ(copy->viewType(), effect->viewType());
        EXPECT_TRUE(effect->isEquivalent(copy));
        // The comparison starts after the leading word, so it covers the settings and not that
        // word.
        EXPECT_EQ(std::memcmp(copy->viewBody() + 4, effect->viewBody() + 4, size_t(effect->viewBodyBytes() - 4)), 0);
        EXPECT_FALSE(effect->isEquivalent(nullptr));
        // Compares each effect with the eleven others, in both directions over the whole loop, so
        // an isEquivalent that is wrong from one side only is noticed too.
        for (const auto &other : effects)
            if (other != effect) {
                EXPECT_FALSE(effect->isEquivalent(other.get())) << "against " << other->viewType();
            }
    }
    // An enhance-edges copy raises a gradient threshold of 0 to 1; an
    // unsharp mask copies its settings only when they lie in the dialog's
    // ranges, and its blur radius always.
    JX_EDGE_PARAMS zero;
    zero.gradientThreshold = 0;
    jx->setParams(zero);
    JX_EDGE_EFFECT target(JX_EDGE_EFFECT::newArgs());
    jx->_copyTo(&target);
    EXPECT_EQ(target.viewParams().gradientThreshold, 1);
    USM_EFFECT odd(USM_EFFECT::newArgs());
    // As a set these three are not accepted for copying, so the threshold of 10 is not taken over
    // either: the target keeps its own 25 and 100. The blur radius is copied separately and
    // becomes 5.
    odd.setParams(10.0f, 0.0f, 5.0f);
    USM_EFFECT kept(USM_EFFECT::newArgs());
    odd._copyTo(&kept);
    float threshold = 0.0f, sharpness = 0.0f, radius = 0.0f, blur = 0.0f;
    kept.viewParams(&threshold, &sharpness, &radius);
    // The blur radius is a field apart from the radius setting, at offset 0 against 16 in the
    // record, and has its own getter.
    kept.viewRadius(&blur);
    EXPECT_EQ(threshold, 25.0f);
    EXPECT_EQ(sharpness, 100.0f);
    EXPECT_EQ(blur, 5.0f);
}

// A rescale scales the sizes in pixels by its factor: windows, the emboss
// depth, the unsharp radius, and the motion distance up to 255.
TEST_F(EdgeRankOps, RescaleScalesTheSizes)
{
    // The new operations start at window 3, depth 2, distance 11 and radius 1.5. At 0.5 the window
    // 1.5 rounds to 2 and the distance 5.5 to 6, while the radius stays a fraction at 0.75. At 30
    // the distance would be 330 and is held at 255; keeping just the low byte would give 74.
    const struct {
        float factor;
        int32_t window, depth, distance;
        float radius;
    } cases[] = {{2.0f, 6, 4, 22, 3.0f}, {0.5f, 2, 1, 6, 0.75f}, {30.0f, 90, 60, 255, 45.0f}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.factor);
        // Made anew for each factor, since a rescale changes the operation and a second one would
        // build on the first.
        MAXIMUM_OP maximum;
        EMBOSS_OP emboss;
        MOTION_BLUR_OP motion;
        USM_OP usm;
        const FLOAT_POINT anchor(0.0f, 0.0f);
        maximum.scale(c.factor, c.factor, anchor);
        emboss.scale(c.factor, c.factor, anchor);
        motion.scale(c.factor, c.factor, anchor);
        usm.scale(c.factor, c.factor, anchor);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        GEOM_INTERP *interp = nullptr;
        int32_t window = 0, angle = 0, depth = 0, intensity = 0, style = 0, distance = 0, blend = 0, centred = 0;
        float threshold = 0.0f, sharpness = 0.0f, radius = 0.0f;
        maximum.viewAttributes(&interp, &window);
        emboss.viewAttributes(&interp, &angle, &depth, &intensity, &style);
        motion.viewAttributes(&interp, &distance, &angle, &blend, &centred);
        usm.viewAttributes(&interp, &threshold, &sharpness, &radius);
        EXPECT_EQ(window, c.window);
        EXPECT_EQ(depth, c.depth);
        // The intensity is a strength and not a size in pixels, so it keeps its default at every
        // factor.
        EXPECT_EQ(intensity, 100);
        EXPECT_EQ(distance, c.distance);
        EXPECT_FLOAT_EQ(radius, c.radius);
    }
}

// Key frames: trace contours from level 10 (mode 1) to 20 (mode 0) at
// 0.55 gives 15, mode 0; despeckle truncates; the emboss rounds each
// setting; motion truncates distance and angle and rounds the flags; the
// unsharp mask interpolates its three settings unrounded.
TEST_F(EdgeRankOps, EffectsInterpolateBetweenKeyFrames)
{
    auto trace = [](int32_t level, uint8_t mode) {
        auto *e = new TRACE_CONTOURS_EFFECT(TRACE_CONTOURS_EFFECT::newArgs());
        e->setParams(level, mode);
        return e;
    };
    // This effect is the first key frame and also the object that receives the interpolated
    // result, which is why the getters are called on it afterwards.
    TRACE_CONTOURS_EFFECT *t = trace(10, 1);
    inKeyFrameFiles(temp, t, trace(20, 0), [&](NUMBERED_PERS_FILE &from, NUMBERED_PERS_FILE &to) {
        // The level is 10 + 0.55 * 10 = 15.5, cut to 15. The mode falls from 1 to 0.45, which
        // gives 0.
        EXPECT_TRUE(t->interpolate(&from, &to, 0.55f));
        int32_t level = 0;
        // Starts at 9, which is neither mode, so a getter that wrote nothing would be noticed.
        uint8_t mode = 9;
        t->viewParams(&level, &mode);
        EXPECT_EQ(level, 15);
        EXPECT_EQ(mode, 0);
        // Without a second key frame there is nothing to interpolate towards, and the call reports
        // false.
        EXPECT_FALSE(t->interpolate(&from, nullptr, 0.5f));
    });
    auto speck = [](int32_t threshold) {
        auto *e = new DESPECKLE_EFFECT(DESPECKLE_EFFECT::newArgs());
        e->setThreshold(threshold);
        return e;
    };
    DESPECKLE_EFFECT *d = speck(10);
    inKeyFrameFiles(temp, d, speck(20), [&](NUMBERED_PERS_FILE &from, NUMBERED_PERS_FILE &to) {
        // 10 + 0.99 * 10 is 19.9; the expected 19 shows that even a value this close to the next
        // integer is not rounded up.
        EXPECT_TRUE(d->interpolate(&from, &to, 0.99f));
        EXPECT_EQ(d->viewThreshold(), 19);
    });
    auto relief = [](int32_t angle, int32_t depth, int32_t intensity, int32_t style) {
        auto *e = new EMBOSS_EFFECT(EMBOSS_EFFECT::newArgs());
        e->setEmbossParams(angle, depth, intensity, style);
        return e;
    };
    EMBOSS_EFFECT *e = relief(0, 1, 100, 0);
    inKeyFrameFiles(temp, e, relief(90, 4, 200, 2), [&](NUMBERED_PERS_FILE &from, NUMBERED_PERS_FILE &to) {
        // Halfway, the depth is 2.5 and rounds up to 3, where truncation would give 2. The window
        // is then 3 + 1 = 4, so it is derived again after interpolating. Angle 45, intensity 150
        // and style 1 come out whole.
        EXPECT_TRUE(e->interpolate(&from, &to, 0.5f));
        int32_t angle = 0, depth = 0, intensity = 0, style = 0;
        e->viewEmbossParams(&angle, &depth, &intensity, &style);
        EXPECT_EQ(angle, 45);
        EXPECT_EQ(depth, 3);
        EXPECT_EQ(intensity, 150);
        EXPECT_EQ(style, 1);
        EXPECT_EQ(e->viewWindowSize(), 4) << "the window follows the depth";
    });
    auto smear = [](int32_t distance, int32_t angle, int32_t blend, int32_t centred) {
        auto *m = new MOTION_BLUR_EFFECT(MOTION_BLUR_EFFECT::newArgs());
        m->setMotionParams(distance, angle, blend, centred);
        return m;
    };
    MOTION_BLUR_EFFECT *m = smear(10, 350, 0, 0);
    inKeyFrameFiles(temp, m, smear(21, 10, 1, 1), [&](NUMBERED_PERS_FILE &from, NUMBERED_PERS_FILE &to) {
        // The distance 15.5 is cut to 15, while both flags at 0.5 round up to 1. From 350 to 10
        // the angle passes through 180, the plain mean, and does not take the short way across 0.
        EXPECT_TRUE(m->interpolate(&from, &to, 0.5f));
        const MOTION_PARAMS p = m->viewMotionParams();
        EXPECT_EQ(p.distance, 15);
        EXPECT_EQ(p.angle, 180) << "the angle is a plain number";
        EXPECT_EQ(p.blend, 1);
        EXPECT_EQ(p.centred, 1);
    });
    auto mask = [](float threshold, float sharpness, float radius) {
        auto *u = new USM_EFFECT(USM_EFFECT::newArgs());
        u->setParams(threshold, sharpness, radius);
        return u;
    };
    USM_EFFECT *u = mask(0.0f, 100.0f, 1.0f);
    inKeyFrameFiles(temp, u, mask(10.0f, 200.0f, 2.0f), [&](NUMBERED_PERS_FILE &from, NUMBERED_PERS_FILE &to) {
        // A quarter of the way gives 2.5, 125 and 1.25. These are exact in binary floating point,
        // so plain equality is enough.
        EXPECT_TRUE(u->interpolate(&from, &to, 0.25f));
        float threshold = 0.0f, sharpness = 0.0f, radius = 0.0f, blur = 0.0f;
        u->viewParams(&threshold, &sharpness, &radius);
        u->viewRadius(&blur);
        EXPECT_EQ(threshold, 2.5f);
        EXPECT_EQ(sharpness, 125.0f);
        EXPECT_EQ(radius, 1.25f);
        // The blur radius follows the interpolated radius and does not keep the value of the first
        // key frame.
        EXPECT_EQ(blur, 1.25f);
    });
}

// The setters and getters the dialogs use.
TEST_F(EdgeRankOps, SettersAndGetters)
{
    // Passed to every getter in this test and checked once at the end: none of these operations
    // has set it.
    GEOM_INTERP *interp = nullptr;
    DESPECKLE_OP despeckle;
    despeckle.setThreshold(64);
    int32_t threshold = 0;
    despeckle.viewAttributes(&interp, &threshold);
    EXPECT_EQ(threshold, 64);
    TRACE_CONTOURS_OP contours;
    contours.setParams(120, 1);
    int32_t level = 0;
    uint8_t mode = 0;
    contours.viewAttributes(&interp, &level, &mode);
    EXPECT_EQ(level, 120);
    EXPECT_EQ(mode, 1);
    MOTION_BLUR_OP motion;
    // The setter keeps the low byte, so 300 becomes 44, whereas a rescale stops at 255. The angle
    // is stored as given, negative values included.
    motion.setMotionParams(300, -90, 1, 0);
    int32_t distance = 0, angle = 0, blend = 0, centred = 0;
    motion.viewAttributes(&interp, &distance, &angle, &blend, &centred);
    EXPECT_EQ(distance, 300 & 255) << "one byte, as stored";
    EXPECT_EQ(angle, -90);
    EXPECT_EQ(blend, 1);
    EXPECT_EQ(centred, 0);
    MINIMUM_OP minimum;
    minimum.setWindowSize(12);
    int32_t window = 0;
    minimum.viewAttributes(&interp, &window);
    EXPECT_EQ(window, 12);
    EXPECT_EQ(interp, nullptr);
}

// Painting makes and sets its emboss through its own interface; the rows
// of the prototype table hold the new operations.
TEST_F(EdgeRankOps, TexturePaperEmbossAndPrototypeRows)
{
    // The caller owns the effect that makeReliefEffect returns, so it is held in a smart pointer.
    std::unique_ptr<EFFECT> relief(makeReliefEffect());
    ASSERT_NE(relief, nullptr);
    EXPECT_EQ(relief->viewType(), EMBOSS_EFFECT_TYPE);
    // This pointer gives access to the settings of the effect held above; it is not deleted and is
    // only good while that effect lives.
    RELIEF_SETTINGS *settings = reliefSettingsOf(relief.get());
    ASSERT_NE(settings, nullptr);
    settings->setEmbossParams(135, 3, 300, 1);
    int32_t angle = 0, depth = 0, intensity = 0, style = 0;
    settings->viewEmbossParams(&angle, &depth, &intensity, &style);
    EXPECT_EQ(angle, 135);
    EXPECT_EQ(depth, 3);
    EXPECT_EQ(intensity, 300);
    EXPECT_EQ(style, 1);
    // Setting the depth to 3 through the interface also updates the window to 4, just as setting
    // it on the emboss effect does.
    EXPECT_EQ(static_cast<EMBOSS_EFFECT *>(relief.get())->viewWindowSize(), 4);
    MAXIMUM_EFFECT other(MAXIMUM_EFFECT::newArgs());
    // An effect of another class has no relief settings and yields null, so callers have to test
    // the result before using it.
    EXPECT_EQ(reliefSettingsOf(&other), nullptr);

    // The rows have to be installed before constructAll, which builds the prototypes that viewOp
    // hands out below.
    installEffectPrototypeRows();
    OP_PROTOTYPES::constructAll();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    // The ten rows cover the ten operations of the table at the top, matched by type: row 51 holds
    // 247, the unsharp mask. The row numbers are not consecutive, so each is listed with its type.
    const struct {
        int32_t row, type;
    } rows[] = {{16, 112}, {18, 120}, {19, 114}, {21, 141}, {27, 103},
                {28, 108}, {29, 104}, {31, 96},  {48, 144}, {51, 247}};
    for (const auto &r : rows) {
        // The prototype belongs to the table and is only looked at here; it must not be deleted.
        BRED_OP *op = OP_PROTOTYPES::viewOp(r.row);
        ASSERT_NE(op, nullptr) << r.row;
        EXPECT_EQ(op->viewType(), r.type) << r.row;
        EXPECT_EQ(OP_PROTOTYPES::viewRow(r.row)->type, r.type) << r.row;
    }
    // The table is reached through static calls and is not a member of the test, so its prototypes
    // are destroyed explicitly.
    OP_PROTOTYPES::destroyAll();
}
