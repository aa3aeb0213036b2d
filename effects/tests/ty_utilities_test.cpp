// Tone curves rendered from their control points: the straight and the
// smooth forms, the widened ends, the refused point sets, the rendering
// range picked by the count asked for, and control points beyond 0 to 1
// kept inside the tables.
#include "effects/ty_utilities.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/error_slots.h"
#include "platform/key_state.h"

namespace {

// Checks one utility object's work in two groups: curves and outlines built from control points,
// and small conversions of units, sizes, boxes, file names and key states. The curve tests build a
// channel spec, hand it to a renderer and read back the filled table and its count. Refusals show
// in the shared error slots, which the fixture clears before and after each test, and the output
// must then be as it was. For the all-channels form the count works both ways: the caller sets how
// many samples it wants and reads back how many it got.
ToneCastChannelSpec channel(int32_t type, std::vector<std::pair<float, float>> points)
{
    ToneCastChannelSpec s;
    s.curveType = type;
    s.numPts = uint32_t(points.size());
    // At most 16 points are copied while numPts keeps the full size, so a list of 17 gives a spec
    // that claims 17 points without a 17th being written.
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
    // Inputs land on whole levels of 255, rounded down: x 0.5 is 127.5 and becomes 127 / 255, y
    // 0.2 becomes 51 / 255. A curve starting at 0.5 gains a point at x 0 with its first y, and one
    // ending at 0.5 gains a point at x 1 with its last y, 153 / 255. With two points the smooth
    // type gives the same result as the straight one.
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
    // 256 is the number of samples asked for; the call replaces it with the 2 points kept. Their x
    // stays 0.5 here, not 127 / 255.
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
    // The order cases are an equal x, an x that falls back and an x that is not a number. The last
    // needs care in an order check, since every less-than or greater-than comparison with it is
    // false. Too many and too few points share the other code.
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
        // No rendering gives a count of -5, so finding it afterwards shows that the refusal came
        // before the count was written.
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
    // Heights are whole levels too: at level 127 the middle point's 0.75 is 191.25, kept as 191.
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
    // Asks for far more samples than the 1024 allowed below, so the count asked for must not set
    // the size of the result.
    all.count = 5000;
    utilities.handleAllCurve(channel(1, {{-4, 0}, {0.1f, 0.2f}, {0.2f, 0.5f}, {90, 1}}), all);
    EXPECT_FALSE(errorPending());
    EXPECT_LE(all.count, 1024);
}

// Conversions between the six units at 72 pixels per inch (and one at
// 100), and the refusals that give 0.
TEST(TyUnits, ConvertsBetweenUnits)
{
    TY_UTILITIES u;
    // Values go by way of the inch, for example 24 pixels at 72 per inch are a third of an inch,
    // or 2 picas. The last three rows are refusals: a resolution of 0.5, and the unit numbers 6
    // and -1, which name no unit.
    const struct {
        int32_t from, to;
        float resolution, value, want;
    } cases[] = {
        {TY_UNIT_INCHES, TY_UNIT_PIXELS, 72, 2, 144},   {TY_UNIT_PIXELS, TY_UNIT_PICAS, 72, 24, 2},
        {TY_UNIT_PIXELS, TY_UNIT_INCHES, 72, 144, 2},   {TY_UNIT_PIXELS, TY_UNIT_CM, 72, 72, 2.54f},
        {TY_UNIT_PIXELS, TY_UNIT_MM, 72, 36, 12.7f},    {TY_UNIT_POINTS, TY_UNIT_PIXELS, 72, 9, 9},
        {TY_UNIT_INCHES, TY_UNIT_CM, 72, 2, 5.08f},     {TY_UNIT_INCHES, TY_UNIT_PICAS, 72, 1, 6},
        {TY_UNIT_CM, TY_UNIT_MM, 72, 1.5f, 15},         {TY_UNIT_CM, TY_UNIT_PIXELS, 100, 2.54f, 100},
        {TY_UNIT_MM, TY_UNIT_CM, 72, 25, 2.5f},         {TY_UNIT_MM, TY_UNIT_INCHES, 72, 25.4f, 1},
        {TY_UNIT_PICAS, TY_UNIT_PIXELS, 72, 2, 24},     {TY_UNIT_PICAS, TY_UNIT_INCHES, 72, 6, 1},
        {TY_UNIT_PICAS, TY_UNIT_MM, 72, 6, 25.4f},      {TY_UNIT_CM, TY_UNIT_CM, 72, 3, 3},
        {TY_UNIT_INCHES, TY_UNIT_PIXELS, 0.5f, 2, 0},   {6, TY_UNIT_PIXELS, 72, 2, 0},
        {TY_UNIT_PIXELS, -1, 72, 2, 0},
    };
    for (const auto &c : cases)
        EXPECT_NEAR(u.convertUnit(c.from, c.to, c.resolution, c.value), c.want, 1e-4f)
            << c.from << " -> " << c.to << " of " << c.value << " at " << c.resolution;

    float widths[TY_UNIT_COUNT] = {-1, -1, -1, -1, -1, -1}, heights[TY_UNIT_COUNT] = {-1, -1, -1, -1, -1, -1};
    // Room for 5 entries is too little for six units, so nothing is written and the -1 stays. With
    // full room, 144 pixels at 72 per inch give 2 inches, and 36 give 3 picas.
    u.fillUnitTables(72, 144, 36, widths, heights, 5);
    EXPECT_EQ(widths[0], -1.0f);
    u.fillUnitTables(72, 144, 36, widths, heights, TY_UNIT_COUNT);
    EXPECT_FLOAT_EQ(widths[TY_UNIT_INCHES], 2.0f);
    EXPECT_FLOAT_EQ(heights[TY_UNIT_PICAS], 3.0f);
    EXPECT_FLOAT_EQ(heights[TY_UNIT_POINTS], 36.0f);

    float v = 12.0f;
    // The result tells whether the value was changed: 12 is brought to 10 and gives true, then 10,
    // being on the limit, gives false.
    EXPECT_TRUE(u.clampValue(0, 10, &v));
    EXPECT_EQ(v, 10.0f);
    EXPECT_FALSE(u.clampValue(0, 10, &v));
    v = -3.0f;
    EXPECT_TRUE(u.clampValue(0, 10, &v));
    EXPECT_EQ(v, 0.0f);
}

// The estimate by hand, a picture whose byte count passes 2^31 (worked in
// 64 bits) and one of no pixels (one tile, no division by zero).
TEST(TyUnits, MemoryEstimate)
{
    TY_UTILITIES u;
    // By hand: 49152 + 1024 + 131072 bytes are 177 KB, plus 180 makes 357. With TRUE just the
    // first two terms double, which adds 49 KB.
    EXPECT_FLOAT_EQ(u.estimateMemoryKB(128, 128, OTYPE_RGBA, FALSE), (128 * 128 * 3 + 1024 + 2 * 128 * 128 * 4) / 1024.0f + 180);
    EXPECT_FLOAT_EQ(u.estimateMemoryKB(128, 128, OTYPE_RGBA, TRUE),
                    ((128 * 128 * 3 + 1024) * 2 + 2 * 128 * 128 * 4) / 1024.0f + 180);
    // 40000 / 313 tiles: 128 pixels a tile side.
    const double big = (40000.0 * 40000.0 * 3 + 1024 + 2 * 128 * 128 * 4) / 1024.0 + 180;
    EXPECT_FLOAT_EQ(u.estimateMemoryKB(40000, 40000, OTYPE_RGBA, FALSE), float(big));
    EXPECT_FLOAT_EQ(u.estimateMemoryKB(0, 0, OTYPE_RGBA, FALSE), 1024 / 1024.0f + 180);
}

TEST(TyUnits, BoxesAndRectangles)
{
    TY_UTILITIES u;
    TY_RECT r;
    // The box takes top, left, right, bottom. Left and top are truncated, and the far edges agree
    // with adding the truncated size: 10.2 - 1.5 is 8.7, so right is 1 + 8 = 9, not 10; 5.9 - 2.7
    // is 3.2, so bottom is 2 + 3 = 5.
    u.floatBoxToRect(FLOAT_BBOX(2.7f, 1.5f, 10.2f, 5.9f), &r);
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.top, 2);
    EXPECT_EQ(r.right, 9);
    EXPECT_EQ(r.bottom, 5);
    // Here just the width is negative, right 1 against left 3, yet the height collapses as well.
    u.floatBoxToRect(FLOAT_BBOX(4.0f, 3.0f, 1.0f, 9.0f), &r);
    EXPECT_EQ(r.right, r.left);
    EXPECT_EQ(r.bottom, r.top);
    FLOAT_BBOX b;
    u.rectToFloatBox(TY_RECT{1, 2, 9, 5}, &b);
    EXPECT_EQ(b.top, 2.0f);
    EXPECT_EQ(b.left, 1.0f);
    EXPECT_EQ(b.right, 8.0f);
    EXPECT_EQ(b.bottom, 4.0f);
}

