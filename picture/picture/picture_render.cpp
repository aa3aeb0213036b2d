// PICTURE: what the picture hands to the display.  Canvas layers pull the
// pixels of the area they show through supplyPixels, tile by tile from the
// display store (from reduced copies of its tiles for a canvas zoomed out);
// a store that changed tells the picture, which passes the tile on to every
// canvas layer.
#include <cstring>
#include <new>

#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "foundation/session_services.h"
#include "picture/picture/picture.h"
#include "kernels/otype.h"
#include "picture/objects/picture_root.h"
#include "picture/render_layers/region_layer.h"
#include "pixels/fast_raster.h"
#include "pixels/pix_store.h"
#include "pixels/scratch_manager.h"
#include "pixels/tile.h"

void PICTURE::updateDisplay(TILE *tile)
{
    // A picture that no window shows has nothing to update.
    REND_LAYER::updateDisplay(tile, nullptr);
}

void PICTURE::supplyPixels(REND_LAYER_CLIENT *layer, const BBOX &box)
{
    CALL_GUARD guard;
    static const char where[] = "PICTURE::supplyPixels( CANVAS_LAYER *cv_layer_ptr, const BBOX& roi_bbox )";
    if (readDeferredFile())
        return;
    if (layer == nullptr) {
        reportInvalidInvocation(where);
        return;
    }
    // In fast mode the shown area is replayed at the reduced scale first.
    replayInFastModeBeforeSupply(box);
    if (errorPending())
        return;
    PIX_STORE *display = nullptr;
    viewDisplayPixStore(&display);
    if (display == nullptr)
        return;  // an unopened picture shows nothing
    // A canvas zoomed out reads reduced copies of the display store's tiles
    // (fast mode's store is reduced already).
    if (fast_zoom_factor == 0 && supplyReduced(layer, display, box))
        return;
    int32_t firstRow = 0, firstCol = 0, lastRow = -1, lastCol = -1;
    display->viewTileRange(box, &firstRow, &firstCol, &lastRow, &lastCol);
    if (lastRow < firstRow || lastCol < firstCol)
        return;
    SESSION_SERVICES *session = SESSION_SERVICES::current();
    if (session != nullptr)
        session->beginProgressStep();
    for (int32_t row = firstRow; row <= lastRow && !errorPending(); ++row) {
        if (session != nullptr)
            session->reportProgressCount(row - firstRow + 1, lastRow - firstRow + 1);
        for (int32_t col = firstCol; col <= lastCol && !errorPending(); ++col) {
            if (session != nullptr)
                session->updateBeachBall();
            TILE *tile = nullptr;
            display->viewTile(row, col, &tile);
            if (errorPending())
                break;
            layer->updateFromTile(tile, nullptr);
            if (!errorPending()) {
                display->releaseTile(tile);
            } else {
                // The tile goes back; the canvas layer's error stays.
                NESTED_LEVEL release;
                display->releaseTile(tile);
            }
        }
    }
    if (session != nullptr) {
        NESTED_LEVEL cleanup;
        session->endProgressStep();
    }
}

void PICTURE::viewDisplayColorArray(const unsigned char **array_ptr)
{
    *array_ptr = isAcquired() ? reinterpret_cast<const unsigned char *>(display_color_array) : nullptr;
}

