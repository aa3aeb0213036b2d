// The tone cast: tables from the master and channel curves, random
// pictures against a per-pixel reference on both roads and at 1, 2, 4 and
// 8 threads, key frames, and the operation's values and records.
#include "effects/tone_cast_op.h"

#include <cmath>
#include <cstring>

#include "effects/tests/level_fixtures.h"
#include "foundation/byte_fields.h"
#include "foundation/tests/mem_pers_file.h"
#include "foundation/tests/numbered_pers_file.h"
#include "foundation/ty_path.h"
#include "platform/file_system.h"

// Inside the namespace whose names the cases use: they come first,
// whatever other test files compiled with this one open.
namespace tone_cast_offsets {
namespace {

class ToneCast : public LevelEffectTest {
protected:
    static TONE_CAST_EFFECT *effectOf(EFFECT_OP *op) { return dynamic_cast<TONE_CAST_EFFECT *>(op->viewEffect()); }
};

ToneCastChannelSpec curve(int32_t type, std::vector<std::pair<float, float>> points)
{
    ToneCastChannelSpec s;
    s.curveType = type;
    s.numPts = uint32_t(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        s.x[i] = points[i].first;
        s.y[i] = points[i].second;
    }
    return s;
}

LEVEL_TABLES tablesOf(const TONE_CAST_CURVES &curves)
{
    LEVEL_TABLES t;
    EXPECT_TRUE(TONE_CAST_EFFECT::buildTables(curves, &t)) << errorMessage[errorLevel];
    return t;
}

} // namespace

TEST_F(ToneCast, TablesFromTheCurves)
{
    // The default curves: the identity.
    LEVEL_TABLES identity;
    identity.setIdentity();
    LEVEL_TABLES t = tablesOf(TONE_CAST_CURVES());
    EXPECT_EQ(std::memcmp(&t, &identity, sizeof t), 0);

    // Master (0, 0), (0.5, 0.75), (1, 1) straight: 0 and 255 kept, mid-tones up.
    TONE_CAST_CURVES raised;
    raised.channel[0] = curve(0, {{0, 0}, {0.5f, 0.75f}, {1, 1}});
    t = tablesOf(raised);
    for (int32_t c = 0; c < 4; ++c) {
        EXPECT_EQ(t.level[c][0], 0);
        EXPECT_EQ(t.level[c][255], 255);
        EXPECT_NEAR(t.level[c][64], 96, 1);
        EXPECT_EQ(t.level[c][127], 191);
    }
    // A channel curve equal to the identity leaves the master's table.
    LEVEL_TABLES master = t;
    raised.channel[2] = curve(1, {{0, 0}, {1, 1}});
    t = tablesOf(raised);
    EXPECT_EQ(std::memcmp(t.level[1], master.level[1], 256), 0);
    // A steep channel curve on top stays inside 0 to 255 (held there).
    raised.channel[3] = curve(1, {{0, 0.2f}, {0.3f, 1}, {1, 1}});
    t = tablesOf(raised);
    EXPECT_EQ(t.level[2][255], 255);
    EXPECT_EQ(t.level[2][200], 255);
    EXPECT_EQ(t.level[0][200], master.level[0][200]);
    // A curve that cannot be rendered stops the build with its error.
    raised.channel[4] = curve(0, {{0.4f, 0}, {0.4f, 1}});
    LEVEL_TABLES refused;
    EXPECT_FALSE(TONE_CAST_EFFECT::buildTables(raised, &refused));
    EXPECT_EQ(errorCode[errorLevel], ERR_TONE_CURVE_ORDER);
    resetErrorState();
}

// Random pictures against the straight-level lookup of the same tables,
// on both roads and at 1, 2, 4 and 8 threads.
TEST_F(ToneCast, RandomPicturesOnBothRoadsAndThreadCounts)
{
    TONE_CAST_CURVES curves;
    curves.channel[0] = curve(1, {{0, 0.1f}, {0.4f, 0.7f}, {1, 0.9f}});
    curves.channel[1] = curve(0, {{0, 0}, {0.5f, 0.3f}, {1, 1}});
    curves.channel[3] = curve(1, {{0.1f, 0}, {0.6f, 0.8f}, {0.9f, 1}});
    const LEVEL_TABLES tables = tablesOf(curves);
    expectRoadsMatchReference<TONE_CAST_EFFECT>(
        [&](TONE_CAST_EFFECT *effect) { effect->setChannelSpecs(curves); },
        [&](int32_t k, int32_t c, int32_t a) {
            return uint8_t(a * tables.level[k][c >= a ? 255 : c * 255 / a] / 255);
        },
        "LW_TONE_CAST_SEED", 4149);
}

TEST_F(ToneCast, CopyCompareAndCurveSets)
{
    TONE_CAST_EFFECT a(TONE_CAST_EFFECT::newArgs());
    TONE_CAST_CURVES curves;
    curves.currentChannel = 2;
    curves.channel[2] = curve(1, {{0, 0}, {0.3f, 0.6f}, {1, 1}});
    curves.channel[4].numPts = 0; // skipped: the effect keeps its curve
    a.setChannelSpecs(curves);
    TONE_CAST_CURVES back;
    a.viewChannelSpecs(&back);
    EXPECT_EQ(back.currentChannel, 2);
    EXPECT_EQ(back.channel[2].numPts, 3u);
    EXPECT_EQ(back.channel[4].numPts, 2u);
    EFFECT *copy = nullptr;
    a.duplicate(&copy);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(a.isEquivalent(copy));
    // A value beyond the point count still makes the two differ.
    TONE_CAST_EFFECT b(TONE_CAST_EFFECT::newArgs());
    a._copyTo(&b);
    EXPECT_TRUE(a.isEquivalent(&b));
    putFloat(b.viewBody(), size_t(FIRST_CURVE + 8 + 4 * 10), 0.5f);
    EXPECT_FALSE(a.isEquivalent(&b));
    delete copy;
}

// Key frames: only the current channel blends, the key with fewer points
// resampled at the other's x positions.
TEST_F(ToneCast, InterpolatesBetweenKeyFrames)
{
    TY_PATH from_path(temp.path("from.pof").c_str()), to_path(temp.path("to.pof").c_str());
    NUMBERED_PERS_FILE from(&from_path), to(&to_path);
    from.create(0);
    to.create(0);
    auto *a = new TONE_CAST_EFFECT(TONE_CAST_EFFECT::newArgs());
    auto *b = new TONE_CAST_EFFECT(TONE_CAST_EFFECT::newArgs());
    TONE_CAST_CURVES ca, cb;
    ca.currentChannel = 1;
    cb.channel[1] = curve(0, {{0, 0}, {0.5f, 1}, {1, 1}});
    cb.channel[0] = curve(0, {{0, 1}, {1, 0}});
    a->setChannelSpecs(ca);
    b->setChannelSpecs(cb);
    from.addObject(a);
    to.addObject(b);
    from.commit();
    to.commit();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_TRUE(a->interpolate(&from, &to, 0.5f));
    TONE_CAST_CURVES r;
    a->viewChannelSpecs(&r);
    EXPECT_EQ(r.currentChannel, 1);
    ASSERT_EQ(r.channel[1].numPts, 3u);
    EXPECT_FLOAT_EQ(r.channel[1].x[1], 0.5f);
    // A's straight curve at x 0.5 is about 0.5 (127 / 255), B's is 1.
    EXPECT_NEAR(r.channel[1].y[1], 0.75f, 0.01f);
    // The master is not the current channel: left alone.
    EXPECT_EQ(r.channel[0].y[0], 0.0f);
    EXPECT_FALSE(a->interpolate(&from, nullptr, 0.5f));
    from.release(FALSE);
    to.release(FALSE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    deleteFile(temp.path("from.pof").c_str());
    deleteFile(temp.path("to.pof").c_str());
}

TEST_F(ToneCast, OperationAndRecords)
{
    TONE_CAST_OP op;
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(op.viewType(), 246);
    EXPECT_EQ(op.viewKind(), 86);
    ASSERT_NE(effectOf(&op), nullptr);
    EXPECT_EQ(effectOf(&op)->viewType(), 241);
    EXPECT_EQ(effectOf(&op)->viewBodyBytes(), 696);
    TONE_CAST_CURVES curves;
    curves.channel[0] = curve(1, {{0, 0}, {0.5f, 0.75f}, {1, 1}});
    op.setChannelSpecs(curves);
    GEOM_INTERP *interp = reinterpret_cast<GEOM_INTERP *>(1);
    TONE_CAST_CURVES back;
    op.viewAttributes(&interp, &back);
    EXPECT_EQ(interp, nullptr);
    EXPECT_EQ(std::memcmp(&back, &curves, sizeof back), 0);

    // Stored and read back, and damaged records refused.
    const struct {
        const char *name;
        int32_t offset; // stored data offset (body offset - 4); -1 none
        uint32_t value;
    } cases[] = {
        {"sound", -1, 0},
        {"current channel 5", CURRENT_CHANNEL - 4, 5},
        {"17 points", FIRST_CURVE + 4 - 4, 17},
        {"a used x not a number", FIRST_CURVE + 8 + 4 - 4, 0x7FC00000u},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        resetErrorState();
        MEM_PERS_FILE file;
        auto *stored = new TONE_CAST_OP();
        stored->setChannelSpecs(curves);
        stored->storeTree(&file);
        const int32_t id = stored->viewObjectId();
        file.unloadObjects();
        if (c.offset >= 0)
            putU32(file.entities[file.entities[id].refs[4]].data.data(), size_t(c.offset), c.value);
        PERS_OBJECT *loaded = nullptr;
        file.viewObject(id, &loaded);
        if (c.offset < 0) {
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
            auto *read = dynamic_cast<TONE_CAST_OP *>(loaded);
            ASSERT_NE(read, nullptr);
            read->viewAttributes(&interp, &back);
            EXPECT_EQ(std::memcmp(&back, &curves, sizeof back), 0);
        } else {
            EXPECT_EQ(errorCode[errorLevel], ERR_DAMAGED_OBJECT);
            EXPECT_EQ(loaded, nullptr);
        }
        resetErrorState();
        file.unloadObjects();
    }
}

}  // namespace tone_cast_offsets
