#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "pixels/resample_kernels.h"

namespace {

// A packed image that owns its bytes.
struct Image {
    int32_t width = 0, height = 0, bpp = 0;
    std::vector<uint8_t> bytes;
    Image(int32_t w, int32_t h, int32_t b, uint8_t fill = 0) : width(w), height(h), bpp(b), bytes(size_t(w * h * b), fill) {}
    PIXEL_PLANE plane() { return PIXEL_PLANE{bytes.data(), width, height, ptrdiff_t(width) * bpp, bpp}; }
    uint8_t &at(int32_t x, int32_t y, int32_t c) { return bytes[size_t((y * width + x) * bpp + c)]; }
};

// Distinct, uneven bytes, so that a misplaced pixel always shows.
Image pattern(int32_t w, int32_t h, int32_t bpp)
{
    Image img(w, h, bpp);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (int32_t c = 0; c < bpp; ++c) img.at(x, y, c) = uint8_t((x * 37 + y * 91 + c * 53 + 11) % 256);
    return img;
}

TEST(ResampleScale, LengthsAndSnapping)
{
    struct Case { int32_t length; float factor; int32_t expected; };
    const Case cases[] = {
        {100, 2.0f, 200}, {100, 0.5f, 50}, {10, 0.3f, 3}, {7, 1.5f, 11}, {5, 1e-6f, 1}, {1, 0.001f, 1},
        {10, 0.0f, 0}, {10, -2.0f, 0}, {10, NAN, 0}, {0, 2.0f, 0},
    };
    for (const Case &c : cases) EXPECT_EQ(scaledLength(c.length, c.factor), c.expected) << c.length << " x " << c.factor;
    EXPECT_EQ(snapScaleFactor(1.004f), 1.0f);
    EXPECT_EQ(snapScaleFactor(0.996f), 1.0f);
    EXPECT_EQ(snapScaleFactor(1.02f), 1.02f);
}

// Doubling a row: centres aligned, so destination t samples (t + 0.5) / 2 -
// 0.5 clamped to the row; all weights are quarters, exact in any precision.
TEST(ResampleScale, DoubleWidthAndHeightExact)
{
    Image src = pattern(5, 3, 4);
    std::vector<SCALE_TAP> taps(10);
    buildEnlargeTaps(5, 2.0f, 10, taps.data());
    Image wide(10, 3, 4);
    scalePlaneX(src.plane(), wide.plane(), taps.data());
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t t = 0; t < 10; ++t) {
            const double p = std::clamp((t + 0.5) / 2.0 - 0.5, 0.0, 4.0);
            const int32_t i = int32_t(p);
            const double f = p - i;
            for (int32_t c = 0; c < 4; ++c) {
                const double b = i < 4 ? src.at(i + 1, y, c) : 0.0;
                EXPECT_EQ(wide.at(t, y, c), int32_t(src.at(i, y, c) * (1 - f) + b * f + 0.5)) << t << "," << y;
            }
        }
    // Column 0 is column 0; column 1 is three quarters of it and a quarter of
    // the next.
    EXPECT_EQ(wide.at(0, 1, 2), src.at(0, 1, 2));
    EXPECT_EQ(wide.at(1, 1, 2), int32_t(0.75 * src.at(0, 1, 2) + 0.25 * src.at(1, 1, 2) + 0.5));

    // The same rule down the columns.
    taps.resize(6);
    buildEnlargeTaps(3, 2.0f, 6, taps.data());
    Image tall(5, 6, 4);
    std::vector<float> acc(5 * 4);
    scalePlaneY(src.plane(), tall.plane(), taps.data(), acc.data());
    for (int32_t t = 0; t < 6; ++t) {
        const double p = std::clamp((t + 0.5) / 2.0 - 0.5, 0.0, 2.0);
        const int32_t i = int32_t(p);
        const double f = p - i;
        for (int32_t x = 0; x < 5; ++x)
            for (int32_t c = 0; c < 4; ++c) {
                const double b = i < 2 ? src.at(x, i + 1, c) : 0.0;
                EXPECT_EQ(tall.at(x, t, c), int32_t(src.at(x, i, c) * (1 - f) + b * f + 0.5));
            }
    }
}

