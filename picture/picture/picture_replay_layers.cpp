// Replay of the op layers above the base and the replay entries that work
// on one lens or a part of a list.
//
// The base layer's graphics replay onto the picture's own pixels and land
// in the working store.  Every layer above replays its graphics over the
// start store (the layer's background colour at alpha 0) into a store of
// its own, which is then composited over the level below into the working
// store's layer level k: a level holds only the tiles that differ from the
// level below it, so a layer that draws nothing costs nothing.  The
// current layer's composite is the working level itself (switchToOpLayer
// moves it there); a layer below the current one is written into its
// layer level by check-out.
//
// replay(LENS *), replayUntil and replayOnCurrent replay through a
// temporary region layer, so that each graphic is replayed through its own
// region only; they save the region state of the root and the picture's
// region layer, the replay target and the replay box, and put every one
// back on every exit, with or without an error.
#include <new>

#include "foundation/error_slots.h"
#include "foundation/long_point.h"
#include "foundation/session_services.h"
#include "geometry/rectangle.h"
#include "picture/objects/box_union.h"
#include "picture/objects/graphic.h"
#include "picture/objects/lens.h"
#include "picture/objects/op_layer.h"
#include "picture/picture/picture.h"
#include "picture/objects/picture_lists.h"
#include "picture/picture/picture_progress.h"
#include "picture/objects/picture_root.h"
#include "picture/objects/region.h"
#include "picture/render_layers/region_layer.h"
#include "picture/objects/selection.h"
#include "picture/objects/spot_color_layer.h"
#include "pixels/color.h"
#include "pixels/fast_raster.h"
#include "pixels/pix_store.h"
#include "pixels/tile.h"
#include "pixels/ty_raster_file.h"

namespace {

const char WHERE_REPLAY_LENS[] = "PICTURE::replay( LENS * )";
const char WHERE_REPLAY_UNTIL[] = "PICTURE::replayUntil(GRAPHIC*, GRAPHIC_LIST*, const BBOX&, PIX_STORE**, Boolean)";
const char WHERE_REPLAY_ON_CURRENT[] = "PICTURE::replayOnCurrent( GRAPHIC_LIST *, PIX_STORE ** )";
const char WHERE_START_STORE[] = "PICTURE::genOpLayerStartPixStore( PIX_STORE **, COLOR * )";
const char WHERE_UPPER_LAYER[] = "PICTURE::replayOpLayer( OP_LAYER * )";

int32_t scaleOf(int32_t fast_zoom_factor) { return fast_zoom_factor != 0 ? fast_zoom_factor : 1; }

// The graphic at the ordinal, null past the end.
GRAPHIC *graphicAt(GRAPHIC_LIST *list, int32_t ordinal)
{
    if (list == nullptr || ordinal < 0 || ordinal >= list->viewCount())
        return nullptr;
    GRAPHIC *graphic = nullptr;
    list->viewAt(ordinal, &graphic);
    return errorPending() ? nullptr : graphic;
}

// The number of frozen graphics leading the list.
int32_t leadingFrozen(GRAPHIC_LIST *list)
{
    int32_t count = 0;
    for (GRAPHIC *graphic = graphicAt(list, 0); graphic != nullptr && graphic->isFrozen();
         graphic = graphicAt(list, count))
        ++count;
    return count;
}

// Runs fn with the graphic's cacheable flag cleared when caches are off,
// and sets the flag back whatever happens.
template <typename FN> void withCacheUse(GRAPHIC *graphic, Boolean use_cache, FN fn)
{
    const Boolean cacheable = graphic->isCacheable();
    if (!use_cache)
        graphic->setCacheable(FALSE);
    fn();
    graphic->setCacheable(cacheable);
}

} // namespace

// ---------------------------------------------------------------------------
// Layer lookups

void PICTURE::viewCompositePixStore(PIX_STORE **store_ptr)
{
    if (is_replay_target_set && replay_target_store != nullptr)
        *store_ptr = replay_target_store;
    else
        workStoreOfHistory(store_ptr);
}

