// The per-pixel distortion base: where each destination pixel's source
// comes from, what happens beyond the store, the four-sample blending,
// the run kinds it refuses; and the factor effect's snapshot of the region.
#include "transforms/factor_effect.h"

#include <functional>

#include "pixels/pix_vec.h"
#include "pixels/pix_vec_list.h"
#include "pixels/tests/pix_store_fixtures.h"

namespace {

// Every destination point reads the source moved by (dx, dy).
class SHIFTING_EFFECT : public TRANSFORM_EFFECT {
public:
    SHIFTING_EFFECT(float x_shift, float y_shift)
        : TRANSFORM_EFFECT(newPersArgs(TRANSFORM_EFFECT_LEVEL_TYPE, TRANSFORM_EFFECT_BODY_END, 4)), dx(x_shift),
          dy(y_shift)
    {
    }
    void _mapPixel(int32_t x, int32_t y, float *src_x, float *src_y) override
    {
        *src_x = float(x) + dx;
        *src_y = float(y) + dy;
    }
    float dx;
    float dy;
};

// A factor effect whose fresh copy of the region is painted by `fill`.
class PAINTING_FACTOR_EFFECT : public FACTOR_EFFECT {
public:
    PAINTING_FACTOR_EFFECT() : FACTOR_EFFECT(newPersArgs(FACTOR_EFFECT_LEVEL_TYPE, FACTOR_EFFECT_BODY_END, 4)) {}
    void prepareSnapshot(PIX_STORE *fresh) override
    {
        ASSERT_NE(viewSnapshot(), nullptr);
        ASSERT_NE(viewSnapshot(), fresh);
        if (fill)
            fill(fresh);
    }
    std::function<void(PIX_STORE *)> fill;
};

using PIXEL_BYTES = std::vector<uint8_t>;

class TransformEffect : public PixStoreTest {
protected:
    MEMORY_TEST_STORE *paintedStore(uint32_t w, uint32_t h, int32_t scale,
                                    const std::function<PIXEL_BYTES(int32_t, int32_t)> &value)
    {
        MEMORY_TEST_STORE *store = memoryStore(w, h, OTYPE_RGBA, 16, 16, scale);
        paint(store, value);
        store->commit();
        return store;
    }
};

} // namespace

// Nearest-pixel reads: inside the store the mapped pixel, beyond it the
// destination's own pixel; points between -1 and 0 truncate onto the first
// column and are read; reads cross tiles; only the box is written.
TEST_F(TransformEffect, NearestSourceOrOwnPixel)
{
    const struct {
        float dx, dy;
        int32_t x, y;
        int32_t srcX, srcY;
    } cases[] = {
        {3, 0, 10, 5, 13, 5},   {3, 0, 38, 5, 38, 5},    {-2, -1, 0, 0, 0, 0},  {-2, -1, 5, 5, 3, 4},
        {-0.5f, 0, 0, 5, 0, 5}, {-0.5f, 0, 5, 5, 4, 5}, {20, 0, 10, 3, 30, 3}, {0, 17, 2, 1, 2, 18},
        {0, 17, 2, 20, 2, 20},  {1.9f, 1.9f, 7, 7, 8, 8},
    };
    for (const auto &c : cases) {
        MEMORY_TEST_STORE *store = paintedStore(40, 30, 1, rgbaAt);
        SHIFTING_EFFECT effect(c.dx, c.dy);
        store->effect(BBOX(0, 0, 39, 29), &effect, 255);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(pixelAt(store, c.x, c.y), rgbaAt(c.srcX, c.srcY))
            << c.dx << "," << c.dy << " at " << c.x << "," << c.y;
    }
    MEMORY_TEST_STORE *store = paintedStore(40, 30, 1, rgbaAt);
    SHIFTING_EFFECT effect(3, 0);
    store->effect(BBOX(2, 4, 9, 6), &effect, 255);
    EXPECT_EQ(pixelAt(store, 5, 4), rgbaAt(8, 4));
    EXPECT_EQ(pixelAt(store, 5, 7), rgbaAt(5, 7));
    EXPECT_EQ(pixelAt(store, 10, 4), rgbaAt(10, 4));
}

