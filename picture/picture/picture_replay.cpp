// Picture replay: what the user sees is the picture's own pixels with its
// graphics replayed over them, in list order, op layer by op layer.
//
// The core pass, _replay, replays a graphic list over a clip box into the
// scratch state of a work store (every operation asks the picture for its
// target and gets the work store), copies the roi box of the result tile by
// tile into the destination store, and drops the work store's scratch
// changes again.  Graphics whose op box misses the clip box are passed
// over, so a change confined to a small area costs a replay of that area
// only: replayFromEdit turns an edit into those two boxes by spreading the
// damage forward and backward through the op layers.
//
// Every pass saves what it disturbs (the replay target, the replay box,
// the list position) and puts it back on every exit, with or without an
// error.
#include <functional>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/session_services.h"
#include "picture/objects/box_union.h"
#include "picture/objects/graphic.h"
#include "picture/objects/op_layer.h"
#include "picture/picture/picture.h"
#include "picture/picture/picture_progress.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/picture_root.h"
#include "pixels/pix_store.h"
#include "pixels/tile.h"
#include "pixels/ty_raster_file.h"

namespace {

constexpr size_t PICTURE_REPLAY_ROOT_FLOATING_FLAG = 98;

} // namespace

// ---------------------------------------------------------------------------
// What graphics and op layers ask of the picture

void PICTURE::viewTopPixStore(PIX_STORE **store_ptr)
{
    if (is_replay_target_set && replay_target_store != nullptr) {
        *store_ptr = replay_target_store;
        return;
    }
    // Above the base, the current layer draws into its own store (a new
    // one gets the layer's content first).
    OP_LAYER *layer = nullptr;
    if (isAcquired()) {
        CALL_GUARD guard;
        ::viewCurrOpLayer(this, &layer);
        if (errorPending() || (layer != nullptr && viewOpLayerOrdinal(layer) <= 0))
            layer = nullptr;
    }
    if (layer == nullptr) {
        workStoreOfHistory(store_ptr);
        return;
    }
    CALL_GUARD guard;
    Boolean is_new = FALSE;
    layer->viewCurrPixStore(store_ptr, fast_zoom_factor != 0 ? fast_zoom_factor : 1, &is_new, raster_file);
    if (!errorPending() && is_new) {
        layer->markReplayNeeded();
        layer->replayOn(this);
    }
}

// Runs fn on every op layer of the current list, first to last (or last to
// first), until it answers false or an error is pending; the list keeps
// its position.
void PICTURE::forEachOpLayer(const std::function<bool(OP_LAYER *)> &fn, Boolean backward)
{
    CALL_GUARD guard;
    OP_LAYER_LIST *layers = nullptr;
    ::viewCurrOpLayerList(this, &layers);
    if (errorPending() || layers == nullptr)
        return;
    layers->pushPosition();
    OP_LAYER *layer = nullptr;
    Boolean found = FALSE;
    if (backward)
        layers->viewLast(&layer, &found);
    else
        layers->viewFirst(&layer, &found);
    while (found && !errorPending() && fn(layer)) {
        if (backward)
            layers->viewPrev(&layer, &found);
        else
            layers->viewNext(&layer, &found);
    }
    NESTED_LEVEL keep;
    layers->popPosition();
}

void PICTURE::viewOpLayersBBox(BBOX &box)
{
    CALL_GUARD guard;
    box = BBOX();
    forEachOpLayer([&](OP_LAYER *layer) {
        BBOX layer_box;
        layer->viewOpBBox(this, layer_box);
        uniteBox(box, layer_box);
        return true;
    });
}

int32_t PICTURE::viewOpLayerOrdinal(OP_LAYER *layer)
{
    CALL_GUARD guard;
    OP_LAYER_LIST *layers = nullptr;
    ::viewCurrOpLayerList(this, &layers);
    if (layer == nullptr && !errorPending())
        ::viewCurrOpLayer(this, &layer);
    if (errorPending() || layers == nullptr || layer == nullptr)
        return -1;
    layers->pushPosition();
    Ordinal ordinal = 0;
    layers->PERS_LINKED_LIST::viewOrdinal(layer, &ordinal);
    const int32_t count = layers->viewCount();
    layers->popPosition();
    return !errorPending() && int32_t(ordinal) < count ? int32_t(ordinal) : -1;
}

