// The levels adjustment: its tables worked by hand (and kept inside 0 to
// 255 whatever the stored fractions), the premultiplied mapping, random
// pictures against a plain per-pixel reference on both roads and at 1, 2,
// 4 and 8 threads, runs of every length through the vector lookup, key
// frames, and the operation's values, stored records and
// damaged records.
#include "effects/end_points_op.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "effects/tests/level_fixtures.h"
#include "foundation/byte_fields.h"
#include "foundation/pers_types.h"
#include "foundation/tests/mem_pers_file.h"
#include "foundation/tests/numbered_pers_file.h"
#include "foundation/ty_path.h"
#include "kernels/vector_paths.h"
#include "platform/file_system.h"

// Inside the namespace whose names the cases use: they come first,
// whatever other test files compiled with this one open.
namespace end_points_offsets {
namespace {

class EndPoints : public LevelEffectTest {
protected:
    static END_POINTS_EFFECT *effectOf(EFFECT_OP *op) { return dynamic_cast<END_POINTS_EFFECT *>(op->viewEffect()); }
};

END_POINTS_PARAMS channelPoints(float black, float white, float low = 0.0f, float high = 1.0f)
{
    END_POINTS_PARAMS p;
    p.outputLow = low;
    p.outputHigh = high;
    for (int32_t k = 0; k < 4; ++k) {
        p.blackPoint[k] = black;
        p.whitePoint[k] = white;
    }
    return p;
}

std::vector<int32_t> tableOf(const END_POINTS_PARAMS &p, int32_t channel = 0)
{
    uint8_t t[256];
    buildEndPointsTable(p, channel, t);
    return std::vector<int32_t>(t, t + 256);
}

// The plain reference of one colour value: the table entry of its straight
// level, re-scaled by the alpha; alpha 0 unchanged.
uint8_t referenceValue(const std::vector<int32_t> &table, int32_t c, int32_t a)
{
    if (a == 0)
        return uint8_t(c);
    const int32_t straight = std::min(255, c * 255 / a);
    return uint8_t(a * table[size_t(straight)] / 255);
}

} // namespace

TEST(EndPointsTable, WorkedByHand)
{
    std::vector<int32_t> identity(256);
    for (int32_t i = 0; i < 256; ++i)
        identity[size_t(i)] = i;
    EXPECT_EQ(tableOf(END_POINTS_PARAMS()), identity);

    // Black 0.2, white 0.8: 0 to 51 black, 52 to 204 rise by 255 / 153, then
    // white.
    const std::vector<int32_t> ramp = tableOf(channelPoints(0.2f, 0.8f));
    for (int32_t i = 0; i <= 51; ++i)
        EXPECT_EQ(ramp[size_t(i)], 0) << i;
    for (int32_t i = 52; i <= 204; ++i)
        EXPECT_EQ(ramp[size_t(i)], int32_t(float(255.0f / 153.0f) * float(i - 51))) << i;
    EXPECT_EQ(ramp[52], 1);
    EXPECT_EQ(ramp[204], 255);
    for (int32_t i = 205; i < 256; ++i)
        EXPECT_EQ(ramp[size_t(i)], 255) << i;

    // Output range 0.5 to 0.5: everything 127.
    EXPECT_EQ(tableOf(channelPoints(0.2f, 0.8f, 0.5f, 0.5f)), std::vector<int32_t>(256, 127));

    // Equal points 0.5 split at 127; black above white likewise at black.
    const struct {
        float black, white;
        int32_t firstHigh;
    } splits[] = {{0.5f, 0.5f, 127}, {0.6f, 0.3f, 154}, {0.0f, 0.0f, 0}};
    for (const auto &s : splits) {
        const std::vector<int32_t> t = tableOf(channelPoints(s.black, s.white));
        for (int32_t i = 0; i < 256; ++i)
            EXPECT_EQ(t[size_t(i)], i < s.firstHigh ? 0 : 255) << s.black << "/" << s.white << " at " << i;
    }

    // Each channel has its own points.
    END_POINTS_PARAMS mixed;
    mixed.blackPoint[2] = 0.5f;
    EXPECT_EQ(tableOf(mixed, 1), identity);
    EXPECT_EQ(tableOf(mixed, 2)[127], 0);
}

// Stored fractions outside 0 to 1 (an old or hand-made record) keep every
// entry inside 0 to 255 and write no entry beyond the table.
TEST(EndPointsTable, FractionsOutsideTheRangeStayInTheTable)
{
    const struct {
        END_POINTS_PARAMS p;
        int32_t first, last;
    } cases[] = {
        {channelPoints(2.0f, 3.0f), 0, 0},      // black 510: every entry black
        {channelPoints(-1.0f, 0.5f), 170, 255}, // black -255: the ramp is already up at 0
        {channelPoints(0.0f, 1.0f, -1.0f, 2.0f), 0, 255},
        {channelPoints(0.0f, 1.0f, 1.5f, 3.0f), 255, 255},
        {channelPoints(0.0f, 1.0f, 1e30f, -1e30f), 255, 0},
    };
    for (const auto &c : cases) {
        uint8_t t[258];
        t[256] = t[257] = 0xA5;
        buildEndPointsTable(c.p, 0, t);
        EXPECT_EQ(t[0], c.first);
        EXPECT_EQ(t[255], c.last);
        EXPECT_EQ(t[256], 0xA5);
        EXPECT_EQ(t[257], 0xA5);
    }
}

// Alpha 0 unchanged; alpha 128 and value 64 takes entry 127, re-scaled by
// 128 / 255; a colour above its alpha takes the last entry and never
// leaves its alpha.
TEST(LevelTables, PremultipliedMapping)
{
    LEVEL_TABLES tables;
    for (int32_t i = 0; i < 256; ++i)
        tables.level[0][i] = uint8_t(255 - i);
    EXPECT_EQ(tables.map(0, 64, 128), 128 * 128 / 255);
    EXPECT_EQ(tables.map(0, 200, 0), 200);
    EXPECT_EQ(tables.map(0, 10, 255), 245);
    tables.level[0][255] = 255;
    EXPECT_EQ(tables.map(0, 200, 100), 100);
    const unsigned char run[] = {0, 9, 8, 7, 128, 64, 64, 64};
    unsigned char out[8] = {};
    tables.setIdentity();
    tables.level[1][127] = 255;
    tables.mapRun(out, run, 2, OTYPE_RGBA);
    EXPECT_EQ(std::vector<int>(out, out + 8), (std::vector<int>{0, 9, 8, 7, 128, 63, 128, 63}));
}

// A run of four-byte pixels, vector paths on and off, in place and into
// another buffer, against the per-pixel mapping: three different tables
// (a channel taking another's table shows), runs of every length around
// the vector step, and one pixel of each kind (clear, half, a colour above
// its alpha) at every place of an opaque run.
TEST(LevelTables, RunsMatchThePixelMapping)
{
    LEVEL_TABLES tables;
    for (int32_t i = 0; i < 256; ++i) {
        tables.level[0][i] = uint8_t(255 - i);
        tables.level[1][i] = uint8_t((i * 7 + 3) & 255);
        tables.level[2][i] = uint8_t(i / 2 + 100);
        tables.level[3][i] = 0;
    }
    const struct {
        const char *name;
        uint8_t alpha, colour;
    } odd_ones[] = {{"none", 255, 0}, {"clear", 0, 77}, {"half", 128, 90}, {"above its alpha", 40, 200}};
    for (VECTOR_LIMIT limit : {VECTOR_LIMIT::None, VECTOR_LIMIT::Any})
        for (uint32_t count : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 33u, 47u, 64u, 79u})
            for (const auto &odd : odd_ones)
                for (uint32_t at = 0; at < std::max(count, 1u); ++at)
                    for (bool in_place : {false, true}) {
                        setVectorLimit(limit);
                        std::vector<unsigned char> source(size_t(count) * 4);
                        for (uint32_t i = 0; i < count; ++i) {
                            source[i * 4] = 255;
                            for (uint32_t k = 1; k < 4; ++k)
                                source[i * 4 + k] = uint8_t(i * 29 + k * 71 + at);
                        }
                        if (count > 0 && odd.alpha != 255) {
                            source[at * 4] = odd.alpha;
                            source[at * 4 + 2] = odd.colour;
                        }
                        std::vector<unsigned char> expected = source;
                        for (uint32_t i = 0; i < count; ++i)
                            for (int32_t k = 1; k < 4; ++k)
                                expected[i * 4 + size_t(k)] =
                                    tables.map(k - 1, source[i * 4 + size_t(k)], source[i * 4]);
                        std::vector<unsigned char> out = in_place ? source : std::vector<unsigned char>(source.size());
                        tables.mapRun(out.data(), in_place ? out.data() : source.data(), count, OTYPE_RGBA);
                        ASSERT_EQ(out, expected) << "count " << count << ", " << odd.name << " at " << at
                                                 << ", in place " << in_place << ", vector paths "
                                                 << (limit == VECTOR_LIMIT::Any);
                    }
    setVectorLimit(VECTOR_LIMIT::Any);
}

