// The operations of the window filters: their values and level setters,
// copies that keep the class, rescaling, stored records read back and
// damaged records refused.
#include <cmath>
#include <cstring>

#include "effects/average.h"
#include "effects/blur_sharpen_ops.h"
#include "effects/gaussian_blur.h"
#include "effects/tests/op_fixtures.h"
#include "effects/tests/point_fixtures.h"
#include "foundation/byte_fields.h"
#include "foundation/tests/mem_pers_file.h"
#include "foundation/tests/numbered_pers_file.h"
#include "geometry/float_point.h"

namespace {

// Adds the store-and-reload steps shared by the record tests. An operation goes through
// storedAndUnloaded, which gives back its id; a test may then alter the stored bytes in the file;
// readBack loads the operation again by that id, and effectOf or viewEffect reaches the effect
// inside it.
class WindowFilterOps : public PointEffectTest {
protected:
    // Stores the operation with what it refers to and drops the loaded objects, so that a later
    // viewObject has to build from the records. Callers go by the returned id from here on and
    // read whatever they need from `op`, such as its type, before the call.
    static int32_t storedAndUnloaded(MEM_PERS_FILE &file, BRED_OP *op)
    {
        op->storeTree(&file);
        // The id is taken while the object is still loaded, because `op` is not used after
        // unloadObjects.
        const int32_t id = op->viewObjectId();
        file.unloadObjects();
        return id;
    }
    // The operation of entity `id` read back; null, with the failure
    // noted, when it cannot be read.  Its type must be `type`.
    static EFFECT_OP *readBack(MEM_PERS_FILE &file, int32_t id, int32_t type)
    {
        PERS_OBJECT *loaded = nullptr;
        file.viewObject(id, &loaded);
        // A fatal ASSERT needs a function returning void, so the failure is noted here and the
        // test below returns null; callers stop on that null with their own ASSERT.
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        if (errorPending() || loaded == nullptr)
            return nullptr;
        EXPECT_EQ(loaded->viewType(), type);
        // An object of some other class also comes out as null, so a null result can mean a wrong
        // class as well as a failed read.
        return dynamic_cast<EFFECT_OP *>(loaded);
    }
    template <class FX>
    static FX *effectOf(EFFECT_OP *op)
    {
        // Null when the operation holds an effect of a different class, which lets a test use the
        // result as a class check.
        return dynamic_cast<FX *>(op->viewEffect());
    }
};

} // namespace

TEST_F(WindowFilterOps, ValuesOfTheFourClasses)
{
    BLUR_OP blur;
    SHARPEN_OP sharpen;
    AVERAGE_OP average;
    GAUSSIAN_BLUR_OP gaussian;
    ASSERT_FALSE(errorPending());
    // Blur and sharpen bodies are four bytes longer than the other two, 208 against 204: the extra
    // word at offset 204 is the operation's own level.
    const struct {
        EFFECT_OP *op;
        int32_t type, kind, body, effectType;
    } cases[] = {{&blur, 81, 2, 208, 147}, {&sharpen, 82, 3, 208, 151}, {&average, 107, 21, 204, 93},
                 {&gaussian, 116, 26, 204, 115}};
    for (const auto &c : cases) {
        EXPECT_EQ(c.op->viewType(), c.type);
        EXPECT_EQ(c.op->viewKind(), c.kind);
        EXPECT_EQ(c.op->viewBodyBytes(), c.body);
        EXPECT_EQ(c.op->viewAllRefCount(), 5);
        ASSERT_NE(c.op->viewEffect(), nullptr);
        EXPECT_EQ(c.op->viewEffect()->viewType(), c.effectType);
    }
    GEOM_INTERP *interp = nullptr;
    // The outputs start at values that no expectation below accepts, so a getter that leaves its
    // argument unwritten is noticed.
    int32_t level = -1, size = -1;
    float radius = -1.0f;
    blur.viewAttributes(&interp, &level);
    // The level is held twice, in the effect and in the operation. On a new blur they differ: 1 in
    // the effect, 0 in the operation.
    EXPECT_EQ(level, 1);
    EXPECT_EQ(blur.viewOwnLevel(), 0);
    average.viewAttributes(&interp, &size);
    EXPECT_EQ(size, 3);
    gaussian.viewAttributes(&interp, &radius);
    EXPECT_EQ(radius, 1.0f);
    EXPECT_TRUE(effectOf<SHARP_3X3_EFFECT>(&sharpen) != nullptr);
}

