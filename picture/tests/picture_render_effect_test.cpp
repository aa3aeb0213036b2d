// The picture's effect renderer: an inverting effect laid over a shape,
// every pixel against a model of "the effect's pixel over the old pixel"
// (by opacity, through the runs' coverage, the region mask and an
// attenuator where they take part); the hand-over to an effect that
// processes whole areas; the overlay rule; a failing effect; and the
// effect entry point that leads to the renderer.
#include "picture/tests/render_effect_fixture.h"

#include <cmath>

#include "picture/objects/picture_root.h"
#include "picture/objects/region.h"
#include "picture/render_layers/region_layer.h"

// In the fixture's own namespace: its names come first, whatever other
// test files compiled with this one open.
namespace render_effect_test {

namespace {

struct EFFECT_CASE {
    const char *name;
    BBOX rect; // top, left, right, bottom
    float opacity;
    bool attenuate;
    bool useMask;
};

class PictureRenderEffect : public RenderEffectTest {};

// How far the overlay rule lets a pixel move: all the way, by the runs'
// coverage, or by the coverage times the region mask.
enum class SHARE { FULL, COVERAGE, COVERAGE_AND_MASK };

// An inverting effect that fails on its n-th load.
class FAILING_EFFECT : public INVERT_EFFECT {
public:
    void loadPixelData(PIX_VEC_LIST *list) override
    {
        if (++calls == failAt) {
            reportError(-91, "effect failed", "FAILING_EFFECT::loadPixelData");
            return;
        }
        INVERT_EFFECT::loadPixelData(list);
    }
    int calls = 0, failAt = 0;
};

} // namespace

// The effect's pixels replace the old ones by the opacity; without a
// region mask or an attenuator the runs' own coverage does not take part
// (the half-covered column is changed as much as the rest); with either,
// each pixel moves by opacity x coverage x mask (x one half with the
// attenuator).  Outside the shape nothing changes; a shape outside the
// picture renders nothing, yet its interpreter and effect are finished.
TEST_F(PictureRenderEffect, AShapeMatchesTheModelEveryPixel)
{
    const EFFECT_CASE cases[] = {
        {"four tiles, full opacity", BBOX(6, 3, 50, 41), 1.0f, false, false},
        {"half opacity", BBOX(6, 3, 50, 41), 0.5f, false, false},
        {"the attenuator halves the coverage", BBOX(6, 3, 50, 41), 1.0f, true, false},
        {"through the region mask", BBOX(0, 0, 63, 63), 1.0f, false, true},
        {"mask and attenuator at 0.6", BBOX(10, 5, 45, 40), 0.6f, true, true},
        {"past the picture's edges", BBOX(-5, 55, 80, 70), 1.0f, false, false},
        {"outside the picture", BBOX(64, 64, 90, 90), 1.0f, false, false},
    };
    bool first = true;
    for (const EFFECT_CASE &c : cases) {
        SCOPED_TRACE(c.name);
        NEXT_RENDER_CASE(first);
        RECT_INTERP shape(c.rect);
        INVERT_EFFECT effect;
        HALVING_ATTENUATOR attenuator;
        picture->_renderEffect(&shape, c.opacity, &effect, TRUE, c.useMask ? TRUE : FALSE, FALSE, 0, nullptr,
                               c.attenuate ? &attenuator : nullptr);
        ASSERT_NO_PICTURE_ERROR();
        EXPECT_EQ(shape.ends, 1);
        EXPECT_EQ(effect.ends, 1);
        const bool reaches = c.rect.top < SIDE && c.rect.left < SIDE;
        EXPECT_EQ(effect.inits, reaches ? 1 : 0);
        if (reaches) {
            EXPECT_EQ(effect.boundStore, work);
            EXPECT_EQ(effect.boundType, OTYPE_RGBA);
            EXPECT_EQ(effect.interpreter, &shape);
            EXPECT_GT(effect.loads, 4);  // several chunks a tile
            EXPECT_TRUE(effect.allOpaque);
            EXPECT_EQ(attenuator.loads > 0, c.attenuate);
        }
        const double o = std::floor(c.opacity * 255.0) / 255.0;
        const bool throughCoverage = c.attenuate || c.useMask;
        expectInvertedBy([&](int32_t x, int32_t y) {
            const double cover = shape.coverage(x, y);
            if (!throughCoverage)
                return cover > 0.0 ? o : 0.0;
            double share = std::round(cover * 255.0);
            if (c.useMask)
                share = share * maskCoverage(x, y) / 255.0;
            if (c.attenuate)
                share = std::floor(share) / 2.0;
            return o * share / 255.0;
        });
    }
}

// An effect that processes whole areas is handed, in one call, the
// interpreter, the opacity value, the three flags, the render pixel type,
// the render target, the picture box, the tile ROI the last render left,
// the canvas layers and the region layer; nothing else happens: no tile is
// changed, neither the interpreter nor the effect is set up or finished,
// the attenuator is not used.
TEST_F(PictureRenderEffect, AWholeAreaEffectIsHandedTheAreaAndNothingElseHappens)
{
    RECT_INTERP earlier(BBOX(40, 40, 50, 50));
    INVERT_EFFECT plain;
    picture->_renderEffect(&earlier, 1.0f, &plain, TRUE, FALSE, FALSE, 0, nullptr, nullptr);
    ASSERT_NO_PICTURE_ERROR();
    ASSERT_EQ(picture->viewTileRoi(), BBOX(40, 40, 50, 50));
    const std::vector<PIXEL4> rendered = pixels(work);
    CHUNK_CANVAS canvas;
    picture->addCanvasLayer(&canvas);

    const struct {
        Boolean area, mask, regionLayer;
        float opacity;
        int32_t value;
    } cases[] = {{TRUE, TRUE, FALSE, 0.5f, 127}, {FALSE, FALSE, TRUE, 0.999f, 254}};
    for (const auto &c : cases) {
        RECT_INTERP shape(BBOX(2, 3, 60, 61));
        INVERT_EFFECT effect;
        effect.wholeArea = TRUE;
        HALVING_ATTENUATOR attenuator;
        picture->_renderEffect(&shape, c.opacity, &effect, c.area, c.mask, c.regionLayer, 9, nullptr, &attenuator);
        ASSERT_NO_PICTURE_ERROR();
        ASSERT_EQ(effect.handOvers, 1);
        const WHOLE_AREA &got = effect.handed;
        EXPECT_EQ(got.interpreter, &shape);
        EXPECT_EQ(got.opacity_value, c.value);
        EXPECT_EQ(got.area_flag, c.area);
        EXPECT_EQ(got.use_region_mask, c.mask);
        EXPECT_EQ(got.region_layer_flag, c.regionLayer);
        EXPECT_EQ(got.pix_type, OTYPE_RGBA);
        EXPECT_EQ(got.target, work);
        EXPECT_EQ(got.picture_box, BBOX(0, 0, SIDE - 1, SIDE - 1));
        EXPECT_EQ(got.roi_box, BBOX(40, 40, 50, 50));
        EXPECT_EQ(got.canvas_layers, &picture->viewCanvasLayerList());
        EXPECT_EQ(got.region_layer, picture->viewRegionLayer());
        EXPECT_EQ(effect.inits + effect.ends + effect.loads, 0);
        EXPECT_EQ(shape.inits + shape.ends, 0);
        EXPECT_EQ(attenuator.loads, 0);
        EXPECT_EQ(canvas.tiles + canvas.redraws, 0);
        EXPECT_EQ(pixels(work), rendered);
    }
    picture->removeCanvasLayer(&canvas);
}

// On an overlay picture the effect works in overlay mode, and a fill
// interpreter's chunks are composited through their coverage; with the
// region mask in use they go through the mask list only under the stroke
// effect's tool (kind 56), otherwise at full coverage.  Another
// interpreter kind keeps the plain rule.
TEST_F(PictureRenderEffect, OverlayPicturesFollowTheOverlayRule)
{
    const struct {
        const char *name;
        int32_t kind;
        Boolean useMask;
        int32_t tool;
        SHARE share;
    } cases[] = {
        {"fill, no mask: through the coverage", 800, FALSE, 0, SHARE::COVERAGE},
        {"fill, mask, another tool: at full coverage", 800, TRUE, 0, SHARE::FULL},
        {"fill, mask, stroke effect tool: through the mask", 800, TRUE, 56, SHARE::COVERAGE_AND_MASK},
        {"brush, no mask: the plain rule", 801, FALSE, 0, SHARE::FULL},
    };
    bool first = true;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        NEXT_RENDER_CASE(first);
        picture->PERS_OBJECT_FILE::setOverlay(TRUE);  // only the bit: no second layer
        session->toolOpKind = c.tool;
        RECT_INTERP shape(BBOX(4, 2, 60, 50), c.kind);
        INVERT_EFFECT effect;
        picture->_renderEffect(&shape, 1.0f, &effect, TRUE, c.useMask, FALSE, 0, nullptr, nullptr);
        session->toolOpKind = 0;
        ASSERT_NO_PICTURE_ERROR();
        EXPECT_TRUE(effect.overlay);
        expectInvertedBy([&](int32_t x, int32_t y) {
            const double cover = shape.coverage(x, y);
            if (cover == 0.0)
                return 0.0;
            switch (c.share) {
            case SHARE::FULL:
                return 1.0;
            case SHARE::COVERAGE:
                return std::round(cover * 255.0) / 255.0;
            case SHARE::COVERAGE_AND_MASK:
                break;
            }
            return std::round(cover * 255.0) * maskCoverage(x, y) / 255.0 / 255.0;
        });
    }
}

