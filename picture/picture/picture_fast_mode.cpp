// PICTURE: fast mode, in which the picture works on copies of its stores
// reduced by the zoom-out factor of the view, and the thumbnail brought up
// to date one changed tile at a time.
#include <algorithm>
#include <new>

#include "foundation/error_slots.h"
#include "picture/objects/op_layer.h"
#include "picture/picture/picture.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/picture_root.h"
#include "pixels/bit_array.h"
#include "pixels/compressed_raster.h"
#include "pixels/curr_pix_store.h"
#include "pixels/fast_raster.h"
#include "pixels/tile.h"

namespace {

// A copy of the store reduced by the factor, its pages read from the store
// as they are needed.
FAST_RASTER *reducedCopyOf(PIX_STORE *store, int32_t factor, const char *where)
{
    CALL_GUARD guard;
    FAST_RASTER *copy = new (std::nothrow) FAST_RASTER(store);
    if (copy == nullptr) {
        reportOutOfMemory(where);
        return nullptr;
    }
    uint32_t width = 0, height = 0, tile_width = 0, tile_height = 0;
    store->viewSize(&width, &height);
    store->viewTileSize(&tile_width, &tile_height);
    Otype type = 0;
    store->viewPixelType(&type);
    float resolution = 0.0f;
    store->viewResolution(&resolution);
    copy->createWithBackground(width, height, type, resolution, nullptr, tile_width, tile_height, factor, 255);
    if (errorPending()) {
        // The half-made copy goes, and the caller learns of the failure from the null result and
        // the pending error.
        NESTED_LEVEL cleanup;
        delete copy;
        return nullptr;
    }
    return copy;
}

} // namespace

// Both fields are cleared before anything is deleted, so the picture never points at a dead store.
// Lent stores are only forgotten here, not deleted.
void PICTURE::dropFastStores()
{
    PIX_STORE *current = fast_raster_store;
    PIX_STORE *work = fast_src_store;
    fast_raster_store = nullptr;
    fast_src_store = nullptr;
    if (!stores_lent) {
        NESTED_LEVEL cleanup;
        delete work;
        delete current;
    }
}

void PICTURE::setPixStoresForFastMode(int32_t factor)
{
    CALL_GUARD guard;
    static const char where[] = "PICTURE::setPixStoresForFastMode( long )";
    PIX_STORE *full = raster_file;
    // The open version at factor 1 or below needs no copies. Any other version gets them even at
    // factor 1, which is why the factor is raised to at least 1 below.
    if (isOpenVersion() && factor <= 1) {
        dropFastStores();
    } else {
        const int32_t k = std::max(factor, 1);
        // Copies already at the wanted scale are kept.
        if (fast_raster_store != nullptr && fast_raster_store->scaleFactor() != k)
            dropFastStores();
        if (fast_raster_store == nullptr && full != nullptr) {
            // Both start from the picture's own pixels, reduced: the working
            // copy is where the graphics replay at this scale.
            fast_raster_store = reducedCopyOf(full, k, where);
            if (fast_raster_store != nullptr)
                fast_src_store = reducedCopyOf(full, k, where);
            // If either copy fails, both go, so a working copy is not left without its partner.
            if (errorPending()) {
                NESTED_LEVEL cleanup;
                dropFastStores();
            }
        }
    }
    // The region mask must match the scale of the stores; factors 0 and 1 both count as full size.
    if (reg_mask_pix_store != nullptr && (!isOpenVersion() || reg_mask_pix_store->scaleFactor() != std::max(factor, 1)))
        dropStore(&reg_mask_pix_store);
}

void PICTURE::setFastModeFactor(int32_t factor, const BBOX &area, Boolean)
{
    CALL_GUARD guard;
    if (factor == fast_zoom_factor)
        return;
    deselectAllOps(TRUE);
    if (!errorPending())
        setPixStoresForFastMode(factor);
    if (errorPending())
        return;
    // Stored only once the stores are ready: a failure before this keeps the old factor, so the
    // same request is not turned away as unchanged. Zero means fast mode is off.
    fast_zoom_factor = factor > 0 ? factor : 0;
    forEachOpLayer([&](OP_LAYER *layer) {
        layer->setZoomFactor(fast_zoom_factor);
        return !errorPending();
    });
    if (errorPending())
        return;
    valid_below_count = 0;
    // New copies hold only the picture's own pixels, so the replay starts at the first graphic, or
    // at null when there is none.
    GRAPHIC_LIST *graphics = nullptr;
    _viewGraphicList(&graphics);
    GRAPHIC *first = nullptr;
    Boolean found = FALSE;
    if (!errorPending() && graphics != nullptr)
        graphics->viewFirst(&first, &found);
    if (errorPending())
        return;
    BBOX roi, clip;
    replayFromEdit(found ? first : nullptr, nullptr, area, &roi, &clip, TRUE);
    if (!errorPending())
        noteDamage(roi, clip);
}

