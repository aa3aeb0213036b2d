// The wave: the source row or column each form reads, flatness, the
// effect applied to a store, and its record.
#include <cmath>
#include <vector>

#include "effects/brighten_op.h"
#include "effects/effect_prototype_rows.h"
#include "effects/tests/distortion_fixtures.h"
#include "effects/tests/op_fixtures.h"
#include "effects/tests/point_fixtures.h"
#include "effects/wave_c_effect.h"
#include "effects/wave_effect.h"

namespace {

class Wave : public PointEffectTest {};

BYTES waveCode(int32_t x, int32_t y) { return {255, uint8_t(x), uint8_t(y), 9}; }

} // namespace

// The forms over n = 100 (and 99 for the odd symmetric halves): offset
// 0.4 shows row 60 at row 50 and folds a read past the bottom back at one
// fifth of the excess; compress/stretch at 0.25 shows row 50 at row 25,
// keeps the ends (99 reads 99.33); compress keeps the ends and the middle
// at the peak; the symmetric offset keeps each half on its side of the
// middle row (row 49 of 99), reading no part of the other half.
TEST_F(Wave, SourceForms)
{
    const struct {
        int32_t symmetric, mode, n, v;
        float g;
        float s;
    } cases[] = {
        {0, 0, 100, 50, 0.4f, 60.0f},    {0, 0, 100, 95, 0.4f, 97.8f},   {0, 0, 100, 10, 0.7f, 2.0f},
        {0, 0, 100, 50, 0.5f, 50.0f},    {0, 2, 100, 25, 0.25f, 50.0f},  {0, 2, 100, 0, 0.25f, 0.0f},
        {0, 2, 100, 99, 0.25f, 99.333f}, {0, 1, 100, 0, 0.3f, 0.0f},     {0, 1, 100, 30, 0.3f, 50.0f},
        {1, 0, 99, 40, 0.2f, 49.0f},     {1, 0, 99, 60, 0.2f, 49.0f},    {1, 0, 99, 10, 0.5f, 10.0f},
        {1, 2, 100, 25, 0.5f, 25.0f},    {1, 2, 100, 75, 0.5f, 75.0f},
    };
    for (const auto &c : cases) {
        float s = -1.0f;
        ASSERT_TRUE(WAVE_EFFECT::waveSource(c.symmetric, c.mode, c.n, c.v, c.g, true, &s));
        EXPECT_NEAR(s, c.s, 2e-3f) << c.symmetric << " " << c.mode << " n " << c.n << " v " << c.v << " g " << c.g;
    }
    float s = 0.0f;
    EXPECT_FALSE(WAVE_EFFECT::waveSource(0, 3, 100, 10, 0.4f, true, &s));
}

// The curves as made are flat: the area is unchanged and nothing blends.
// One point of the first curve lowered moves the columns around it down
// the picture (their rows read further down), and the blending is on.
TEST_F(Wave, FlatAndBent)
{
    const BYTES before = storeBytes(paintedStore(40, 40, OTYPE_RGBA, 16, 16, waveCode), 40, 40);
    MEMORY_TEST_STORE *store = paintedStore(40, 40, OTYPE_RGBA, 16, 16, waveCode);
    WAVE_EFFECT wave(WAVE_EFFECT::newArgs());
    EXPECT_TRUE(wave.viewFlat());
    EXPECT_FALSE(wave.viewBlending());
    store->effect(BBOX(0, 0, 39, 39), &wave, 255);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(storeBytes(store, 40, 40), before);

    WAVE_PARAMS p = wave.viewParameters();
    p.mode = 0;
    p.curve1.curveType = 0;
    for (int32_t i = 0; i < 7; ++i)
        p.curve1.y[i] = 0.4f;
    wave.setParameters(p);
    EXPECT_FALSE(wave.viewFlat());
    EXPECT_TRUE(wave.viewBlending());
    MEMORY_TEST_STORE *bent = paintedStore(40, 40, OTYPE_RGBA, 16, 16, waveCode);
    bent->effect(BBOX(0, 0, 39, 39), &wave, 255);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    // Every column reads 0.1 x 40 = 4 rows further down.
    EXPECT_EQ(pixelAt(bent, 7, 20), waveCode(7, 24));
    EXPECT_EQ(pixelAt(bent, 30, 3), waveCode(30, 7));

    // More than 16 points is refused and changes nothing.
    p.curve2.numPts = 17;
    wave.setParameters(p);
    EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION);
    resetErrorState();
    EXPECT_EQ(wave.viewParameters().curve2.numPts, 7u);
}

