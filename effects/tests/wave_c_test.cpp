// The circular wave: where each mode reads from around the centre, the
// shape at rest, the effect applied to a store, and its record.
#include <cmath>
#include <vector>

#include "effects/brighten_op.h"
#include "effects/effect_prototype_rows.h"
#include "effects/tests/distortion_fixtures.h"
#include "effects/tests/op_fixtures.h"
#include "effects/tests/point_fixtures.h"
#include "effects/wave_c_effect.h"

namespace {

class WaveC : public PointEffectTest {};

BYTES waveCCode(int32_t x, int32_t y) { return {255, uint8_t(x * 6), uint8_t(y * 6), 7}; }

// Eight points on the circle of the radius about (0.5, 0.5), counter-
// clockwise from the right with y up.
ToneCastChannelSpec ringShape(float radius, int32_t type)
{
    ToneCastChannelSpec c;
    c.curveType = type;
    c.numPts = 8;
    for (int32_t i = 0; i < 8; ++i) {
        c.x[i] = 0.5f + radius * std::cos(0.7853975f * float(i));
        c.y[i] = 0.5f - radius * std::sin(0.7853975f * float(i));
    }
    return c;
}

// The rest circle with its first point (the right) pulled out to 0.375.
ToneCastChannelSpec pulledShape(int32_t type)
{
    ToneCastChannelSpec c = ringShape(0.25f, type);
    c.x[0] = 0.875f;
    return c;
}

} // namespace

// Over an 80 x 80 area (m = 80, centre (40, 40)):
// - compress/stretch with a smooth circle of radius 0.125: the ring at
//   m/8 shows the ring at m/4 in every direction on the axes, and inside
//   it the distance doubles on the diagonals of all four quadrants;
// - compress maps the outline onto the rest radius too;
// - offset with the right pulled out by m/8 reads m/8 nearer the centre
//   there, so the picture is pushed outward;
// - the centre is not moved in any mode;
// - compress where the outline lies on the rest radius is the identity
//   and its far edge folds back to a finite place (38.8 from the centre);
// - a straight shape with two consecutive points of equal x still moves
//   pixels along that segment;
// - a mode outside 0 to 2 moves nothing.
TEST_F(WaveC, MappingEdges)
{
    const ToneCastChannelSpec small_ring = ringShape(0.125f, 1);
    ToneCastChannelSpec upright = ringShape(0.25f, 0);
    upright.x[1] = 0.75f;
    upright.y[1] = 0.2f;
    const struct {
        const char *what;
        ToneCastChannelSpec shape;
        int32_t mode, x, y;
        float sx, sy;
    } cases[] = {
        {"ring right", small_ring, 2, 50, 40, 60.0f, 40.0f},
        {"ring below", small_ring, 2, 40, 50, 40.0f, 60.0f},
        {"ring left", small_ring, 2, 30, 40, 20.0f, 40.0f},
        {"ring above", small_ring, 2, 40, 30, 40.0f, 20.0f},
        {"inside right above", small_ring, 2, 45, 35, 50.0f, 30.0f},
        {"inside left above", small_ring, 2, 35, 35, 30.0f, 30.0f},
        {"inside left below", small_ring, 2, 35, 45, 30.0f, 50.0f},
        {"inside right below", small_ring, 2, 45, 45, 50.0f, 50.0f},
        {"compress ring", small_ring, 1, 50, 40, 60.0f, 40.0f},
        {"offset pulled out", pulledShape(1), 0, 60, 40, 50.0f, 40.0f},
        {"centre offset", pulledShape(1), 0, 40, 40, 40.0f, 40.0f},
        {"centre compress", pulledShape(1), 1, 40, 40, 40.0f, 40.0f},
        {"centre stretch", pulledShape(1), 2, 40, 40, 40.0f, 40.0f},
        {"compress on rest radius", pulledShape(0), 1, 30, 40, 30.0f, 40.0f},
        {"compress far edge", pulledShape(0), 1, 0, 40, 1.2f, 40.0f},
        {"unknown mode", small_ring, 3, 50, 40, 50.0f, 40.0f},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        WAVE_C_EFFECT wave(WAVE_C_EFFECT::newArgs());
        wave.setParameters({c.shape, c.mode});
        ASSERT_FALSE(wave.viewAtRest());
        wave.prepareForBox(BBOX(0, 0, 79, 79));
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        float sx = -1.0f, sy = -1.0f;
        wave._mapPixel(c.x, c.y, &sx, &sy);
        EXPECT_NEAR(sx, c.sx, 0.05f);
        EXPECT_NEAR(sy, c.sy, 0.05f);
    }

    // The straight segment from (0.75, 0.5) up to (0.75, 0.2) has no
    // width; the pixel 30 degrees up from the right still reads a finite
    // place nearer the centre (its outline lies beyond the rest octagon).
    WAVE_C_EFFECT wave(WAVE_C_EFFECT::newArgs());
    wave.setParameters({upright, 0});
    wave.prepareForBox(BBOX(0, 0, 79, 79));
    float sx = -1.0f, sy = -1.0f;
    wave._mapPixel(57, 30, &sx, &sy);
    ASSERT_TRUE(std::isfinite(sx) && std::isfinite(sy));
    EXPECT_LT(std::hypot(sx - 40.0f, sy - 40.0f), std::hypot(17.0f, 10.0f) - 1.0f);
}

