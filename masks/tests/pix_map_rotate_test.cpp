// Shears, rotations and mirrors of bit-mask maps by any angle.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "foundation/byte_fields.h"
#include "masks/tests/pix_map_fixtures.h"

namespace {

class MaskRotate : public MaskTest {};

std::vector<float> storedRotateTransform(PIX_MAP &map)
{
    std::vector<float> m(9);
    for (size_t k = 0; k < 9; ++k) m[k] = getFloat(map.viewBody(), geom_comp_body::TRANSFORM + 4 * k);
    return m;
}

PIXELS relative(PIX_MAP &map)
{
    map._updateBBox();
    const BBOX b = map.viewRawBBox();
    PIXELS out;
    for (const auto &[x, y] : pixelsOf(map)) out.insert({x - b.left, y - b.top});
    return out;
}

TEST_F(MaskRotate, ShearsMoveRowsAndColumnsByWholePixels)
{
    // Two rows of three: the bottom row moves one to the right.
    auto map = mapOf({{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}});
    map->___shearInX(0.5f, FALSE);
    ASSERT_NO_MAP_ERROR();
    EXPECT_EQ(relative(*map), PIXELS({{0, 0}, {1, 0}, {2, 0}, {1, 1}, {2, 1}, {3, 1}}));
    BBOX box;
    map->viewBBox(box);
    EXPECT_EQ(box.right - box.left, 4) << "one column wider";

    auto column = mapOf({{0, 0}, {1, 0}, {2, 0}, {3, 0}});
    column->___shearInY(-0.5f);
    EXPECT_EQ(relative(*column), PIXELS({{0, 2}, {1, 1}, {2, 1}, {3, 0}}));

    // Below the tolerance nothing moves.
    auto still = mapOf({{0, 0}, {1, 1}});
    still->___shearInX(0.001f, FALSE);
    EXPECT_EQ(pixelsOf(*still), PIXELS({{0, 0}, {1, 1}}));
}

TEST_F(MaskRotate, AShearAppliesBothFactorsAndCombinesOnce)
{
    PIXELS square;
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) square.insert({x, y});
    auto map = mapOf(square);
    map->shear(0.5f, 0.25f, FLOAT_POINT(0, 0));
    ASSERT_NO_MAP_ERROR();
    BBOX box;
    map->viewBBox(box);
    // 8 + 4 columns from the shear in x, then 8 + 3 rows from the one in y.
    EXPECT_EQ(box.right - box.left, 8 + 4);
    EXPECT_EQ(box.bottom - box.top, 8 + 3);
    EXPECT_EQ(pixelsOf(*map).size(), 64u);
    const std::vector<float> m = storedRotateTransform(*map);
    EXPECT_FLOAT_EQ(m[1], 0.5f);
    EXPECT_FLOAT_EQ(m[3], 0.25f);
    EXPECT_FLOAT_EQ(m[4], 1.125f);

    auto vertical = mapOf(square);
    vertical->shear(0.001f, 0.5f);
    vertical->viewBBox(box);
    EXPECT_EQ(box.right - box.left, 8) << "x below the tolerance";
    EXPECT_EQ(box.bottom - box.top, 12);
}