TEST(TyNames, FormatsAndExtensions)
{
    TY_UTILITIES u;
    // The text after the last dot counts, with its case kept, while the format lookup ignores
    // case. A leading dot or a trailing one gives no extension, and an extension without a format,
    // such as jpeg, gives 0.
    const struct {
        const char *name;
        int16_t format;
        const char *extension; // null: none
    } cases[] = {
        {"photo.jpg", 14, "jpg"}, {"a.b", 0, "b"},          {"scan.Tif", 2, "Tif"}, {"clip.AVI", 20, "AVI"},
        {"list.opl", 18, "opl"},  {"x.jpeg", 0, "jpeg"},    {".cfg", 0, nullptr},   {"a.", 0, nullptr},
        {"noext", 0, nullptr},    {"a.b.png", 19, "png"},   {"", 0, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(u.formatIndexOfExtension(c.name), c.format);
        const char *e = u.extensionOf(c.name);
        if (c.extension == nullptr)
            EXPECT_EQ(e, nullptr);
        else
            EXPECT_STREQ(e, c.extension);
    }
}

TEST(TyKeys, ModifierKeysThroughTheInstalledSource)
{
    TY_UTILITIES u;
    EXPECT_FALSE(u.isControlDown());
    FIXED_KEY_STATE keys;
    installKeyStateSource(&keys);
    keys.setKey(KEY_STATE_KEY::CONTROL, true);
    EXPECT_TRUE(u.isControlDown());
    EXPECT_FALSE(u.isShiftDown());
    EXPECT_FALSE(u.isAltDown());
    keys.setKey(KEY_STATE_KEY::CONTROL, false);
    keys.setKey(KEY_STATE_KEY::ALT, true);
    EXPECT_FALSE(u.isControlDown());
    EXPECT_TRUE(u.isAltDown());
    // The key source is a local object, so it is taken out before it goes out of scope; otherwise
    // later key queries would reach a dead object.
    installKeyStateSource(nullptr);
}

// Eight points on a circle of radius 0.4, the first at 0 degrees and the
// rest backwards every 45 degrees: the outline is the octagon through
// them, the points themselves every 45 degrees, closed; any other count
// is refused with the table left as it was.
TEST_F(ToneCurves, ClosedShapeThroughEightPoints)
{
    TY_UTILITIES u;
    ToneCastChannelSpec channel;
    channel.numPts = 8;
    for (int32_t k = 0; k < 8; ++k) {
        const double a = -45.0 * k * M_PI / 180.0;
        channel.x[k] = float(0.5 + 0.4 * std::cos(a));
        channel.y[k] = float(0.5 + 0.4 * std::sin(a));
    }
    ClosedShapeTable table;
    u.createACloseShape(channel, table);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    ASSERT_EQ(table.count, 360);
    for (int32_t j = 1; j < 360; ++j) {
        // The table runs backwards: degree 1 is at entry 358 and degree 359 at entry 0. Entry 359
        // repeats entry 0 to close the outline, so degree 0 has no entry of its own and the loop
        // starts at 1.
        const int32_t at = 359 - j;
        const double r = std::hypot(table.x[at] - 0.5, table.y[at] - 0.5);
        // Between the octagon's inner and outer radius.
        EXPECT_GE(r, 0.4 * std::cos(M_PI / 8) - 1e-4) << "degree " << j;
        EXPECT_LE(r, 0.4 + 1e-4) << "degree " << j;
        const double angle = std::atan2(table.y[at] - 0.5, table.x[at] - 0.5) * 180.0 / M_PI;
        // atan2 gives -180 to 180, so degree 270 reads as -90; the remainder takes out the whole
        // turn of 360 between them.
        EXPECT_NEAR(std::remainder(angle - j, 360.0), 0.0, 0.01) << "degree " << j;
        if (j % 45 == 0) {
            // Points go round the other way from j: degree 45 is point 7, placed at -315 degrees.
            // The comparison is exact because control points must arrive unchanged, not
            // recalculated.
            const int32_t k = (8 - j / 45) % 8;
            EXPECT_EQ(table.x[at], channel.x[k]) << "degree " << j;
            EXPECT_EQ(table.y[at], channel.y[k]) << "degree " << j;
        }
    }
    EXPECT_EQ(table.x[359], table.x[0]);
    EXPECT_EQ(table.y[359], table.y[0]);

    // Two points are enough for a tone curve but not for a closed shape; 7 and 9 test both sides
    // of the one count accepted.
    for (uint32_t n : {2u, 7u, 9u, 16u}) {
        ClosedShapeTable untouched;
        channel.numPts = n;
        u.createACloseShape(channel, untouched);
        EXPECT_EQ(errorCode[errorLevel], ERR_TONE_CURVE_POINTS) << n;
        EXPECT_EQ(untouched.count, 0) << n;
        resetErrorState();
    }
}
