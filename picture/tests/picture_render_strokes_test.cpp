// Strokes and boxes: consistent opacity, pressure, stroke order against
// tile order, box painting against the flat box, the display after each
// chunk, and the opacity scale.  Every pixel is checked against a plain
// model.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "picture/tests/copying_canvas.h"
#include "picture/tests/picture_render_fixture.h"
#include "pixels/fast_raster.h"
#include "pixels/source_raster.h"
#include "platform/console.h"

// In the fixture's own namespace: its names come first, whatever other
// test files compiled with this one open.
namespace render_test {

namespace {

class RenderStrokes : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        colour = std::make_unique<RGB_COLOR>(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        colour->setRGB(1.0f, 0.25f, 0.5f);
    }
    void TearDown() override
    {
        colour.reset();
        RenderTest::TearDown();
    }
    void fresh()
    {
        TearDown();
        SetUp();
    }
    void render(GEOM_INTERP *interp, float opacity, SOURCE *from, Boolean consistent = FALSE)
    {
        picture->_render(1, interp, opacity, from, 0, 0, 0xFF, 0, nullptr, TRUE, FALSE, FALSE, nullptr, nullptr,
                         consistent, FALSE);
    }
    void renderInOrder(GEOM_INTERP *interp, float opacity, SOURCE *from)
    {
        picture->_renderInOrder(1, interp, opacity, from, 0, 0, 0xFF, 0, nullptr, TRUE, FALSE, FALSE, nullptr,
                                nullptr);
    }

    std::unique_ptr<RGB_COLOR> colour;
};

// Overlapping plops in a row across the tile edge at x = 32.
std::vector<std::array<int32_t, 2>> overlappingPlops()
{
    std::vector<std::array<int32_t, 2>> plops;
    for (int32_t x = 20; x <= 40; x += 3) plops.push_back({x, 28});
    return plops;
}

} // namespace

// With consistent opacity the overlapping plops of one stroke do not build
// up: every pixel they cover moves towards the colour by the stroke's
// opacity once.  The level before the operation is opened once per tile,
// and not at all at full opacity.  Without it the overlaps build up.
TEST_F(RenderStrokes, ConsistentOpacityDoesNotBuildUp)
{
    const auto plops = overlappingPlops();
    const struct {
        const char *name;
        float opacity;
        Boolean consistent;
        int32_t previous;
    } cases[] = {
        {"consistent at 0.5", 0.5f, TRUE, 4},  // the plops reach all four tiles
        {"consistent at full opacity", 1.0f, TRUE, 0},
        {"plain at 0.5", 0.5f, FALSE, 0},
    };
    bool first = true;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (!first)
            fresh();
        first = false;
        const IMAGE before = image(target);
        PLOPS_INTERP brush(plops, 6);
        render(&brush, c.opacity, colour.get(), c.consistent);
        ASSERT_NO_PICTURE_ERROR();
        EXPECT_EQ(target->previous, c.previous);
        EXPECT_EQ(target->heldPages(), 0);
        const double a = std::floor(c.opacity * 255.0) / 255.0;
        expectImage(
            before,
            [&](int32_t x, int32_t y, const PIXEL4 &was) {
                int32_t layers = 0;
                for (size_t n = 0; n < plops.size(); ++n) layers += brush.covers(n, x, y) ? 1 : 0;
                // The share after n layers of a: 1 - (1 - a)^n; once only
                // with consistent opacity.
                if (layers > 1 && c.consistent)
                    layers = 1;
                return towards(was, valueOf(*colour), 1.0 - std::pow(1.0 - a, layers));
            },
            3);
    }
}

// Each plop of a brush whose stroke carries a pressure list takes the
// opacity pressure x opacity / 255: at 0.5, pressure 255 gives 127 and 0
// leaves the pixels alone; a plop past the list keeps the opacity.  The
// brush is asked for one plop at a time.
TEST_F(RenderStrokes, PressureScalesEachPlop)
{
    PRESSURED_STROKE stroke({255, 0, 51});
    PLOPS_INTERP brush({{2, 2}, {10, 2}, {34, 40}, {50, 50}}, 4, &stroke);
    const double value[] = {127, 0, 25, 127};
    const IMAGE before = image(target);
    render(&brush, 0.5f, colour.get());
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_TRUE(brush.onePlopAlways);
    expectImage(
        before,
        [&](int32_t x, int32_t y, const PIXEL4 &was) {
            for (size_t n = 0; n < 4; ++n)
                if (brush.covers(n, x, y))
                    return towards(was, valueOf(*colour), value[n] / 255.0);
            return same(was);
        },
        2);
}