void PICTURE::_viewGraphicList(GRAPHIC_LIST **list_ptr)
{
    CALL_GUARD guard;
    *list_ptr = nullptr;
    OP_LAYER *layer = nullptr;
    ::viewCurrOpLayer(this, &layer);
    if (!errorPending() && layer != nullptr)
        layer->viewGraphicList(list_ptr);
}

void PICTURE::_viewLensList(LENS_LIST **list_ptr)
{
    CALL_GUARD guard;
    *list_ptr = nullptr;
    OP_LAYER *layer = nullptr;
    ::viewCurrOpLayer(this, &layer);
    if (!errorPending() && layer != nullptr)
        layer->viewLensList(list_ptr);
}

void PICTURE::viewOpLayerAt(int32_t ordinal, OP_LAYER **layer_ptr)
{
    CALL_GUARD guard;
    *layer_ptr = nullptr;
    if (ordinal < 0)
        return;
    int32_t at = 0;
    forEachOpLayer([&](OP_LAYER *layer) {
        if (at++ != ordinal)
            return true;
        *layer_ptr = layer;
        return false;
    });
}

int32_t PICTURE::viewOpLayerCount()
{
    CALL_GUARD guard;
    OP_LAYER_LIST *layers = nullptr;
    ::viewCurrOpLayerList(this, &layers);
    if (errorPending() || layers == nullptr)
        return 0;
    return layers->viewCount();
}

// ---------------------------------------------------------------------------
// The start store

void PICTURE::genOpLayerStartPixStore(PIX_STORE **store_ptr, COLOR *background)
{
    CALL_GUARD guard;
    PIX_STORE *composite = nullptr;
    workStoreOfHistory(&composite);
    if (composite == nullptr) {
        reportInvalidInvocation(WHERE_START_STORE);
        return;
    }
    BBOX box;
    composite->viewBBox(box);
    uint32_t tile_w = 0, tile_h = 0;
    composite->viewTileSize(&tile_w, &tile_h);
    float resolution = 0.0f;
    composite->viewResolution(&resolution);
    if (errorPending())
        return;
    dropStore(store_ptr);
    if (background == nullptr) {
        OP_LAYER *layer = nullptr;
        ::viewCurrOpLayer(this, &layer);
        if (errorPending())
            return;
        if (layer != nullptr)
            layer->viewBackgroundColor(&background);
    }
    op_layer_bg_color = background;
    FAST_RASTER *store = new (std::nothrow) FAST_RASTER();
    if (store == nullptr) {
        reportOutOfMemory(WHERE_START_STORE);
        return;
    }
    // Alpha 0: where the layer draws nothing, the layers below show
    // through when it is composited over them.
    const uint32_t width = box.isEmpty() ? 0 : uint32_t(int64_t(box.right) - box.left + 1);
    const uint32_t height = box.isEmpty() ? 0 : uint32_t(int64_t(box.bottom) - box.top + 1);
    store->createWithBackground(width, height, Otype(viewPixelType()), resolution, background, tile_w, tile_h,
                                scaleOf(fast_zoom_factor), 0);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete store;
        return;
    }
    *store_ptr = store;
}

void PICTURE::viewOpLayerStartPixStore(PIX_STORE **store_ptr)
{
    CALL_GUARD guard;
    if (op_layer_start_store == nullptr)
        genOpLayerStartPixStore(&op_layer_start_store, nullptr);
    *store_ptr = op_layer_start_store;
}

void PICTURE::viewLayerBasePixStore(PIX_STORE **store_ptr)
{
    CALL_GUARD guard;
    *store_ptr = nullptr;
    const int32_t ordinal = viewOpLayerOrdinal(nullptr);
    if (errorPending())
        return;
    if (ordinal > 0)
        viewOpLayerStartPixStore(store_ptr);
    else
        viewCurrPixStore(store_ptr);
}

// ---------------------------------------------------------------------------
// Layers above the base