// A failure inside the tile walk keeps the first error, gives back every
// tile held (the next render goes through), finishes the interpreter and
// the effect, and leaves the tiles rendered before it as they are.
TEST_F(PictureRenderEffect, AFailingEffectLeavesEarlierTilesAndFinishesEverything)
{
    RECT_INTERP shape(BBOX(0, 0, 63, 63));
    FAILING_EFFECT effect;
    effect.failAt = 13;  // in the second tile: eleven chunks a tile
    picture->_renderEffect(&shape, 1.0f, &effect, TRUE, TRUE, FALSE, 0, nullptr, nullptr);
    ASSERT_TRUE(errorPending());
    EXPECT_EQ(errorCode[errorLevel], -91);
    clearError();
    EXPECT_EQ(shape.ends, 1);
    EXPECT_EQ(effect.ends, 1);
    // The first tile is rendered through the mask; the last is untouched.
    EXPECT_EQ(pixel(work, 5, 5), inverted(before[size_t(5 * SIDE + 5)]));
    EXPECT_EQ(pixel(work, 50, 50), before[size_t(50 * SIDE + 50)]);

    RECT_INTERP again(BBOX(0, 0, 63, 63));
    INVERT_EFFECT fine;
    picture->_renderEffect(&again, 1.0f, &fine, TRUE, FALSE, FALSE, 0, nullptr, nullptr);
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_EQ(pixel(work, 50, 50), inverted(before[size_t(50 * SIDE + 50)]));
}