// setLevel: 2 stays 2, anything else is 1; the same level again does
// nothing.  The tool setters: blur leaves the operation's level, sharpen
// keeps it; copying a sharpen operation carries the level.
TEST_F(WindowFilterOps, LevelSetters)
{
    BLUR_OP blur;
    auto *effect = effectOf<BLUR_3X3_EFFECT>(&blur);
    int32_t level = 0;
    // The operation's level runs 0, 1, 2, 1, 2 through these steps, so each call is a real change
    // and none meets the rule that a repeated level does nothing.
    const struct {
        int32_t set, own, effect;
    } steps[] = {{5, 1, 1}, {2, 2, 2}, {0, 1, 1}, {2, 2, 2}};
    for (const auto &s : steps) {
        blur.setLevel(s.set);
        effect->viewParam(&level);
        EXPECT_EQ(blur.viewOwnLevel(), s.own) << s.set;
        EXPECT_EQ(level, s.effect) << s.set;
    }
    // Sets the effect behind the operation's back. The operation still holds 2, so setLevel(2)
    // returns without touching the effect and the 9 survives; had it passed the level on, the
    // effect would read 2.
    effect->setParam(9);
    blur.setLevel(2);
    effect->viewParam(&level);
    EXPECT_EQ(level, 9) << "the same level again changes nothing";
    // The tool setter does not fold the level as setLevel does: 4 reaches the effect as 4, not as
    // 1.
    blur.setToolLevel(4);
    effect->viewParam(&level);
    EXPECT_EQ(level, 4);
    EXPECT_EQ(blur.viewOwnLevel(), 2);

    SHARPEN_OP sharpen, other;
    sharpen.setToolLevel(3);
    EXPECT_EQ(sharpen.viewOwnLevel(), 3);
    sharpen.copyTo(&other);
    EXPECT_EQ(other.viewOwnLevel(), 3);
    effectOf<SHARP_3X3_EFFECT>(&other)->viewParam(&level);
    EXPECT_EQ(level, 3);
    EXPECT_TRUE(sharpen.isEquivalent(&other));
    EXPECT_FALSE(sharpen.isEquivalent(&blur));
    // Copying into an operation of another class must not carry the level over: the blur keeps its
    // 2 although the sharpen operation holds 3.
    sharpen.copyTo(&blur);
    EXPECT_EQ(blur.viewOwnLevel(), 2);
}