void PICTURE::replayOpLayer(OP_LAYER *layer)
{
    CALL_GUARD guard;
    const int32_t ordinal = viewOpLayerOrdinal(layer);
    if (errorPending())
        return;
    // The layers above the base replay into stores of their own over the
    // start pixels of their layer (picture_replay_layers.cpp); only the
    // base layer's graphics go straight onto the picture's pixels.
    if (ordinal < 0) {
        reportInvalidInvocation("PICTURE::replayOpLayer( OP_LAYER * )");
        return;
    }
    if (ordinal > 0) {
        replayUpperOpLayer(layer, ordinal);
        return;
    }
    GRAPHIC_LIST *list = nullptr;
    layer->viewGraphicList(&list);
    BBOX roi, clip;
    layer->viewReplayRoiBBox(roi);
    layer->viewReplayClipBBox(clip);
    valid_below_count = 0;
    op_layer_bg_color = nullptr;
    const int32_t saved_index = curr_layer_index;
    curr_layer_index = ordinal;
    _replay(roi, clip, list, nullptr, nullptr, FALSE);
    curr_layer_index = saved_index;
    area_bbox = roi;
}

// ---------------------------------------------------------------------------
// The core pass

void PICTURE::viewBaseGraphicList(GRAPHIC_LIST **list_ptr)
{
    CALL_GUARD guard;
    *list_ptr = nullptr;
    forEachOpLayer([&](OP_LAYER *base) {
        base->viewGraphicList(list_ptr);
        return false;
    });
}

void PICTURE::_replay(const BBOX &roi, const BBOX &clip, GRAPHIC_LIST *list, PIX_STORE *work, PIX_STORE *dest,
                      Boolean freeze)
{
    CALL_GUARD guard;
    replay_roi_bbox = roi;
    replay_clip_bbox = clip;
    store_view_mode = 0;
    if (work == nullptr)
        viewCurrPixStore(&work);
    if (work == nullptr) {
        reportInvalidInvocation("PICTURE::_replay( const BBOX&, const BBOX&, GRAPHIC_LIST *, PIX_STORE *, "
                                "PIX_STORE *, Boolean )");
        return;
    }
    work->setPicture(this);
    REPLAY_REGIONS regions;
    _saveReplayRegions(&regions);
    const Boolean saved_target_set = is_replay_target_set;
    PIX_STORE *saved_target = replay_target_store;
    is_replay_target_set = TRUE;
    replay_target_store = work;
    replay_bbox = clip;
    noteChangedArea(roi);
    is_replaying = TRUE;
    if (!errorPending() && list == nullptr)
        viewBaseGraphicList(&list);
    Boolean dest_chosen = FALSE;
    if (!errorPending() && dest == nullptr) {
        dest_chosen = TRUE;
        if (isOpenVersion() || fast_zoom_factor != 0)
            workStoreOfHistory(&dest);
        else
            dest = version_pix_store;
    }
    if (!errorPending() && list != nullptr) {
        list->pushPosition();
        replayGraphics(list, clip, dest, work);
        NESTED_LEVEL keep;
        list->popPosition();
    }
    if (!errorPending() && dest != nullptr && dest != work)
        copyReplayed(work, dest, roi, dest_chosen);
    // Wind up on every path: the work store shows again what it showed
    // before the pass, apart from what freeze kept.
    {
        NESTED_LEVEL cleanup;
        if (freeze && !errorPending())
            work->freeze();
        work->shallowRollback();
    }
    is_replay_target_set = saved_target_set;
    replay_target_store = saved_target;
    is_replaying = FALSE;
    replay_store = nullptr;
    {
        NESTED_LEVEL cleanup;
        resetReplayBBox();
    }
    _restoreReplayRegions(&regions);
}