// Effect coordinates are stored pixels: with scale 2 a shift of 3 moves by
// 6 picture pixels, and the store's far edge is its own.
TEST_F(TransformEffect, ScaledStoreWorksInStoredPixels)
{
    MEMORY_TEST_STORE *store = paintedStore(40, 30, 2, rgbaAt);
    SHIFTING_EFFECT effect(3, 0);
    store->effect(BBOX(0, 0, 39, 29), &effect, 255);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(pixelAt(store, 10, 4), rgbaAt(16, 4));
    EXPECT_EQ(pixelAt(store, 36, 4), rgbaAt(36, 4));
}

// Blending mixes the four samples by their bilinear weights; a sample
// outside the store drops out and the rest are renormalised, so the last
// column blends down its rows like every other (a plain average there
// would show 155 where the weights give 152); a transparent
// sample takes nothing from the colour of an opaque one.
TEST_F(TransformEffect, BlendingWeighsTheInsideSamples)
{
    auto ramp = [](int32_t x, int32_t y) -> PIXEL_BYTES {
        return {255, uint8_t(x * 20 + y * 10), 7, uint8_t(x < 4 ? 200 : 0)};
    };
    const struct {
        float dx, dy;
        int32_t x, y;
        PIXEL_BYTES want;
    } cases[] = {
        {0.25f, 0.25f, 2, 1, {255, 57, 7, 200}},
        {0.25f, 0.25f, 7, 1, {255, 152, 7, 0}},
        {0.25f, 0.25f, 7, 3, {255, 170, 7, 0}},
        {0.5f, 0.0f, 3, 0, {255, 70, 7, 100}},
        {0.0f, 0.0f, 5, 2, {255, 120, 7, 0}},
    };
    for (const auto &c : cases) {
        MEMORY_TEST_STORE *store = paintedStore(8, 4, 1, ramp);
        SHIFTING_EFFECT effect(c.dx, c.dy);
        effect.setBlending(TRUE);
        store->effect(BBOX(0, 0, 7, 3), &effect, 255);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(pixelAt(store, c.x, c.y), c.want) << c.dx << "," << c.dy << " at " << c.x << "," << c.y;
    }
    auto half_clear = [](int32_t x, int32_t) -> PIXEL_BYTES {
        return x == 0 ? PIXEL_BYTES{255, 200, 100, 50} : PIXEL_BYTES{0, 0, 0, 0};
    };
    // Read straight from the run: a store would lay the half-covered
    // result over its own pixel.
    MEMORY_TEST_STORE *store = paintedStore(2, 1, 1, half_clear);
    SHIFTING_EFFECT effect(0.5f, 0.0f);
    effect.setBlending(TRUE);
    effect.initEffect(store, OTYPE_RGBA);
    PIX_VEC_LIST list(64, OTYPE_RGBA);
    PIX_ROW *row = nullptr;
    Boolean full = FALSE;
    list.addPixRow(0, 0, 2, &row, full);
    list.initAlpha(255);
    effect.loadPixelData(&list);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(PIXEL_BYTES(row->viewData(), row->viewData() + 8), (PIXEL_BYTES{127, 100, 50, 25, 0, 0, 0, 0}));
    effect.endEffect();
}

// Columns stop the road with -29200, kinds that are neither pixels nor
// rows with -29201; the runs before them are filled.
TEST_F(TransformEffect, RefusesColumnsAndUnknownKinds)
{
    MEMORY_TEST_STORE *store = paintedStore(8, 8, 1, rgbaAt);
    const struct {
        Otype kind;
        int32_t code;
        const char *message;
    } cases[] = {{PIX_VEC::COLUMN, ERR_TRANSFORM_COLUMNS, "No implementation for pixel columns"},
                 {PIX_VEC::OWNED_COLUMN, ERR_TRANSFORM_COLUMNS, "No implementation for pixel columns"},
                 {PIX_VEC::RUN, ERR_TRANSFORM_VEC_KIND, "Unknown Pix_Vec type"}};
    for (const auto &c : cases) {
        SHIFTING_EFFECT effect(1, 0);
        effect.initEffect(store, OTYPE_RGBA);
        PIX_VEC_LIST list(64, OTYPE_RGBA);
        PIX_ROW *row = nullptr;
        Boolean full = FALSE;
        list.addPixRow(1, 2, 3, &row, full);
        PIX_ROW *first = row;
        unsigned char bytes[8] = {};
        list.addAtEnd(new PIX_VEC(c.kind, OTYPE_RGBA, 1, bytes));
        list.addPixRow(1, 3, 3, &row, full);
        first->initAlpha(255);
        std::memset(row->viewData(), 9, 12);
        effect.loadPixelData(&list);
        EXPECT_EQ(errorCode[errorLevel], c.code) << int(c.kind);
        EXPECT_STREQ(errorMessage[errorLevel], c.message);
        EXPECT_STREQ(errorWhere[errorLevel], "TRANSFORM_EFFECT::loadPixelData( )");
        resetErrorState();
        EXPECT_EQ(PIXEL_BYTES(first->viewData(), first->viewData() + 4), rgbaAt(2, 2));
        EXPECT_EQ(PIXEL_BYTES(row->viewData(), row->viewData() + 4), PIXEL_BYTES(4, 9));
        effect.endEffect();
    }
}

