// Interior scan conversion of polygon strings: coverage masks of small fixed
// polygons against masks written out by hand, the pixel-vector road against
// the raster road with buckets of every small size, and the pass protocol.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "foundation/error_slots.h"
#include "foundation/persd_array.h"
#include "geometry/tests/shape_fixtures.h"
#include "kernels/otype.h"
#include "pixels/pix_vec.h"
#include "pixels/pix_vec_list.h"

namespace {

using Mask = std::vector<std::string>;

class PolystrInterior : public ::testing::Test {
protected:
    void SetUp() override { resetErrorState(); }
    void TearDown() override { resetErrorState(); }
};

// A shape of one or more loops, edge smoothing as asked.
std::unique_ptr<TEST_POLYSTR> makeShape(const std::vector<std::vector<FLOAT_POINT>> &loops, bool smooth)
{
    std::vector<FLOAT_POINT> all;
    std::vector<uint32_t> sizes;
    for (const auto &loop : loops) {
        all.insert(all.end(), loop.begin(), loop.end());
        sizes.push_back(uint32_t(loop.size()));
    }
    auto shape = std::make_unique<TEST_POLYSTR>(TRUE, all);
    if (loops.size() > 1) shape->setNumPtsOfLoops(uint32_t(sizes.size()), sizes.data());
    shape->setAntiAlias(smooth ? TRUE : FALSE);
    return shape;
}

// The raster road: one byte per reduced pixel of the box, written as rows
// of two hex digits per pixel separated by spaces.
Mask rasterMask(TEST_POLYSTR &shape, const BBOX &box, int reduce = 1)
{
    shape.setInteriorBBox(box);
    shape.initForLoadInterior(reduce);
    const int32_t w = (box.right / reduce) - (box.left / reduce) + 1;
    const int32_t h = (box.bottom / reduce) - (box.top / reduce) + 1;
    std::vector<char> raster(size_t(w) * size_t(h), 0x11);
    shape.loadInterior(OTYPE_MASK, raster.data(), box, reduce);
    shape.endLoadInterior();
    Mask out;
    for (int32_t y = 0; y < h; ++y) {
        std::string row;
        for (int32_t x = 0; x < w; ++x) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02X", unsigned(static_cast<unsigned char>(raster[size_t(y * w + x)])));
            if (x > 0) row += ' ';
            row += hex;
        }
        out.push_back(row);
    }
    return out;
}

// The pixel-vector road with a bucket of `bucket` pixels, drawn into a
// raster of the reduced box; every run must lie inside it.
std::vector<unsigned char> runsRaster(TEST_POLYSTR &shape, const BBOX &box, int reduce, uint32_t bucket, int *calls)
{
    const int32_t left = box.left / reduce, top = box.top / reduce;
    const int32_t w = box.right / reduce - left + 1;
    const int32_t h = box.bottom / reduce - top + 1;
    std::vector<unsigned char> raster(size_t(w) * size_t(h), 0);
    PIX_VEC_LIST list(bucket, OTYPE_MASK);
    list.setXStep(reduce);
    shape.setInteriorBBox(box);
    shape.initForLoadInterior(reduce);
    Boolean complete = FALSE;
    *calls = 0;
    while (!complete && !errorPending() && *calls < 100000) {
        shape.loadInterior(&list, &complete);
        ++*calls;
        PIX_VEC *vec = nullptr;
        Boolean found = FALSE;
        for (list.viewFirstVec(&vec, &found); found; list.viewNextVec(&vec, &found)) {
            EXPECT_EQ(vec->viewX() % reduce, 0);
            EXPECT_EQ(vec->viewY() % reduce, 0);
            const int32_t x0 = vec->viewX() / reduce - left, y = vec->viewY() / reduce - top;
            for (int32_t i = 0; i < vec->viewCount(); ++i) {
                const int32_t x = x0 + i;
                if (x < 0 || x >= w || y < 0 || y >= h) {
                    ADD_FAILURE() << "run outside the window at " << x << ", " << y;
                    continue;
                }
                EXPECT_EQ(raster[size_t(y * w + x)], 0) << "pixel emitted twice at " << x << ", " << y;
                raster[size_t(y * w + x)] = vec->viewData()[i];
            }
        }
    }
    shape.endLoadInterior();
    return raster;
}