// Replays the list's graphics whose op box meets the clip box, from the
// floating point when a pasted selection floats, else from the first
// graphic after the frozen ones.
void PICTURE::replayGraphics(GRAPHIC_LIST *list, const BBOX &clip, PIX_STORE *dest, PIX_STORE *work)
{
    CALL_GUARD guard;
    int32_t total = 1;
    GRAPHIC *graphic = nullptr;
    Boolean found = FALSE;
    for (list->viewFirst(&graphic, &found); found && !errorPending(); list->viewNext(&graphic, &found)) {
        BBOX box;
        graphic->viewOpBBox(this, box);
        if (graphic->isAffected() && !sharedBox(box, clip).isEmpty())
            ++total;
    }
    if (errorPending())
        return;
    PICTURE_ROOT *root = nullptr;
    viewPictureRoot(&root);
    if (errorPending())
        return;
    int32_t first = 0;
    if (root->viewBody()[PICTURE_REPLAY_ROOT_FLOATING_FLAG] != 0) {
        laySelectionBase(dest, work, clip);
        first = getInt32(root->viewBody(), PICTURE_ROOT_FLOATING_POSITION);
        if (first < 0 || first > list->viewCount())
            first = list->viewCount();
    } else {
        // Frozen graphics lead their list; their effect is in the start
        // store already.
        for (list->viewFirst(&graphic, &found); found && graphic->isFrozen(); list->viewNext(&graphic, &found))
            ++first;
    }
    if (errorPending())
        return;
    if (first < list->viewCount())
        _useReplayRegionLayer(TRUE, clip,
                              "PICTURE::_replay( const BBOX&, const BBOX&,                         GRAPHIC_LIST *, "
                              "PIX_STORE *, PIX_STORE *, Boolean )");
    if (errorPending())
        return;
    pictureBeginStep();
    pictureReportFraction(0.5f);
    int32_t done = 0;
    const int32_t count = list->viewCount();
    for (int32_t ordinal = first; ordinal < count && !errorPending(); ++ordinal) {
        list->viewAt(ordinal, &graphic);
        if (errorPending())
            break;
        pictureReportCount(++done, total);
        BBOX box;
        graphic->viewOpBBox(this, box);
        if (errorPending() || sharedBox(box, clip).isEmpty())
            continue;
        list->pushPosition();
        if (graphic->isMarkedStore()) {
            work->softCommit();
            if (!errorPending())
                work->mark();
            replay_store = work;
        }
        if (!errorPending())
            _setReplayRegion(graphic);
        if (!errorPending())
            graphic->replayOn(this);
        replay_store = nullptr;
        NESTED_LEVEL keep;
        list->popPosition();
    }
    pictureEndStep();
}

// A floating selection replays over the destination's marked level: its
// tiles are laid into the work store within the clip box first.
void PICTURE::laySelectionBase(PIX_STORE *dest, PIX_STORE *work, const BBOX &clip)
{
    CALL_GUARD guard;
    if (dest == nullptr || dest == work)
        return;
    int32_t first_row = 0, first_col = 0, last_row = -1, last_col = -1;
    work->viewTileRange(clip, &first_row, &first_col, &last_row, &last_col);
    for (int32_t row = first_row; row <= last_row && !errorPending(); ++row)
        for (int32_t col = first_col; col <= last_col && !errorPending(); ++col)
            copyTile(dest, work, row, col, clip, TRUE, FALSE);
}

// One tile of `to` takes the pixels (or with colour_only the colours) of
// the same tile of `from` within the box; two tiles are held at a time.
void PICTURE::copyTile(PIX_STORE *from, PIX_STORE *to, int32_t row, int32_t col, const BBOX &box,
                       Boolean from_marked, Boolean checkout)
{
    CALL_GUARD guard;
    TILE *source = nullptr;
    if (from_marked)
        from->viewMarkedTile(row, col, &source);
    else
        from->viewTile(row, col, &source);
    if (errorPending() || source == nullptr)
        return;
    TILE *target = nullptr;
    if (checkout)
        to->checkoutTile(row, col, &target);
    else
        to->editTile(row, col, &target);
    if (!errorPending() && target != nullptr) {
        if (from_marked)
            target->replaceColor(source, box);
        else
            target->replacePixels(source, box);
    }
    NESTED_LEVEL release;
    if (target != nullptr)
        to->releaseTile(target);
    from->releaseTile(source);
}

void PICTURE::copyReplayed(PIX_STORE *work, PIX_STORE *dest, const BBOX &roi, Boolean dest_chosen)
{
    CALL_GUARD guard;
    Boolean checkout = FALSE;
    int32_t remembered_level = -1;
    if (dest_chosen && curr_layer_index != viewOpLayerOrdinal(nullptr)) {
        // A layer below the current one writes its own composite level.
        remembered_level = dest->viewCurrLayerLevel();
        if (curr_layer_index >= dest->viewLayerLevelCount())
            dest->adjustLayerLevels(curr_layer_index + 1);
        dest->setCurrLayerLevel(curr_layer_index);
        checkout = TRUE;
    }
    if (errorPending())
        return;
    work->viewTileRange(roi, &tile_first_row, &tile_first_col, &tile_last_row, &tile_last_col);
    pictureReportFraction(1.0f);
    pictureBeginStep();
    const int32_t across = tile_last_col - tile_first_col + 1;
    const int32_t tiles = (tile_last_row - tile_first_row + 1) * across;
    for (tile_row = tile_first_row; tile_row <= tile_last_row && !errorPending(); ++tile_row)
        for (tile_col = tile_first_col; tile_col <= tile_last_col && !errorPending(); ++tile_col) {
            pictureReportCount((tile_row - tile_first_row) * across + tile_col - tile_first_col + 1, tiles);
            copyTile(work, dest, tile_row, tile_col, roi, FALSE, checkout);
        }
    pictureEndStep();
    if (checkout) {
        NESTED_LEVEL restore;
        dest->setCurrLayerLevel(remembered_level);
    }
}