// A duplicate keeps the class and its settings; equivalence needs both.
TEST_F(WindowFilterOps, DuplicatesKeepTheClass)
{
    AVERAGE_EFFECT average(AVERAGE_EFFECT::newArgs());
    // The settings are moved off their defaults, so a duplicate that was merely built anew would
    // fail the comparisons below.
    average.setWindowSize(9);
    GAUSSIAN_BLUR_EFFECT gaussian(GAUSSIAN_BLUR_EFFECT::newArgs());
    gaussian.setRadius(4.5f);
    BLUR_3X3_EFFECT blur(BLUR_3X3_EFFECT::newArgs());
    blur.setParam(2);
    SHARP_5X5_EFFECT sharp5(SHARP_5X5_EFFECT::newArgs());
    for (EFFECT *effect : std::initializer_list<EFFECT *>{&average, &gaussian, &blur, &sharp5}) {
        EFFECT *copy = nullptr;
        effect->duplicate(&copy);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->viewType(), effect->viewType());
        EXPECT_TRUE(effect->isEquivalent(copy)) << effect->viewType();
        // The comparison starts after the first word of the body, the same word that stored
        // records leave out.
        EXPECT_EQ(std::memcmp(copy->viewBody() + 4, effect->viewBody() + 4, size_t(effect->viewBodyBytes() - 4)), 0);
        // duplicate hands the copy to its caller, who has to delete it.
        delete copy;
    }
    // This one and `wider` keep their defaults, so they share the class but differ in the setting;
    // the last check pairs two different classes.
    AVERAGE_EFFECT other(AVERAGE_EFFECT::newArgs());
    EXPECT_FALSE(average.isEquivalent(&other));
    EXPECT_FALSE(average.isEquivalent(nullptr));
    GAUSSIAN_BLUR_EFFECT wider(GAUSSIAN_BLUR_EFFECT::newArgs());
    EXPECT_FALSE(gaussian.isEquivalent(&wider));
    EXPECT_FALSE(blur.isEquivalent(&sharp5));
}

// A rescale scales the window and the radius by its factor.
TEST_F(WindowFilterOps, RescaleScalesTheSettings)
{
    // The starting values are a window of 3 and a radius of 1. A factor of 0.5 gives 1.5 for the
    // window, which must come out as 2 and not be cut to 1, while the radius stays fractional at
    // 0.5.
    const struct {
        float factor;
        int32_t window;
        float radius;
    } cases[] = {{2.0f, 6, 2.0f}, {0.5f, 2, 0.5f}, {1.0f, 3, 1.0f}, {3.0f, 9, 3.0f}};
    for (const auto &c : cases) {
        // Both operations are built anew for each factor because scale changes the settings they
        // hold. On a shared operation the factor 0.5 would start from the 6 left by the factor 2
        // and give 3 instead of 2.
        AVERAGE_OP average;
        GAUSSIAN_BLUR_OP gaussian;
        average.scale(c.factor, c.factor, FLOAT_POINT(0.0f, 0.0f));
        gaussian.scale(c.factor, c.factor, FLOAT_POINT(0.0f, 0.0f));
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        GEOM_INTERP *interp = nullptr;
        int32_t window = 0;
        float radius = 0.0f;
        average.viewAttributes(&interp, &window);
        gaussian.viewAttributes(&interp, &radius);
        EXPECT_EQ(window, c.window) << c.factor;
        EXPECT_FLOAT_EQ(radius, c.radius) << c.factor;
    }
}

// Stored and read back: each operation with its effect, the effects'
// records byte for byte.
TEST_F(WindowFilterOps, StoredAndReadBack)
{
    MEM_PERS_FILE file;
    auto *blur = new BLUR_OP();
    blur->setLevel(2);
    auto *average = new AVERAGE_OP();
    average->setWindowSize(11);
    auto *gaussian = new GAUSSIAN_BLUR_OP();
    gaussian->setRadius(2.5f);
    // The expected bytes are little-endian: the window 11 is 0B 00 00 00, and the radius 2.5,
    // whose single-precision bits are 0x40200000, is 00 00 20 40 followed by a word of zeros.
    const struct {
        BRED_OP *op;
        std::vector<unsigned char> effectData;
        int32_t effectType;
    } cases[] = {
        {blur, {0x02, 0, 0, 0}, BLUR_3X3_EFFECT_TYPE},
        {average, {0x0B, 0, 0, 0}, AVERAGE_EFFECT_TYPE},
        {gaussian, {0x00, 0x00, 0x20, 0x40, 0, 0, 0, 0}, GAUSSIAN_BLUR_EFFECT_TYPE},
    };
    for (const auto &c : cases) {
        // Read before the store, since the operation is not touched after storedAndUnloaded.
        const int32_t type = c.op->viewType();
        const int32_t id = storedAndUnloaded(file, c.op);
        // The effect is the last of the operation's five references, at index 4.
        const int32_t effect_id = file.entities[id].refs[4];
        EXPECT_EQ(file.entities[effect_id].classNumber, c.effectType);
        EXPECT_EQ(file.entities[effect_id].data, c.effectData);
        auto *op = readBack(file, id, type);
        ASSERT_NE(op, nullptr);
        ASSERT_NE(op->viewEffect(), nullptr);
        // The loaded body is compared from its second word on, because the record holds the body
        // without its first word.
        EXPECT_EQ(std::vector<unsigned char>(op->viewEffect()->viewBody() + 4,
                                             op->viewEffect()->viewBody() + 4 + c.effectData.size()),
                  c.effectData);
        // Of the three operations just the blur has a level of its own; for the others the cast
        // gives null and the check is skipped.
        if (auto *back = dynamic_cast<BLUR_OP *>(op)) {
            EXPECT_EQ(back->viewOwnLevel(), 2);
        }
        file.unloadObjects();
    }
}