// A stroke whose plops do not overlap comes out the same in stroke order
// as in tile order, for a colour and for a raster source; both finish the
// interpreter and give back every tile.
TEST_F(RenderStrokes, StrokeOrderMatchesTileOrderForASeparateStroke)
{
    const std::vector<std::array<int32_t, 2>> plops = {{3, 3}, {28, 5}, {40, 29}, {60, 60}, {30, 30}, {5, 50}};
    // The source store lives within one picture's session.
    std::unique_ptr<FAST_RASTER> store;
    SOURCE_RASTER raster;
    raster.tileKind = SOURCE_TILE_CURRENT;
    auto makeStore = [&] {
        store = std::make_unique<FAST_RASTER>();
        store->createDefault(SIDE, SIDE, OTYPE_RGBA, TILE_SIDE, TILE_SIDE);
        for (int32_t y = 0; y < SIDE; ++y)
            for (int32_t x = 0; x < SIDE; ++x) setPixel(store.get(), x, y, {255, uint8_t(x * 4), 9, uint8_t(y * 4)});
        raster.setPixStore(store.get());
    };
    // The colour is made again with each picture: the case names which
    // source to take.
    const struct {
        const char *name;
        bool raster;
        float opacity;
    } cases[] = {{"colour", false, 0.7f}, {"raster source", true, 1.0f}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const IMAGE before = image(target);
        makeStore();
        PLOPS_INTERP tile_brush(plops, 5);
        render(&tile_brush, c.opacity, c.raster ? static_cast<SOURCE *>(&raster) : colour.get());
        ASSERT_NO_PICTURE_ERROR();
        const IMAGE tile_order = image(target);
        store.reset();
        fresh();
        makeStore();
        PLOPS_INTERP stroke_brush(plops, 5);
        renderInOrder(&stroke_brush, c.opacity, c.raster ? static_cast<SOURCE *>(&raster) : colour.get());
        ASSERT_NO_PICTURE_ERROR();
        EXPECT_EQ(stroke_brush.ends, 1);
        EXPECT_EQ(target->heldPages(), 0);
        const IMAGE stroke_order = image(target);
        store.reset();
        fresh();
        for (size_t i = 0; i < stroke_order.size(); ++i)
            for (size_t k = 0; k < 4; ++k)
                ASSERT_LE(std::abs(int(stroke_order[i][k]) - int(tile_order[i][k])), 1) << i << " byte " << k;
        EXPECT_NE(stroke_order, before);  // something was painted
    }
}

// A fill laid in stroke order through the region mask leaves what the
// mask shields off as it was: the fast replacing write is only for runs no
// mask has thinned, so a pixel the mask covers by 0 is never replaced by a
// transparent one.
TEST_F(RenderStrokes, AFillInStrokeOrderKeepsWhatTheRegionMaskShieldsOff)
{
    fillMask([](int32_t x, int32_t) { return uint8_t(x < 32 ? 0 : 255); });
    FAST_RASTER store;
    store.createDefault(SIDE, SIDE, OTYPE_RGBA, TILE_SIDE, TILE_SIDE);
    for (int32_t y = 0; y < SIDE; ++y)
        for (int32_t x = 0; x < SIDE; ++x) setPixel(&store, x, y, {255, 7, uint8_t(x * 4), uint8_t(y * 4)});
    SOURCE_RASTER raster;
    raster.tileKind = SOURCE_TILE_CURRENT;
    raster.setPixStore(&store);
    const IMAGE before = image(target);
    RECT_INTERP fill(BBOX(4, 4, 60, 40), 800);
    picture->_renderInOrder(1, &fill, 1.0f, &raster, 0, 0, 0xFF, 0, nullptr, TRUE, TRUE, FALSE, nullptr, nullptr);
    ASSERT_NO_PICTURE_ERROR();
    expectImage(before, [&](int32_t x, int32_t y, const PIXEL4 &was) {
        if (!fill.covers(x, y) || x < 32)
            return same(was);
        return towards(was, PIXEL4{255, 7, uint8_t(x * 4), uint8_t(y * 4)}, 1.0);
    });
}

