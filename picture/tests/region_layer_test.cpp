// The region layer: damage recorded in the picture root, the mask cleared
// and recomputed over it (split in two boxes when the areas lie apart),
// the display refreshed over the damage or, with fewer than two regions,
// over the whole picture, and the mask-out mode.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "kernels/otype.h"
#include "masks/tests/pix_map_fixtures.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/picture_root.h"
#include "picture/objects/region.h"
#include "picture/objects/region_attachments.h"
#include "picture/render_layers/region_layer.h"
#include "picture/tests/picture_object_doubles.h"

namespace {

// The picture's side: a 40 × 30 mask store of 8 × 8 tiles and a root.
class TEST_MASK_PICTURE : public REGION_LAYER_PICTURE {
public:
    void viewRegionMaskStore(PIX_STORE **store_ptr) override { *store_ptr = store; }
    PICTURE_ROOT *viewRegionRoot() override { return root; }
    Boolean isSuspended() override { return suspended; }
    void viewPictureBBox(BBOX &box) override { box = BBOX(0, 0, 39, 29); }
    Boolean viewFastModeBox(BBOX &box) override
    {
        box = fastBox;
        return fast;
    }
    void noteRegionLayerChanged() override { ++changes; }

    PIX_STORE *store = nullptr;
    PICTURE_ROOT *root = nullptr;
    Boolean suspended = FALSE;
    Boolean fast = FALSE;
    BBOX fastBox;
    int changes = 0;
};

// A canvas layer that records what it is told.
class RECORDING_CANVAS : public REND_LAYER_CLIENT {
public:
    void updateDisplay(const BBOX &box, Boolean is_emptying) override
    {
        updates.push_back(box);
        emptied.push_back(is_emptying);
    }
    void updateFromTile(TILE *, PIX_VEC_LIST *) override {}
    void noteSizeChanged() override {}
    void updateColorArray(const unsigned char *array) override { colors.push_back(array); }
    void setDeferredRedraw(Boolean) override {}
    void noteRendLayerGone(REND_LAYER *) override {}
    void updatePixels(TILE *tile, const LONG_POINT &, PixelRoutine, BlockRoutine, int32_t opacity,
                      const uint8_t *) override
    {
        BBOX box;
        tile->viewBBox(&box);
        tiles.push_back(box);
        lastOpacity = opacity;
    }
    void clearToEmpty() override {}

    std::vector<BBOX> updates;
    std::vector<Boolean> emptied;
    std::vector<const unsigned char *> colors;
    std::vector<BBOX> tiles;
    int32_t lastOpacity = -1;
};

// A spread that halves every alpha: 255 becomes 127.
class HALF_SPREAD : public PERS_OBJECT, public REGION_SPREAD {
public:
    HALF_SPREAD() : PERS_OBJECT(newPersArgs(0, 4, 4)) {}
    int16_t viewSpreadKind() const override { return 2; }
    void viewAffectedBBox(GEOM_COMP *, const BBOX &in, BBOX &out) override { out = in; }
    void initForLoadAlphas(int32_t) override {}
    void applyOpacities(unsigned char *alphas, const BBOX &box) override
    {
        const size_t n = size_t(box.right - box.left + 1) * size_t(box.bottom - box.top + 1);
        for (size_t i = 0; i < n; ++i)
            alphas[i] = uint8_t(alphas[i] / 2);
    }
    void endLoadAlphas() override {}
    void duplicateSpread(OP_RASTER_MGR *, PERS_OBJECT **copy_ptr) override { *copy_ptr = new HALF_SPREAD; }
    void setAnchorPair(int16_t, int16_t) override {}
    void transformSpread(const REGION_TRANSFORM &) override {}
    void takeValuesOf(REGION_SPREAD *) override {}
};

class RegionLayer : public MaskTest {
protected:
    void SetUp() override
    {
        MaskTest::SetUp();
        registerPictureTestTypes();
        root = std::make_unique<PICTURE_ROOT>(PICTURE_ROOT::newArgs());
        root->setRegionLayerStale(FALSE);
        mask = memoryStore(40, 30, OTYPE_MASK, 8, 8);
        fill(0);
        picture.store = mask;
        picture.root = root.get();
        layer = std::make_unique<REGION_LAYER>(&picture, 0.9f, color);
        layer->addCanvasLayer(&canvas);
        layer->setShown(TRUE);
        // As the picture does when it makes its mask store.
        layer->rebuild(TRUE);
    }
    void TearDown() override
    {
        layer->removeCanvasLayer(&canvas);
        layer.reset();
        regions.clear();
        root.reset();
        MaskTest::TearDown();
    }