TEST_F(EndPoints, NewRecordAndSettings)
{
    END_POINTS_EFFECT effect(END_POINTS_EFFECT::newArgs());
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(effect.viewBodyBytes(), 56);
    const unsigned char *b = effect.viewBody();
    EXPECT_EQ(getFloat(b, OUTPUT_LOW), 0.0f);
    EXPECT_EQ(getFloat(b, OUTPUT_HIGH), 1.0f);
    EXPECT_EQ(getInt32(b, WHITE_POINT_PICKED), 1);
    for (int32_t k = 0; k < 4; ++k) {
        EXPECT_EQ(getFloat(b, size_t(24 + 8 * k)), 0.0f);
        EXPECT_EQ(getFloat(b, size_t(28 + 8 * k)), 1.0f);
    }
    END_POINTS_PARAMS p = channelPoints(0.1f, 0.9f, 0.2f, 0.7f);
    p.whitePointPicked = 0;
    p.whitePoint[3] = 0.25f;
    effect.setParams(p);
    END_POINTS_PARAMS back;
    effect.viewParams(&back);
    EXPECT_EQ(std::memcmp(&back, &p, sizeof p), 0);
    EXPECT_EQ(getFloat(b, 52), 0.25f);
    EXPECT_TRUE(effect.canPerformOnBlock());
}