void PICTURE::replayUpperOpLayer(OP_LAYER *layer, int32_t ordinal)
{
    CALL_GUARD guard;
    PIX_STORE *composite = nullptr;
    workStoreOfHistory(&composite);
    if (composite == nullptr) {
        reportInvalidInvocation(WHERE_UPPER_LAYER);
        return;
    }
    if (ordinal >= composite->viewLayerLevelCount())
        composite->adjustLayerLevels(ordinal + 1);
    if (errorPending())
        return;
    const int32_t remembered = composite->viewCurrLayerLevel();
    composite->setCurrLayerLevel(ordinal - 1);
    if (!errorPending())
        bringLayerBelowUp(composite, ordinal);
    const int32_t saved_index = curr_layer_index;
    PIX_STORE *layer_store = nullptr;
    if (!errorPending()) {
        valid_below_count = ordinal;
        const Otype own_type = Otype(viewPixelType());
        if (layer->viewPixelType() != own_type)
            layer->convertPixelTypeTo(own_type);
        layer->viewBackgroundColor(&op_layer_bg_color);
        curr_layer_index = ordinal;
        Boolean is_new = FALSE;
        layer->viewCurrPixStore(&layer_store, scaleOf(fast_zoom_factor), &is_new, raster_file);
    }
    BBOX roi, clip;
    layer->viewReplayRoiBBox(roi);
    layer->viewReplayClipBBox(clip);
    if (!errorPending() && layer_store != nullptr && !layer->isUpToDate()) {
        if (op_layer_start_store == nullptr)
            genOpLayerStartPixStore(&op_layer_start_store, op_layer_bg_color);
        GRAPHIC_LIST *list = nullptr;
        layer->viewGraphicList(&list);
        if (!errorPending())
            _replay(roi, clip, list, op_layer_start_store, layer_store, FALSE);
    }
    const Boolean is_current = ordinal == viewOpLayerOrdinal(nullptr) ? TRUE : FALSE;
    uniteBox(area_bbox, roi);
    if (!errorPending() && layer_store != nullptr)
        compositeLayerTiles(composite, layer_store, layer, ordinal, is_current, roi);
    curr_layer_index = saved_index;
    NESTED_LEVEL restore;
    composite->setCurrLayerLevel(remembered);
}

// The layer below (and so on down) replays first when its composite level
// is not known to be up to date.
void PICTURE::bringLayerBelowUp(PIX_STORE *composite, int32_t ordinal)
{
    CALL_GUARD guard;
    OP_LAYER *below = nullptr;
    viewOpLayerAt(ordinal - 1, &below);
    if (errorPending() || below == nullptr)
        return;
    if (valid_below_count >= ordinal && below->isUpToDate())
        return;
    BBOX roi, clip;
    below->viewReplayRoiBBox(roi);
    below->viewReplayClipBBox(clip);
    if (roi.isEmpty() && clip.isEmpty())
        composite->flushCurrLayer(FALSE);
    if (!errorPending()) {
        // Its replay must not be passed over as already up to date.
        below->markReplayNeeded();
        below->replayOn(this);
    }
    // The recursion leaves the level of the layer below; this layer's pass
    // goes on from the level under it.
    if (!errorPending())
        composite->setCurrLayerLevel(ordinal - 1);
}