// In stroke order a later plop lies over an earlier one: a fill of two
// overlapping rectangles in one pass paints the overlap twice, tile by
// tile as each chunk arrives, and an unknown render type is refused after
// the chunk's first tile was opened, with every tile given back.
TEST_F(RenderStrokes, StrokeOrderPaintsEachChunkAndRefusesUnknownTypes)
{
    RECT_INTERP fill(BBOX(10, 10, 50, 50));
    const IMAGE before = image(target);
    renderInOrder(&fill, 0.5f, colour.get());
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_EQ(fill.ends, 1);
    EXPECT_EQ(target->heldPages(), 0);
    expectImage(
        before,
        [&](int32_t x, int32_t y, const PIXEL4 &was) {
            return fill.covers(x, y) ? towards(was, valueOf(*colour), 127.0 / 255.0) : same(was);
        },
        2);
    for (int32_t type : {0, 2, 3}) {
        RECORDING_EFFECT effect;
        RECT_INTERP shape(BBOX(10, 10, 50, 50));
        const int32_t edits = target->edits;
        picture->_renderInOrder(type, &shape, 1.0f, colour.get(), 0, 0, 0xFF, 0, nullptr, TRUE, FALSE, FALSE,
                                nullptr, &effect);
        ASSERT_TRUE(errorPending());
        EXPECT_EQ(errorCode[errorLevel], -5504);
        clearError();
        EXPECT_EQ(target->edits, edits + 1);
        EXPECT_EQ(target->heldPages(), 0);
        EXPECT_EQ(shape.ends, 1);
        EXPECT_EQ(effect.ends, 1);
    }
}

