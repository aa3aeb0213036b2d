// The tile-order renderer with what fills the runs itself: a raster
// source, a source composited through a separate mask, an attenuator and
// an effect; and what a render gives back when it finds nothing to do or
// fails half-way.  Every pixel is checked against a plain model.
#include <gtest/gtest.h>

#include <memory>

#include "picture/tests/picture_render_fixture.h"
#include "pixels/fast_raster.h"
#include "pixels/source_raster.h"

// In the fixture's own namespace: its names come first, whatever other
// test files compiled with this one open.
namespace render_test {

namespace {

// The pixels of the source store: opaque, different at every point.
PIXEL4 fetchedSourceAt(int32_t x, int32_t y) { return {255, uint8_t(200 - x), uint8_t(x + y), 7}; }

class RenderSources : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        if (HasFatalFailure())
            return;
        sourceStore = std::make_unique<FAST_RASTER>();
        sourceStore->createDefault(SIDE, SIDE, OTYPE_RGBA, TILE_SIDE, TILE_SIDE);
        paintSource(fetchedSourceAt);
        source.setPixStore(sourceStore.get());
        source.tileKind = SOURCE_TILE_CURRENT;
    }
    void TearDown() override
    {
        sourceStore.reset();
        RenderTest::TearDown();
    }
    template <typename AT>
    void paintSource(AT at)
    {
        for (int32_t y = 0; y < SIDE; ++y)
            for (int32_t x = 0; x < SIDE; ++x) setPixel(sourceStore.get(), x, y, at(x, y));
    }
    // _render with the options of painting.
    void render(int32_t type, GEOM_INTERP *interp, float opacity, SOURCE *from, Boolean use_mask = FALSE,
                ATTENUATOR *attenuator = nullptr, PICTURE_EFFECT *effect = nullptr)
    {
        picture->_render(type, interp, opacity, from, 0, 0, 0xFF, 0, nullptr, TRUE, use_mask, FALSE, attenuator,
                         effect, FALSE, FALSE);
    }

    std::unique_ptr<FAST_RASTER> sourceStore;
    SOURCE_RASTER source;
};

} // namespace

// A raster source composites the store's own pixels where the shape is:
// at full opacity and replacing they are the store's pixels; at 0.6 each
// moves from the picture's pixel towards the store's by 153 / 255, over
// the level before the operation.
TEST_F(RenderSources, ARasterSourceCompositesTheStorePixels)
{
    const struct {
        const char *name;
        int32_t type;
        float opacity;
        BBOX rect;
        int slack;
    } cases[] = {
        {"composite, four tiles", 1, 1.0f, BBOX(5, 3, 50, 44), 0},
        {"composite at 0.6", 1, 0.6f, BBOX(20, 10, 40, 60), 2},
        {"replace", 4, 1.0f, BBOX(30, 30, 33, 61), 0},
    };
    bool first = true;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (!first) {
            TearDown();
            SetUp();
            ASSERT_FALSE(HasFatalFailure());
        }
        first = false;
        const IMAGE before = image(target);
        RECT_INTERP shape(c.rect);
        render(c.type, &shape, c.opacity, &source);
        ASSERT_NO_PICTURE_ERROR();
        EXPECT_EQ(shape.ends, 1);
        EXPECT_EQ(target->heldPages(), 0);
        const double a = std::floor(c.opacity * 255.0) / 255.0;
        expectImage(
            before,
            [&](int32_t x, int32_t y, const PIXEL4 &was) {
                return shape.covers(x, y) ? towards(was, fetchedSourceAt(x, y), a) : same(was);
            },
            c.slack);
    }
}

// With its separate-composite flag set, a source's own alpha and the
// shape's coverage are applied apart: the source's pixel (here half
// transparent) replaces the picture's by the coverage, where compositing
// it over would have left some of the old pixel.
TEST_F(RenderSources, TheMaskListKeepsTheSourcesAlphaApartFromTheCoverage)
{
    const PIXEL4 half = {128, 64, 32, 16};
    paintSource([&](int32_t, int32_t) { return half; });
    fillMask([](int32_t x, int32_t) { return uint8_t(x < 20 ? 255 : x < 40 ? 128 : 0); });
    source.setSeparateComposite(TRUE);
    const IMAGE before = image(target);
    RECT_INTERP shape(BBOX(4, 4, 59, 59));
    render(1, &shape, 1.0f, &source, TRUE);
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_EQ(target->heldPages(), 0);
    expectImage(
        before,
        [&](int32_t x, int32_t y, const PIXEL4 &was) {
            const double coverage = x < 20 ? 1.0 : x < 40 ? 128.0 / 255.0 : 0.0;
            return shape.covers(x, y) ? towards(was, half, coverage) : same(was);
        },
        2);
}