// Damaged records are refused with -4304 and no object.
TEST_F(WindowFilterOps, DamagedRecordsAreRefused)
{
    // Each value replaces the first word of the effect's record, which is the window size for the
    // average and the bits of the radius for the Gaussian. For instance 0xBF800000 is -1.0 in
    // single precision, and 0xFFFFFFFF reads as -1 when signed.
    const struct {
        const char *name;
        bool gaussian;
        uint32_t value;
    } cases[] = {
        {"window size -1", false, 0xFFFFFFFFu},
        {"window size beyond the limit", false, 5000},
        {"radius not a number", true, 0x7FC00000u},
        {"radius negative", true, 0xBF800000u},
        {"radius infinite", true, 0x7F800000u},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        resetErrorState();
        MEM_PERS_FILE file;
        // The two branches have unrelated pointer types, so one is cast to the base and the other
        // converts to match.
        BRED_OP *op = c.gaussian ? static_cast<BRED_OP *>(new GAUSSIAN_BLUR_OP()) : new AVERAGE_OP();
        const int32_t id = storedAndUnloaded(file, op);
        // The damage goes into the effect's record, not the operation's. Loading the operation
        // must still fail as a whole, which shows that an error in a referenced object reaches the
        // one that refers to it.
        auto &data = file.entities[file.entities[id].refs[4]].data;
        putU32(data.data(), 0, c.value);
        PERS_OBJECT *loaded = nullptr;
        file.viewObject(id, &loaded);
        EXPECT_EQ(errorCode[errorLevel], ERR_DAMAGED_OBJECT);
        EXPECT_EQ(loaded, nullptr);
        // The expected error is cleared before the unload so that the unload does not run with it
        // pending, and cleared again afterwards so that nothing carries into the next case.
        resetErrorState();
        file.unloadObjects();
        resetErrorState();
    }
}

