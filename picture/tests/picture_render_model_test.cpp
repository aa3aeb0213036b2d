// A seeded random walk of renders against a plain pixel model: random
// shapes across the tile edges, colours and a raster source, composite and
// replace, random opacities, the region mask on and off, tile order and
// stroke order.  After each render every pixel is checked against the
// model applied to the pixels before it (so rounding never piles up), and
// the target is committed so that the level before the next operation is
// what the model started from.  A failing run prints its seed.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "foundation/tests/model_test_support.h"
#include "picture/tests/picture_render_fixture.h"
#include "pixels/fast_raster.h"
#include "pixels/source_raster.h"

// In the fixture's own namespace: its names come first, whatever other
// test files compiled with this one open.
namespace render_test {

namespace {

PIXEL4 sourceAt(int32_t x, int32_t y) { return {255, uint8_t(x * 5 + 1), uint8_t(250 - y * 3), uint8_t(x ^ (y * 7))}; }

class RenderModel : public RenderTest {
protected:
    void TearDown() override
    {
        sourceStore.reset();
        RenderTest::TearDown();
    }

    bool run(uint64_t seed, int32_t steps);
    bool step(std::mt19937_64 &random);

    std::unique_ptr<FAST_RASTER> sourceStore;
    std::string failure;
    std::deque<std::string> recent;
};

bool RenderModel::step(std::mt19937_64 &random)
{
    auto pick = [&](int32_t low, int32_t high) {
        return int32_t(std::uniform_int_distribution<int32_t>(low, high)(random));
    };
    enum KIND { COLOUR, RASTER } kind = pick(0, 2) == 0 ? RASTER : COLOUR;
    const bool in_order = pick(0, 3) == 0;
    const bool replace = kind == COLOUR && !in_order && pick(0, 4) == 0;
    // A fill in stroke order writes a raster source's pixels outright while
    // the region layer is simple (its regions then clip the interpreter,
    // so the mask never weakens a run there): the walk keeps the mask out
    // of that case, as it keeps it out of replacing.
    const bool use_mask = !replace && !(kind == RASTER && in_order) && pick(0, 2) == 0;
    // Below full opacity the raster source goes over the level before the
    // operation, which the region mask does not weaken the same way: the
    // walk keeps those apart.
    float opacity = pick(0, 1) == 0 ? 1.0f : float(pick(1, 99)) / 100.0f;
    if (kind == RASTER && (use_mask || in_order))
        opacity = 1.0f;
    int32_t top = pick(-10, 60), left = pick(-10, 60);
    BBOX rect(top, left, left + pick(0, 40), top + pick(0, 40));
    RGB_COLOR colour(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    colour.setRGB(float(pick(0, 255)) / 255.0f, float(pick(0, 255)) / 255.0f, float(pick(0, 255)) / 255.0f);
    SOURCE_RASTER raster;
    raster.setPixStore(sourceStore.get());
    raster.tileKind = SOURCE_TILE_CURRENT;
    raster.offset = LONG_POINT(pick(-20, 20), pick(-20, 20));
    if (kind == RASTER)
        raster.limitBBox(rect);  // as the raster operations cut their shapes
    const int32_t mask_split = pick(0, 63);
    if (use_mask)
        fillMask([&](int32_t x, int32_t y) { return uint8_t(x < mask_split ? 255 : (x + y) % 2 == 0 ? 90 : 0); });

    std::ostringstream what;
    what << (kind == RASTER ? "raster" : "colour") << (in_order ? " in order" : "") << (replace ? " replace" : "")
         << (use_mask ? " mask" : "") << " opacity " << opacity << " rect " << rect.top << "," << rect.left << ","
         << rect.right << "," << rect.bottom << " offset " << raster.offset.x << "," << raster.offset.y;
    recent.push_back(what.str());
    if (recent.size() > 6)
        recent.pop_front();

    const IMAGE before = image(target);
    RECT_INTERP shape(rect);
    SOURCE *source = kind == RASTER ? static_cast<SOURCE *>(&raster) : &colour;
    if (in_order)
        picture->_renderInOrder(1, &shape, opacity, source, 0, 0, 0xFF, 0, nullptr, TRUE, use_mask, FALSE, nullptr,
                                nullptr);
    else
        picture->_render(replace ? 4 : 1, &shape, opacity, source, 0, 0, 0xFF, 0, nullptr, TRUE, use_mask, FALSE,
                         nullptr, nullptr, FALSE, FALSE);
    if (errorPending()) {
        failure = std::string("render failed: ") + errorMessage[errorLevel];
        return false;
    }
    if (target->heldPages() != 0 || shape.ends != 1) {
        failure = "tiles held or interpreter not finished";
        return false;
    }
    const double o = std::floor(double(opacity) * 255.0) / 255.0;
    const PIXEL4 paint = valueOf(colour);
    for (int32_t y = 0; y < SIDE; ++y)
        for (int32_t x = 0; x < SIDE; ++x) {
            const PIXEL4 was = before[size_t(y * SIDE + x)];
            std::array<double, 4> want = same(was);
            if (shape.covers(x, y)) {
                const double cover =
                    use_mask ? (x < mask_split ? 1.0 : (x + y) % 2 == 0 ? 90.0 / 255.0 : 0.0) : 1.0;
                const PIXEL4 to = kind == RASTER ? sourceAt(x - raster.offset.x, y - raster.offset.y) : paint;
                want = towards(was, to, replace ? 1.0 : o * cover);
            }
            const PIXEL4 now = pixel(target, x, y);
            for (size_t k = 0; k < 4; ++k)
                if (std::abs(double(now[k]) - want[k]) > 2.0) {
                    std::ostringstream out;
                    out << "pixel " << x << "," << y << " byte " << k << " is " << int(now[k]) << ", model "
                        << want[k];
                    failure = out.str();
                    return false;
                }
        }
    target->commit();
    return !errorPending();
}

bool RenderModel::run(uint64_t seed, int32_t steps)
{
    std::mt19937_64 random(seed);
    recent.clear();
    sourceStore = std::make_unique<FAST_RASTER>();
    sourceStore->createDefault(SIDE, SIDE, OTYPE_RGBA, TILE_SIDE, TILE_SIDE);
    for (int32_t y = 0; y < SIDE; ++y)
        for (int32_t x = 0; x < SIDE; ++x) setPixel(sourceStore.get(), x, y, sourceAt(x, y));
    for (int32_t n = 0; n < steps; ++n)
        if (!step(random))
            return false;
    return true;
}

} // namespace

TEST_F(RenderModel, RandomRendersMatchThePixelModel)
{
    runModelSeeds(
        "LW_RENDER_MODEL", 8, 40, [this](uint64_t seed, int32_t steps) { return run(seed, steps); }, failure, recent,
        [] {});
}

}  // namespace render_test