std::vector<FLOAT_POINT> box(float l, float t, float r, float b)
{
    return {FLOAT_POINT(l, t), FLOAT_POINT(r, t), FLOAT_POINT(r, b), FLOAT_POINT(l, b)};
}

struct MaskCase {
    const char *name;
    std::vector<std::vector<FLOAT_POINT>> loops;
    bool smooth;
    bool facet;
    BBOX window;
    Mask expected;
};

TEST_F(PolystrInterior, CoverageMasksOfFixedPolygons)
{
    const MaskCase cases[] = {
        // Pixels 0..9 full; column 10 and row 10 lie on the far edges and
        // get nothing.
        {"square without smoothing",
         {box(0, 0, 4, 4)},
         false,
         false,
         BBOX(0, 0, 5, 5),
         {"FF FF FF FF 00 00", "FF FF FF FF 00 00", "FF FF FF FF 00 00", "FF FF FF FF 00 00",
          "00 00 00 00 00 00", "00 00 00 00 00 00"}},
        {"square with smoothing", {box(1, 1, 3, 3)}, true, false, BBOX(0, 0, 3, 3),
         {"00 00 00 00", "00 FF FF 00", "00 FF FF 00", "00 00 00 00"}},
        // Half a pixel at x = 2.5: trunc(0.5 x 255) = 127 (7F).
        {"edge at x = 2.5", {box(2.5f, 0, 5, 2)}, true, false, BBOX(0, 0, 5, 1),
         {"00 00 7F FF FF 00", "00 00 7F FF FF 00"}},
        // The same edge without smoothing: half a pixel reaches the
        // threshold of 127.5 and is on; a third of one is off.
        {"edge at x = 2.5, no smoothing", {box(2.5f, 0, 5, 1)}, false, false, BBOX(0, 0, 5, 0),
         {"00 00 FF FF FF 00"}},
        {"edge at x = 2.67, no smoothing", {box(2.67f, 0, 5, 1)}, false, false, BBOX(0, 0, 5, 0),
         {"00 00 00 FF FF 00"}},
        // Half a pixel high: two of the four sample rows.
        {"edge at y = 0.5", {box(0, 0.5f, 2, 2)}, true, false, BBOX(0, 0, 2, 1),
         {"7F 7F 00", "FF FF 00"}},
        // A span inside one pixel, 3.25 to 3.75: half of it.
        {"span inside one pixel", {box(3.25f, 0, 3.75f, 1)}, true, false, BBOX(0, 0, 4, 0),
         {"00 00 00 7F 00"}},
        // Two loops overlap in columns 2..3: even-odd leaves them empty.
        {"even-odd overlap", {box(0, 0, 4, 1), box(2, 0, 6, 1)}, false, false, BBOX(0, 0, 6, 0),
         {"FF FF 00 00 FF FF 00"}},
        // Two facets whose spans touch at 3 (within 0.05) are joined: no
        // seam of partial pixels between them.
        {"facets touching", {box(0, 0, 3, 1), box(3.05f, 0, 6, 1)}, true, true, BBOX(0, 0, 6, 0),
         {"FF FF FF FF FF FF 00"}},
        // The same loops without a facet normal keep their seam.
        {"touching loops without facet", {box(0, 0, 3, 1), box(3.05f, 0, 6, 1)}, true, false, BBOX(0, 0, 6, 0),
         {"FF FF FF F2 FF FF 00"}},
        // A triangle: slanted edges come out as exact partial areas per
        // sample row.
        {"triangle", {{FLOAT_POINT(0, 0), FLOAT_POINT(4, 0), FLOAT_POINT(0, 4)}}, false, false, BBOX(0, 0, 4, 3),
         {"FF FF FF FF 00", "FF FF FF 00 00", "FF FF 00 00 00", "FF 00 00 00 00"}},
        // The window lies left of the polygon: nothing.
        {"window beside the polygon", {box(10, 0, 12, 2)}, false, false, BBOX(0, 0, 3, 1),
         {"00 00 00 00", "00 00 00 00"}},
        // A dragged box ends 0.0001 inside its last pixel on the right and
        // at the bottom (a flip of it puts the hair on the left): that
        // pixel is whole, not 254 (FE), also when both its sides are
        // inset; a pixel a thousandth short stays short.
        {"dragged box, far edges a hair inside", {box(1, 0, 4.9999f, 1.9999f)}, true, false, BBOX(0, 0, 5, 2),
         {"00 FF FF FF FF 00", "00 FF FF FF FF 00", "00 00 00 00 00 00"}},
        {"flipped dragged box, near edge a hair inside", {box(1.0001f, 0, 5, 2)}, true, false, BBOX(0, 0, 5, 1),
         {"00 FF FF FF FF 00", "00 FF FF FF FF 00"}},
        {"one pixel inset on both sides", {box(2.0001f, 0, 2.9999f, 1)}, true, false, BBOX(0, 0, 4, 0),
         {"00 00 FF 00 00"}},
        {"a thousandth short", {box(1, 0, 4.999f, 1)}, true, false, BBOX(0, 0, 5, 0),
         {"00 FF FF FF FE 00"}},
    };
    for (const MaskCase &c : cases) {
        SCOPED_TRACE(c.name);
        auto shape = makeShape(c.loops, c.smooth);
        if (c.facet) {
            const FLOAT_POINT normal(0, 1);
            shape->setFacetNormal(&normal);
        }
        EXPECT_EQ(rasterMask(*shape, c.window), c.expected);
        ASSERT_NO_SHAPE_ERROR();
    }
}