    // A square region of full alpha (left, top, size), optionally halved.
    REGION *square(int32_t left, int32_t top, int32_t size, bool half = false)
    {
        PIXELS p;
        for (int32_t y = top; y < top + size; ++y)
            for (int32_t x = left; x < left + size; ++x)
                p.insert({x, y});
        regions.push_back(std::make_unique<REGION>(mapOf(p).release(), REGION::newArgs()));
        if (half)
            regions.back()->setRef(2, new HALF_SPREAD);
        return regions.back().get();
    }
    static BBOX boxOf(REGION *region)
    {
        const FLOAT_BBOX f = region->viewAffectedBBox();
        return BBOX(int32_t(f.top), int32_t(f.left), int32_t(f.right), int32_t(f.bottom));
    }
    void fill(uint8_t value)
    {
        paint(mask, [value](int32_t, int32_t) { return std::vector<uint8_t>{value}; });
    }
    uint8_t at(int32_t x, int32_t y) { return pixelAt(mask, x, y).at(0); }
    BBOX rootBox(int32_t offset)
    {
        BBOX box;
        root->viewBox(offset, box);
        return box;
    }
    void clearCanvas() { canvas = RECORDING_CANVAS(); }

    const uint8_t color[4] = {255, 200, 0, 0};
    TEST_MASK_PICTURE picture;
    RECORDING_CANVAS canvas;
    std::unique_ptr<PICTURE_ROOT> root;
    MEMORY_TEST_STORE *mask = nullptr;
    std::unique_ptr<REGION_LAYER> layer;
    std::vector<std::unique_ptr<REGION>> regions;
};

} // namespace

TEST_F(RegionLayer, ChangesRecordDamageInTheRootAndClearTheMask)
{
    EXPECT_TRUE(layer->isBlank());
    EXPECT_EQ(layer->viewOpacity(), int32_t(0.9f * 255.0f));
    fill(99);
    REGION *a = square(2, 2, 6);
    layer->addRegion(a, FALSE);
    ASSERT_NO_MAP_ERROR();
    // The first region clears nothing: it replaces the mask over its box.
    EXPECT_EQ(at(3, 3), 99);
    EXPECT_TRUE(root->isRegionLayerStale());
    EXPECT_EQ(rootBox(PICTURE_ROOT_ADDED_REGION_AREA), boxOf(a));
    EXPECT_TRUE(rootBox(PICTURE_ROOT_REMOVED_REGION_AREA).isEmpty());

    REGION *b = square(20, 10, 8);
    layer->addRegion(b, FALSE);
    EXPECT_EQ(at(21, 11), 0) << "a second region clears the mask over its box";
    EXPECT_EQ(at(3, 3), 99);
    BBOX bounds;
    layer->viewBoundingBox(bounds);
    EXPECT_EQ(bounds, BBOX(2, 2, boxOf(b).right, boxOf(b).bottom));

    layer->removeRegion(a, FALSE);
    EXPECT_EQ(at(3, 3), 0);
    EXPECT_EQ(rootBox(PICTURE_ROOT_REMOVED_REGION_AREA), boxOf(a));
    EXPECT_EQ(layer->viewRegionCount(), 1);

    // A moved region: its old box is removed damage, its new box added.
    const BBOX before = boxOf(b);
    b->viewShape()->moveBy(FLOAT_POINT(5, 0));
    b->updateAffectedBBox();
    layer->noteRegionChanged(b, FALSE);
    BBOX removed, added;
    layer->viewAreas(removed, added);
    EXPECT_EQ(removed, BBOX(2, 2, before.right, before.bottom));
    EXPECT_EQ(added.right, boxOf(b).right);

    // Applying computes the alphas over the damage and empties it.
    layer->updateIfStale(FALSE);
    ASSERT_NO_MAP_ERROR();
    EXPECT_FALSE(root->isRegionLayerStale());
    EXPECT_TRUE(rootBox(PICTURE_ROOT_ADDED_REGION_AREA).isEmpty());
    EXPECT_EQ(at(26, 11), 255);
    EXPECT_EQ(at(21, 11), 0);
    EXPECT_EQ(at(3, 3), 0);
}