TEST_F(MaskRotate, RotationsAndMirrorsByAnyAngle)
{
    std::mt19937 rng(4321);
    const PIXELS p = randomMask(rng, 10, 10, 40, 30);
    // A quarter turn and back.
    auto turned = mapOf(p);
    turned->rotate(float(M_PI / 2));
    ASSERT_NO_MAP_ERROR();
    turned->rotate(float(-M_PI / 2));
    EXPECT_EQ(relative(*turned), relative(*mapOf(p)));
    // Below the tolerance: nothing at all.
    auto tiny = mapOf(p);
    tiny->rotate(0.001f);
    EXPECT_EQ(pixelsOf(*tiny), p);
    // Other angles: three shears keep the pixel count close and the box
    // where the rotated box lies.
    for (float angle : {0.3f, -0.5f, 1.2f, 2.5f, -2.9f, 4.0f}) {
        auto map = mapOf(p);
        map->rotate(angle);
        ASSERT_NO_MAP_ERROR();
        const double n = double(pixelsOf(*map).size());
        EXPECT_NEAR(n / double(p.size()), 1.0, 0.1) << angle;
        BBOX box;
        map->viewBBox(box);
        const BBOX pb = boxOf(p);
        const double w = pb.right - pb.left + 1, h = pb.bottom - pb.top + 1;
        const double rw = std::fabs(w * std::cos(angle)) + std::fabs(h * std::sin(angle));
        EXPECT_LE(double(box.right - box.left), rw + 3) << angle;
    }
    // Mirrors: 0 turns rows over, pi/2 columns, pi/4 the anti-diagonal.
    const PIXELS l = {{0, 0}, {1, 0}, {2, 0}, {0, 1}};
    const struct {
        float angle;
        PIXELS want;
    } mirrors[] = {
        {0.0f, {{0, 1}, {1, 1}, {2, 1}, {0, 0}}},
        {float(M_PI / 2), {{2, 0}, {1, 0}, {0, 0}, {2, 1}}},
        {float(M_PI / 4), {{1, 0}, {1, 1}, {1, 2}, {0, 2}}},
    };
    for (const auto &c : mirrors) {
        auto map = mapOf(l);
        map->flip(c.angle);
        ASSERT_NO_MAP_ERROR();
        EXPECT_EQ(relative(*map), c.want) << c.angle;
        map->flip(c.angle);
        EXPECT_EQ(relative(*map), relative(*mapOf(l))) << c.angle << " twice";
    }
}

TEST_F(MaskRotate, KeptPixelsAndKeptTransforms)
{
    const PIXELS p = {{0, 0}, {3, 1}};
    auto map = mapOf(p);
    map->setKeepKnots(TRUE);
    map->rotate(1.0f);
    EXPECT_EQ(pixelsOf(*map), p);
    EXPECT_NE(storedRotateTransform(*map)[0], 1.0f);
    auto kept = mapOf(p);
    kept->setKeepTransform(TRUE);
    const std::vector<float> before = storedRotateTransform(*kept);
    kept->flip(0.0f);
    EXPECT_EQ(storedRotateTransform(*kept), before);
    EXPECT_NE(pixelsOf(*kept), p);
    auto odd = mapOf(p);
    odd->rotate(std::nanf(""));
    odd->shear(INFINITY, 0);
    EXPECT_EQ(pixelsOf(*odd), p);
    ASSERT_NO_MAP_ERROR();
}

TEST_F(MaskRotate, ScalingByAreaCoverage)
{
    const struct {
        const char *name;
        PIXELS in;
        float sx, sy;
        PIXELS want;  // relative to the new box
    } cases[] = {
        {"a 2 x 2 block halved", {{4, 4}, {5, 4}, {4, 5}, {5, 5}}, 0.5f, 0.5f, {{0, 0}}},
        {"one pixel halved", {{4, 4}}, 0.5f, 0.5f, {{0, 0}}},
        {"one pixel by 2.5", {{4, 4}}, 2.5f, 2.5f, {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}}},
        {"a pair doubled across", {{0, 0}, {2, 0}}, 2.0f, 1.0f, {{0, 0}, {1, 0}, {4, 0}, {5, 0}}},
    };
    for (const auto &c : cases) {
        auto map = mapOf(c.in);
        map->scale(c.sx, c.sy);
        ASSERT_NO_MAP_ERROR();
        EXPECT_EQ(relative(*map), c.want) << c.name;
    }
    // Whole factors copy every pixel into a block.
    std::mt19937 rng(99);
    const PIXELS p = randomMask(rng, 0, 0, 30, 20);
    auto map = mapOf(p);
    map->scale(3.0f, 2.0f);
    ASSERT_NO_MAP_ERROR();
    const BBOX pb = boxOf(p);
    PIXELS want;
    for (const auto &[x, y] : p)
        for (int32_t dy = 0; dy < 2; ++dy)
            for (int32_t dx = 0; dx < 3; ++dx) want.insert({3 * (x - pb.left) + dx, 2 * (y - pb.top) + dy});
    EXPECT_EQ(relative(*map), want);
    // Factors within a thousandth of 1 change nothing.
    auto same = mapOf(p);
    same->scale(1.0004f, 1.0009f);
    EXPECT_EQ(pixelsOf(*same), p);
    EXPECT_FLOAT_EQ(storedRotateTransform(*same)[0], 1.0004f);
}

