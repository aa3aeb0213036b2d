// Filling a shape moved by whole pixels moves its coverage by the same
// pixels (raster and run roads), also where the shape and the window lie left of or above the
// origin: the scan converter must round rows and columns down, never
// towards zero.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/error_slots.h"
#include "geometry/tests/shape_fixtures.h"
#include "kernels/otype.h"
#include "pixels/pix_vec.h"
#include "pixels/pix_vec_list.h"

namespace {

class PolystrShiftedFill : public ::testing::Test {
protected:
    void SetUp() override { resetErrorState(); }
    void TearDown() override { resetErrorState(); }
};

using Loops = std::vector<std::vector<FLOAT_POINT>>;

std::unique_ptr<TEST_POLYSTR> shapeOf(const Loops &loops, float dx, float dy, bool smooth)
{
    std::vector<FLOAT_POINT> all;
    std::vector<uint32_t> sizes;
    for (const auto &loop : loops) {
        for (FLOAT_POINT p : loop) all.push_back(FLOAT_POINT(p.x + dx, p.y + dy));
        sizes.push_back(uint32_t(loop.size()));
    }
    auto shape = std::make_unique<TEST_POLYSTR>(TRUE, all);
    if (loops.size() > 1) shape->setNumPtsOfLoops(uint32_t(sizes.size()), sizes.data());
    shape->setAntiAlias(smooth ? TRUE : FALSE);
    return shape;
}

// One byte per pixel of the box (raster road, no reduction).
std::vector<unsigned char> fill(TEST_POLYSTR &shape, const BBOX &box)
{
    shape.setInteriorBBox(box);
    shape.initForLoadInterior(1);
    const int32_t w = box.right - box.left + 1, h = box.bottom - box.top + 1;
    std::vector<char> raster(size_t(w) * size_t(h), 0x11);
    shape.loadInterior(OTYPE_MASK, raster.data(), box, 1);
    shape.endLoadInterior();
    return std::vector<unsigned char>(raster.begin(), raster.end());
}

// The same through runs of pixels (bucket of 64), drawn into the box.
std::vector<unsigned char> fillByRuns(TEST_POLYSTR &shape, const BBOX &box)
{
    const int32_t w = box.right - box.left + 1, h = box.bottom - box.top + 1;
    std::vector<unsigned char> raster(size_t(w) * size_t(h), 0);
    PIX_VEC_LIST list(64, OTYPE_MASK);
    shape.setInteriorBBox(box);
    shape.initForLoadInterior(1);
    Boolean complete = FALSE;
    for (int calls = 0; !complete && !errorPending() && calls < 100000; ++calls) {
        shape.loadInterior(&list, &complete);
        PIX_VEC *vec = nullptr;
        Boolean found = FALSE;
        for (list.viewFirstVec(&vec, &found); found; list.viewNextVec(&vec, &found)) {
            const int32_t y = vec->viewY() - box.top;
            for (int32_t i = 0; i < vec->viewCount(); ++i) {
                const int32_t x = vec->viewX() - box.left + i;
                if (x < 0 || x >= w || y < 0 || y >= h) {
                    ADD_FAILURE() << "run outside the window at " << x + box.left << ", " << y + box.top;
                    continue;
                }
                raster[size_t(y * w + x)] = vec->viewData()[i];
            }
        }
    }
    shape.endLoadInterior();
    return raster;
}

std::vector<FLOAT_POINT> circle(float cx, float cy, float r, int n)
{
    std::vector<FLOAT_POINT> out;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * M_PI * i / n;
        out.push_back(FLOAT_POINT(float(cx + r * std::cos(a)), float(cy + r * std::sin(a))));
    }
    return out;
}

TEST_F(PolystrShiftedFill, NegativePositionsMatchPositiveOnesShifted)
{
    // A rectangle on fractional edges, a round curve, and an "O"-like
    // glyph outline with a hole, all around (20, 20).
    const Loops rect = {{{12.25f, 13.5f}, {27.75f, 13.5f}, {27.75f, 26.5f}, {12.25f, 26.5f}}};
    const Loops curve = {circle(20.3f, 19.6f, 7.4f, 48)};
    const Loops glyph = {{{13.5f, 11.25f}, {26.5f, 11.25f}, {26.5f, 28.75f}, {13.5f, 28.75f}},
                         {{16.5f, 14.75f}, {16.5f, 25.25f}, {23.5f, 25.25f}, {23.5f, 14.75f}}};
    struct SHAPE_CASE {
        const char *name;
        const Loops *loops;
    };
    const SHAPE_CASE shapes[] = {{"rectangle", &rect}, {"curve", &curve}, {"glyph", &glyph}};
    // Whole-pixel shifts that put the shape across or beyond the origin,
    // and the window (around the shape at (20, 20)) moved with it.
    struct SHIFT {
        int32_t dx, dy;
    };
    const SHIFT shifts[] = {{-20, 0}, {0, -20}, {-20, -20}, {-40, -40}, {-17, -23}, {-1000, -3}};
    const BBOX window(8, 8, 32, 32);  // top, left, right, bottom
    for (const SHAPE_CASE &s : shapes) {
        for (int road = 0; road < 4; ++road) {
            const bool smooth = (road & 1) != 0, runs = (road & 2) != 0;
            auto fillOf = [runs](TEST_POLYSTR &shape, const BBOX &box) {
                return runs ? fillByRuns(shape, box) : fill(shape, box);
            };
            auto base = shapeOf(*s.loops, 0, 0, smooth);
            const std::vector<unsigned char> want = fillOf(*base, window);
            ASSERT_FALSE(errorPending());
            for (const SHIFT &sh : shifts) {
                auto moved = shapeOf(*s.loops, float(sh.dx), float(sh.dy), smooth);
                const BBOX box(window.top + sh.dy, window.left + sh.dx, window.right + sh.dx,
                               window.bottom + sh.dy);
                const std::vector<unsigned char> got = fillOf(*moved, box);
                ASSERT_FALSE(errorPending());
                int32_t differing = 0, firstX = 0, firstY = 0;
                const int32_t w = window.right - window.left + 1;
                for (size_t i = 0; i < want.size(); ++i) {
                    if (want[i] == got[i]) continue;
                    if (differing++ == 0) {
                        firstX = int32_t(i % size_t(w)) + box.left;
                        firstY = int32_t(i / size_t(w)) + box.top;
                    }
                }
                EXPECT_EQ(differing, 0) << s.name << (smooth ? " smooth" : " hard") << (runs ? " runs" : " raster") << " moved by (" << sh.dx
                                        << ", " << sh.dy << "): first differing pixel (" << firstX << ", "
                                        << firstY << ")";
            }
        }
    }
}

} // namespace