// Every tile of the layer's store over the box: level `ordinal` becomes
// the level below with the layer composited over it.  The current layer's
// level is the working level; another layer's is checked out.
void PICTURE::compositeLayerTiles(PIX_STORE *composite, PIX_STORE *layer_store, OP_LAYER *layer, int32_t ordinal,
                                  Boolean is_current, const BBOX &box)
{
    CALL_GUARD guard;
    if (box.isEmpty())
        return;
    // A spot-colour layer shows in its display colour, as a chunk drawn
    // into it does.
    SPOT_COLOR_LAYER *spot_layer = layer->isSpotColorLayer() ? dynamic_cast<SPOT_COLOR_LAYER *>(layer) : nullptr;
    COLOR *spot = spot_layer != nullptr ? spot_layer->viewDisplayColor() : nullptr;
    int32_t first_row = 0, first_col = 0, last_row = -1, last_col = -1;
    layer_store->viewTileRange(box, &first_row, &first_col, &last_row, &last_col);
    for (int32_t row = first_row; row <= last_row && !errorPending(); ++row) {
        for (int32_t col = first_col; col <= last_col && !errorPending(); ++col) {
            TILE *below = nullptr, *target = nullptr, *source = nullptr;
            composite->setCurrLayerLevel(ordinal - 1);
            if (!errorPending())
                composite->viewLayerTile(row, col, &below);
            if (!errorPending() && is_current) {
                composite->editTile(row, col, &target);
            } else if (!errorPending()) {
                composite->setCurrLayerLevel(ordinal);
                if (!errorPending())
                    composite->checkoutTile(row, col, &target);
            }
            if (!errorPending())
                layer_store->viewTile(row, col, &source);
            if (!errorPending()) {
                target->copyFrom(below, LONG_POINT(0, 0), &box);
                if (!errorPending() && spot != nullptr)
                    target->compositeTileWithSpotColor(source, box, spot);
                else if (!errorPending())
                    target->compositeTile(source, box, LONG_POINT(0, 0), 1.0f, FALSE);
            }
            NESTED_LEVEL release;
            if (source != nullptr)
                layer_store->releaseTile(source);
            if (target != nullptr)
                composite->releaseTile(target);
            if (below != nullptr)
                composite->releaseTile(below);
        }
    }
    NESTED_LEVEL restore;
    composite->setCurrLayerLevel(ordinal - 1);
}

void PICTURE::compositeCurrOpLayer(const BBOX &box)
{
    CALL_GUARD guard;
    OP_LAYER *layer = nullptr;
    ::viewCurrOpLayer(this, &layer);
    const int32_t ordinal = viewOpLayerOrdinal(nullptr);
    if (errorPending() || layer == nullptr)
        return;
    if (ordinal > 0) {
        PIX_STORE *composite = nullptr, *layer_store = nullptr;
        workStoreOfHistory(&composite);
        layer->viewCurrPixStore(&layer_store, scaleOf(fast_zoom_factor), nullptr, raster_file);
        if (errorPending() || composite == nullptr || layer_store == nullptr)
            return;
        if (ordinal >= composite->viewLayerLevelCount())
            composite->adjustLayerLevels(ordinal + 1);
        const int32_t remembered = composite->viewCurrLayerLevel();
        if (!errorPending())
            compositeLayerTiles(composite, layer_store, layer, ordinal, TRUE, box);
        NESTED_LEVEL restore;
        composite->setCurrLayerLevel(remembered);
    }
    if (!errorPending())
        updateDisplay(box, FALSE);
}