// The bigger square of the sweep's own description: the vertical edges
// retire at their largest y, so row 10 gets nothing.
TEST_F(PolystrInterior, SquareRowsEndAtItsBottomEdge)
{
    auto shape = makeShape({box(0, 0, 10, 10)}, false);
    const Mask mask = rasterMask(*shape, BBOX(0, 0, 10, 10));
    ASSERT_EQ(mask.size(), 11u);
    for (int y = 0; y < 10; ++y) EXPECT_EQ(mask[size_t(y)], "FF FF FF FF FF FF FF FF FF FF 00") << y;
    EXPECT_EQ(mask[10], "00 00 00 00 00 00 00 00 00 00 00");
}

// Tiny buckets end calls part way through rows; the runs put together must
// be the raster road's mask, at full size and at half size.
TEST_F(PolystrInterior, TinyBucketsGiveTheOneShotMask)
{
    const std::vector<std::vector<FLOAT_POINT>> star = {
        {FLOAT_POINT(10.3f, 1.2f), FLOAT_POINT(13.1f, 9.7f), FLOAT_POINT(21.8f, 9.9f), FLOAT_POINT(14.6f, 15.1f),
         FLOAT_POINT(17.4f, 23.6f), FLOAT_POINT(10.2f, 18.3f), FLOAT_POINT(2.9f, 23.4f), FLOAT_POINT(5.8f, 15.0f),
         FLOAT_POINT(-1.5f, 9.8f), FLOAT_POINT(7.4f, 9.6f)},
        {FLOAT_POINT(3, 3), FLOAT_POINT(8, 3), FLOAT_POINT(8, 6), FLOAT_POINT(3, 6)}};
    const BBOX window(0, 0, 23, 23);
    for (int reduce : {1, 2}) {
        for (bool smooth : {false, true}) {
            auto shape = makeShape(star, smooth);
            const Mask oneShot = rasterMask(*shape, window, reduce);
            for (uint32_t bucket : {1u, 2u, 3u, 5u, 7u, 4096u}) {
                SCOPED_TRACE(::testing::Message() << "reduce " << reduce << " smooth " << smooth << " bucket " << bucket);
                int calls = 0;
                const std::vector<unsigned char> runs = runsRaster(*shape, window, reduce, bucket, &calls);
                ASSERT_NO_SHAPE_ERROR();
                const size_t w = oneShot[0].size() / 3 + 1;
                for (size_t y = 0; y < oneShot.size(); ++y)
                    for (size_t x = 0; x < w; ++x)
                        EXPECT_EQ(unsigned(runs[y * w + x]), std::stoul(oneShot[y].substr(x * 3, 2), nullptr, 16))
                            << "at " << x << ", " << y;
                if (bucket == 1) {
                    EXPECT_GT(calls, 20);
                }
            }
        }
    }
}