// The scaling rule written plainly, pixel by pixel and byte by byte in
// single precision: the sum of the weighted bytes times the norm, plus a
// half, truncated into a byte.
uint8_t referenceByte(const uint8_t *row, const SCALE_TAP &tap, int32_t bpp, int32_t c)
{
    float sum = float(row[ptrdiff_t(tap.first) * bpp + c]) * tap.firstWeight;
    if (tap.last > tap.first) {
        for (int32_t i = tap.first + 1; i < tap.last; ++i) sum += float(row[ptrdiff_t(i) * bpp + c]);
        sum += float(row[ptrdiff_t(tap.last) * bpp + c]) * tap.lastWeight;
    }
    const float v = sum * tap.norm + 0.5f;
    if (!(v > 0.0f)) return 0;
    if (v >= 255.0f) return 255;
    return uint8_t(int32_t(v));
}

// Every byte of scalePlaneX and scalePlaneY on random planes, factors and
// pixel sizes against the plain rule, also with norms that push sums past a
// byte; rows of any length, so that no run of bytes is a whole multiple.
TEST(ResampleScale, MatchesThePlainRuleOnRandomPlanes)
{
    std::mt19937 gen(5);
    std::uniform_real_distribution<float> enlarge(1.01f, 9.0f), reduce(0.05f, 0.99f), norm(0.5f, 2.0f);
    for (int32_t round = 0; round < 400; ++round) {
        const bool across = round % 4 < 2;
        const int32_t bpp = 1 + int32_t(gen() % 5);
        const int32_t length = 1 + int32_t(gen() % 40), other = 1 + int32_t(gen() % 7);
        const float factor = round % 2 == 0 ? enlarge(gen) : reduce(gen);
        const int32_t newLength = scaledLength(length, factor);
        ASSERT_GT(newLength, 0);
        std::vector<SCALE_TAP> taps(static_cast<size_t>(newLength));
        (factor > 1.0f ? buildEnlargeTaps : buildReduceTaps)(length, factor, newLength, taps.data());
        if (round % 3 == 0)
            for (SCALE_TAP &tap : taps) tap.norm = norm(gen);
        Image src(across ? length : other, across ? other : length, bpp);
        for (uint8_t &b : src.bytes) b = uint8_t(gen() % 4 == 0 ? 255 : gen());
        Image dst(across ? newLength : other, across ? other : newLength, bpp);
        if (across) {
            scalePlaneX(src.plane(), dst.plane(), taps.data());
        } else {
            std::vector<float> acc(size_t(other) * size_t(bpp));
            scalePlaneY(src.plane(), dst.plane(), taps.data(), acc.data());
        }
        // Down the columns, one column of the source is a row of the rule.
        std::vector<uint8_t> line(size_t(length) * size_t(bpp));
        for (int32_t k = 0; k < other; ++k) {
            for (int32_t i = 0; i < length; ++i)
                for (int32_t c = 0; c < bpp; ++c)
                    line[size_t(i * bpp + c)] = across ? src.at(i, k, c) : src.at(k, i, c);
            for (int32_t t = 0; t < newLength; ++t)
                for (int32_t c = 0; c < bpp; ++c)
                    ASSERT_EQ(across ? dst.at(t, k, c) : dst.at(k, t, c), referenceByte(line.data(), taps[size_t(t)], bpp, c))
                        << (across ? "across" : "down") << " factor " << factor << " bytes " << bpp << " pixel " << t
                        << " byte " << c;
        }
    }
}

TEST(ResampleScale, HalfWidthAndHeightExact)
{
    Image src = pattern(8, 6, 4);
    std::vector<SCALE_TAP> taps(4);
    buildReduceTaps(8, 0.5f, 4, taps.data());
    Image narrow(4, 6, 4);
    scalePlaneX(src.plane(), narrow.plane(), taps.data());
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t t = 0; t < 4; ++t)
            for (int32_t c = 0; c < 4; ++c)
                EXPECT_EQ(narrow.at(t, y, c), (src.at(2 * t, y, c) + src.at(2 * t + 1, y, c) + 1) / 2);

    taps.resize(3);
    buildReduceTaps(6, 0.5f, 3, taps.data());
    Image low(8, 3, 4);
    std::vector<float> acc(8 * 4);
    scalePlaneY(src.plane(), low.plane(), taps.data(), acc.data());
    for (int32_t t = 0; t < 3; ++t)
        for (int32_t x = 0; x < 8; ++x)
            for (int32_t c = 0; c < 4; ++c)
                EXPECT_EQ(low.at(x, t, c), (src.at(x, 2 * t, c) + src.at(x, 2 * t + 1, c) + 1) / 2);
}