// The shape as made is at rest: the area is copied unchanged and nothing
// blends.  A ring of half the radius pulls the picture outward (each pixel
// inside reads twice as far out) and blends; more than 16 points is
// refused and changes nothing.
TEST_F(WaveC, RestAndApplied)
{
    const BYTES before = storeBytes(paintedStore(40, 40, OTYPE_RGBA, 16, 16, waveCCode), 40, 40);
    MEMORY_TEST_STORE *store = paintedStore(40, 40, OTYPE_RGBA, 16, 16, waveCCode);
    WAVE_C_EFFECT wave(WAVE_C_EFFECT::newArgs());
    EXPECT_TRUE(wave.viewAtRest());
    EXPECT_FALSE(wave.viewBlending());
    EXPECT_EQ(wave.viewParameters().mode, 2);
    wave.prepareForBox(BBOX(0, 0, 39, 39));
    store->effect(BBOX(0, 0, 39, 39), &wave, 255);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(storeBytes(store, 40, 40), before);

    WAVE_C_PARAMS p = wave.viewParameters();
    p.shape = ringShape(0.125f, 1);
    wave.setParameters(p);
    EXPECT_FALSE(wave.viewAtRest());
    EXPECT_TRUE(wave.viewBlending());
    wave.prepareForBox(BBOX(0, 0, 39, 39));
    MEMORY_TEST_STORE *bent = paintedStore(40, 40, OTYPE_RGBA, 16, 16, waveCCode);
    bent->effect(BBOX(0, 0, 39, 39), &wave, 255);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    // The store lays the area out from its shape, whose box may reach a
    // pixel further; the places read are checked to within a pixel.
    const struct {
        int32_t x, y;
        float sx, sy;
    } reads[] = {{20, 20, 20.0f, 20.0f}, {20, 16, 20.0f, 12.0f}, {23, 20, 26.0f, 20.0f}, {16, 24, 12.0f, 28.0f}};
    for (const auto &r : reads) {
        const BYTES got = pixelAt(bent, r.x, r.y);
        EXPECT_NEAR(got[1] / 6.0f, r.sx, 1.0f) << r.x << " " << r.y;
        EXPECT_NEAR(got[2] / 6.0f, r.sy, 1.0f) << r.x << " " << r.y;
    }

    p.shape.numPts = 17;
    wave.setParameters(p);
    EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION);
    resetErrorState();
    EXPECT_EQ(wave.viewParameters().shape.numPts, 8u);
}

// The record: the rest circle and mode 2 after the factor words; a point
// count of 17 or a point that is not a number is refused; equivalence
// within 0.01 whatever the curve type; a copy is equivalent.
TEST_F(WaveC, Records)
{
    installEffectPrototypeRows();
    OP_PROTOTYPES::constructAll();
    std::vector<unsigned char> data = {2, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 8, 0, 0, 0};
    const float diag = 0.1767767f;
    const float xs[8] = {0.75f, 0.5f + diag, 0.5f, 0.5f - diag, 0.25f, 0.5f - diag, 0.5f, 0.5f + diag};
    const float ys[8] = {0.5f, 0.5f - diag, 0.25f, 0.5f - diag, 0.5f, 0.5f + diag, 0.75f, 0.5f + diag};
    const ToneCastChannelSpec made = WAVE_C_EFFECT(WAVE_C_EFFECT::newArgs()).viewParameters().shape;
    for (const float *values : {made.x, made.y})
        for (int i = 0; i < 16; ++i) {
            unsigned char f[4] = {};
            putFloat(f, 0, values[i]);
            data.insert(data.end(), f, f + 4);
        }
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(made.x[i], xs[i], 1e-6f) << i;
        EXPECT_NEAR(made.y[i], ys[i], 1e-6f) << i;
    }
    data.insert(data.end(), {2, 0, 0, 0});
    ASSERT_EQ(data.size(), 148u);
    const STORED_OP_CASE wave_c_op = {
        "circular wave", [] { return static_cast<BRED_OP *>(new WAVE_C_OP()); }, 325, 107, 324, 53, data, 0};
    expectStoredAndReadBack(wave_c_op);
    OP_PROTOTYPES::destroyAll();
    expectRecordRefused(wave_c_op.make, 12, 17);
    expectRecordRefused(wave_c_op.make, 16 + 64 + 4, 0x7FC00000u);

    WAVE_C_EFFECT a(WAVE_C_EFFECT::newArgs()), b(WAVE_C_EFFECT::newArgs());
    WAVE_C_PARAMS p = b.viewParameters();
    p.shape.curveType = 0;
    p.shape.y[2] = 0.255f;
    b.setParameters(p);
    EXPECT_TRUE(a.isEquivalent(&b));
    p.shape.y[2] = 0.27f;
    b.setParameters(p);
    EXPECT_FALSE(a.isEquivalent(&b));
    p.mode = 0;
    EFFECT *copy = nullptr;
    b.setParameters(p);
    b.duplicate(&copy);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(b.isEquivalent(copy));
    EXPECT_EQ(static_cast<WAVE_C_EFFECT *>(copy)->viewParameters().mode, 0);
    EXPECT_FALSE(a.isEquivalent(copy));
    delete copy;
}
