// Set algebra between bit-mask maps and the projective mapping.
#include <gtest/gtest.h>

#include "foundation/byte_fields.h"
#include "geometry/projective_matrix.h"
#include "masks/tests/pix_map_fixtures.h"

namespace {

// Checks the set operations and the perspective mapping of PIX_MAP against plain models worked out
// on sets of pixels. A test builds a PIXELS set, makes a map of it with mapOf, runs the operation
// and reads the bits back with pixelsOf, so map and model meet only in the final comparison.
// Errors come through the shared slots errorCode[errorLevel] rather than as return values. A test
// that provokes an error on purpose therefore reads the code first and then calls resetErrorState
// before going on.
class MaskAlgebra : public MaskTest {};

PIXELS unite(const PIXELS &a, const PIXELS &b)
{
    PIXELS out = a;
    out.insert(b.begin(), b.end());
    return out;
}

// Taking from a what b lacks leaves the overlap: with a = {1, 2} and b = {2, 3}, the inner minus
// gives {1} and the outer one {2}.
PIXELS common(const PIXELS &a, const PIXELS &b) { return minus(a, minus(a, b)); }

TEST_F(MaskAlgebra, UnionDifferenceAndIntersectionEqualTheSetOperations)
{
    using OP = void (PIX_MAP::*)(const GEOM_COMP &, GEOM_COMP **);
    // Pairs the form that hands back a new map and the in-place form with one model, so both must
    // agree with the same expected set.
    const struct {
        const char *name;
        OP op;
        void (PIX_MAP::*in_place)(const GEOM_COMP &);
        PIXELS (*model)(const PIXELS &, const PIXELS &);
    } ops[] = {
        {"plus", &PIX_MAP::plus, &PIX_MAP::plusAssign, unite},
        {"minus", &PIX_MAP::minus, &PIX_MAP::minusAssign, minus},
        {"intersect", &PIX_MAP::intersect, &PIX_MAP::intersectAssign, common},
    };
    const uint32_t seed = 606;
    std::mt19937 rng(seed);
    for (int trial = 0; trial < 25; ++trial) {
        // The first offset runs from -30 to 29 and the second from -10 to 9, so the masks may
        // overlap in part and reach negative coordinates. The cast comes before the subtraction
        // because rng() is unsigned and would wrap below zero.
        const PIXELS a = randomMask(rng, int32_t(rng() % 60) - 30, int32_t(rng() % 20) - 10, 40, 20);
        const PIXELS b = randomMask(rng, int32_t(rng() % 60) - 30, int32_t(rng() % 20) - 10, 40, 20);
        auto ma = mapOf(a), mb = mapOf(b);
        for (const auto &o : ops) {
            GEOM_COMP *made = nullptr;
            (ma.get()->*o.op)(*mb, &made);
            // Stops the test before a null `made` could be dereferenced below.
            ASSERT_NO_MAP_ERROR();
            std::unique_ptr<PIX_MAP> result(static_cast<PIX_MAP *>(made));
            ASSERT_EQ(pixelsOf(*result), o.model(a, b)) << o.name << " seed " << seed << " trial " << trial;
            // A fresh map for each operation: the assigning form overwrites its left operand,
            // while `ma` must keep its bits for the next operation and for the check after the
            // loop.
            auto in_place = mapOf(a);
            (in_place.get()->*o.in_place)(*mb);
            ASSERT_NO_MAP_ERROR();
            ASSERT_EQ(pixelsOf(*in_place), o.model(a, b)) << o.name << " in place, trial " << trial;
            BBOX box;
            in_place->viewBBox(box);
            const BBOX want = boxOf(o.model(a, b));
            // viewBBox answers right and bottom one past the last pixel, while boxOf includes it:
            // a lone pixel at x 3, y 4 has the inclusive box (4, 3, 3, 4) and is expected as (4,
            // 3, 4, 5). An empty result must answer all zeros.
            EXPECT_EQ(box, want.isEmpty() ? BBOX(0, 0, 0, 0) : BBOX(want.top, want.left, want.right + 1, want.bottom + 1));
        }
        EXPECT_EQ(pixelsOf(*ma), a) << "the operands stay as they were";
        EXPECT_EQ(pixelsOf(*mb), b);
    }
}

TEST_F(MaskAlgebra, AMapWithItself)
{
    const PIXELS p = {{1, 1}, {2, 1}, {7, 3}};
    auto map = mapOf(p);
    const struct {
        const char *name;
        void (PIX_MAP::*op)(const GEOM_COMP &, GEOM_COMP **);
        void (PIX_MAP::*in_place)(const GEOM_COMP &);
        PIXELS want;
    } cases[] = {
        {"plus", &PIX_MAP::plus, &PIX_MAP::plusAssign, p},
        {"minus is empty", &PIX_MAP::minus, &PIX_MAP::minusAssign, {}},
        {"intersect", &PIX_MAP::intersect, &PIX_MAP::intersectAssign, p},
    };
    for (const auto &c : cases) {
        GEOM_COMP *made = nullptr;
        (map.get()->*c.op)(*map, &made);
        ASSERT_NO_MAP_ERROR();
        std::unique_ptr<PIX_MAP> result(static_cast<PIX_MAP *>(made));
        EXPECT_EQ(pixelsOf(*result), c.want) << c.name;
        // Even when the bits are equal the result must be a separate object, since `result` and
        // `map` each delete what they hold.
        EXPECT_NE(result.get(), map.get());
        // Here the map written to is also the operand being read, and minusAssign leaves it empty,
        // so each case needs its own.
        auto self = mapOf(p);
        (self.get()->*c.in_place)(*self);
        EXPECT_EQ(pixelsOf(*self), c.want) << c.name << " in place";
    }
    // Apart: the intersection has rows and no bit.
    auto far = mapOf({{100, 100}});
    GEOM_COMP *made = nullptr;
    map->intersect(*far, &made);
    std::unique_ptr<PIX_MAP> none(static_cast<PIX_MAP *>(made));
    EXPECT_NE(none->viewBitRows(), nullptr);
    EXPECT_TRUE(pixelsOf(*none).empty());
    // Assignment replaces the bits; an outline shape is not a map here.
    auto target = mapOf({{50, 50}});
    target->assign(*map);
    EXPECT_EQ(pixelsOf(*target), p);
    TEST_SHAPE outline;
    // Back to null, as it still points at the map `none` owns; otherwise the null check after the
    // refused call would prove nothing.
    made = nullptr;
    map->plus(outline, &made);
    EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION);
    EXPECT_EQ(made, nullptr);
    resetErrorState();
}