TEST(ResampleScale, ReduceIntervalsAndLastPixel)
{
    // 10 pixels by 0.3: [0, 3.33), [3.33, 6.67) and the rest of the row.
    std::vector<SCALE_TAP> taps(3);
    buildReduceTaps(10, 0.3f, 3, taps.data());
    EXPECT_EQ(taps[0].first, 0);
    EXPECT_EQ(taps[0].last, 3);
    EXPECT_NEAR(taps[0].lastWeight, 1.0 / 3, 1e-5);
    EXPECT_EQ(taps[1].first, 3);
    EXPECT_NEAR(taps[1].firstWeight, 2.0 / 3, 1e-5);
    EXPECT_EQ(taps[1].last, 6);
    EXPECT_EQ(taps[2].first, 6);
    EXPECT_EQ(taps[2].last, 9);
    EXPECT_EQ(taps[2].lastWeight, 1.0f);

    // A flat row stays flat, the long last pixel included; a tiny factor
    // gives one pixel holding the mean.
    struct Case { int32_t length; float factor; uint8_t value; };
    const Case cases[] = {{10, 0.3f, 200}, {13, 0.15f, 255}, {29, 0.07f, 255}, {1000, 0.0001f, 255}, {7, 0.9f, 99}};
    for (const Case &c : cases) {
        const int32_t n = scaledLength(c.length, c.factor);
        Image src(c.length, 1, 1, c.value);
        Image dst(n, 1, 1);
        taps.resize(size_t(n));
        buildReduceTaps(c.length, c.factor, n, taps.data());
        scalePlaneX(src.plane(), dst.plane(), taps.data());
        for (int32_t t = 0; t < n; ++t) EXPECT_EQ(dst.at(t, 0, 0), c.value) << c.length << " x " << c.factor << " @" << t;
    }
    Image ramp(4, 1, 1);
    for (int32_t x = 0; x < 4; ++x) ramp.at(x, 0, 0) = uint8_t(x * 60);
    Image one(1, 1, 1);
    taps.resize(1);
    buildReduceTaps(4, 0.01f, 1, taps.data());
    scalePlaneX(ramp.plane(), one.plane(), taps.data());
    EXPECT_EQ(one.at(0, 0, 0), 90);
}

TEST(ResampleShear, LineKeepsTotalsAndEqualBytes)
{
    const uint8_t src[5] = {0, 255, 100, 101, 7};
    for (float phi : {0.0f, 0.25f, 0.5f, 0.9f}) {
        uint8_t out[9] = {};
        shearLine(src, 1, 5, out, 1, 1, 2, phi, nullptr);
        int32_t total = 0;
        for (uint8_t v : out) total += v;
        EXPECT_EQ(total, 0 + 255 + 100 + 101 + 7) << phi;
        EXPECT_EQ(out[0], 0);
        EXPECT_EQ(out[1], 0);
        for (int32_t x = 2; x <= 7; ++x) {
            const double a = x - 2 < 5 ? src[x - 2] : 0, b = x - 3 >= 0 ? src[x - 3] : 0;
            EXPECT_LE(std::fabs(out[x] - ((1 - phi) * a + phi * b)), 1.0) << phi << " @" << x;
        }
    }
    // Equal bytes blend to themselves, with the background at both ends.
    const uint8_t flat[4] = {90, 90, 90, 90};
    const uint8_t bg = 90;
    uint8_t out[6] = {90, 90, 90, 90, 90, 90};  // the caller lays the background
    shearLine(flat, 1, 4, out, 1, 1, 1, 0.37f, &bg);
    for (uint8_t v : out) EXPECT_EQ(v, 90);
}

