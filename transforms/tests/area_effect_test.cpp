// The area-effect base: the window's margin, the area box and the tiles it
// covers, and the neighbourhood read from the store with its edges
// repeated.
#include "transforms/area_effect.h"

#include <algorithm>

#include "pixels/tests/pix_store_fixtures.h"

namespace {

// An area effect whose protected helpers the tests reach.
class OPEN_AREA_EFFECT : public AREA_EFFECT {
public:
    OPEN_AREA_EFFECT() : AREA_EFFECT(newPersArgs(AREA_EFFECT_LEVEL_TYPE, AREA_EFFECT_BODY_END, 4)) {}
    using AREA_EFFECT::extendedBoxOf;
    using AREA_EFFECT::fillExtended;
};

using BYTES = std::vector<uint8_t>;

class AreaEffect : public PixStoreTest {
protected:
    MEMORY_TEST_STORE *paintedStore(uint32_t w, uint32_t h, const std::function<BYTES(int32_t, int32_t)> &value)
    {
        MEMORY_TEST_STORE *store = memoryStore(w, h, OTYPE_RGBA, 16, 16);
        paint(store, value);
        store->commit();
        return store;
    }
};

} // namespace

TEST_F(AreaEffect, MarginIsTheWindowsReach)
{
    const struct {
        int32_t w, h, hx, hy;
        int16_t margin;
    } cases[] = {{3, 3, 1, 1, 2}, {1, 1, 0, 0, 1}, {0, 0, 0, 0, 1}, {5, 5, 2, 2, 3}, {7, 3, 0, 1, 6}, {2, 2, 1, 1, 2}};
    for (const auto &c : cases) {
        OPEN_AREA_EFFECT effect;
        effect.setPixelMatrix(LONG_POINT(c.hx, c.hy), c.w, c.h);
        int16_t margin = -1;
        effect.viewMargin(&margin);
        EXPECT_EQ(margin, c.margin) << c.w << "x" << c.h;
        EXPECT_EQ(effect.viewWindowCount(), c.w * c.h);
    }
}

// Clipped to the store, divided by the scale, counted in tiles; a box
// wholly outside covers nothing.
TEST_F(AreaEffect, AreaBoxAndItsTiles)
{
    const struct {
        int32_t scale;
        BBOX region, area;
        int16_t rows, cols;
    } cases[] = {
        {1, BBOX(-5, -5, 100, 100), BBOX(0, 0, 39, 29), 2, 3},
        {1, BBOX(3, 4, 19, 16), BBOX(3, 4, 19, 16), 1, 1},
        {1, BBOX(3, 4, 20, 19), BBOX(3, 4, 20, 19), 2, 2},
        {1, BBOX(50, 50, 60, 60), BBOX(50, 50, 39, 29), 0, 0},
        {2, BBOX(2, 6, 39, 29), BBOX(1, 3, 19, 14), 1, 2},
    };
    for (const auto &c : cases) {
        MEMORY_TEST_STORE *store = memoryStore(40, 30, OTYPE_RGBA, 16, 16, c.scale);
        OPEN_AREA_EFFECT effect;
        effect.setPixelMatrix(LONG_POINT(1, 1), 3, 3);
        effect.initEffect(store, OTYPE_RGBA);
        effect.setAttributes(c.region, BBOX(), FALSE, FALSE);
        if (c.rows == 0)
            EXPECT_TRUE(effect.viewAreaBox().isEmpty());
        else
            EXPECT_EQ(effect.viewAreaBox(), c.area);
        EXPECT_EQ(effect.viewTileRowsCovered(), c.rows);
        EXPECT_EQ(effect.viewTileColsCovered(), c.cols);
        effect.endEffect();
    }
}

TEST_F(AreaEffect, AnyTwoAreEquivalentAndCopiesTakeTheWindow)
{
    OPEN_AREA_EFFECT a, b;
    a.setPixelMatrix(LONG_POINT(2, 1), 5, 3);
    EXPECT_TRUE(a.isEquivalent(&b));
    a._copyTo(&b);
    EXPECT_EQ(b.viewWindowWidth(), 5);
    EXPECT_EQ(b.viewWindowHeight(), 3);
    EXPECT_EQ(b.viewHotspot().x, 2);
    EXPECT_EQ(b.viewHotspot().y, 1);
}

// A neighbourhood reaching past every edge of a 4 x 3 store repeats the
// store's edge rows and columns; one wholly outside is refused.
TEST_F(AreaEffect, NeighbourhoodRepeatsTheEdges)
{
    auto value = [](int32_t x, int32_t y) { return BYTES{255, uint8_t(10 * x + y), 0, 0}; };
    MEMORY_TEST_STORE *store = paintedStore(4, 3, value);
    OPEN_AREA_EFFECT effect;
    effect.setPixelMatrix(LONG_POINT(2, 2), 5, 5);
    effect.initEffect(store, OTYPE_RGBA);
    const BBOX box = effect.extendedBoxOf(BBOX(0, 0, 3, 2));
    ASSERT_EQ(box, BBOX(-2, -2, 5, 4));
    const int32_t w = 8, h = 7;
    std::vector<uint8_t> buffer(size_t(w * h * 4), 0xEE);
    ASSERT_TRUE(effect.fillExtended(box, buffer.data()));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const int32_t sx = std::clamp(x - 2, 0, 3), sy = std::clamp(y - 2, 0, 2);
            EXPECT_EQ(buffer[size_t((y * w + x) * 4 + 1)], 10 * sx + sy) << x << "," << y;
        }
    EXPECT_FALSE(effect.fillExtended(BBOX(10, 10, 12, 12), buffer.data()));
    effect.endEffect();
}