// A bucket of 5 pixels on a 12-pixel row: the first call grants 5 pixels
// and stops; the next continues at pixel 5 of the same row.
TEST_F(PolystrInterior, FullBucketResumesInsideTheRow)
{
    auto shape = makeShape({box(0, 0, 12, 1)}, false);
    PIX_VEC_LIST list(5, OTYPE_MASK);
    shape->setInteriorBBox(BBOX(0, 0, 20, 0));
    shape->initForLoadInterior(1);
    Boolean complete = TRUE;
    std::vector<std::pair<int32_t, int32_t>> runs;  // x, count
    for (int call = 0; call < 4 && !errorPending(); ++call) {
        shape->loadInterior(&list, &complete);
        PIX_VEC *vec = nullptr;
        Boolean found = FALSE;
        for (list.viewFirstVec(&vec, &found); found; list.viewNextVec(&vec, &found))
            if (vec->viewCount() > 0) runs.emplace_back(vec->viewX(), vec->viewCount());
        if (call < 2) {
            EXPECT_FALSE(complete) << call;
        }
        if (complete) break;
    }
    ASSERT_NO_SHAPE_ERROR();
    EXPECT_TRUE(complete);
    const std::vector<std::pair<int32_t, int32_t>> expected = {{0, 5}, {5, 5}, {10, 2}};
    EXPECT_EQ(runs, expected);
    shape->endLoadInterior();
}

// Resumed calls at reduction 2 keep the window of the pass: dividing it
// again on every call would move the later rows.
TEST_F(PolystrInterior, ReductionAppliesOncePerPass)
{
    auto shape = makeShape({box(40, 40, 80, 60)}, false);
    int calls = 0;
    const std::vector<unsigned char> raster = runsRaster(*shape, BBOX(0, 0, 99, 99), 2, 3, &calls);
    ASSERT_NO_SHAPE_ERROR();
    EXPECT_GT(calls, 3);
    int on = 0;
    for (unsigned char v : raster) on += v != 0;
    EXPECT_EQ(on, 20 * 10);  // 40 x 20 at half size
}

TEST_F(PolystrInterior, PassProtocol)
{
    auto shape = makeShape({box(0, 0, 2, 2)}, false);
    PIX_VEC_LIST list(64, OTYPE_MASK);
    shape->setInteriorBBox(BBOX(0, 0, 3, 3));
    shape->initForLoadInterior(1);
    Boolean complete = FALSE;
    shape->loadInterior(&list, &complete);
    ASSERT_NO_SHAPE_ERROR();
    EXPECT_TRUE(complete);
    EXPECT_EQ(list.viewCount(), 2u);
    // After completion a new opener is needed.
    shape->loadInterior(&list, &complete);
    EXPECT_EQ(errorCode[errorLevel], ERR_POLYSTR_INTERIOR_INIT);
    EXPECT_EQ(list.viewCount(), 0u);
    resetErrorState();
    shape->initForLoadInterior(1);
    shape->loadInterior(&list, &complete);
    ASSERT_NO_SHAPE_ERROR();
    EXPECT_EQ(list.viewCount(), 2u);
    shape->endLoadInterior();

    // An empty window completes at once and leaves the pass prepared.
    shape->setInteriorBBox(BBOX(0, 0, -1, -1));
    shape->initForLoadInterior(1);
    shape->loadInterior(&list, &complete);
    shape->loadInterior(&list, &complete);
    ASSERT_NO_SHAPE_ERROR();
    EXPECT_TRUE(complete);
    EXPECT_EQ(list.viewCount(), 0u);
    shape->endLoadInterior();
}

// The reference coverage of one pixel row, computed plainly: for each
// sample row every edge's crossing, sorted and paired, each span's overlap
// with each pixel added in.  An edge counts from its top y up to, not
// including, its bottom y, except on a sample row at the lowest y of the
// whole shape, where edges ending there count too (so that a shape whose
// bottom lies on a sample row keeps that row).
std::vector<double> referenceRow(const std::vector<std::vector<FLOAT_POINT>> &loops, int y, int width, bool smooth)
{
    const int t = smooth ? 4 : 1;
    float bottom = -HUGE_VALF;
    for (const auto &loop : loops)
        for (const FLOAT_POINT &p : loop) bottom = std::max(bottom, p.y);
    std::vector<double> cover(size_t(width), 0.0);
    for (int s = 0; s < t; ++s) {
        const double sy = y + (s + 0.5) / t;
        std::vector<double> xs;
        for (const auto &loop : loops) {
            for (size_t i = 0; i < loop.size(); ++i) {
                const FLOAT_POINT a = loop[i], b = loop[(i + 1) % loop.size()];
                const double lo = std::min(a.y, b.y), hi = std::max(a.y, b.y);
                const bool last = sy == double(bottom);
                if (lo == hi || !(sy >= lo && (sy < hi || (last && sy <= hi)))) continue;
                xs.push_back(a.x + (sy - a.y) * (double(b.x) - a.x) / (double(b.y) - a.y));
            }
        }
        std::sort(xs.begin(), xs.end());
        for (size_t i = 0; i + 1 < xs.size(); i += 2)
            for (int x = 0; x < width; ++x)
                cover[size_t(x)] += std::max(0.0, std::min(xs[i + 1], x + 1.0) - std::max(xs[i], double(x))) * 255.0 / t;
    }
    return cover;
}

