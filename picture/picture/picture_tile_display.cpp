// The display after a render: the canvases follow each rendered chunk or
// box unless a display hold is on; the store rendering writes into; the
// region layer's opacity and the titles of the documents showing the
// picture.
//
// In op-layer mode rendering writes into the current op layer's own store,
// while the canvases show the composite store.  After each chunk the
// composite is rebuilt over the chunk's box only: the composite of the
// layers below (the composite store's layer tile) is copied in and the op
// layer's tile composited over it, through the layer's display colour for
// a spot-colour layer; the canvases are shown the composite tile.  The
// composite tiles are those the box touches, so that an op layer's store
// tiled otherwise than the composite still lands in place.  The op layer's
// store then holds the layer's current content: it is marked up to date.
#include <vector>

#include "foundation/error_slots.h"
#include "picture/picture/area_tiles.h"
#include "picture/objects/box_union.h"
#include "picture/objects/op_layer.h"
#include "picture/picture/picture.h"
#include "picture/render_layers/region_layer.h"
#include "picture/objects/spot_color_layer.h"
#include "pixels/pix_store.h"
#include "pixels/pix_vec_list.h"
#include "pixels/tile.h"
#include "pixels/ty_raster_file.h"

namespace {

const char W_RENDER_STORE[] = "PICTURE::viewRenderPixStore( PIX_STORE **pix_store_ptr_ptr )";
const char W_TILE_DISPLAY[] = "PICTURE::_updateTileDisplay( TILE *, PIX_VEC_LIST * )";

// Gives back the tiles, also while an error is pending (which stays the
// first).
void releaseTiles(PIX_STORE *store, TILE *first, TILE *second)
{
    NESTED_LEVEL cleanup;
    if (second != nullptr)
        store->releaseTile(second);
    if (first != nullptr)
        store->releaseTile(first);
}

} // namespace

void PICTURE::viewRenderPixStore(PIX_STORE **store_ptr)
{
    CALL_GUARD guard;
    *store_ptr = nullptr;
    // The top store is the fast-mode store while fast mode is on.
    if (fast_zoom_factor != 0 || !op_layer_mode) {
        viewTopPixStore(store_ptr);
        return;
    }
    OP_LAYER *layer = nullptr;
    ::viewCurrOpLayer(this, &layer);
    if (errorPending())
        return;
    if (layer == nullptr) {
        reportInvalidInvocation(W_RENDER_STORE);
        return;
    }
    Boolean is_new = FALSE;
    PIX_STORE *store = nullptr;
    layer->viewCurrPixStore(&store, fast_zoom_factor != 0 ? fast_zoom_factor : 1, &is_new, raster_file);
    // A new store first takes the layer's content, so that what is
    // rendered lands on what the layer already holds.
    if (!errorPending() && is_new)
        layer->replayOn(this);
    if (!errorPending())
        *store_ptr = store;
}

void PICTURE::_updateAreaDisplay(const BBOX &box)
{
    CALL_GUARD guard;
    if (display_hold[0] || display_hold[1]) {
        // Held or not, the reduced copies of the box are out of date.
        forgetReduced(box);
        return;
    }
    OP_LAYER *layer = nullptr;
    PIX_STORE *layer_store = nullptr;
    PIX_STORE *composite = nullptr;
    if (op_layer_mode) {
        viewRenderPixStore(&layer_store);
        viewCompositePixStore(&composite);
        if (!errorPending() && layer_store != composite)
            ::viewCurrOpLayer(this, &layer);
        if (!errorPending() && layer != nullptr && layer_store != nullptr)
            forEachAreaTile(layer_store, box, [&](int32_t row, int32_t col, const BBOX &, const BBOX &part) {
                TILE *layer_tile = nullptr;
                layer_store->viewTile(row, col, &layer_tile);
                if (!errorPending())
                    compositeOpLayerTile(layer, layer_tile, part, nullptr);
                releaseTiles(layer_store, layer_tile, nullptr);
            });
    }
    if (!errorPending())
        REND_LAYER::updateDisplay(box, FALSE);
    if (!errorPending() && layer != nullptr)
        layer->markReplayDone();
}

void PICTURE::_updateTileDisplay(TILE *tile, PIX_VEC_LIST *list)
{
    CALL_GUARD guard;
    if (display_hold[0] || display_hold[1]) {
        if (list != nullptr)
            forgetReduced(list->viewBBox());
        return;
    }
    if (tile == nullptr || list == nullptr) {
        reportInvalidInvocation(W_TILE_DISPLAY);
        return;
    }
    PIX_STORE *composite = nullptr;
    viewCompositePixStore(&composite);
    PIX_STORE *tile_store = nullptr;
    tile->viewPixStore(&tile_store);
    OP_LAYER *layer = nullptr;
    if (op_layer_mode && tile_store != composite)
        ::viewCurrOpLayer(this, &layer);
    if (errorPending())
        return;
    if (layer == nullptr) {
        REND_LAYER::updateDisplay(tile, list);
        return;
    }
    compositeOpLayerTile(layer, tile, list->viewBBox(), list);
    if (!errorPending())
        layer->markReplayDone();
}

void PICTURE::compositeOpLayerTile(OP_LAYER *layer, TILE *layer_tile, const BBOX &box, PIX_VEC_LIST *shown_list)
{
    CALL_GUARD guard;
    PIX_STORE *composite = nullptr;
    viewCompositePixStore(&composite);
    if (composite == nullptr) {
        reportInvalidInvocation(W_TILE_DISPLAY);
        return;
    }
    BBOX layer_box;
    layer_tile->viewBBox(&layer_box);
    const BBOX area = sharedBox(layer_box, box);
    SPOT_COLOR_LAYER *spot = layer->isSpotColorLayer() ? dynamic_cast<SPOT_COLOR_LAYER *>(layer) : nullptr;
    COLOR *display_colour = spot != nullptr ? spot->viewDisplayColor() : nullptr;
    forEachAreaTile(composite, area, [&](int32_t row, int32_t col, const BBOX &, const BBOX &part) {
        TILE *edited = nullptr;
        TILE *below = nullptr;
        composite->editTile(row, col, &edited);
        if (!errorPending())
            composite->viewLayerTile(row, col, &below);
        if (!errorPending())
            edited->copyFrom(below, LONG_POINT(0, 0), &part);
        if (!errorPending() && display_colour != nullptr)
            edited->compositeTileWithSpotColor(layer_tile, part, display_colour);
        else if (!errorPending())
            edited->compositeTile(layer_tile, part, LONG_POINT(0, 0), 1.0f, FALSE);
        if (!errorPending() && shown_list != nullptr)
            REND_LAYER::updateDisplay(edited, shown_list);
        releaseTiles(composite, edited, below);
    });
}

void PICTURE::setMaskLayerOpacity(float opacity)
{
    if (region_layer != nullptr)
        region_layer->setOpacity(opacity);
}

void PICTURE::setDocumentTitles(const char *title)
{
    // A copy: a canvas layer may come or go while its window is retitled.
    const std::vector<REND_LAYER_CLIENT *> layers = viewCanvasLayerList();
    for (REND_LAYER_CLIENT *layer : layers)
        layer->setDocumentTitle(title);
}
