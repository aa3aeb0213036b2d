// The display after a render: in op-layer mode a chunk drawn into the op
// layer's store shows on the canvas as the layers below with the op layer
// composited over them, within the chunk's box only (with and without a
// spot colour); a box does the same; display holds; the store rendering
// writes into; the region layer's opacity.
#include "picture/tests/render_effect_fixture.h"

#include "picture/objects/op_layer.h"
#include "picture/render_layers/region_layer.h"
#include "picture/objects/spot_color_layer.h"

// In the fixture's own namespace: its names come first, whatever other
// test files compiled with this one open.
namespace render_effect_test {

namespace {

class PictureTileDisplay : public RenderEffectTest {
protected:
    void SetUp() override
    {
        RenderEffectTest::SetUp();
        if (HasFatalFailure())
            return;
        layLayersBelow();
        viewCurrOpLayer(picture, &base);
        ASSERT_NE(base, nullptr);
    }
    // A composite store in tiles of the given side (0: the size an op
    // layer's store of the picture's size takes) in place of the work
    // store, with the gradient and the layers below.
    void useCompositeTiles(uint32_t side)
    {
        FAILING_RASTER *store = new FAILING_RASTER();
        store->createDefault(SIDE, SIDE, OTYPE_RGBA, side, side);
        ASSERT_NO_PICTURE_ERROR();
        picture->setSrcPixStore(store);
        delete work;
        work = store;
        fillWork();
        layLayersBelow();
    }
    // The composite store's level below the op layer holds the layers
    // below: a pattern of its own.
    void layLayersBelow()
    {
        work->adjustLayerLevels(2);
        work->setCurrLayerLevel(0);
        fillTiles(work, TRUE, below);
    }
    // Every pixel of the store, through its tiles (checked out at the
    // current layer level, or edited), set to pixel(x, y).
    template <typename PIXEL_AT>
    static void fillTiles(PIX_STORE *store, Boolean checkout, PIXEL_AT pixel_at)
    {
        uint32_t down = 0, across = 0;
        store->viewTileCounts(&down, &across);
        for (uint32_t r = 0; r < down; ++r)
            for (uint32_t c = 0; c < across; ++c) {
                TILE *tile = nullptr;
                if (checkout)
                    store->checkoutTile(int32_t(r), int32_t(c), &tile);
                else
                    store->editTile(int32_t(r), int32_t(c), &tile);
                ASSERT_NO_PICTURE_ERROR();
                TILE_LAYOUT layout;
                tile->viewLayout(&layout);
                BBOX box;
                tile->viewBBox(&box);
                for (int32_t y = box.top; y <= box.bottom; ++y)
                    for (int32_t x = box.left; x <= box.right; ++x)
                        std::memcpy(layout.data + ptrdiff_t(y - layout.origin_y) * layout.row_bytes +
                                        ptrdiff_t(x - layout.origin_x) * layout.bytes_per_pixel,
                                    pixel_at(x, y).data(), 4);
                store->releaseTile(tile);
            }
    }
    static PIXEL4 below(int32_t x, int32_t y) { return {255, 200, uint8_t(x * 2), uint8_t(y * 2)}; }
    // The op layer's pixels: alpha growing to the right, some colour.
    static PIXEL4 layerPixel(int32_t x, int32_t y) { return {uint8_t(x * 4), uint8_t(y), 255, 30}; }