// Random pictures against the plain reference on both roads and at 1, 2,
// 4 and 8 threads.
TEST_F(EndPoints, RandomPicturesOnBothRoadsAndThreadCounts)
{
    END_POINTS_PARAMS p = channelPoints(0.1f, 0.85f, 0.05f, 0.9f);
    p.blackPoint[1] = 0.3f;
    p.whitePoint[2] = 0.3f;
    p.blackPoint[3] = 0.6f;
    std::vector<int32_t> tables[4];
    for (int32_t k = 0; k < 4; ++k)
        tables[k] = tableOf(p, k);
    expectRoadsMatchReference<END_POINTS_EFFECT>(
        [&](END_POINTS_EFFECT *effect) { effect->setParams(p); },
        [&](int32_t k, int32_t c, int32_t a) { return referenceValue(tables[k], c, a); }, "LW_END_POINTS_SEED", 4049);
}

TEST_F(EndPoints, CopyCompareDuplicate)
{
    END_POINTS_EFFECT a(END_POINTS_EFFECT::newArgs());
    a.setParams(channelPoints(0.3f, 0.6f, 0.1f, 0.8f));
    a.setPointWeight(2.0f);
    EFFECT *copy = nullptr;
    a.duplicate(&copy);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(a.isEquivalent(copy));
    EXPECT_EQ(std::memcmp(a.viewBody() + 4, copy->viewBody() + 4, 52), 0);
    for (int32_t offset = 4; offset < 56; ++offset) {
        END_POINTS_EFFECT b(END_POINTS_EFFECT::newArgs());
        a._copyTo(&b);
        b.viewBody()[offset] ^= 1;
        EXPECT_FALSE(a.isEquivalent(&b)) << "byte " << offset;
    }
    EXPECT_FALSE(a.isEquivalent(nullptr));
    delete copy;
}