void PICTURE::switchToOpLayer(OP_LAYER *layer, Boolean redraw)
{
    CALL_GUARD guard;
    static const char where[] = "PICTURE::switchToOpLayer( OP_LAYER *, Boolean )";
    const int32_t ordinal = viewOpLayerOrdinal(layer);
    if (errorPending())
        return;
    if (ordinal < 0) {
        reportInvalidInvocation(where);
        return;
    }
    OP_LAYER *current = nullptr;
    ::viewCurrOpLayer(this, &current);
    if (errorPending())
        return;
    if (current == layer && ordinal < valid_below_count && layer->isUpToDate())
        return;
    pictureBeginStep();
    const Boolean fast = fast_zoom_factor != 0 ? TRUE : FALSE;
    if (viewOpLayerCount() < 2) {
        ::setCurrOpLayer(this, layer);
        curr_layer_index = ordinal;
        if (!errorPending() && !layer->isUpToDate() && !fast) {
            pictureReportFraction(0.9f);
            layer->replayOn(this);
        }
        if (!errorPending() && redraw) {
            if (area_bbox.isEmpty())
                viewOpLayersBBox(area_bbox);
            pictureReportFraction(1.0f);
            updateDisplay(area_bbox, FALSE);
        }
        pictureEndStep();
        return;
    }
    PIX_STORE *composite = nullptr;
    workStoreOfHistory(&composite);
    if (composite == nullptr) {
        pictureEndStep();
        reportInvalidInvocation(where);
        return;
    }
    if (ordinal >= composite->viewLayerLevelCount())
        composite->adjustLayerLevels(ordinal + 1);
    BBOX before;
    if (!errorPending() && redraw)
        composite->viewCachedBBox(before);
    Boolean changed = FALSE;
    if (!errorPending())
        composite->switchToLayer(ordinal - 1, &changed);
    if (!errorPending()) {
        BBOX pending;
        if (current != nullptr)
            current->viewPendingDamageBBox(pending);
        if ((curr_layer_index == valid_below_count && pending.isEmpty()) ||
            (changed && curr_layer_index < valid_below_count))
            valid_below_count = curr_layer_index + 1;
        ::setCurrOpLayer(this, layer);
        curr_layer_index = ordinal;
    }
    const Boolean needs_replay = ordinal >= valid_below_count || !layer->isUpToDate() ? TRUE : FALSE;
    pictureReportFraction(0.7f);
    if (!errorPending() && needs_replay && !fast) {
        area_bbox = BBOX();
        layer->markReplayNeeded();
        layer->replayOn(this);
    }
    pictureReportFraction(1.0f);
    if (!errorPending() && redraw) {
        BBOX after;
        composite->viewCachedBBox(after);
        uniteBox(before, after);
        uniteBox(before, area_bbox);
        if (!errorPending())
            updateDisplay(before, FALSE);
    }
    pictureEndStep();
}

// ---------------------------------------------------------------------------
// One lens

void PICTURE::replay(LENS *lens)
{
    CALL_GUARD guard;
    if (lens == nullptr) {
        reportInvalidInvocation(WHERE_REPLAY_LENS);
        return;
    }
    BBOX op_box;
    if (is_suspended) {
        // Drawn by the resumed update.
        lens->viewOpBBox(this, op_box);
        BBOX roi, clip;
        if (!errorPending())
            replayFromEdit(lens, nullptr, op_box, &roi, &clip, FALSE);
        if (!errorPending())
            noteLayerDamage(roi);
        return;
    }
    REPLAY_REGIONS regions;
    _saveReplayRegions(&regions);
    _useReplayRegionLayer(FALSE, op_box, WHERE_REPLAY_LENS);
    if (!errorPending()) {
        is_replaying = TRUE;
        _setReplayRegion(lens);
        if (!errorPending())
            lens->viewOpBBox(this, op_box);
        if (!errorPending())
            lens->replayOn(this);
    }
    is_replaying = FALSE;
    if (!errorPending())
        compositeCurrOpLayer(op_box);
    _restoreReplayRegions(&regions);
}

// ---------------------------------------------------------------------------
// Part of a list

void PICTURE::dropVersionPixStore()
{
    CALL_GUARD guard;
    if (version_pix_store == nullptr)
        return;
    // A store lent by its owner is only forgotten; a scratch duplicate goes
    // with its file.
    if (stores_lent)
        version_pix_store = nullptr;
    else
        dropStore(&version_pix_store);
}

void PICTURE::replayUntil(GRAPHIC *last, const BBOX &box, PIX_STORE **store_ptr)
{
    CALL_GUARD guard;
    GRAPHIC_LIST *list = nullptr;
    _viewGraphicList(&list);
    if (!errorPending())
        replayUntil(last, list, box, store_ptr, FALSE);
}