// A record prepared for box painting paints what the flat box paints; the
// preparation sets the plain flag, the opacity value, the scratch list and
// the mode.
TEST_F(RenderStrokes, BoxPaintingMatchesTheFlatBox)
{
    RGB_COLOR second(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    const struct {
        const char *name;
        BBOX box;
        float opacity;
        SOURCE *secondary;
    } cases[] = {
        {"across four tiles", BBOX(5, 7, 50, 40), 0.6f, nullptr},
        {"past the edges", BBOX(-9, 40, 90, 70), 1.0f, &second},
        {"outside", BBOX(70, 70, 80, 80), 1.0f, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        PIXEL4 paint = valueOf(*colour);
        picture->_renderFlatBox(c.box, reinterpret_cast<char *>(paint.data()), c.opacity, 0, 0, 0xFF, 0,
                                c.secondary, FALSE, FALSE, FALSE);
        ASSERT_NO_PICTURE_ERROR();
        const IMAGE flat = image(target);
        fresh();
        Rend_Params params;
        params.source = colour.get();
        params.secondary = c.secondary;
        params.opacity = c.opacity;
        params.render_type = 1;
        params.component_mask = 0xFF;
        params.box = c.box;
        params.colour = reinterpret_cast<char *>(paint.data());
        picture->_prepareBoxPaint(params);
        ASSERT_NO_PICTURE_ERROR();
        EXPECT_EQ(params.paint_mode, 2);
        EXPECT_TRUE(params.plain);
        EXPECT_EQ(params.opacity_value, PICTURE::opacityValueOf(c.opacity, OTYPE_RGBA));
        EXPECT_NE(params.pixel_list, nullptr);
        EXPECT_EQ(params.secondary_colour != nullptr, c.secondary != nullptr);
        picture->paintWithTool(params);
        ASSERT_NO_PICTURE_ERROR();
        EXPECT_EQ(image(target), flat);
        EXPECT_EQ(target->heldPages(), 0);
    }
}

// After every chunk the canvases are shown the tile it went into; while a
// display hold is on the pixels still change but no canvas is told.
TEST_F(RenderStrokes, TheDisplayFollowsEachChunkUnlessHeld)
{
    COPYING_CANVAS canvas(picture, SIDE);
    picture->addCanvasLayer(&canvas);
    picture->REND_LAYER::updateDisplay(BBOX(0, 0, SIDE - 1, SIDE - 1), FALSE);
    ASSERT_NO_PICTURE_ERROR();
    const int32_t shown = canvas.tiles;
    RECT_INTERP shape(BBOX(4, 4, 40, 12));  // two tiles, three chunks each
    render(&shape, 0.8f, colour.get());
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_EQ(canvas.tiles, shown + 6);
    for (int32_t y = 0; y < SIDE; ++y)
        for (int32_t x = 0; x < SIDE; ++x)
            ASSERT_EQ(canvas.surface[size_t(y * SIDE + x)], pixel(target, x, y)) << x << "," << y;
    for (int32_t hold = 0; hold < 2; ++hold) {
        picture->setDisplayHold(hold, TRUE);
        const int32_t tiles = canvas.tiles;
        const PIXEL4 old = pixel(target, 50, 50);
        colour->setRGB(0.1f * float(hold), 0.5f, 0.9f);
        RECT_INTERP more(BBOX(48, 48, 52, 52));
        render(&more, 1.0f, colour.get());
        ASSERT_NO_PICTURE_ERROR();
        EXPECT_EQ(canvas.tiles, tiles) << "hold " << hold;
        EXPECT_NE(pixel(target, 50, 50), old);
        picture->setDisplayHold(hold, FALSE);
    }
    picture->removeCanvasLayer(&canvas);
}

// The pixel type without pixels has no opacity scale: it says so on the
// console and yields 0.
TEST(PictureOpacityValue, TypeZeroSaysItIsNotImplemented)
{
    std::string console;
    setConsoleCapture(&console);
    const int32_t value = PICTURE::opacityValueOf(0.75f, 0);
    setConsoleCapture(nullptr);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(console, "This operation is not yet implemented..");
    EXPECT_EQ(PICTURE::opacityValueOf(0.999f, OTYPE_RGBA), 254);
}

// The runs' pixel type: coverage only for a colour in the picture's type,
// the picture's type for a source that fills them or under an effect, and
// the record's own type for the border interpreter in tool painting.
TEST_F(RenderStrokes, TheRunsTakeThePixelTypeTheirFillingNeeds)
{
    FAST_RASTER store;
    store.createDefault(SIDE, SIDE, OTYPE_RGBA, TILE_SIDE, TILE_SIDE);
    SOURCE_RASTER raster;
    raster.setPixStore(&store);
    raster.tileKind = SOURCE_TILE_CURRENT;
    RECORDING_EFFECT effect;
    const struct {
        const char *name;
        SOURCE *source;
        PICTURE_EFFECT *effect;
        int32_t kind;
        Otype record_type;
        Otype want;
    } cases[] = {
        {"colour", colour.get(), nullptr, 800, 0, OTYPE_MASK},
        {"raster source", &raster, nullptr, 800, 0, OTYPE_RGBA},
        {"colour under an effect", colour.get(), &effect, 800, 0, OTYPE_RGBA},
        {"border interpreter", colour.get(), nullptr, 802, OTYPE_RGBA, OTYPE_RGBA},
        {"fill ignores the record's type", colour.get(), nullptr, 800, OTYPE_RGBA, OTYPE_MASK},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RECT_INTERP shape(BBOX(3, 3, 9, 9), c.kind);
        Rend_Params params;
        params.interpreter = &shape;
        params.source = c.source;
        params.effect = c.effect;
        params.opacity = 1.0f;
        params.render_type = 1;
        params.pixel_list_type = c.record_type;
        picture->toolPaint(params, FALSE);
        ASSERT_NO_PICTURE_ERROR();
        EXPECT_EQ(shape.seenType, c.want);
        EXPECT_EQ(pixel(target, 5, 5)[0], 255);
    }
}

}  // namespace render_test