// ---------------------------------------------------------------------------
// Projective mapping

std::vector<float> storedTransform(PIX_MAP &map)
{
    // The nine floats lie row by row, four bytes apart, so the x and y offsets of a move are m[2]
    // and m[5].
    std::vector<float> m(9);
    for (size_t k = 0; k < 9; ++k) m[k] = getFloat(map.viewBody(), geom_comp_body::TRANSFORM + 4 * k);
    return m;
}

TEST_F(MaskAlgebra, PerspectiveSamplesBackThroughTheAdjugate)
{
    std::mt19937 rng(88);
    const PIXELS p = randomMask(rng, 5, 7, 30, 20);
    const struct {
        const char *name;
        float m[9];
    } cases[] = {
        {"translation", {1, 0, 10, 0, 1, 5, 0, 0, 1}},
        {"scale by 2", {2, 0, 0, 0, 2, 0, 0, 0, 1}},
        {"keystone", {1, 0.1f, 0, 0, 1, 0, 0, 0.002f, 1}},
        {"mirror", {-1, 0, 0, 0, 1, 0, 0, 0, 1}},
    };
    for (const auto &c : cases) {
        auto map = mapOf(p);
        map->perspective(c.m);
        ASSERT_NO_MAP_ERROR();
        // The reference: every pixel of the mapped box whose preimage,
        // truncated, is a set pixel.
        float adj[9];
        // The adjugate is the inverse up to a common factor, which cancels in the division by d.
        // For the scale by 2 it is diag(2, 2, 4), so x = 11 samples back to 22 / 4 = 5.5, column
        // 5.
        cofactors3x3(c.m, adj);
        const BBOX b = boxOf(p);
        // The mapped box spans the images of the corner pixels, not of their outer edges. Under
        // the scale by 2 a last column of 34 maps to 68, so column 69 is not expected although it
        // would sample back to 34.
        double lo_x = 1e30, hi_x = -1e30, lo_y = 1e30, hi_y = -1e30;
        for (int32_t x : {b.left, b.right})
            for (int32_t y : {b.top, b.bottom}) {
                const double d = double(c.m[6]) * x + double(c.m[7]) * y + c.m[8];
                const double mx = (double(c.m[0]) * x + double(c.m[1]) * y + c.m[2]) / d;
                const double my = (double(c.m[3]) * x + double(c.m[4]) * y + c.m[5]) / d;
                lo_x = std::min(lo_x, mx), hi_x = std::max(hi_x, mx), lo_y = std::min(lo_y, my), hi_y = std::max(hi_y, my);
            }
        PIXELS want;
        for (int32_t y = int32_t(lo_y); y <= int32_t(hi_y); ++y)
            for (int32_t x = int32_t(lo_x); x <= int32_t(hi_x); ++x) {
                const double d = double(adj[6]) * x + double(adj[7]) * y + adj[8];
                const int32_t sx = int32_t((double(adj[0]) * x + double(adj[1]) * y + adj[2]) / d);
                const int32_t sy = int32_t((double(adj[3]) * x + double(adj[4]) * y + adj[5]) / d);
                if (p.count({sx, sy})) want.insert({x, y});
            }
        EXPECT_EQ(pixelsOf(*map), want) << c.name;
        // The rows start at the mapped left column itself, without the spare column that
        // ROW_LAYOUT::rowBox puts before a box.
        EXPECT_EQ(map->viewRowBBox().left, int32_t(lo_x)) << c.name;
    }
    // The expected set here is shifted pixel by pixel, without cofactors3x3, so it stands apart
    // from the reference above.
    auto moved = mapOf(p);
    const float shift[9] = {1, 0, 10, 0, 1, 5, 0, 0, 1};
    moved->perspective(shift);
    PIXELS shifted;
    for (const auto &[x, y] : p) shifted.insert({x + 10, y + 5});
    EXPECT_EQ(pixelsOf(*moved), shifted);
}