// Key frames: the window size of a neighbourhood effect truncated between
// the two files' values, the Gaussian's radius in single precision; no
// second file or a fraction that is not a number changes nothing.
TEST_F(WindowFilterOps, EffectsInterpolateBetweenKeyFrames)
{
    const auto average = [](int32_t window) {
        auto *e = new AVERAGE_EFFECT(AVERAGE_EFFECT::newArgs());
        e->setWindowSize(window);
        return e;
    };
    // The value is from + (to - from) * fraction, cut to a whole number. From 11 to 3 at 0.3 that
    // is 11 - 2.4 = 8.6, giving 8, where rounding would give 9.
    const struct {
        int32_t from, to;
        float fraction;
        int32_t expected;
    } windows[] = {{3, 11, 0.5f, 7}, {3, 11, 0.25f, 5}, {11, 3, 0.3f, 8}, {5, 5, 0.9f, 5}};
    for (const auto &c : windows) {
        SCOPED_TRACE(c.fraction);
        // `a` is both the effect handed over for the first file and the one that receives the
        // result, so its window size changes from c.from to the interpolated value.
        AVERAGE_EFFECT *a = average(c.from);
        inKeyFrameFiles(temp, a, average(c.to), [&](NUMBERED_PERS_FILE &from, NUMBERED_PERS_FILE &to) {
            EXPECT_TRUE(a->interpolate(&from, &to, c.fraction));
            EXPECT_EQ(a->viewWindowSize(), c.expected);
            EXPECT_FALSE(a->interpolate(&from, nullptr, c.fraction));
            EXPECT_FALSE(a->interpolate(&from, &to, std::nanf("")));
            // The two refused calls must leave the result of the first call in place, not c.from.
            EXPECT_EQ(a->viewWindowSize(), c.expected);
            EXPECT_FALSE(errorPending());
        });
    }

    const auto gaussian = [](float radius) {
        auto *e = new GAUSSIAN_BLUR_EFFECT(GAUSSIAN_BLUR_EFFECT::newArgs());
        e->setRadius(radius);
        return e;
    };
    GAUSSIAN_BLUR_EFFECT *g = gaussian(1.0f);
    inKeyFrameFiles(temp, g, gaussian(3.0f), [&](NUMBERED_PERS_FILE &from, NUMBERED_PERS_FILE &to) {
        EXPECT_TRUE(g->interpolate(&from, &to, 0.25f));
        float radius = 0.0f;
        g->viewRadius(&radius);
        // Exact equality works because 1 + 2 * 0.25 = 1.5 has an exact single-precision form.
        EXPECT_EQ(radius, 1.0f + (3.0f - 1.0f) * 0.25f);
        EXPECT_FALSE(g->interpolate(&from, nullptr, 0.5f));
        g->viewRadius(&radius);
        EXPECT_EQ(radius, 1.5f);
        EXPECT_FALSE(errorPending());
    });
}

// Blur and sharpen records of the older 204-byte layout are read widened
// with zeros: the operation's own level reads 0, the effect keeps its
// level, and the rest of the record is kept.
TEST_F(WindowFilterOps, OlderBlurAndSharpenRecordsAreWidened)
{
    for (const bool sharpen : {false, true}) {
        SCOPED_TRACE(sharpen ? "sharpen" : "blur");
        MEM_PERS_FILE file;
        BRED_OP *made = nullptr;
        if (sharpen) {
            auto *op = new SHARPEN_OP();
            // Level 2 goes into both the operation and its effect. After the cut the operation
            // must read 0 and the effect 2, so the two sources cannot be confused.
            op->setLevel(2);
            made = op;
        } else {
            auto *op = new BLUR_OP();
            op->setLevel(2);
            made = op;
        }
        const int32_t type = made->viewType();
        const int32_t id = storedAndUnloaded(file, made);
        // Gives the file the older layout for this type, a 204-byte body with 5 references, to
        // match the record shortened below.
        useLayout(file, {{type, 204, 5}});
        // The entity holds the body after its first word.
        auto &record = file.entities[id];
        // Without its first word a 204-byte body takes 200 bytes in the record. A current record
        // has 204, and the four cut off are the operation's own level. The kept part is copied
        // before the resize for the comparison at the end.
        const std::vector<unsigned char> head(record.data.begin(), record.data.begin() + 200);
        record.data.resize(200);
        // The entity keeps its size apart from the data, so both have to be shortened together.
        record.size = 200;
        auto *op = readBack(file, id, type);
        ASSERT_NE(op, nullptr);
        const int32_t own = sharpen ? static_cast<SHARPEN_OP *>(op)->viewOwnLevel()
                                    : static_cast<BLUR_OP *>(op)->viewOwnLevel();
        EXPECT_EQ(own, 0);
        // If the effect is of neither class below, the -1 stays and the check for 2 fails.
        int32_t effect_level = -1;
        if (auto *e = dynamic_cast<SHARP_3X3_EFFECT *>(op->viewEffect()))
            e->viewParam(&effect_level);
        else if (auto *b = dynamic_cast<BLUR_3X3_EFFECT *>(op->viewEffect()))
            b->viewParam(&effect_level);
        EXPECT_EQ(effect_level, 2);
        const unsigned char *body = op->viewBody();
        // Bytes 4 to 203 of the widened body are the 200 stored ones; the word at 204 is the one
        // filled in with zeros.
        EXPECT_EQ(std::vector<unsigned char>(body + 4, body + 204), head);
        EXPECT_EQ(getInt32(body, 204), 0);
        file.unloadObjects();
    }
}