TEST_F(RegionLayer, AlphasUniteAndSummaryFlagsTellWhatWasMet)
{
    layer->addRegion(square(0, 0, 10, true), FALSE);
    layer->updateIfStale(FALSE);
    EXPECT_EQ(at(5, 5), 127);
    EXPECT_EQ(layer->viewSummaryFlags(), REGION_LAYER_SPREAD);
    layer->addRegion(square(5, 5, 10, true), FALSE);
    layer->updateIfStale(FALSE);
    EXPECT_EQ(at(7, 7), uint8_t(127 + 128 * 127 / 255));
    EXPECT_EQ(at(2, 2), 127);
    EXPECT_EQ(at(12, 12), 127);
    EXPECT_EQ(layer->viewSummaryFlags(), REGION_LAYER_SPREAD | REGION_LAYER_SEVERAL);
}

// Two areas far apart are recomputed and redrawn each on its own; with
// fewer than two regions left the whole picture is redrawn.
TEST_F(RegionLayer, DamageSplitsAndDisplayFollowsTheRegionCount)
{
    REGION *a = square(0, 0, 4);
    REGION *b = square(30, 20, 4);
    REGION *c = square(15, 10, 4);
    REGION *d = square(16, 11, 4);
    REGION *e = square(0, 22, 4);
    for (REGION *r : {a, b, c, d, e})
        layer->addRegion(r, FALSE);
    layer->updateIfStale(TRUE);
    clearCanvas();

    // Removed far apart: two boxes (removed area, then added area).
    layer->removeRegion(a, FALSE);
    layer->noteAreaChanged(boxOf(b), FALSE);
    layer->updateIfStale(TRUE);
    ASSERT_EQ(canvas.updates.size(), 2u);
    EXPECT_EQ(canvas.updates[0], boxOf(a));
    EXPECT_EQ(canvas.updates[1], boxOf(b));
    clearCanvas();

    // Overlapping areas: one box, their union.
    layer->removeRegion(c, FALSE);
    layer->removeRegion(d, FALSE);
    layer->updateIfStale(TRUE);
    ASSERT_EQ(canvas.updates.size(), 1u);
    EXPECT_EQ(canvas.updates[0], BBOX(10, 15, boxOf(d).right, boxOf(d).bottom));
    clearCanvas();

    // One region left: any change redraws the whole store.
    layer->removeRegion(e, FALSE);
    layer->updateIfStale(FALSE);
    clearCanvas();
    layer->noteAreaChanged(BBOX(1, 1, 2, 2), TRUE);
    ASSERT_EQ(canvas.updates.size(), 1u);
    EXPECT_EQ(canvas.updates[0], BBOX(0, 0, 39, 29));
    clearCanvas();
    layer->removeRegion(b, FALSE);
    layer->updateIfStale(TRUE);
    ASSERT_EQ(canvas.updates.size(), 1u);
    EXPECT_EQ(canvas.updates[0], BBOX(0, 0, 39, 29));
    EXPECT_TRUE(canvas.emptied[0]) << "no region left: the overlay empties";
}

TEST_F(RegionLayer, SupplyingPixelsAppliesStaleDamageFirstAndSkipsEmptyTiles)
{
    // No region: the colour only, no tile.
    layer->supplyPixels(&canvas, BBOX(0, 0, 39, 29));
    EXPECT_EQ(canvas.colors.size(), 1u);
    EXPECT_TRUE(canvas.tiles.empty());

    layer->addRegion(square(9, 9, 5), FALSE);
    EXPECT_TRUE(root->isRegionLayerStale());
    layer->supplyPixels(&canvas, BBOX(0, 0, 39, 29));
    ASSERT_NO_MAP_ERROR();
    EXPECT_FALSE(root->isRegionLayerStale());
    EXPECT_EQ(at(10, 10), 255);
    // Only the tiles the region reaches: rows and columns 1 (8..15).
    ASSERT_FALSE(canvas.tiles.empty());
    for (const BBOX &tile : canvas.tiles)
        EXPECT_EQ(tile, BBOX(8, 8, 15, 15));
    EXPECT_EQ(canvas.lastOpacity, layer->viewOpacity());

    // In mask-out mode every tile is drawn.
    layer->setMaskOut();
    clearCanvas();
    layer->supplyPixels(&canvas, BBOX(0, 0, 39, 29));
    EXPECT_EQ(canvas.tiles.size(), 5u * 4u);
}