// The record: the curves as made, the ints after them; a point count of
// 17 or a point that is not a number is refused; equivalence within 0.01.
TEST_F(Wave, Records)
{
    installEffectPrototypeRows();
    OP_PROTOTYPES::constructAll();
    std::vector<unsigned char> data = {2, 0, 0, 0, 0, 0, 0, 0};
    for (int curve = 0; curve < 2; ++curve) {
        const std::vector<unsigned char> head = {1, 0, 0, 0, 7, 0, 0, 0};
        data.insert(data.end(), head.begin(), head.end());
        for (int i = 0; i < 16; ++i) {
            unsigned char f[4] = {};
            putFloat(f, 0, i < 7 ? float(i) / 6.0f : 0.0f);
            data.insert(data.end(), f, f + 4);
        }
        for (int i = 0; i < 16; ++i) {
            unsigned char f[4] = {};
            putFloat(f, 0, i < 7 ? 0.5f : 0.0f);
            data.insert(data.end(), f, f + 4);
        }
    }
    const std::vector<unsigned char> ints = {0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 114, 0, 0, 0, 114, 0, 0, 0};
    data.insert(data.end(), ints.begin(), ints.end());
    const STORED_OP_CASE wave_op = {"wave", [] { return static_cast<BRED_OP *>(new WAVE_OP()); }, 323, 106, 322, 52,
                                    data, 0};
    expectStoredAndReadBack(wave_op);
    OP_PROTOTYPES::destroyAll();
    expectRecordRefused(wave_op.make, 12, 17);
    expectRecordRefused(wave_op.make, 8 + 136 + 68, 0x7FC00000u);

    WAVE_EFFECT a(WAVE_EFFECT::newArgs()), b(WAVE_EFFECT::newArgs());
    WAVE_PARAMS p = b.viewParameters();
    p.curve1.y[2] = 0.505f;
    b.setParameters(p);
    EXPECT_TRUE(a.isEquivalent(&b));
    p.curve1.y[2] = 0.52f;
    b.setParameters(p);
    EXPECT_FALSE(a.isEquivalent(&b));
}

namespace {

// The points of every curve of an effect, in order.
template <class PARAMS>
std::vector<float> wavePoints(const PARAMS &p)
{
    std::vector<float> out;
    for (int32_t c = 0; c < PARAMS::CURVES; ++c)
        for (uint32_t i = 0; i < p.curve(c).numPts; ++i) {
            out.push_back(p.curve(c).x[i]);
            out.push_back(p.curve(c).y[i]);
        }
    return out;
}

} // namespace