// The snapshot covers the second box when it is not empty, else the
// first, clipped to the store; a box wholly outside takes none.
TEST_F(TransformEffect, FactorSnapshotTakesTheRegion)
{
    const struct {
        BBOX region, second;
        bool taken;
        int32_t x, y;
        uint32_t w, h;
    } cases[] = {
        {BBOX(2, 3, 9, 7), BBOX(), true, 3, 2, 7, 6},
        {BBOX(2, 3, 9, 7), BBOX(5, 5, 10, 10), true, 5, 5, 6, 6},
        {BBOX(-4, -2, 5, 3), BBOX(), true, 0, 0, 6, 4},
        {BBOX(50, 50, 60, 60), BBOX(), false, 0, 0, 0, 0},
        {BBOX(2, 3, 9, 7), BBOX(40, 40, 44, 44), false, 0, 0, 0, 0},
    };
    for (const auto &c : cases) {
        MEMORY_TEST_STORE *store = paintedStore(40, 30, 1, rgbaAt);
        PAINTING_FACTOR_EFFECT effect;
        EXPECT_EQ(effect.viewFactor(), 2);
        EXPECT_EQ(effect.viewFactor2(), 0);
        effect.initEffect(store, OTYPE_RGBA);
        effect.setAttributes(c.region, c.second, FALSE, FALSE);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        ASSERT_EQ(effect.viewSnapshot() != nullptr, c.taken);
        if (c.taken) {
            EXPECT_EQ(effect.viewSnapshotOrigin().x, c.x);
            EXPECT_EQ(effect.viewSnapshotOrigin().y, c.y);
            uint32_t w = 0, h = 0;
            effect.viewSnapshot()->viewSize(&w, &h);
            EXPECT_EQ(w, c.w);
            EXPECT_EQ(h, c.h);
            EXPECT_EQ(pixelAt(effect.viewSnapshot(), 1, 1), rgbaAt(c.x + 1, c.y + 1));
        }
        effect.endEffect();
        EXPECT_EQ(effect.viewSnapshot(), nullptr);
    }
}

// Performing writes the rebuilt copy where the region lay and nothing
// beyond it; without a snapshot nothing is written.
TEST_F(TransformEffect, FactorPerformWritesTheRebuiltRegion)
{
    for (const BBOX &region : {BBOX(2, 3, 9, 7), BBOX(50, 50, 60, 60)}) {
        MEMORY_TEST_STORE *store = paintedStore(40, 30, 1, rgbaAt);
        PAINTING_FACTOR_EFFECT effect;
        int fills = 0;
        effect.fill = [&fills](PIX_STORE *fresh) {
            ++fills;
            paint(fresh, [](int32_t, int32_t) { return PIXEL_BYTES{255, 1, 2, 3}; });
        };
        effect.initEffect(store, OTYPE_RGBA);
        effect.setAttributes(region, BBOX(), FALSE, FALSE);
        effect.applyToStore(store);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(effect.viewSnapshot(), nullptr);
        const bool inside = region.left < 40;
        EXPECT_EQ(fills, inside ? 1 : 0);
        EXPECT_EQ(pixelAt(store, 3, 2), inside ? PIXEL_BYTES({255, 1, 2, 3}) : rgbaAt(3, 2));
        EXPECT_EQ(pixelAt(store, 9, 7), inside ? PIXEL_BYTES({255, 1, 2, 3}) : rgbaAt(9, 7));
        EXPECT_EQ(pixelAt(store, 10, 7), rgbaAt(10, 7));
        EXPECT_EQ(pixelAt(store, 3, 8), rgbaAt(3, 8));
        effect.endEffect();
    }
}