void PICTURE::replayUntil(GRAPHIC *last, GRAPHIC_LIST *list, const BBOX &box, PIX_STORE **store_ptr,
                          Boolean whole_box)
{
    CALL_GUARD guard;
    if (list == nullptr) {
        reportInvalidInvocation(WHERE_REPLAY_UNTIL);
        return;
    }
    PIX_STORE *base = nullptr;
    viewLayerBasePixStore(&base);
    if (!errorPending() && base == nullptr)
        reportInvalidInvocation(WHERE_REPLAY_UNTIL);
    if (errorPending())
        return;
    PIX_STORE *target = base;
    if (store_ptr != nullptr) {
        dropVersionPixStore();
        if (!errorPending())
            base->duplicate(&version_pix_store);
        if (errorPending())
            return;
        target = version_pix_store;
    }
    target->setPicture(this);
    const Boolean saved_target_set = is_replay_target_set;
    PIX_STORE *saved_target = replay_target_store;
    is_replay_target_set = TRUE;
    replay_target_store = target;
    store_view_mode = 0;
    replay_bbox = box;
    is_replaying_on_current = TRUE;
    REPLAY_REGIONS regions;
    _saveReplayRegions(&regions);
    list->pushPosition();
    replayUntilOver(last, list, box, whole_box);
    {
        NESTED_LEVEL keep;
        list->popPosition();
    }
    is_replaying_on_current = FALSE;
    replay_store = nullptr;
    {
        NESTED_LEVEL cleanup;
        resetReplayBBox();
    }
    _restoreReplayRegions(&regions);
    is_replay_target_set = saved_target_set;
    replay_target_store = saved_target;
    if (store_ptr != nullptr)
        *store_ptr = errorPending() ? nullptr : version_pix_store;
}

// The walk of replayUntil: graphics up to and including the last (to the
// end of the list while suspended, noting their damage instead), the
// frozen ones passed over.  Caches are used only while the list runs in
// step with the current layer's full list.
void PICTURE::replayUntilOver(GRAPHIC *last, GRAPHIC_LIST *list, const BBOX &box, Boolean whole_box)
{
    CALL_GUARD guard;
    GRAPHIC_LIST *full = nullptr;
    _viewGraphicList(&full);
    if (errorPending())
        return;
    const int32_t count = list->viewCount();
    int32_t frozen = 0, not_frozen = 0;
    for (int32_t at = 0; at < count && !errorPending(); ++at) {
        GRAPHIC *graphic = graphicAt(list, at);
        if (graphic == nullptr)
            break;
        if (graphic->isFrozen())
            ++frozen;
        else
            ++not_frozen;
        if (graphic == last)
            break;
    }
    if (errorPending() || not_frozen == 0)
        return;
    // Frozen graphics lead their lists: the walk starts after them.
    const int32_t first = frozen;
    Boolean in_step = TRUE;
    int32_t full_at = 0;
    if (full != list) {
        full_at = leadingFrozen(full);
        in_step = full != nullptr && graphicAt(full, full_at) == graphicAt(list, first) ? TRUE : FALSE;
    } else {
        full_at = first;
    }
    _useReplayRegionLayer(FALSE, box, WHERE_REPLAY_UNTIL);
    if (errorPending())
        return;
    pictureBeginStep();
    int32_t done = 0;
    for (int32_t at = first; at < count && !errorPending(); ++at, ++full_at) {
        GRAPHIC *graphic = graphicAt(list, at);
        if (graphic == nullptr)
            break;
        if (in_step && (full == nullptr || graphicAt(full, full_at) != graphic))
            in_step = FALSE;
        pictureReportCount(++done, not_frozen);
        if (replayUntilStep(graphic, last, box, whole_box, in_step))
            break;
    }
    NESTED_LEVEL cleanup;
    pictureEndStep();
}

// One graphic of replayUntil; answers whether the walk ends after it.
// While suspended the graphic's damage is only noted, and the walk goes on
// to the end of the list.
Boolean PICTURE::replayUntilStep(GRAPHIC *graphic, GRAPHIC *last, const BBOX &box, Boolean whole_box,
                                 Boolean use_cache)
{
    CALL_GUARD guard;
    BBOX op_box;
    graphic->viewOpBBox(this, op_box);
    if (errorPending())
        return TRUE;
    if (is_suspended) {
        BBOX roi, clip;
        replayFromEdit(graphic, nullptr, op_box, &roi, &clip, FALSE);
        if (!errorPending())
            noteLayerDamage(roi);
        return FALSE;
    }
    if (!sharedBox(op_box, box).isEmpty()) {
        // The graphic finds the picture beneath it at the marked level.
        if (graphic->isMarkedStore()) {
            replay_target_store->softCommit();
            if (!errorPending())
                replay_target_store->mark();
            replay_store = replay_target_store;
        }
        if (!errorPending() && graphic == last && whole_box) {
            replayWholeBox(graphic, op_box);
        } else {
            if (!errorPending())
                _setReplayRegion(graphic);
            if (!errorPending())
                withCacheUse(graphic, use_cache, [&] { graphic->replayOn(this); });
        }
        replay_store = nullptr;
    }
    return graphic == last ? TRUE : FALSE;
}