TEST(ResampleShear, PlaneInXHalfAndZero)
{
    Image src = pattern(10, 4, 4);
    // 1/2 on a 4-row image: 2 columns wider; the top row moves by half a
    // pixel, the bottom row by 2 whole pixels.
    Image dst(12, 4, 4);
    std::vector<uint8_t> work(size_t(12 + 10 + 2) * 4);
    shearPlaneX(src.plane(), dst.plane(), 250, 500, true, 0, 4, 0, nullptr, work.data());
    for (int32_t x = 0; x < 10; ++x)
        for (int32_t c = 0; c < 4; ++c) EXPECT_EQ(dst.at(x + 2, 3, c), src.at(x, 3, c));
    for (int32_t c = 0; c < 4; ++c) {
        EXPECT_EQ(dst.at(0, 3, c), 0);
        EXPECT_EQ(dst.at(1, 3, c), 0);
        for (int32_t x = 1; x < 10; ++x) EXPECT_NEAR(dst.at(x, 0, c), (src.at(x, 0, c) + src.at(x - 1, 0, c)) / 2.0, 1.0);
    }
    // The negative pass moves the top row most.
    Image neg(12, 4, 4);
    shearPlaneX(src.plane(), neg.plane(), 250, 500, false, 0, 4, 0, nullptr, work.data());
    for (int32_t x = 0; x < 10; ++x) EXPECT_EQ(neg.at(x + 2, 0, 1), src.at(x, 0, 1));
    // A zero shear leaves every pixel in place.
    Image same(10, 4, 4);
    shearPlaneX(src.plane(), same.plane(), 0, 500, false, 0, 4, 0, nullptr, work.data());
    EXPECT_EQ(same.bytes, src.bytes);
    // A margin cuts as many columns from each side.
    Image cut(10, 4, 4);
    shearPlaneX(src.plane(), cut.plane(), 250, 500, true, 0, 4, 1, nullptr, work.data());
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 10; ++x) EXPECT_EQ(cut.at(x, y, 2), dst.at(x + 1, y, 2));
}

TEST(ResampleShear, PlaneInYHalf)
{
    // 1/2 on a 10-column image: 5 rows taller; the leftmost column moves
    // down half a pixel, the tenth by 5.
    Image src = pattern(10, 6, 2);
    Image dst(10, 11, 2);
    std::vector<uint8_t> work(size_t(11 + 6 + 2) * 2);
    const uint8_t bg[2] = {0, 40};
    shearPlaneY(src.plane(), dst.plane(), 250, 500, true, 0, 10, 0, bg, work.data());
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t c = 0; c < 2; ++c) EXPECT_EQ(dst.at(9, y + 5, c), src.at(9, y, c));
    for (int32_t y = 0; y < 5; ++y) EXPECT_EQ(dst.at(9, y, 1), 40);
    for (int32_t c = 0; c < 2; ++c)
        for (int32_t y = 1; y < 6; ++y) EXPECT_NEAR(dst.at(0, y, c), (src.at(0, y, c) + src.at(0, y - 1, c)) / 2.0, 1.0);
    // Columns sheared in two bands equal one pass over all of them.
    Image banded(10, 11, 2);
    PIXEL_PLANE s = src.plane(), d = banded.plane();
    PIXEL_PLANE s1 = s, d1 = d, s2 = s, d2 = d;
    s1.width = d1.width = 4;
    s2.width = d2.width = 6;
    s2.bytes = src.plane().at(4, 0);
    d2.bytes = d.at(4, 0);
    shearPlaneY(s1, d1, 250, 500, true, 0, 10, 0, bg, work.data());
    shearPlaneY(s2, d2, 250, 500, true, 4, 10, 0, bg, work.data());
    EXPECT_EQ(banded.bytes, dst.bytes);
}