    // The layer's store at full scale, filled with layerPixel (made opaque
    // when asked).
    PIX_STORE *layerStore(OP_LAYER *layer, bool opaque = false)
    {
        PIX_STORE *store = nullptr;
        Boolean is_new = FALSE;
        layer->viewCurrPixStore(&store, 1, &is_new);
        if (store == nullptr)
            return nullptr;
        fillTiles(store, FALSE, [&](int32_t x, int32_t y) {
            PIXEL4 p = layerPixel(x, y);
            p[0] = opaque ? 255 : p[0];
            return p;
        });
        return store;
    }
    // The rows of the box as runs of a list.
    static void addRuns(PIX_VEC_LIST &list, const BBOX &box)
    {
        for (int32_t y = box.top; y <= box.bottom; ++y) {
            PIX_ROW *row = nullptr;
            Boolean full = FALSE;
            list.addPixRow(box.left, y, box.right - box.left + 1, &row, full);
        }
    }
    // What the composite shows where the op layer lies over the layers
    // below: plainly composited, or its alpha laying the spot display
    // colour (red) over them.
    static PIXEL4 composited(int32_t x, int32_t y, bool spot)
    {
        const PIXEL4 d = below(x, y), s = layerPixel(x, y);
        const int32_t m = s[0];
        PIXEL4 out = d;
        if (spot) {
            const int32_t red[3] = {255, 0, 0};
            for (int j = 0; j < 3 && m != 0; ++j)
                out[size_t(1 + j)] = uint8_t((red[j] * m + d[size_t(1 + j)] * (255 - m)) / 255);
            return out;
        }
        for (int k = 0; k < 4 && m != 0; ++k)
            out[size_t(k)] = uint8_t((d[size_t(k)] * (255 - m) + s[size_t(k)] * m) / 255);
        return out;
    }
    // The composite store and the canvas against the model over the box;
    // outside it the composite keeps its pixels and the canvas shows
    // nothing.
    void expectShownInBoxOnly(const CHUNK_CANVAS &canvas, const BBOX &box, bool spot)
    {
        for (int32_t y = 0; y < SIDE; ++y)
            for (int32_t x = 0; x < SIDE; ++x) {
                const bool inside = y >= box.top && y <= box.bottom && x >= box.left && x <= box.right;
                const PIXEL4 want = inside ? composited(x, y, spot) : before[size_t(y * SIDE + x)];
                ASSERT_EQ(pixel(work, x, y), want) << x << "," << y;
                ASSERT_EQ(canvas.surface[size_t(y * SIDE + x)], inside ? want : PIXEL4{}) << x << "," << y;
            }
    }

    OP_LAYER *base = nullptr;
};

} // namespace

// A chunk drawn into the op layer's tile shows as the layers below with
// the op layer over them, in the chunk's box only (also where the
// composite is tiled more finely than the layer's store); a spot-colour
// layer shows through its display colour.  The op layer's store is then up
// to date.
TEST_F(PictureTileDisplay, AChunkInAnOpLayerShowsOverTheLayersBelowWithinItsBox)
{
    const struct {
        const char *name;
        bool spot;
        BBOX box;
        uint32_t compositeTiles;
    } cases[] = {
        {"plain layer over composite tiles of its own size", false, BBOX(10, 20, 45, 20), 0},
        {"plain layer, across the composite's smaller tiles", false, BBOX(10, 20, 45, 40), 32},
        {"spot-colour layer", true, BBOX(40, 3, 60, 44), 0},
    };
    bool first = true;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        NEXT_RENDER_CASE(first);
        if (c.compositeTiles != 32) {
            ASSERT_NO_FATAL_FAILURE(useCompositeTiles(c.compositeTiles));
        }
        OP_LAYER *layer = base;
        std::unique_ptr<SPOT_COLOR_LAYER> spot_layer;
        if (c.spot) {
            SPOT_COLOR colour(SPOT_COLOR::newArgs());
            colour.setName("Varnish");
            spot_layer.reset(new SPOT_COLOR_LAYER(OTYPE_RGBA, BBOX(0, 0, SIDE - 1, SIDE - 1), &colour,
                                                  SPOT_COLOR_LAYER::newArgs()));
            ASSERT_NO_PICTURE_ERROR();
            layer = spot_layer.get();
            setCurrOpLayer(picture, layer);
        }
        PIX_STORE *store = layerStore(layer);
        ASSERT_NE(store, nullptr);
        ASSERT_FALSE(layer->isUpToDate());
        CHUNK_CANVAS canvas;
        picture->addCanvasLayer(&canvas);
        picture->setOpLayerMode(TRUE);
        PIX_VEC_LIST list(64 * 1024, OTYPE_RGBA);
        addRuns(list, c.box);
        TILE *tile = nullptr;
        store->editTile(0, 0, &tile);
        picture->_updateTileDisplay(tile, &list);
        store->releaseTile(tile);
        ASSERT_NO_PICTURE_ERROR();
        expectShownInBoxOnly(canvas, c.box, c.spot);
        EXPECT_TRUE(layer->isUpToDate());
        picture->removeCanvasLayer(&canvas);
        if (c.spot)
            setCurrOpLayer(picture, base);
    }
}