// Key frames: the ten fractions blend, the picker choice stays the first
// key's.
TEST_F(EndPoints, InterpolatesBetweenKeyFrames)
{
    TY_PATH from_path(temp.path("from.pof").c_str()), to_path(temp.path("to.pof").c_str());
    NUMBERED_PERS_FILE from(&from_path), to(&to_path);
    from.create(0);
    to.create(0);
    auto *a = new END_POINTS_EFFECT(END_POINTS_EFFECT::newArgs());
    auto *b = new END_POINTS_EFFECT(END_POINTS_EFFECT::newArgs());
    END_POINTS_PARAMS pa = channelPoints(0.0f, 1.0f), pb = channelPoints(0.4f, 0.6f, 0.2f, 0.5f);
    pa.whitePointPicked = 0;
    pb.whitePointPicked = 1;
    pb.whitePoint[3] = 0.2f;
    a->setParams(pa);
    b->setParams(pb);
    from.addObject(a);
    to.addObject(b);
    from.commit();
    to.commit();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_TRUE(a->interpolate(&from, &to, 0.25f));
    END_POINTS_PARAMS r;
    a->viewParams(&r);
    EXPECT_FLOAT_EQ(r.outputLow, 0.05f);
    EXPECT_FLOAT_EQ(r.outputHigh, 0.875f);
    EXPECT_FLOAT_EQ(r.blackPoint[0], 0.1f);
    EXPECT_FLOAT_EQ(r.whitePoint[1], 0.9f);
    EXPECT_FLOAT_EQ(r.whitePoint[3], 0.8f);
    EXPECT_EQ(r.whitePointPicked, 0);
    EXPECT_FALSE(a->interpolate(&from, nullptr, 0.5f));
    EXPECT_FALSE(errorPending());
    from.release(FALSE);
    to.release(FALSE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    deleteFile(temp.path("from.pof").c_str());
    deleteFile(temp.path("to.pof").c_str());
}

TEST_F(EndPoints, OperationValues)
{
    END_POINTS_OP op;
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(op.viewType(), 245);
    EXPECT_EQ(op.viewKind(), 85);
    EXPECT_EQ(op.viewBodyBytes(), 204);
    EXPECT_EQ(op.viewAllRefCount(), 5);
    ASSERT_NE(effectOf(&op), nullptr);
    EXPECT_EQ(effectOf(&op)->viewType(), 240);
    const END_POINTS_PARAMS p = channelPoints(0.25f, 0.75f, 0.0f, 0.5f);
    op.setParams(p);
    GEOM_INTERP *interp = reinterpret_cast<GEOM_INTERP *>(1);
    END_POINTS_PARAMS back;
    op.viewAttributes(&interp, &back);
    EXPECT_EQ(interp, nullptr);
    EXPECT_EQ(std::memcmp(&back, &p, sizeof p), 0);
    END_POINTS_OP other;
    EXPECT_FALSE(op.isEquivalent(&other));
    op.copyTo(&other);
    EXPECT_TRUE(op.isEquivalent(&other));
}

// Store and read back byte for byte; damaged records are refused with
// -4304 and no object.
TEST_F(EndPoints, StoredRecords)
{
    {
        MEM_PERS_FILE file;
        auto *op = new END_POINTS_OP();
        op->setParams(channelPoints(0.2f, 0.8f, 0.1f, 0.9f));
        op->storeTree(&file);
        const int32_t id = op->viewObjectId();
        file.unloadObjects();
        const auto &fx = file.entities[file.entities[id].refs[4]];
        EXPECT_EQ(fx.classNumber, END_POINTS_EFFECT_TYPE);
        ASSERT_GE(fx.data.size(), 52u);
        EXPECT_EQ(getFloat(fx.data.data(), OUTPUT_LOW - 4), 0.1f);
        EXPECT_EQ(getFloat(fx.data.data(), 28 - 4), 0.8f);
        PERS_OBJECT *loaded = nullptr;
        file.viewObject(id, &loaded);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        auto *back = dynamic_cast<END_POINTS_OP *>(loaded);
        ASSERT_NE(back, nullptr);
        END_POINTS_PARAMS p;
        GEOM_INTERP *interp = nullptr;
        back->viewAttributes(&interp, &p);
        EXPECT_EQ(p.blackPoint[3], 0.2f);
        EXPECT_EQ(p.outputHigh, 0.9f);
        file.unloadObjects();
    }
    const struct {
        const char *name;
        int32_t offset; // stored data offset (body offset - 4)
        uint32_t value;
    } damaged[] = {
        {"weight not a number", 0, 0x7FC00000u},
        {"output low not a number", OUTPUT_LOW - 4, 0x7FC00000u},
        {"white point infinite", 52 - 4, 0x7F800000u},
    };
    for (const auto &c : damaged) {
        SCOPED_TRACE(c.name);
        resetErrorState();
        MEM_PERS_FILE file;
        auto *op = new END_POINTS_OP();
        op->storeTree(&file);
        const int32_t id = op->viewObjectId();
        file.unloadObjects();
        putU32(file.entities[file.entities[id].refs[4]].data.data(), size_t(c.offset), c.value);
        PERS_OBJECT *loaded = nullptr;
        file.viewObject(id, &loaded);
        EXPECT_EQ(errorCode[errorLevel], ERR_DAMAGED_OBJECT);
        EXPECT_EQ(loaded, nullptr);
        resetErrorState();
        file.unloadObjects();
    }
}

}  // namespace end_points_offsets