// Random polygons of one to three loops against the plain reference: the
// sweep's activation, retirement and span arithmetic must agree with it
// to within one level of rounding, and no pixel outside may be touched.
TEST_F(PolystrInterior, RandomPolygonsMatchThePlainReference)
{
    // A fixed seed, or the one LW_SEED gives to replay a failure.
    const char *given = std::getenv("LW_SEED");
    const uint32_t seed = given != nullptr ? uint32_t(std::strtoul(given, nullptr, 10)) : 20261213u;
    uint32_t state = seed;
    auto next = [&](int n) {
        state = state * 1103515245u + 12345u;
        return int((state >> 8) % uint32_t(n));
    };
    int mismatches = 0;
    for (int trial = 0; trial < 400 && mismatches == 0; ++trial) {
        std::vector<std::vector<FLOAT_POINT>> loops(size_t(1 + next(3)));
        for (auto &loop : loops) {
            const int n = 3 + next(7);
            for (int i = 0; i < n; ++i)
                loop.emplace_back(float(next(96)) / 4.0f - 2.0f, float(next(96)) / 4.0f - 2.0f);
        }
        const bool smooth = next(2) == 1;
        auto shape = makeShape(loops, smooth);
        const Mask mask = rasterMask(*shape, BBOX(0, 0, 19, 19));
        for (int y = 0; y < 20; ++y) {
            const std::vector<double> cover = referenceRow(loops, y, 20, smooth);
            for (int x = 0; x < 20; ++x) {
                const int got = int(std::stoul(mask[size_t(y)].substr(size_t(x) * 3, 2), nullptr, 16));
                const double c = cover[size_t(x)];
                // Smoothed levels may differ by one in the last rounding;
                // on/off pixels must agree unless within rounding of half.
                const int want = smooth ? std::min(255, int(c)) : (c >= 127.5 ? 255 : 0);
                const bool agree = smooth ? std::abs(got - want) <= 1 : (got == want || std::fabs(c - 127.5) < 0.01);
                if (!agree) {
                    ++mismatches;
                    ADD_FAILURE() << "seed " << seed << " trial " << trial << " pixel " << x << ", " << y << ": "
                                  << got << " against " << want;
                }
            }
        }
        // Every tenth shape also through small buckets, at full and half
        // size: the runs put together give the raster road's mask.
        if (trial % 10 == 0) {
            const int reduce = 1 + next(2);
            const uint32_t bucket = uint32_t(1 + next(7));
            const Mask oneShot = rasterMask(*shape, BBOX(0, 0, 19, 19), reduce);
            int calls = 0;
            const std::vector<unsigned char> runs = runsRaster(*shape, BBOX(0, 0, 19, 19), reduce, bucket, &calls);
            const size_t w = oneShot[0].size() / 3 + 1;
            for (size_t i = 0; i < runs.size(); ++i)
                if (unsigned(runs[i]) != std::stoul(oneShot[i / w].substr((i % w) * 3, 2), nullptr, 16)) {
                    ++mismatches;
                    ADD_FAILURE() << "seed " << seed << " trial " << trial << " runs differ at " << i % w << ", "
                                  << i / w << " (reduction " << reduce << ", bucket " << bucket << ")";
                }
        }
        ASSERT_NO_SHAPE_ERROR();
    }
}