TEST_F(MaskAlgebra, FoldingMatricesAreRefusedAndChangeNothing)
{
    const PIXELS p = {{0, 0}, {10, 0}, {0, 10}, {10, 10}};
    // The box corners lie at 0 and 10. In the first case the denominator 0.1x is 0 at x = 0; in
    // the second, 1 - 0.2x goes from 1 to -1 and passes zero at x = 5, between the corners.
    const struct {
        const char *name;
        float m[9];
    } cases[] = {
        {"denominator zero at a corner", {1, 0, 0, 0, 1, 0, 0.1f, 0, 0}},
        {"denominator changes sign", {1, 0, 0, 0, 1, 0, -0.2f, 0, 1}},
        {"no number", {1, 0, NAN, 0, 1, 0, 0, 0, 1}},
    };
    for (const auto &c : cases) {
        auto map = mapOf(p);
        // A mapping that succeeds also changes the stored transform, so a refusal must leave the
        // record, the bits and the row box alike untouched.
        const std::vector<float> before = storedTransform(*map);
        const BBOX rows = map->viewRowBBox();
        map->perspective(c.m);
        EXPECT_EQ(errorCode[errorLevel], ERR_PIX_MAP_NOT_PERSPECTIVE) << c.name;
        resetErrorState();
        EXPECT_EQ(pixelsOf(*map), p) << c.name;
        EXPECT_EQ(map->viewRowBBox(), rows) << c.name;
        EXPECT_EQ(storedTransform(*map), before) << c.name;
    }
}

TEST_F(MaskAlgebra, TransformsAreCombinedOnce)
{
    const PIXELS p = {{2, 2}, {3, 2}};
    auto map = mapOf(p);
    const std::vector<float> identity = storedTransform(*map);
    const float same[9] = {1, 0, 0.0005f, 0, 1, 0, 0, 0, 1};
    map->perspective(same);
    EXPECT_EQ(storedTransform(*map), identity) << "the identity within 0.001 does nothing at all";

    // The pixels move twice but the record changes once: perspective takes (2, 2) to (6, 3) and
    // stores the offsets 4 and 1, then transform() takes (6, 3) to (10, 4) by the stored matrix
    // without multiplying it in again.
    const float shift[9] = {1, 0, 4, 0, 1, 1, 0, 0, 1};
    map->perspective(shift);
    const std::vector<float> once = storedTransform(*map);
    EXPECT_EQ(once[2], 4.0f);
    EXPECT_EQ(once[5], 1.0f);
    // Replaying the stored transform maps the pixels by it and leaves the
    // record as it was.
    map->transform();
    ASSERT_NO_MAP_ERROR();
    EXPECT_EQ(storedTransform(*map), once);
    EXPECT_EQ(pixelsOf(*map), PIXELS({{10, 4}, {11, 4}}));

    FLOAT_BBOX box;
    map->_calPerspectiveBBox(shift, box);
    EXPECT_EQ(int32_t(box.left), 14);
    // The right edge is one past the last mapped column: columns 10 and 11 move by 4 to 14 and 15,
    // giving 16.
    EXPECT_EQ(int32_t(box.right), 16);
    EXPECT_EQ(pixelsOf(*map), PIXELS({{10, 4}, {11, 4}})) << "the box alone, the map unchanged";
}

} // namespace