// Without a centre the stored transform is the plain linear map: a map
// away from the origin must not pick up a translation from its box.  With
// a centre, the centre is the fixed point.
TEST_F(MaskRotate, FormsWithoutACentreStoreTheLinearMap)
{
    const PIXELS p = {{10, 4}, {20, 4}, {10, 8}, {20, 8}, {15, 6}};
    const float c = float(std::cos(M_PI / 3)), s = float(std::sin(M_PI / 3));
    const struct {
        const char *name;
        std::function<void(PIX_MAP &)> apply;
        std::vector<float> want;
    } cases[] = {
        {"scale", [](PIX_MAP &m) { m.scale(2.0f, 0.5f); }, {2, 0, 0, 0, 0.5f, 0, 0, 0, 1}},
        {"shear", [](PIX_MAP &m) { m.shear(0.5f, 0.0f); }, {1, 0.5f, 0, 0, 1, 0, 0, 0, 1}},
        {"flip 0", [](PIX_MAP &m) { m.flip(0.0f); }, {1, 0, 0, 0, -1, 0, 0, 0, 1}},
        {"rotate", [](PIX_MAP &m) { m.rotate(float(M_PI / 3)); }, {c, -s, 0, s, c, 0, 0, 0, 1}},
        {"scale about (10, 4)",
         [](PIX_MAP &m) { m.scale(2.0f, 0.5f, FLOAT_POINT(10, 4)); },
         {2, 0, -10, 0, 0.5f, 2, 0, 0, 1}},
        {"flip 0 about (0, 6)", [](PIX_MAP &m) { m.flip(0.0f, FLOAT_POINT(0, 6)); }, {1, 0, 0, 0, -1, 12, 0, 0, 1}},
    };
    for (const auto &k : cases) {
        auto map = mapOf(p);
        k.apply(*map);
        ASSERT_NO_MAP_ERROR();
        const std::vector<float> m = storedRotateTransform(*map);
        for (size_t i = 0; i < 9; ++i) EXPECT_NEAR(m[i], k.want[i], 1e-5) << k.name << " entry " << i;
    }
    // The pixels still turn about the box's middle.
    auto scaled = mapOf(p);
    scaled->scale(2.0f, 1.0f);
    BBOX box;
    scaled->viewBBox(box);
    EXPECT_NEAR((box.left + box.right) / 2.0, 15.0, 1.0);
}

// A quarter turn keeps the box's centre, so a turn and its inverse (and
// four turns) put every bit back where it was.  Turning the box about its
// integer centre and truncating, as a box of even width would be, lands the
// round trip one pixel up and left, and repeated turns make the map creep.
TEST_F(MaskRotate, QuarterTurnsLandWhereTheMapWas)
{
    const struct {
        const char *name;
        PIXELS p;
    } cases[] = {
        {"4 x 2 at the origin", {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}}},
        {"3 x 2 off the origin", {{7, 5}, {8, 5}, {9, 6}}},
        {"5 x 1 at negative places", {{-9, -3}, {-5, -3}}},
    };
    for (const auto &c : cases) {
        auto there_and_back = mapOf(c.p);
        there_and_back->rotate(float(M_PI / 2));
        ASSERT_NO_MAP_ERROR();
        there_and_back->rotate(float(-M_PI / 2));
        EXPECT_EQ(pixelsOf(*there_and_back), c.p) << c.name;
        auto four = mapOf(c.p);
        for (int k = 0; k < 4; ++k) four->rotate(float(M_PI / 2));
        EXPECT_EQ(pixelsOf(*four), c.p) << c.name << ", four turns";
        auto half = mapOf(c.p);
        half->rotate(float(M_PI));
        half->rotate(float(M_PI));
        EXPECT_EQ(pixelsOf(*half), c.p) << c.name << ", two half turns";
    }
}

} // namespace