// A box rendered in op-layer mode brings the composite up to date over the
// box from the op layer's store (every tile of it the box touches), then
// the canvases redraw the box; the layer's store is up to date.
TEST_F(PictureTileDisplay, ABoxInOpLayerModeCompositesTheLayerOverTheBox)
{
    ASSERT_NE(layerStore(base), nullptr);
    CHUNK_CANVAS canvas;
    picture->addCanvasLayer(&canvas);
    picture->setOpLayerMode(TRUE);
    const BBOX box(5, 25, 40, 50);
    picture->_updateAreaDisplay(box);
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_EQ(canvas.redraws, 1);
    EXPECT_EQ(canvas.asked, box);
    for (int32_t y = 0; y < SIDE; ++y)
        for (int32_t x = 0; x < SIDE; ++x) {
            const bool inside = y >= box.top && y <= box.bottom && x >= box.left && x <= box.right;
            ASSERT_EQ(pixel(work, x, y), inside ? composited(x, y, false) : before[size_t(y * SIDE + x)])
                << x << "," << y;
        }
    EXPECT_TRUE(base->isUpToDate());
    picture->removeCanvasLayer(&canvas);
}

// Outside op-layer mode, or with a tile of the composite store itself, the
// canvases are shown the tile and the list as they are; a box in op-layer
// mode is composited from the layer.  While either display hold is on
// nothing is shown and no composite is rebuilt.
TEST_F(PictureTileDisplay, DirectTilesAndDisplayHolds)
{
    const struct {
        const char *name;
        Boolean opLayerMode;
        bool ownTile;
        int32_t hold;  // -1: none
        int32_t tilesShown;
        bool composited;
    } cases[] = {
        {"op-layer mode, the composite's own tile", TRUE, true, -1, 1, true},
        {"plain mode", FALSE, true, -1, 1, false},
        {"plain mode, the layer's tile", FALSE, false, -1, 1, false},
        {"first hold", TRUE, false, 0, 0, false},
        {"second hold", TRUE, false, 1, 0, false},
        {"op-layer mode, the layer's tile", TRUE, false, -1, 1, true},
    };
    const BBOX box(2, 2, 9, 4);
    bool first = true;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        NEXT_RENDER_CASE(first);
        PIX_STORE *store = layerStore(base);
        ASSERT_NE(store, nullptr);
        CHUNK_CANVAS canvas;
        picture->addCanvasLayer(&canvas);
        picture->setOpLayerMode(c.opLayerMode);
        if (c.hold >= 0)
            picture->setDisplayHold(c.hold, TRUE);
        PIX_VEC_LIST list(4096, OTYPE_RGBA);
        addRuns(list, box);
        PIX_STORE *from = c.ownTile ? work : store;
        TILE *tile = nullptr;
        from->editTile(0, 0, &tile);
        picture->_updateTileDisplay(tile, &list);
        from->releaseTile(tile);
        ASSERT_NO_PICTURE_ERROR();
        EXPECT_EQ(canvas.tiles, c.tilesShown);
        picture->_updateAreaDisplay(box);
        ASSERT_NO_PICTURE_ERROR();
        EXPECT_EQ(canvas.redraws, c.hold >= 0 ? 0 : 1);
        EXPECT_EQ(pixel(work, 3, 3), c.composited ? composited(3, 3, false) : before[size_t(3 * SIDE + 3)]);
        EXPECT_EQ(base->isUpToDate(), c.composited);
        if (c.hold >= 0)
            picture->setDisplayHold(c.hold, FALSE);
        picture->removeCanvasLayer(&canvas);
    }
}

