// Tone curves rendered from their control points: the straight and the
// smooth forms, the widened ends, the refused point sets, the rendering
// range picked by the count asked for, and control points beyond 0 to 1
// kept inside the tables.
#include "effects/ty_utilities.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/error_slots.h"

namespace {

ToneCastChannelSpec channel(int32_t type, std::vector<std::pair<float, float>> points)
{
    ToneCastChannelSpec s;
    s.curveType = type;
    s.numPts = uint32_t(points.size());
    for (size_t i = 0; i < points.size() && i < 16; ++i) {
        s.x[i] = points[i].first;
        s.y[i] = points[i].second;
    }
    return s;
}

std::vector<std::pair<float, float>> pointsOf(const ToneCastCurve &c)
{
    std::vector<std::pair<float, float>> p;
    for (int32_t i = 0; i < c.count; ++i)
        p.emplace_back(c.x[i], c.y[i]);
    return p;
}

class ToneCurves : public testing::Test {
protected:
    void SetUp() override { resetErrorState(); }
    void TearDown() override { resetErrorState(); }
};

} // namespace

TEST_F(ToneCurves, StraightCurvesAndTheirEnds)
{
    using P = std::vector<std::pair<float, float>>;
    const struct {
        ToneCastChannelSpec s;
        P expected;
    } cases[] = {
        {channel(0, {{0, 0}, {1, 1}}), P{{0, 0}, {1, 1}}},
        {channel(1, {{0, 0}, {1, 1}}), P{{0, 0}, {1, 1}}},
        {channel(0, {{0.5f, 0.2f}, {1, 1}}), P{{0, 51 / 255.0f}, {127 / 255.0f, 51 / 255.0f}, {1, 1}}},
        {channel(0, {{0, 0}, {0.5f, 0.6f}}), P{{0, 0}, {127 / 255.0f, 153 / 255.0f}, {1, 153 / 255.0f}}},
    };
    TY_UTILITIES utilities;
    for (const auto &c : cases) {
        ToneCastCurve out;
        utilities.handleToneCurve(c.s, out);
        ASSERT_FALSE(errorPending());
        EXPECT_EQ(pointsOf(out), c.expected);
    }
    // The all-channels form adds no right end.
    RenderedCurveArr all;
    all.count = 256;
    utilities.handleAllCurve(channel(0, {{0, 0}, {0.5f, 0.6f}}), all);
    ASSERT_EQ(all.count, 2);
    EXPECT_FLOAT_EQ(all.x[1], 0.5f);
}

TEST_F(ToneCurves, RefusedPointSetsLeaveTheOutputAlone)
{
    std::vector<std::pair<float, float>> seventeen;
    for (int i = 0; i < 17; ++i)
        seventeen.emplace_back(float(i) / 16.0f, 0.5f);
    ToneCastChannelSpec too_many = channel(0, seventeen);
    too_many.numPts = 17;
    const struct {
        ToneCastChannelSpec s;
        int32_t code;
    } cases[] = {
        {channel(0, {{0.2f, 0}, {0.2f, 1}}), ERR_TONE_CURVE_ORDER},
        {channel(1, {{0, 0}, {0.6f, 1}, {0.4f, 1}}), ERR_TONE_CURVE_ORDER},
        {channel(0, {{0, 0}, {std::nanf(""), 1}}), ERR_TONE_CURVE_ORDER},
        {too_many, ERR_TONE_CURVE_POINTS},
        {channel(0, {{0, 0}}), ERR_TONE_CURVE_POINTS},
    };
    TY_UTILITIES utilities;
    for (const auto &c : cases) {
        ToneCastCurve out;
        out.count = -5;
        utilities.handleToneCurve(c.s, out);
        EXPECT_EQ(errorCode[errorLevel], c.code);
        EXPECT_EQ(out.count, -5);
        resetErrorState();
        RenderedCurveArr all;
        all.count = 77;
        utilities.handleAllCurve(c.s, all);
        EXPECT_EQ(errorCode[errorLevel], c.code);
        EXPECT_EQ(all.count, 77);
        resetErrorState();
    }
}

// A smooth curve through three points: a point at every level from 0 to
// 255, through the control points, rising where they rise.
TEST_F(ToneCurves, SmoothCurveThroughItsPoints)
{
    TY_UTILITIES utilities;
    ToneCastCurve out;
    utilities.handleToneCurve(channel(1, {{0, 0}, {0.5f, 0.75f}, {1, 1}}), out);
    ASSERT_FALSE(errorPending());
    ASSERT_EQ(out.count, 256);
    for (int32_t i = 0; i < 256; ++i) {
        EXPECT_FLOAT_EQ(out.x[i] * 255.0f, float(i)) << i;
        if (i > 0) {
            EXPECT_GE(out.y[i], out.y[i - 1]) << i;
        }
    }
    EXPECT_FLOAT_EQ(out.y[127] * 255.0f, 191.0f);
    EXPECT_FLOAT_EQ(out.y[255], 1.0f);
    EXPECT_GT(out.y[64] * 255.0f, 64.0f);

    // 600 asked for renders at 750: samples a 750th apart.
    RenderedCurveArr all;
    all.count = 600;
    utilities.handleAllCurve(channel(1, {{0, 0}, {0.3f, 0.5f}, {1, 1}}), all);
    ASSERT_FALSE(errorPending());
    EXPECT_GE(all.count, 740);
    EXPECT_FLOAT_EQ(all.x[1], 1.0f / 750.0f);
    EXPECT_FLOAT_EQ(all.x[2], 2.0f / 750.0f);
}

// Control points far outside 0 to 1 (a damaged record) render within the
// tables and end.
TEST_F(ToneCurves, PointsBeyondTheRangeStayInTheTables)
{
    TY_UTILITIES utilities;
    ToneCastCurve out;
    utilities.handleToneCurve(channel(1, {{-1e30f, 0}, {0.5f, 2}, {1e30f, -3}}), out);
    EXPECT_FALSE(errorPending());
    EXPECT_LE(out.count, 256);
    RenderedCurveArr all;
    all.count = 5000;
    utilities.handleAllCurve(channel(1, {{-4, 0}, {0.1f, 0.2f}, {0.2f, 0.5f}, {90, 1}}), all);
    EXPECT_FALSE(errorPending());
    EXPECT_LE(all.count, 1024);
}