// Leaving mask-out mode through a region change redraws the whole picture
// once; after that, changes redraw their damage only.
TEST_F(RegionLayer, LeavingMaskOutRedrawsTheWholePictureOnce)
{
    for (int i = 0; i < 3; ++i)
        layer->addRegion(square(1 + 12 * i, 2, 4), FALSE);
    layer->updateIfStale(FALSE);
    layer->setMaskOut();
    EXPECT_TRUE(layer->isMaskOut());
    clearCanvas();
    layer->addRegion(square(20, 20, 3), TRUE);
    EXPECT_FALSE(layer->isMaskOut());
    EXPECT_EQ(picture.changes, 1);
    ASSERT_EQ(canvas.updates.size(), 1u);
    EXPECT_EQ(canvas.updates[0], BBOX(0, 0, 39, 29));
    EXPECT_FALSE(layer->needsWholeRedisplay());
    layer->updateIfStale(FALSE);
    clearCanvas();
    REGION *late = square(30, 24, 3);
    layer->addRegion(late, TRUE);
    ASSERT_EQ(canvas.updates.size(), 1u);
    EXPECT_EQ(canvas.updates[0], boxOf(late));
    EXPECT_EQ(picture.changes, 1);
}

TEST_F(RegionLayer, RemovingAllForgettingAndResumingFromTheRoot)
{
    REGION *a = square(0, 0, 20);
    REGION *b = square(20, 10, 10);
    layer->addRegion(a, FALSE);
    layer->addRegion(b, FALSE);
    layer->updateIfStale(FALSE);
    ASSERT_EQ(at(5, 5), 255);

    // In fast mode the mask is cleared only inside the current layer's box.
    picture.fast = TRUE;
    picture.fastBox = BBOX(0, 0, 9, 9);
    layer->removeAllRegions(FALSE);
    picture.fast = FALSE;
    EXPECT_EQ(at(5, 5), 0);
    EXPECT_EQ(at(15, 15), 255);
    EXPECT_TRUE(layer->isBlank());
    EXPECT_EQ(rootBox(PICTURE_ROOT_REMOVED_REGION_AREA).right, boxOf(b).right);

    // Forgetting leaves the mask but records the area, so that the next
    // update recomputes it.
    layer->updateIfStale(FALSE);
    layer->addRegion(a, FALSE);
    layer->updateIfStale(FALSE);
    root->setRegionLayerStale(FALSE);
    layer->forgetAllRegions();
    EXPECT_TRUE(layer->isBlank());
    EXPECT_EQ(at(5, 5), 255);
    EXPECT_TRUE(root->isRegionLayerStale());
    EXPECT_EQ(rootBox(PICTURE_ROOT_REMOVED_REGION_AREA), boxOf(a));

    // Damage left in the root is applied by the next layer on it, as after
    // a save and a reopen.
    layer->updateIfStale(FALSE);
    layer->addRegion(b, FALSE);
    ASSERT_TRUE(root->isRegionLayerStale());
    layer->removeCanvasLayer(&canvas);
    layer = std::make_unique<REGION_LAYER>(&picture, 0.5f, nullptr);
    layer->addCanvasLayer(&canvas);
    layer->addRegionDeferred(b);
    layer->flushPendingAreas();
    layer->updateIfStale(FALSE);
    ASSERT_NO_MAP_ERROR();
    EXPECT_EQ(at(25, 15), 255);
    EXPECT_EQ(at(5, 5), 0);
    // A suspended picture defers the update.
    layer->noteAreaChanged(BBOX(0, 0, 3, 3), FALSE);
    picture.suspended = TRUE;
    layer->updateIfStale(FALSE);
    EXPECT_TRUE(root->isRegionLayerStale());
    picture.suspended = FALSE;
}