// The table the picture's display goes through: the root's when it holds
// one, else the grey ramp of a grey picture; none for other pictures.  The
// canvas layers hear of the array only when it really changed.
void PICTURE::_updateDisplayColorArray()
{
    CALL_GUARD guard;
    static const char where[] = "PICTURE::_updateDisplayColorArray( )";
    int32_t *old = display_color_array;
    display_color_array = nullptr;
    PICTURE_ROOT *root = nullptr;
    if (isAcquired())
        viewPictureRoot(&root);
    if (errorPending()) {
        display_color_array = old;
        return;
    }
    const void *table = root != nullptr ? root->viewDisplayColorArray() : nullptr;
    if (table != nullptr) {
        display_color_array = new (std::nothrow) int32_t[256];
        if (display_color_array == nullptr)
            reportOutOfMemory(where);
        else
            std::memcpy(display_color_array, table, 256 * sizeof(int32_t));
    } else if (viewPixelType() == OTYPE_GRAYA) {
        buildDisplayColorArray();
    }
    if (errorPending()) {
        display_color_array = old;
        return;
    }
    const bool same = old == nullptr ? display_color_array == nullptr
                                     : display_color_array != nullptr &&
                                           std::memcmp(old, display_color_array, 256 * sizeof(int32_t)) == 0;
    if (same) {
        delete[] display_color_array;
        display_color_array = old;
        return;
    }
    delete[] old;
    updateDisplayColorArray(reinterpret_cast<const unsigned char *>(display_color_array));
}

void PICTURE::makeReducedCopy(int32_t factor, PIX_STORE **store_ptr)
{
    CALL_GUARD guard;
    static const char where[] = "PICTURE::makeReducedCopy( long, PIX_STORE ** )";
    *store_ptr = nullptr;
    PIX_STORE *work = nullptr;
    viewWorkPixStore(&work);
    if (work == nullptr || factor < 1 || scratch_manager == nullptr) {
        reportInvalidInvocation(where);
        return;
    }
    if (reduced_copy_store != nullptr && reduced_copy_factor != factor)
        dropStore(&reduced_copy_store);
    if (errorPending())
        return;
    if (reduced_copy_store == nullptr) {
        scratch_manager->viewTmpStore(&reduced_copy_store, FALSE);
        if (errorPending())
            return;
    }
    work->reduceInto(factor, reduced_copy_store);
    if (errorPending()) {
        // A copy filled part-way is no copy: the next call starts afresh.
        NESTED_LEVEL cleanup;
        dropStore(&reduced_copy_store);
        reduced_copy_factor = 0;
        return;
    }
    reduced_copy_factor = factor;
    *store_ptr = reduced_copy_store;
}

void PICTURE::viewRegMaskPixStore(PIX_STORE **store_ptr, Boolean fill)
{
    CALL_GUARD guard;
    static const char where[] = "PICTURE::viewRegMaskPixStore( PIX_STORE **pixstore_ptr_ptr )";
    *store_ptr = reg_mask_pix_store;
    if (reg_mask_pix_store != nullptr)
        return;
    uint32_t w = 0, h = 0, tileW = 0, tileH = 0;
    viewStoreLayout(&w, &h, &tileW, &tileH);
    if (errorPending())
        return;
    int32_t width = 0, height = 0;
    viewRefSize(&width, &height);
    if (errorPending())
        return;
    FAST_RASTER *mask = checkedNew<FAST_RASTER>(where);
    if (mask == nullptr)
        return;
    mask->createWithBackground(uint32_t(width), uint32_t(height), OTYPE_MASK, 0.0f, nullptr, tileW, tileH,
                                   fast_zoom_factor != 0 ? fast_zoom_factor : 1, 0);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        PIX_STORE *made = mask;
        dropStore(&made);
        return;
    }
    reg_mask_pix_store = mask;
    // A new mask is clear: the regions listed before it existed are drawn
    // into it now, or the first masked render would hide them.
    if (fill && region_layer != nullptr && region_layer->viewRegionCount() > 0) {
        region_layer->rebuild(TRUE);
        if (!errorPending()) mask->commit();
        if (errorPending()) {
            NESTED_LEVEL cleanup;
            reg_mask_pix_store = nullptr;
            PIX_STORE *made = mask;
            dropStore(&made);
            *store_ptr = nullptr;
            return;
        }
    }
    *store_ptr = mask;
}

void PICTURE::updateRegionAlpha()
{
    CALL_GUARD guard;
    if (region_layer != nullptr) region_layer->updateIfStale(TRUE);
}