// Does nothing outside fast mode. Zoomed-out levels are negative: level -3 gives factor 4, while
// level 0 and above give 1, which keeps fast mode on at full size.
void PICTURE::noteZoomChanged(int32_t level, const BBOX &visible_box)
{
    if (fast_zoom_factor == 0)
        return;
    setFastModeFactor(level < 0 ? 1 - level : 1, visible_box, TRUE);
}

// Rounds both ratios up and takes the larger, at least 1. A 1000 by 600 picture with a 125 by 75
// thumbnail gives 1124 / 125 = 8 across and 674 / 75 = 8 down.
int32_t PICTURE::thumbnailFactor(uint32_t width, uint32_t height, uint32_t thumb_width, uint32_t thumb_height)
{
    if (thumb_width == 0 || thumb_height == 0)
        return 1;
    const uint32_t across = (width + thumb_width - 1) / thumb_width;
    const uint32_t down = (height + thumb_height - 1) / thumb_height;
    return int32_t(std::max<uint32_t>(1, std::max(across, down)));
}

// Brings one changed tile into the thumbnail per call. TRUE means a tile was done and another call
// may find more; FALSE means there was nothing to do or the step failed.
Boolean PICTURE::updateThumbnailStep()
{
    CALL_GUARD guard;
    auto *source = dynamic_cast<CURR_PIX_STORE *>(thumbnail_source != nullptr ? thumbnail_source : src_pix_store);
    if (source == nullptr || !source->isChanged())
        return FALSE;
    BIT_ARRAY *changed = nullptr;
    source->viewEditedTiles(&changed);
    PICTURE_ROOT *root = nullptr;
    viewPictureRoot(&root);
    COMPRESSED_RASTER *thumbnail = nullptr;
    if (!errorPending() && root != nullptr)
        root->viewThumbnail(&thumbnail);
    if (errorPending())
        return FALSE;
    if (changed == nullptr || thumbnail == nullptr) {
        // Nothing to bring up to date: the idle loop must not be asked
        // for this picture again until another tile changes.
        source->clearChanged();
        return FALSE;
    }
    uint32_t width = 0, height = 0, thumb_width = 0, thumb_height = 0;
    source->viewSize(&width, &height);
    thumbnail->viewSize(&thumb_width, &thumb_height);
    // Worked out once and kept; zero marks it as not yet known.
    if (thumbnail_factor == 0)
        thumbnail_factor = thumbnailFactor(width, height, thumb_width, thumb_height);
    // The search goes on from the last tile done and wraps to the start, so a tile that keeps
    // changing does not hold up the others. With tile 7 done last and tiles 2 and 9 marked, 9
    // comes first, then 2.
    int32_t tile = changed->nextSetBit(thumbnail_last_tile);
    if (tile < 0)
        tile = changed->nextSetBit(-1);
    if (tile < 0) {
        source->clearChanged();
        return FALSE;
    }
    uint32_t down = 0, across = 0;
    source->viewTileCounts(&down, &across);
    if (across == 0)
        return FALSE;
    // Tiles are numbered row by row: with 5 across, tile 13 is row 2, column 3.
    const int32_t row = tile / int32_t(across), col = tile % int32_t(across);
    BBOX box;
    source->viewTileBBox(row, col, box);
    Otype type = 0;
    thumbnail->viewPixelType(&type);
    char *pixels = nullptr;
    // Read in the thumbnail's pixel type, because the buffer is reduced straight into its tile.
    source->viewPixelBuffer(type, box, &pixels, TRUE, FALSE);
    TILE *target = nullptr;
    // makeThumbnail creates the thumbnail with a tile as large as itself, so tile 0, 0 is all of
    // it.
    if (!errorPending())
        thumbnail->editTile(0, 0, &target);
    if (!errorPending() && target != nullptr && pixels != nullptr)
        target->writeReducedBuffer(pixels, box, thumbnail_factor);
    {
        // Runs after a failure too, so the tile and the buffer are given back either way.
        NESTED_LEVEL cleanup;
        if (target != nullptr)
            thumbnail->releaseTile(target);
        PIX_STORE::deletePixelBuffer(pixels);
    }
    if (errorPending())
        return FALSE;
    // Cleared only after the write succeeded: a tile that failed stays marked for a later step.
    changed->clearBit(tile);
    thumbnail_last_tile = tile;
    return TRUE;
}

// Runs the steps until one returns FALSE or an error is pending. The step that finds no marked
// tile also clears the source's changed state.
void PICTURE::finishThumbnail()
{
    CALL_GUARD guard;
    // Each step clears its tile's bit, so the steps end; the bound only
    // guards against a store that keeps reporting changes.
    for (int32_t step = 0; step < (1 << 20) && !errorPending() && updateThumbnailStep(); ++step) {
    }
}