// The graphic replayed through a rectangle over its whole op box instead
// of its own region, without its cache.
void PICTURE::replayWholeBox(GRAPHIC *graphic, const BBOX &op_box)
{
    CALL_GUARD guard;
    RECTANGLE *rectangle = new (std::nothrow)
        RECTANGLE(LONG_POINT(op_box.left, op_box.top), LONG_POINT(op_box.right, op_box.bottom), RECTANGLE::newArgs());
    if (rectangle == nullptr) {
        reportOutOfMemory(WHERE_REPLAY_UNTIL);
        return;
    }
    // The region keeps the rectangle as its outline and deletes it with
    // itself.
    REGION *region = new (std::nothrow) REGION(rectangle, REGION::newArgs());
    if (region == nullptr) {
        delete rectangle;
        reportOutOfMemory(WHERE_REPLAY_UNTIL);
        return;
    }
    // The rectangle's region stands for the graphic's own in the pass's
    // temporary layer.
    _setReplayRegion(nullptr);
    if (!errorPending())
        region_layer->addRegion(region, TRUE);
    if (!errorPending())
        withCacheUse(graphic, FALSE, [&] { graphic->replayOn(this); });
    NESTED_LEVEL cleanup;
    if (replay_regions != nullptr) {
        BBOX covered;
        region_layer->viewBoundingBox(covered);
        uniteBox(replay_regions->touched, covered);
    }
    region_layer->removeAllRegions(FALSE);
    delete region;
}

void PICTURE::replayOnCurrent(GRAPHIC_LIST *list, const BBOX &box, PIX_STORE **store_ptr)
{
    CALL_GUARD guard;
    if (store_ptr != nullptr)
        *store_ptr = nullptr;
    PIX_STORE *base = nullptr;
    viewCurrPixStore(&base);
    if (list == nullptr || base == nullptr) {
        reportInvalidInvocation(WHERE_REPLAY_ON_CURRENT);
        return;
    }
    dropVersionPixStore();
    if (errorPending())
        return;
    store_view_mode = 1;
    base->duplicate(&version_pix_store);
    if (errorPending())
        return;
    version_pix_store->setPicture(this);
    const Boolean saved_target_set = is_replay_target_set;
    PIX_STORE *saved_target = replay_target_store;
    is_replay_target_set = TRUE;
    replay_target_store = version_pix_store;
    REPLAY_REGIONS regions;
    _saveReplayRegions(&regions);
    replay_bbox = box;
    is_replaying_on_current = TRUE;
    if (!errorPending() && list->viewCount() > 0) {
        _useReplayRegionLayer(FALSE, box, WHERE_REPLAY_ON_CURRENT);
        list->pushPosition();
        const int32_t count = list->viewCount();
        for (int32_t at = 0; at < count && !errorPending(); ++at) {
            GRAPHIC *graphic = graphicAt(list, at);
            if (graphic == nullptr)
                break;
            BBOX op_box;
            graphic->viewOpBBox(this, op_box);
            if (errorPending() || sharedBox(op_box, box).isEmpty())
                continue;
            _setReplayRegion(graphic);
            if (!errorPending())
                graphic->replayOn(this);
        }
        NESTED_LEVEL keep;
        list->popPosition();
    }
    is_replaying_on_current = FALSE;
    {
        NESTED_LEVEL cleanup;
        resetReplayBBox();
    }
    _restoreReplayRegions(&regions);
    if (store_ptr != nullptr && !errorPending())
        *store_ptr = replay_target_store;
    is_replay_target_set = saved_target_set;
    replay_target_store = saved_target;
}