// Between two key frames every point of the first frame's curves moves the
// fraction of the way to the second frame's, x and y alike, in both waves;
// without the second frame, or with a fraction that is not a number,
// nothing moves.
TEST_F(Wave, BothWavesInterpolateTheirCurvesBetweenKeyFrames)
{
    // The straight wave: 7 points at x = i / 6, y = 0.5 on both curves.
    {
        auto *a = new WAVE_EFFECT(WAVE_EFFECT::newArgs());
        auto *b = new WAVE_EFFECT(WAVE_EFFECT::newArgs());
        WAVE_PARAMS p = a->viewParameters(), q = b->viewParameters();
        ASSERT_EQ(p.curve1.numPts, 7u);
        p.curve1.y[2] = 0.3f;
        p.curve1.y[4] = 0.6f;
        q.curve1.y[2] = 0.7f;
        q.curve1.x[3] = 0.55f;
        q.curve2.y[1] = 0.2f;
        a->setParameters(p);
        b->setParameters(q);
        inKeyFrameFiles(temp, a, b, [&](NUMBERED_PERS_FILE &from, NUMBERED_PERS_FILE &to) {
            EXPECT_FALSE(a->interpolate(&from, nullptr, 0.25f));
            EXPECT_FALSE(a->interpolate(&from, &to, std::nanf("")));
            EXPECT_EQ(wavePoints(a->viewParameters()), wavePoints(p));
            EXPECT_TRUE(a->interpolate(&from, &to, 0.25f));
            const WAVE_PARAMS got = a->viewParameters();
            EXPECT_FLOAT_EQ(got.curve1.y[2], 0.4f);
            EXPECT_FLOAT_EQ(got.curve1.y[4], 0.575f);
            EXPECT_FLOAT_EQ(got.curve1.x[3], 0.5125f);
            EXPECT_FLOAT_EQ(got.curve2.y[1], 0.425f);
            EXPECT_FLOAT_EQ(got.curve1.x[1], 1.0f / 6.0f);
            EXPECT_FLOAT_EQ(got.curve2.y[5], 0.5f);
            EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        });
    }
    // The circular wave: its closed shape moves point by point.
    {
        auto *a = new WAVE_C_EFFECT(WAVE_C_EFFECT::newArgs());
        auto *b = new WAVE_C_EFFECT(WAVE_C_EFFECT::newArgs());
        const WAVE_C_PARAMS p = a->viewParameters();
        WAVE_C_PARAMS q = p;
        ASSERT_GE(q.shape.numPts, 4u);
        q.shape.x[0] += 0.2f;
        q.shape.y[3] -= 0.1f;
        b->setParameters(q);
        inKeyFrameFiles(temp, a, b, [&](NUMBERED_PERS_FILE &from, NUMBERED_PERS_FILE &to) {
            EXPECT_TRUE(a->interpolate(&from, &to, 0.5f));
            const WAVE_C_PARAMS got = a->viewParameters();
            EXPECT_NEAR(got.shape.x[0], p.shape.x[0] + 0.1f, 1e-6f);
            EXPECT_NEAR(got.shape.y[3], p.shape.y[3] - 0.05f, 1e-6f);
            EXPECT_FLOAT_EQ(got.shape.x[1], p.shape.x[1]);
            EXPECT_FLOAT_EQ(got.shape.y[0], p.shape.y[0]);
            EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        });
    }
}

// A curve held at 0.5 moves nothing across its axis, whatever the other
// curve does: in every form and mode, over areas of even and odd size
// (the area laid out from the store's box may be a pixel wider than it),
// each pixel reads its own column while the first curve bends the
// columns, and its own row while the second bends the rows.  The code is
// twice the place, so that reading half way to a neighbour shows.
TEST_F(Wave, AFlatCurveMovesNothingAcrossItsAxis)
{
    const auto code = [](int32_t x, int32_t y) { return BYTES{255, uint8_t(2 * x), uint8_t(2 * y), 9}; };
    for (int32_t symmetric : {0, 1})
        for (int32_t mode : {0, 1, 2})
            for (int32_t n : {40, 41})
                for (int32_t bent : {0, 1}) {
                    MEMORY_TEST_STORE *store = paintedStore(n, n, OTYPE_RGBA, 16, 16, code);
                    WAVE_EFFECT wave(WAVE_EFFECT::newArgs());
                    WAVE_PARAMS p = wave.viewParameters();
                    p.symmetric = symmetric;
                    p.mode = mode;
                    (bent == 0 ? p.curve1 : p.curve2).y[3] = 0.4f;
                    wave.setParameters(p);
                    store->effect(BBOX(0, 0, n - 1, n - 1), &wave, 255);
                    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
                    // The first curve bends columns up and down: x stays.
                    const size_t kept = bent == 0 ? 1 : 2;
                    int32_t moved = 0;
                    for (int32_t y = 0; y < n; ++y)
                        for (int32_t x = 0; x < n; ++x)
                            moved += pixelAt(store, x, y)[kept] != code(x, y)[kept] ? 1 : 0;
                    EXPECT_EQ(moved, 0) << "symmetric " << symmetric << ", mode " << mode << ", " << n
                                        << " pixels wide, curve " << bent + 1 << " bent";
                }
}