// Rendering writes into the composite store, in op-layer mode into the
// current op layer's store, and in fast mode into the fast-mode store
// whatever the mode.
TEST_F(PictureTileDisplay, TheRenderTargetFollowsTheMode)
{
    PIX_STORE *store = layerStore(base);
    ASSERT_NE(store, nullptr);
    PIX_STORE *target = nullptr;
    picture->viewRenderPixStore(&target);
    EXPECT_EQ(target, work);
    picture->setOpLayerMode(TRUE);
    picture->viewRenderPixStore(&target);
    EXPECT_EQ(target, store);
    picture->setFastZoomFactor(2);
    PIX_STORE *top = nullptr;
    picture->viewTopPixStore(&top);
    picture->viewRenderPixStore(&target);
    EXPECT_EQ(target, top);
    picture->setFastZoomFactor(0);
    ASSERT_NO_PICTURE_ERROR();
}

// An op layer without a store yet is given one holding its content: the
// layer replays onto the picture first, and its store is then up to date.
TEST_F(PictureTileDisplay, ANewOpLayerStoreTakesTheLayersContentFirst)
{
    picture->setFastStores(nullptr, work);  // the store the base layer replays from
    picture->setOpLayerMode(TRUE);
    ASSERT_FALSE(base->isUpToDate());
    PIX_STORE *target = nullptr;
    picture->viewRenderPixStore(&target);
    ASSERT_NO_PICTURE_ERROR();
    ASSERT_NE(target, nullptr);
    EXPECT_NE(target, work);
    EXPECT_TRUE(base->isUpToDate());
    PIX_STORE *again = nullptr;
    picture->viewRenderPixStore(&again);
    EXPECT_EQ(again, target);
    picture->setFastStores(nullptr, nullptr);
}

// An effect rendered in op-layer mode lands in the op layer's store, and
// each chunk is composited over the layers below into the composite store
// and shown from there; outside the shape the composite keeps its pixels.
TEST_F(PictureTileDisplay, AnEffectRenderedIntoAnOpLayerShowsOverTheLayersBelow)
{
    PIX_STORE *store = layerStore(base, true);
    ASSERT_NE(store, nullptr);
    store->softCommit();
    CHUNK_CANVAS canvas;
    picture->addCanvasLayer(&canvas);
    picture->setOpLayerMode(TRUE);
    RECT_INTERP shape(BBOX(8, 8, 50, 30));
    INVERT_EFFECT effect;
    picture->_renderEffect(&shape, 1.0f, &effect, TRUE, FALSE, FALSE, 0, nullptr, nullptr);
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_EQ(effect.boundStore, store);
    for (int32_t y = 0; y < SIDE; ++y)
        for (int32_t x = 0; x < SIDE; ++x) {
            const bool inside = shape.coverage(x, y) > 0.0;
            PIXEL4 l = layerPixel(x, y);
            l[0] = 255;
            const PIXEL4 want = inside ? inverted(l) : l;
            ASSERT_EQ(pixel(store, x, y), want) << x << "," << y;
            ASSERT_EQ(pixel(work, x, y), inside ? want : before[size_t(y * SIDE + x)]) << x << "," << y;
            ASSERT_EQ(canvas.surface[size_t(y * SIDE + x)], inside ? want : PIXEL4{}) << x << "," << y;
        }
    picture->removeCanvasLayer(&canvas);
}

// The view's masking command hands its opacity to the region layer.
TEST_F(PictureTileDisplay, TheMaskOpacityGoesToTheRegionLayer)
{
    picture->setMaskLayerOpacity(0.75f);
    EXPECT_EQ(picture->viewRegionLayer()->viewOpacity(), 191);
    picture->setMaskLayerOpacity(0.0f);
    EXPECT_EQ(picture->viewRegionLayer()->viewOpacity(), 0);
    ASSERT_NO_PICTURE_ERROR();
}

// Renaming the picture retitles every document that shows it.
TEST_F(PictureTileDisplay, EveryDocumentShowingThePictureTakesTheTitle)
{
    CHUNK_CANVAS first, second;
    picture->addCanvasLayer(&first);
    picture->addCanvasLayer(&second);
    picture->setDocumentTitles("Harbour at dusk");
    EXPECT_EQ(first.title, "Harbour at dusk");
    EXPECT_EQ(second.title, "Harbour at dusk");
    picture->removeCanvasLayer(&first);
    picture->removeCanvasLayer(&second);
    ASSERT_NO_PICTURE_ERROR();
}

}  // namespace render_effect_test