TEST(ResampleTurn, ExactTurnsAndFlips)
{
    // Source 3 x 2:  1 2 3 / 4 5 6.
    Image src(3, 2, 1);
    for (int32_t i = 0; i < 6; ++i) src.bytes[size_t(i)] = uint8_t(i + 1);
    struct Case { PLANE_TURN turn; int32_t w, h; std::vector<uint8_t> expected; };
    const Case cases[] = {
        {PLANE_TURN::FlipX, 3, 2, {4, 5, 6, 1, 2, 3}},
        {PLANE_TURN::FlipY, 3, 2, {3, 2, 1, 6, 5, 4}},
        {PLANE_TURN::Half, 3, 2, {6, 5, 4, 3, 2, 1}},
        {PLANE_TURN::Transpose, 2, 3, {1, 4, 2, 5, 3, 6}},
        {PLANE_TURN::AntiTranspose, 2, 3, {6, 3, 5, 2, 4, 1}},
        {PLANE_TURN::Plus90, 2, 3, {4, 1, 5, 2, 6, 3}},
        {PLANE_TURN::Minus90, 2, 3, {3, 6, 2, 5, 1, 4}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(turnSwapsSides(c.turn), c.w == 2);
        Image dst(c.w, c.h, 1);
        turnPlane(c.turn, src.plane(), dst.plane());
        EXPECT_EQ(dst.bytes, c.expected) << int(c.turn);
        // Row by row through the band boxes gives the same image.
        Image banded(c.w, c.h, 1);
        for (int32_t row = 0; row < 2; ++row) {
            int32_t top, left, right, bottom;
            turnBandBox(c.turn, 3, 2, row, 1, &top, &left, &right, &bottom);
            PIXEL_PLANE band = src.plane();
            band.bytes = src.plane().at(0, row);
            band.height = 1;
            PIXEL_PLANE out = banded.plane();
            out.bytes = out.at(left, top);
            out.width = right - left + 1;
            out.height = bottom - top + 1;
            turnPlane(c.turn, band, out);
        }
        EXPECT_EQ(banded.bytes, c.expected) << int(c.turn);
    }
    // Whole pixels move: a 4-byte pattern turned four times comes back.
    Image big = pattern(37, 45, 4), a(45, 37, 4), b(37, 45, 4);
    turnPlane(PLANE_TURN::Plus90, big.plane(), a.plane());
    turnPlane(PLANE_TURN::Minus90, a.plane(), b.plane());
    EXPECT_EQ(b.bytes, big.bytes);
}

TEST(ResamplePerspective, MatrixHelpers)
{
    const double m[9] = {2, 0, 1, 1, 3, 0, 0, 1, 1};
    double adj[9], prod[9];
    adjugate3x3(m, adj);
    multiply3x3(m, adj, prod);
    const double det = determinant3x3(m);
    EXPECT_EQ(det, 7.0);
    for (int i = 0; i < 9; ++i) EXPECT_DOUBLE_EQ(prod[i], i % 4 == 0 ? det : 0.0);
}

struct PerspectiveFixture : ::testing::Test {
    Image src = pattern(6, 5, 4);
    PERSPECTIVE_SOURCE source()
    {
        for (int32_t y = 0; y < 5; ++y)
            for (int32_t x = 0; x < 6; ++x) src.at(x, y, 0) = 255;  // opaque
        PERSPECTIVE_SOURCE s;
        s.plane = src.plane();
        s.limitRight = 5;
        s.limitBottom = 4;
        return s;
    }
};

TEST_F(PerspectiveFixture, IdentityTranslationAndEdges)
{
    PERSPECTIVE_SOURCE s = source();
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    Image dst(6, 5, 4);
    perspectivePlane(s, identity, dst.plane(), 0, 0, true);
    EXPECT_EQ(dst.bytes, src.bytes);

    // Half a pixel to the right: each inner pixel is the mean of two.
    const float half[9] = {1, 0, 0.5f, 0, 1, 0, 0, 0, 1};
    Image shifted(6, 5, 4);
    perspectivePlane(s, half, shifted.plane(), 0, 0, false);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            for (int32_t c = 1; c < 4; ++c)
                EXPECT_NEAR(shifted.at(x, y, c), (src.at(x, y, c) + src.at(x + 1, y, c)) / 2.0, 1.0);

    // Out by half a pixel: faded by half with fadeEdges, copied without;
    // farther out the background stays.
    const float out[9] = {1, 0, -0.5f, 0, 1, 0, 0, 0, 1};
    Image faded(6, 5, 4, 9), plain(6, 5, 4, 9);
    perspectivePlane(s, out, faded.plane(), 0, 0, true);
    perspectivePlane(s, out, plain.plane(), 0, 0, false);
    for (int32_t c = 0; c < 4; ++c) {
        EXPECT_EQ(faded.at(0, 2, c), int32_t(0.5f * src.at(0, 2, c)));
        EXPECT_EQ(plain.at(0, 2, c), src.at(0, 2, c));
    }
    const float far[9] = {1, 0, -3.0f, 0, 1, 0, 0, 0, 1};
    Image background(6, 5, 4, 9);
    perspectivePlane(s, far, background.plane(), 0, 0, true);
    for (int32_t x = 0; x < 2; ++x) EXPECT_EQ(background.at(x, 1, 2), 9);
    EXPECT_EQ(background.at(3, 1, 2), src.at(0, 1, 2));

    // A mask's edge pixel holds the overhang.
    s.singleByte = true;
    Image mask(6, 5, 4, 9);
    perspectivePlane(s, out, mask.plane(), 0, 0, true);
    EXPECT_EQ(mask.at(0, 2, 0), 127);
}

TEST_F(PerspectiveFixture, TransparentPixelsAreNeverBlended)
{
    PERSPECTIVE_SOURCE s = source();
    src.at(1, 1, 0) = 0;
    src.at(1, 1, 1) = 77;
    src.at(4, 3, 0) = 0;  // right neighbour of (3, 3)
    const float half[9] = {1, 0, 0.5f, 0, 1, 0.5f, 0, 0, 1};
    Image dst(6, 5, 4);
    perspectivePlane(s, half, dst.plane(), 0, 0, false);
    for (int32_t c = 0; c < 4; ++c) {
        EXPECT_EQ(dst.at(1, 1, c), src.at(1, 1, c));
        EXPECT_EQ(dst.at(3, 3, c), src.at(3, 3, c));
        EXPECT_EQ(dst.at(0, 0, c), src.at(0, 0, c));  // (1, 1) is a neighbour
    }
    EXPECT_NEAR(dst.at(2, 2, 1),
                (src.at(2, 2, 1) + src.at(3, 2, 1) + src.at(2, 3, 1) + src.at(3, 3, 1)) / 4.0, 1.0);
    // No finite position (a zero or NaN denominator) leaves the background.
    const float broken[9] = {1, 0, 0, 0, 1, 0, 0, 0, 0};
    Image bg(6, 5, 4, 9);
    perspectivePlane(s, broken, bg.plane(), 0, 0, true);
    EXPECT_EQ(bg.bytes, std::vector<uint8_t>(bg.bytes.size(), 9));
}

TEST(ResamplePerspective, SourceBox)
{
    const float shift[9] = {1, 0, 10, 0, 1, -3, 0, 0, 1};
    int32_t l, t, r, b;
    ASSERT_TRUE(perspectiveSourceBox(shift, 0, 0, 7, 7, 0, 0, 99, 99, &l, &t, &r, &b));
    EXPECT_EQ(l, 8);
    EXPECT_EQ(r, 19);
    EXPECT_EQ(t, 0);
    EXPECT_EQ(b, 6);
    const float horizon[9] = {1, 0, 0, 0, 1, 0, 1, 0, -3};
    EXPECT_FALSE(perspectiveSourceBox(horizon, 0, 0, 7, 7, 0, 0, 99, 99, &l, &t, &r, &b));
    const float away[9] = {1, 0, 500, 0, 1, 0, 0, 0, 1};
    ASSERT_TRUE(perspectiveSourceBox(away, 0, 0, 7, 7, 0, 0, 99, 99, &l, &t, &r, &b));
    EXPECT_LT(r, l);
}

TEST(ResampleSample, PointSamplingAndFractions)
{
    Image src = pattern(6, 4, 2);
    Image dst(3, 2, 2);
    const int32_t cols[3] = {0, 2, 4}, rows[2] = {1, 3};
    samplePlane(src.plane(), dst.plane(), cols, rows);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x)
            for (int32_t c = 0; c < 2; ++c) EXPECT_EQ(dst.at(x, y, c), src.at(2 * x, 2 * y + 1, c));

    struct Case { int32_t n, d, en, ed; };
    const Case cases[] = {{-6, 4, -3, 2}, {5, 0, 1, 0}, {250, 500, 1, 2}, {0, 5, 0, 1}, {0, 0, 0, 0}, {7, -21, 1, -3}};
    for (const Case &c : cases) {
        int32_t n = c.n, d = c.d;
        reduceFraction(&n, &d);
        EXPECT_EQ(n, c.en) << c.n << "/" << c.d;
        EXPECT_EQ(d, c.ed) << c.n << "/" << c.d;
    }
}

}  // namespace