// ---------------------------------------------------------------------------
// Damage through the op layers

void PICTURE::spreadDamageFrom(OP_LAYER *layer, GRAPHIC *graphic, BRED_OP *op, const BBOX &box, BBOX *result)
{
    CALL_GUARD guard;
    *result = box;
    Boolean started = FALSE;
    forEachOpLayer([&](OP_LAYER *each) {
        if (!started && each != layer)
            return true;
        if (!started)
            each->spreadDamageForward(*result, graphic, op);
        else
            each->spreadDamageForward(*result, nullptr, nullptr);
        started = TRUE;
        return true;
    });
}

void PICTURE::spreadDamageDown(const BBOX &box, BBOX *result)
{
    CALL_GUARD guard;
    *result = box;
    OP_LAYER *current = nullptr;
    ::viewCurrOpLayer(this, &current);
    if (errorPending())
        return;
    forEachOpLayer(
        [&](OP_LAYER *each) {
            each->spreadDamageBackward(*result);
            return each != current;
        },
        TRUE);
}

void PICTURE::replayFromEdit(GRAPHIC *graphic, BRED_OP *op, const BBOX &box, BBOX *roi_ptr, BBOX *clip_ptr,
                             Boolean keep_replay_box)
{
    CALL_GUARD guard;
    OP_LAYER *layer = nullptr;
    ::viewCurrOpLayer(this, &layer);
    if (errorPending())
        return;
    BBOX working = box;
    const Boolean fast = fast_zoom_factor != 0 ? TRUE : FALSE;
    if (fast && layer != nullptr) {
        // The change is counted once and the layer's boxes emptied, so that
        // the pass below accounts for it from scratch.
        BBOX once;
        spreadDamageFrom(layer, graphic, op, working, &once);
        if (errorPending())
            return;
        layer->clearReplayBoxes();
    }
    // In fast mode only what the current editor shows is replayed; the
    // picture's replay box is narrowed to it for this call only.
    BBOX visible;
    SESSION_SERVICES *session = SESSION_SERVICES::current();
    const Boolean narrowed =
        fast && !keep_replay_box && session != nullptr && session->viewEditorVisibleBox(&visible) ? TRUE : FALSE;
    const BBOX remembered = replay_bbox;
    if (narrowed) {
        working = sharedBox(working, visible);
        replay_bbox = visible;
    }
    spreadDamageFrom(layer, graphic, op, working, roi_ptr);
    if (!errorPending())
        spreadDamageDown(*roi_ptr, clip_ptr);
    if (!errorPending())
        *roi_ptr = sharedBox(*roi_ptr, replay_bbox);
    if (narrowed)
        replay_bbox = remembered;
    if (errorPending())
        return;
    *clip_ptr = sharedBox(*clip_ptr, replay_bbox);
    replay_roi_bbox = *roi_ptr;
    replay_clip_bbox = *clip_ptr;
}

void PICTURE::noteDamage(const BBOX &damage, const BBOX &replay)
{
    CALL_GUARD guard;
    if (damage.isEmpty())
        return;
    if (is_suspended) {
        noteLayerDamage(damage);
        return;
    }
    damage_bbox = damage;
    OP_LAYER *layer = nullptr;
    ::viewCurrOpLayer(this, &layer);
    if (errorPending() || layer == nullptr)
        return;
    layer->setReplayBoxes(damage, replay);
    if (first_dirty_layer < curr_layer_index)
        layer->resetReplayBoxes(this);
    if (!errorPending())
        layer->replayOn(this);
    if (!errorPending())
        updateDisplay(damage_bbox, FALSE);
    clearLayerReplayBoxes();
}

void PICTURE::clearLayerReplayBoxes()
{
    CALL_GUARD guard;
    forEachOpLayer([](OP_LAYER *each) {
        each->clearReplayBoxes();
        return true;
    });
}