// ---------------------------------------------------------------------------
// The picture beneath a lens

// The first lens of the root's selection (only while the selection is of
// lenses, when asked), null without one.
LENS *PICTURE::viewFirstSelectedLens(Boolean lens_mode_only)
{
    CALL_GUARD guard;
    PICTURE_ROOT *root = nullptr;
    viewPictureRoot(&root);
    SELECTION *selection = nullptr;
    if (!errorPending() && root != nullptr)
        root->viewSelection(&selection);
    if (errorPending() || selection == nullptr || (lens_mode_only && selection->viewMode() != SELECTION_LENS))
        return nullptr;
    return selection->viewFirstLens();
}

void PICTURE::buildBaseBeneathLens()
{
    CALL_GUARD guard;
    LENS *lens = viewFirstSelectedLens(FALSE);
    if (errorPending() || lens == nullptr)
        return;
    GRAPHIC_LIST *list = nullptr;
    _viewGraphicList(&list);
    if (errorPending() || list == nullptr)
        return;
    lens->recomputeMarkedStore();
    list->pushPosition();
    Ordinal ordinal = 0;
    list->PERS_LINKED_LIST::viewOrdinal(lens, &ordinal);
    GRAPHIC *before = !errorPending() && int32_t(ordinal) > 0 ? graphicAt(list, int32_t(ordinal) - 1) : nullptr;
    {
        NESTED_LEVEL keep;
        list->popPosition();
    }
    if (errorPending())
        return;
    if (before == nullptr) {
        replay_store = nullptr;
        erase_base_built = FALSE;
        return;
    }
    PIX_STORE *base = nullptr;
    viewLayerBasePixStore(&base);
    if (errorPending() || base == nullptr)
        return;
    BBOX region_box;
    lens->viewRegionBBox(region_box);
    BBOX copy_box, area_box;
    replayFromEdit(lens, nullptr, region_box, &copy_box, &area_box, FALSE);
    if (errorPending())
        return;
    if (region_layer != nullptr && region_layer->needsWholeRedisplay()) {
        base->viewBBox(area_box);
        replay_clip_bbox = area_box;
    }
    replayUntil(before, area_box, nullptr);
    if (!errorPending())
        base->build();
    if (errorPending())
        return;
    erase_base_built = TRUE;
    replay_store = base;
    if (region_layer != nullptr)
        region_layer->updateIfStale(TRUE);
}

void PICTURE::releaseBaseBeneathLens()
{
    CALL_GUARD guard;
    if (replay_store != nullptr) {
        if (LENS *lens = viewFirstSelectedLens(TRUE))
            lens->recomputeMarkedStore();
        if (!errorPending())
            replay_store->unBuild();
    }
    replay_store = nullptr;
    erase_base_built = FALSE;
}

// ---------------------------------------------------------------------------
// Fast mode: the shown area brought up to date before it is handed out

void PICTURE::replayInFastModeBeforeSupply(const BBOX &box)
{
    CALL_GUARD guard;
    SESSION_SERVICES *session = SESSION_SERVICES::current();
    if (fast_zoom_factor == 0 || session == nullptr || session->isToolInterpreterOfKind(801) ||
        !session->isEditorCanvasShowing())
        return;
    OP_LAYER *layer = nullptr;
    ::viewCurrOpLayer(this, &layer);
    GRAPHIC_LIST *list = nullptr;
    if (!errorPending() && layer != nullptr)
        layer->viewGraphicList(&list);
    if (errorPending() || layer == nullptr)
        return;
    layer->setFullScale(FALSE);
    GRAPHIC *first = graphicAt(list, 0);
    BBOX roi, clip;
    replayFromEdit(first, nullptr, box, &roi, &clip, FALSE);
    if (errorPending())
        return;
    layer->markReplayNeeded();
    layer->setReplayBoxes(roi, clip);
    layer->replayOn(this);
}