// Knots that are not numbers or lie far outside the window cost nothing
// and break nothing.
TEST_F(PolystrInterior, DegenerateKnots)
{
    const float nan = std::nanf("");
    const std::vector<std::vector<FLOAT_POINT>> cases[] = {
        {{FLOAT_POINT(0, 0), FLOAT_POINT(nan, 2), FLOAT_POINT(2, 2), FLOAT_POINT(2, 0)}},
        {{FLOAT_POINT(0, 0), FLOAT_POINT(1e30f, 3e9f), FLOAT_POINT(2, 2)}},
        {{FLOAT_POINT(0, -3e9f), FLOAT_POINT(3, 5), FLOAT_POINT(-2e9f, 4)}},
        {{FLOAT_POINT(1, 1)}},
        {{FLOAT_POINT(1, 1), FLOAT_POINT(3, 1)}},
    };
    for (const auto &loops : cases) {
        auto shape = makeShape(loops, true);
        const Mask mask = rasterMask(*shape, BBOX(0, 0, 3, 3));
        ASSERT_NO_SHAPE_ERROR();
        EXPECT_EQ(mask.size(), 4u);
    }
}

} // namespace

// Wide shapes with long spans, through both roads (the runs as 4-byte
// pixels, buckets small and large), hashed to one checksum: any change in
// how rows are swept, converted to bytes or cut into runs changes it.  The
// checksum was taken from the plain column-by-column conversion, with a
// pixel short of full by less than a sixteenth of a level taken as full
// (eight pixels of these shapes, FE before).
TEST_F(PolystrInterior, WideShapesKeepTheirBytes)
{
    const char *given = std::getenv("LW_SEED");
    const uint32_t seed = given != nullptr ? uint32_t(std::strtoul(given, nullptr, 10)) : 20261214u;
    uint32_t state = seed;
    auto next = [&](int n) {
        state = state * 1103515245u + 12345u;
        return int((state >> 8) % uint32_t(n));
    };
    uint64_t hash = 1469598103934665603ull;
    auto mix = [&](uint64_t v) {
        for (int i = 0; i < 8; ++i) {
            hash ^= (v >> (8 * i)) & 0xFF;
            hash *= 1099511628211ull;
        }
    };
    const BBOX window(0, 0, 299, 63);
    for (int trial = 0; trial < 80; ++trial) {
        std::vector<std::vector<FLOAT_POINT>> loops(size_t(1 + next(3)));
        for (auto &loop : loops) {
            // Every draw in its own statement: the order of a call's
            // arguments is the compiler's.
            if (next(3) == 0) {
                // A box, often wider than the window, on whole or quarter pixels.
                const int left = next(400) - 60;
                const float lDiv = next(2) ? 1.0f : 4.0f;
                const int top = next(90) - 20;
                const float tDiv = next(2) ? 1.0f : 4.0f;
                const int width = 20 + next(500);
                const int height = 4 + next(80);
                const float l = float(left) / lDiv, t = float(top) / tDiv;
                loop = box(l, t, l + float(width), t + float(height));
                continue;
            }
            const int n = 3 + next(7);
            for (int i = 0; i < n; ++i) {
                const int x = next(1400);
                const int y = next(360);
                loop.emplace_back(float(x) / 4.0f - 20.0f, float(y) / 4.0f - 10.0f);
            }
        }
        const bool smooth = next(2) == 1;
        auto shape = makeShape(loops, smooth);
        const Mask mask = rasterMask(*shape, window);
        for (const std::string &row : mask)
            for (size_t i = 0; i < row.size(); i += 3) mix(std::stoul(row.substr(i, 2), nullptr, 16));
        const uint32_t bucket = next(2) ? 4096u : uint32_t(7 + next(200));
        PIX_VEC_LIST list(bucket, OTYPE_RGBA);
        shape->setInteriorBBox(window);
        shape->initForLoadInterior(1);
        Boolean complete = FALSE;
        for (int calls = 0; !complete && !errorPending() && calls < 100000; ++calls) {
            shape->loadInterior(&list, &complete);
            PIX_VEC *vec = nullptr;
            Boolean found = FALSE;
            for (list.viewFirstVec(&vec, &found); found; list.viewNextVec(&vec, &found)) {
                mix(uint64_t(uint32_t(vec->viewX())) | uint64_t(uint32_t(vec->viewY())) << 32);
                mix(uint64_t(vec->viewCount()));
                for (int32_t i = 0; i < vec->viewCount() * 4; ++i) mix(vec->viewData()[i]);
            }
        }
        shape->endLoadInterior();
        ASSERT_NO_SHAPE_ERROR();
    }
    EXPECT_EQ(hash, 0xc46b2ea8e523f35bull) << "seed " << seed;
}