// The fixed 5 x 5 kernels read back from their records (the effect word
// alone) are the same class with their 5 x 5 window and give the same
// pixels as new ones.
TEST_F(WindowFilterOps, Stored5x5EffectsAreRebuiltAndRun)
{
    // Opaque pixels whose colours vary with position and wrap at 256, so that the kernels have
    // differences to work on. At (10, 3) the colours are 105, 90 and 99.
    const auto value = [](int32_t x, int32_t y) {
        return BYTES{255, uint8_t(x * 9 + y * 5), uint8_t(x * y * 3), uint8_t((x ^ y) * 11)};
    };
    for (const bool sharpen : {false, true}) {
        SCOPED_TRACE(sharpen ? "sharpen 5x5" : "blur 5x5");
        MEM_PERS_FILE file;
        EFFECT *kernel = sharpen ? static_cast<EFFECT *>(new SHARP_5X5_EFFECT(SHARP_5X5_EFFECT::newArgs()))
                                 : static_cast<EFFECT *>(new BLUR_5X5_EFFECT(BLUR_5X5_EFFECT::newArgs()));
        kernel->storeTree(&file);
        const int32_t id = kernel->viewObjectId();
        file.unloadObjects();
        // Nothing follows the first word of the body, so the record is empty and the kernel and
        // window have to come from the class when it is read.
        EXPECT_EQ(file.entities[id].size, 0);
        PERS_OBJECT *loaded = nullptr;
        file.viewObject(id, &loaded);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        auto *read = dynamic_cast<EFFECT *>(loaded);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->viewType(), sharpen ? SHARP_5X5_EFFECT_TYPE : BLUR_5X5_EFFECT_TYPE);
        auto *area = dynamic_cast<AREA_EFFECT *>(read);
        ASSERT_NE(area, nullptr);
        std::vector<uint8_t> results[2];
        for (int i = 0; i < 2; ++i) {
            std::unique_ptr<EFFECT> fresh;
            if (sharpen)
                fresh.reset(new SHARP_5X5_EFFECT(SHARP_5X5_EFFECT::newArgs()));
            else
                fresh.reset(new BLUR_5X5_EFFECT(BLUR_5X5_EFFECT::newArgs()));
            // The store is painted anew for each run because the effect changes its pixels; the
            // second run would otherwise start from the first one's result.
            MEMORY_TEST_STORE *store = paintedStore(40, 30, OTYPE_RGBA, 16, 16, value);
            store->effect(BBOX(0, 0, 39, 29), i == 0 ? read : fresh.get(), 255);
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
            results[i] = storeBytes(store, 40, 30);
        }
        EXPECT_EQ(results[0], results[1]);
        // `area` is the loaded effect under another type, so it has to be read before
        // unloadObjects. The hotspot is the middle of the window, 5 / 2 = 2.
        EXPECT_EQ(area->viewWindowWidth(), 5);
        EXPECT_EQ(area->viewWindowHeight(), 5);
        EXPECT_EQ(area->viewHotspot().x, 2);
        EXPECT_EQ(area->viewHotspot().y, 2);
        file.unloadObjects();
    }
}