// An attenuator is set up for the runs' pixel type (coverage only, for a
// colour in the picture's type) and weakens every chunk before it is
// composited.
TEST_F(RenderSources, AnAttenuatorWeakensEveryChunk)
{
    RGB_COLOR colour(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    colour.setRGB(0.9f, 0.2f, 0.4f);
    HALVING_ATTENUATOR halving;
    const IMAGE before = image(target);
    RECT_INTERP shape(BBOX(10, 10, 50, 40));
    render(1, &shape, 1.0f, &colour, FALSE, &halving);
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_EQ(halving.initType, OTYPE_MASK);
    EXPECT_GE(halving.loads, 4);  // at least one chunk in each tile
    expectImage(
        before,
        [&](int32_t x, int32_t y, const PIXEL4 &was) {
            return shape.covers(x, y) ? towards(was, valueOf(colour), 127.0 / 255.0) : same(was);
        },
        2);
}

// An effect is set up on the render target in the picture's type, takes
// the interpreter, is bound to each edited tile, fills every chunk and is
// finished once; each tile it works on keeps its level before the
// operation open.  The pixels are the effect's colour where the shape is.
TEST_F(RenderSources, AnEffectFillsEveryChunkAndIsFinishedOnce)
{
    RGB_COLOR colour(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    RECORDING_EFFECT effect;
    const IMAGE before = image(target);
    RECT_INTERP shape(BBOX(10, 10, 50, 20));  // two tiles
    render(1, &shape, 1.0f, &colour, FALSE, nullptr, &effect);
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_EQ(effect.inits, 1);
    EXPECT_EQ(effect.initStore, target);
    EXPECT_EQ(effect.initType, OTYPE_RGBA);
    EXPECT_EQ(effect.taken, &shape);
    EXPECT_EQ(effect.sourceTiles, 2);
    EXPECT_GE(effect.loads, 2);
    EXPECT_EQ(effect.ends, 1);
    EXPECT_FALSE(effect.overlay);  // not an overlay picture
    EXPECT_EQ(target->previous, 2);
    EXPECT_EQ(target->edits, 2);
    EXPECT_EQ(target->heldPages(), 0);
    expectImage(before, [&](int32_t x, int32_t y, const PIXEL4 &was) {
        return shape.covers(x, y) ? towards(was, effect.colour, 1.0) : same(was);
    });
}

// A shape that misses the picture opens no tile and changes nothing, yet
// the interpreter and the effect are finished.
TEST_F(RenderSources, AShapeOutsideThePictureRendersNothingButFinishes)
{
    for (const BBOX &rect : {BBOX(64, 64, 90, 90), BBOX(-20, -20, -1, 30)}) {
        RECORDING_EFFECT effect;
        RECT_INTERP shape(rect);
        const IMAGE before = image(target);
        render(1, &shape, 1.0f, &source, FALSE, nullptr, &effect);
        ASSERT_NO_PICTURE_ERROR();
        EXPECT_EQ(shape.ends, 1);
        EXPECT_EQ(effect.ends, 1);
        EXPECT_EQ(effect.inits, 0);
        EXPECT_EQ(target->edits, 0);
        EXPECT_EQ(image(target), before);
    }
}

namespace {

// A raster source whose n-th load fails.
class FAILING_SOURCE : public SOURCE_RASTER {
public:
    void loadPixelData(PIX_VEC_LIST *list) override
    {
        if (++loads == failAt) {
            reportError(-77, "source failed", "FAILING_SOURCE::loadPixelData");
            return;
        }
        SOURCE_RASTER::loadPixelData(list);
    }
    int32_t loads = 0, failAt = 0;
};

} // namespace

// A failure half-way (the source failing in the second tile, an unknown
// render type at the first chunk) keeps the first error, gives back every
// tile held (edited, previous level, region mask), finishes the
// interpreter and the effect, and leaves the tiles done before as they
// are.  The next render goes through.
TEST_F(RenderSources, AFailureGivesBackEveryTileAndFinishes)
{
    fillMask([](int32_t, int32_t) { return uint8_t(255); });
    const struct {
        const char *name;
        int32_t type;
        int32_t failAt;
        int32_t code;
    } cases[] = {
        {"source fails in the second tile", 1, 5, -77},
        {"render type 2", 2, 0, -5504},
        {"render type 3", 3, 0, -5504},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FAILING_SOURCE failing;
        failing.setPixStore(sourceStore.get());
        failing.tileKind = SOURCE_TILE_CURRENT;
        failing.failAt = c.failAt;
        RECORDING_EFFECT effect;
        RECT_INTERP shape(BBOX(0, 0, 63, 10));  // the two top tiles, four chunks each
        const IMAGE before = image(target);
        const int32_t edits = target->edits;
        picture->_render(c.type, &shape, 0.5f, &failing, 0, 0, 0xFF, 0, nullptr, TRUE, TRUE, FALSE, nullptr,
                         &effect, TRUE, FALSE);
        ASSERT_TRUE(errorPending());
        EXPECT_EQ(errorCode[errorLevel], c.code);
        clearError();
        EXPECT_EQ(target->heldPages(), 0);
        EXPECT_EQ(shape.ends, 1);
        EXPECT_EQ(effect.ends, 1);
        EXPECT_EQ(target->edits, edits + (c.failAt != 0 ? 2 : 1));
        // The failing tile and those after it are as they were.
        for (int32_t y = 0; y < SIDE; ++y)
            for (int32_t x = TILE_SIDE; x < SIDE; ++x)
                ASSERT_EQ(pixel(target, x, y), before[size_t(y * SIDE + x)]) << x << "," << y;
    }
    RECT_INTERP shape(BBOX(0, 0, 63, 10));
    render(1, &shape, 1.0f, &source);
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_EQ(pixel(target, 40, 5), fetchedSourceAt(40, 5));
}

// On an overlay picture the tile-order renderer switches the effect to
// overlay mode before it is set up; the stroke-order renderer leaves it.
TEST_F(RenderSources, AnOverlayPictureSwitchesTheEffectToOverlayMode)
{
    putU32(root()->viewBody(), PICTURE_ROOT_FLAGS, 1);
    ASSERT_TRUE(picture->isOverlay());
    RGB_COLOR colour(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    RECORDING_EFFECT tile_order, stroke_order;
    RECT_INTERP first(BBOX(1, 1, 5, 5)), second(BBOX(1, 1, 5, 5));
    render(1, &first, 1.0f, &colour, FALSE, nullptr, &tile_order);
    picture->_renderInOrder(1, &second, 1.0f, &colour, 0, 0, 0xFF, 0, nullptr, TRUE, FALSE, FALSE, nullptr,
                            &stroke_order);
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_TRUE(tile_order.overlay);
    EXPECT_FALSE(stroke_order.overlay);
    putU32(root()->viewBody(), PICTURE_ROOT_FLAGS, 0);
}

namespace {

// Session services that count the progress steps begun and ended.
class PROGRESS_SESSION : public PICTURE_TEST_SESSION {
public:
    PROGRESS_SESSION() : PICTURE_TEST_SESSION(1, nullptr) {}
    void beginProgressStep() override { ++begun; }
    void endProgressStep() override { ++ended; }
    int32_t begun = 0, ended = 0;
};

} // namespace

// Every render opens one progress step and closes it, also when it fails;
// under the progress hold a tile-order render that fails leaves its step
// to whoever holds it, while tool painting still closes its own.
TEST_F(RenderSources, AFailureUnderTheProgressHoldLeavesTheStepOpen)
{
    const struct {
        const char *name;
        bool tool_paint;
        int32_t type;
        Boolean hold;
        int32_t open_after;
    } cases[] = {
        {"render", false, 1, FALSE, 0},         {"failing render", false, 2, FALSE, 0},
        {"held failing render", false, 2, TRUE, 1}, {"held render", false, 1, TRUE, 0},
        {"held failing tool paint", true, 2, TRUE, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PROGRESS_SESSION progress;
        picture->setProgressHold(c.hold);
        RECT_INTERP shape(BBOX(2, 2, 40, 40));
        if (c.tool_paint) {
            Rend_Params params;
            params.interpreter = &shape;
            params.source = &source;
            params.opacity = 1.0f;
            params.render_type = uint8_t(c.type);
            picture->toolPaint(params, FALSE);
        } else {
            render(c.type, &shape, 1.0f, &source);
        }
        EXPECT_EQ(errorPending(), c.type != 1);
        clearError();
        picture->setProgressHold(FALSE);
        EXPECT_EQ(progress.begun, 1);
        EXPECT_EQ(progress.begun - progress.ended, c.open_after);
        EXPECT_EQ(target->heldPages(), 0);
        // The fixture's services come back once these are gone.
        SESSION_SERVICES::install(nullptr);
    }
    SESSION_SERVICES::install(session);
}

}  // namespace render_test