// Without a shape, an effect that does not apply itself directly is laid
// over the area through the effect renderer: with no region in the
// region layer the whole picture, without the region mask.  Its one-shot
// setting is cleared first, and on an overlay picture it works in overlay
// mode.  A region interpreter without regions applies nothing.
TEST_F(PictureRenderEffect, TheEffectEntryLeadsToTheRenderer)
{
    picture->PERS_OBJECT_FILE::setOverlay(TRUE);  // only the bit: no second layer
    RECT_INTERP whole(BBOX(0, 0, 63, 63));
    INVERT_EFFECT effect;
    GEOM_COMP *area = nullptr;
    picture->applyEffectToArea(&whole, nullptr, 0, OTYPE_RGBA, &effect, 1.0f, 0, &area, nullptr);
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_NE(area, nullptr);
    EXPECT_EQ(effect.oneShotsCleared, 1);
    EXPECT_TRUE(effect.overlay);
    EXPECT_EQ(effect.ends, 1);
    // An overlay's fill goes through the runs' coverage: the half-covered
    // column moves half-way.
    expectInvertedBy([&](int32_t x, int32_t y) { return std::round(whole.coverage(x, y) * 255.0) / 255.0; });

    RECT_INTERP regions(BBOX(0, 0, 63, 63), 802);
    INVERT_EFFECT unused;
    const std::vector<PIXEL4> now = pixels(work);
    picture->applyEffectToArea(&regions, nullptr, 0, OTYPE_RGBA, &unused, 1.0f, 0, &area, nullptr);
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_EQ(unused.inits + unused.loads, 0);
    EXPECT_EQ(pixels(work), now);
}

// While the region layer holds a region the effect entry renders through
// the region mask: each pixel moves by the runs' coverage times the mask.
TEST_F(PictureRenderEffect, WithRegionsTheEntryRendersThroughTheRegionMask)
{
    REGION region(new PIC_TEST_SHAPE(FLOAT_BBOX(0, 0, 63, 63)), REGION::newArgs());
    REGION_LAYER *layer = picture->viewRegionLayer();
    layer->addRegionDeferred(&region);
    // The mask is the fixture's own, not computed from the region.
    picture->viewRegionRoot()->setRegionLayerStale(FALSE);
    ASSERT_NO_PICTURE_ERROR();
    RECT_INTERP whole(BBOX(0, 0, 63, 63));
    INVERT_EFFECT effect;
    GEOM_COMP *area = nullptr;
    picture->applyEffectToArea(&whole, nullptr, 0, OTYPE_RGBA, &effect, 1.0f, 0, &area, nullptr);
    layer->forgetAllRegions();
    ASSERT_NO_PICTURE_ERROR();
    expectInvertedBy([&](int32_t x, int32_t y) {
        return std::round(whole.coverage(x, y) * 255.0) * maskCoverage(x, y) / 255.0 / 255.0;
    });
}

}  // namespace render_effect_test
