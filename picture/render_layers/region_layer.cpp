/*
 * Keeps a list of regions and the alpha mask made from them, and sends that mask to canvas layers
 * as a tinted overlay. A change to the list is recorded as damage: a removed and an added box,
 * held by the picture root together with a stale flag. Recording methods read those boxes, enlarge
 * them and write them back; applyDamage later recomputes the mask there, and supplyPixels does so
 * itself when it finds the flag raised. The added and removed members are a working copy, so
 * readAreas must come before enlarging them and writeAreas after.
 */
#include "picture/render_layers/region_layer.h"

#include <cmath>
#include <cstring>
#include <new>

#include "foundation/error_slots.h"
#include "foundation/session_services.h"
#include "geometry/rectangle.h"
#include "kernels/otype.h"
#include "kernels/routine_matrices.h"
#include "picture/objects/box_union.h"
#include "picture/op_bases/bred_op.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/picture_root.h"
#include "picture/render_layers/progress_step.h"
#include "picture/objects/region.h"
#include "picture/objects/region_attachments.h"
#include "picture/render_layers/region_damage.h"
#include "pixels/pix_store.h"
#include "pixels/tile.h"

namespace {

const char WHERE_REGION_LAYER_CONSTRUCTOR[] = "REGION_LAYER::REGION_LAYER( )";

// Box corners are inclusive, so a last row and column of -1 against a first of 0 hold no pixel; a
// box of all zeros would hold one.
BBOX regionLayerEmptyBox() { return BBOX(0, 0, -1, -1); }

BBOX regionLayerTruncBox(const FLOAT_BBOX &box)
{
    // Emptiness is tested on the float box, before truncation could bring its corners together and
    // make it cover a pixel.
    if (box.isEmpty())
        return regionLayerEmptyBox();
    return BBOX(truncatedCoordinate(box.top), truncatedCoordinate(box.left), truncatedCoordinate(box.right),
                truncatedCoordinate(box.bottom));
}

// The opacity as the display type counts it: 0 to 255 for every type the
// overlay draws.
int32_t opacityValueOf(float opacity)
{
    // Written as a negated test so that a NaN opacity also gives 0 and never reaches the integer
    // cast.
    if (!(opacity > 0.0f))
        return 0;
    if (opacity >= 1.0f)
        return 255;
    // The cast drops the fraction: 0.5 gives 127.5 and so 127, and only an opacity of 1.0 or more
    // gives 255.
    return int32_t(opacity * 255.0f);
}

// Walks the list in order until fn returns false or an error is pending. Null entries are skipped
// without using up an index, so index 0 is the first real region. The list's own position is saved
// and restored around the walk, and the loop is left only through its end, so the restore is not
// missed.
template <class FN> void forEachRegion(REGION_LIST &list, FN fn)
{
    list.pushPosition();
    REGION *region = nullptr;
    Boolean found = FALSE;
    int32_t index = 0;
    for (list.viewFirst(&region, &found); found && !errorPending(); list.viewNext(&region, &found))
        if (region != nullptr && !fn(region, index++))
            break;
    list.popPosition();
}

} // namespace

// ---------------------------------------------------------------------------
// Construction

REGION_LAYER::REGION_LAYER(REGION_LAYER_PICTURE *picture_ptr, float opacity_value, const uint8_t *color_ptr)
    : picture(picture_ptr), added(regionLayerEmptyBox()), removed(regionLayerEmptyBox()), pendingAdded(regionLayerEmptyBox()),
      pendingRemoved(regionLayerEmptyBox())
{
    CALL_GUARD guard;
    regions.reset(new (std::nothrow) REGION_LIST(REGION_LIST::newArgs()));
    boundingRect.reset(new (std::nothrow) RECTANGLE(LONG_POINT(0, 0), LONG_POINT(0, 0), RECTANGLE::newArgs()));
    // Both objects are dropped if either is lacking, so the null test on regions made by the other
    // methods is enough to recognise a layer that failed to build.
    if (regions == nullptr || boundingRect == nullptr) {
        reportOutOfMemory(WHERE_REGION_LAYER_CONSTRUCTOR);
        regions.reset();
        boundingRect.reset();
        return;
    }
    pixelType = OTYPE_RGBA;
    displayType = OTYPE_RGBA;
    opacity = opacity_value;
    opacityValue = opacityValueOf(opacity);
    // The caller's pointer is kept beside the copy because setOpacity reads the four bytes again;
    // they must stay valid as long as the layer may be given a new opacity.
    color = color_ptr;
    if (color != nullptr) {
        colorCopy.reset(new (std::nothrow) uint8_t[4]);
        if (colorCopy == nullptr) {
            reportOutOfMemory(WHERE_REGION_LAYER_CONSTRUCTOR);
            return;
        }
        std::memcpy(colorCopy.get(), color, 4);
    }
    // Comes after displayType is set, since the routines are looked up by it.
    setRoutines();
}

REGION_LAYER::~REGION_LAYER()
{
    CALL_GUARD guard;
    NESTED_LEVEL cleanup;
    // The list is null when the constructor ran out of memory.
    if (regions != nullptr)
        regions->removeAll();
}

void REGION_LAYER::setRoutines()
{
    // The overlay shades through the colour where the mask lets the
    // picture through least; in mask-out mode the other side.
    const int op = maskOut ? OP_COMPOSITE_COLOR_WITH_OPACITY_INSIDE : OP_COMPOSITE_COLOR_WITH_OPACITY_OUTSIDE;
    // An output type outside the routine tables is treated as RGBA, which keeps the lookups below
    // within their arrays.
    const int type = displayType >= 0 && displayType < OTYPE_COUNT ? displayType : OTYPE_RGBA;
    pixelRoutine = routineMatrices.pixel[OTYPE_MASK][type][op];
    blockRoutine = routineMatrices.block[OTYPE_MASK][type][op];
}

// ---------------------------------------------------------------------------
// Render-layer answers

Boolean REGION_LAYER::isBlank() { return regions == nullptr || regions->viewCount() == 0 ? TRUE : FALSE; }

int32_t REGION_LAYER::viewRegionCount() const { return regions != nullptr ? regions->viewCount() : 0; }

// Searching moves the list's position, so it is saved and restored; the question can then be asked
// in the middle of a walk over the same list.
Boolean REGION_LAYER::isListed(REGION *region) const
{
    if (regions == nullptr || region == nullptr)
        return FALSE;
    Boolean found = FALSE;
    regions->pushPosition();
    regions->findMember(region, &found);
    NESTED_LEVEL keep;
    regions->popPosition();
    return found;
}

// Without a picture nothing is written to store_ptr, so the caller should set it to null
// beforehand.
void REGION_LAYER::viewDisplayStore(PIX_STORE **store_ptr)
{
    if (picture != nullptr)
        picture->viewRegionMaskStore(store_ptr);
}

// The array stays the layer's property, and is null when the layer was built without a colour.
void REGION_LAYER::viewDisplayColorArray(const unsigned char **array_ptr) { *array_ptr = colorCopy.get(); }

void REGION_LAYER::viewBoundingRect(RECTANGLE **rect_ptr)
{
    *rect_ptr = boundingRect.get();
}

void REGION_LAYER::viewBoundingBox(BBOX &box) const { box = regionLayerTruncBox(bounding); }

BBOX REGION_LAYER::boxOf(REGION *region) { return regionLayerTruncBox(region->viewAffectedBBox()); }

// ---------------------------------------------------------------------------
// Damage bookkeeping

void REGION_LAYER::readAreas()
{
    // With no root to read from, the members keep what they hold and damage goes on gathering in
    // them alone.
    PICTURE_ROOT *root = picture != nullptr ? picture->viewRegionRoot() : nullptr;
    if (root == nullptr)
        return;
    root->viewBox(PICTURE_ROOT_REMOVED_REGION_AREA, removed);
    root->viewBox(PICTURE_ROOT_ADDED_REGION_AREA, added);
}

void REGION_LAYER::writeAreas(Boolean stale)
{
    PICTURE_ROOT *root = picture != nullptr ? picture->viewRegionRoot() : nullptr;
    if (root == nullptr)
        return;
    root->setBox(PICTURE_ROOT_REMOVED_REGION_AREA, removed);
    root->setBox(PICTURE_ROOT_ADDED_REGION_AREA, added);
    // The flag is only ever raised here. Passing FALSE leaves the root's flag as it is, so a
    // caller that has applied the damage must lower it itself, and do so before this call, or
    // staleCopy takes the old value.
    if (stale)
        root->setRegionLayerStale(TRUE);
    staleCopy = root->isRegionLayerStale();
}

void REGION_LAYER::recomputeBounds()
{
    // Built afresh from the listed regions, because a union can grow but cannot shrink when a
    // region leaves.
    bounding = FLOAT_BBOX();
    if (regions != nullptr)
        forEachRegion(*regions, [this](REGION *region, int32_t) {
            uniteBox(bounding, region->viewAffectedBBox());
            return true;
        });
    // When no region gives an area, the rectangle keeps its former corners; only the bounding box
    // then tells that there is nothing.
    if (boundingRect != nullptr && !bounding.isEmpty())
        boundingRect->setCorners(FLOAT_POINT(bounding.left, bounding.top), FLOAT_POINT(bounding.right, bounding.bottom));
}

void REGION_LAYER::leaveMaskOut()
{
    if (!maskOut)
        return;
    maskOut = FALSE;
    setRoutines();
    // The tint changes sides over the whole picture, so redrawing the damage alone would leave the
    // old side tinted. The flag stays set until refreshAfterChange has redrawn everything, which
    // is why callers leave the mode before they refresh.
    wholeRedisplay = TRUE;
    if (picture != nullptr)
        picture->noteRegionLayerChanged();
}

// With equal columns, removed rows 0 to 9 and added rows 20 to 29 give two boxes. Added rows 9 to
// 14 share row 9 with the removed ones, so first becomes rows 0 to 14 and second is empty. If just
// one area has content, it is returned in first.
void REGION_LAYER::splitDamage(BBOX &first, BBOX &second) const
{
    REGION_DAMAGE damage;
    damage.removed = removed;
    damage.added = added;
    damage.split(first, second);
}

void REGION_LAYER::clearAlpha(const BBOX &box)
{
    CALL_GUARD guard;
    // Reset even when the box is empty; updateAlpha relies on this and gathers the flags again
    // after its call.
    summary = 0;
    if (box.isEmpty() || picture == nullptr)
        return;
    PIX_STORE *store = nullptr;
    picture->viewRegionMaskStore(&store);
    if (store == nullptr || errorPending())
        return;
    // The last row and column start at -1, so the loops do nothing if the store gives no range.
    int32_t first_row = 0, first_col = 0, last_row = -1, last_col = -1;
    store->viewTileRange(box, &first_row, &first_col, &last_row, &last_col);
    for (int32_t row = first_row; row <= last_row && !errorPending(); ++row)
        for (int32_t col = first_col; col <= last_col && !errorPending(); ++col) {
            TILE *tile = nullptr;
            store->editTile(row, col, &tile);
            if (tile == nullptr || errorPending())
                return;
            BBOX tile_box;
            tile->viewBBox(&tile_box);
            // Only the part of the box inside this tile is passed on. If tiles are 256 wide and
            // start at column 0, a box over columns 200 to 300 is handled as 200 to 255 and then
            // 256 to 300.
            tile->refreshAlphas(overlapOf(box, tile_box));
            store->releaseTile(tile);
            if (SESSION_SERVICES *session = SESSION_SERVICES::current())
                session->updateBeachBall();
        }
}

// ---------------------------------------------------------------------------
// Recording changes

void REGION_LAYER::addRegion(REGION *region, Boolean refresh)
{
    CALL_GUARD guard;
    if (regions == nullptr || region == nullptr)
        return;
    readAreas();
    // Must be read before the region is appended, after which the count is at least 1.
    const Boolean was_empty = regions->viewCount() == 0 ? TRUE : FALSE;
    regions->addAtEnd(region);
    if (errorPending())
        return;
    const BBOX box = boxOf(region);
    uniteBox(added, box);
    // The first region replaces the whole mask over its box anyway.
    if (!was_empty)
        clearAlpha(box);
    recomputeBounds();
    // The damage and the stale flag reach the root before any refresh, so that a supplyPixels call
    // during the redisplay finds them and updates the mask first.
    writeAreas(TRUE);
    leaveMaskOut();
    if (refresh && shown && !errorPending())
        refreshAfterChange();
}

// Adds the region without touching the mask or the root: its box waits in pendingAdded until
// flushPendingAreas merges it into the recorded damage. The bounds and the mask mode do change at
// once.
void REGION_LAYER::addRegionDeferred(REGION *region)
{
    CALL_GUARD guard;
    if (regions == nullptr || region == nullptr)
        return;
    regions->addAtEnd(region);
    if (errorPending())
        return;
    uniteBox(pendingAdded, boxOf(region));
    recomputeBounds();
    leaveMaskOut();
}

void REGION_LAYER::removeRegion(REGION *region, Boolean refresh)
{
    CALL_GUARD guard;
    if (regions == nullptr || region == nullptr)
        return;
    readAreas();
    regions->pushPosition();
    regions->removeMember(region);
    regions->popPosition();
    if (errorPending())
        return;
    // The box is read after the region has left the list, so the region must still exist at this
    // point.
    const BBOX box = boxOf(region);
    uniteBox(removed, box);
    clearAlpha(box);
    recomputeBounds();
    writeAreas(TRUE);
    leaveMaskOut();
    if (refresh && !errorPending())
        refreshAfterChange();
}

void REGION_LAYER::removeAllRegions(Boolean refresh)
{
    CALL_GUARD guard;
    if (regions == nullptr)
        return;
    readAreas();
    // Taken before the list is emptied, since recomputeBounds then leaves no bounds to record.
    uniteBox(removed, regionLayerTruncBox(bounding));
    BBOX fast_box;
    const Boolean fast = picture != nullptr && picture->viewFastModeBox(fast_box) ? TRUE : FALSE;
    // Clears region by region, so the space between distant regions is not visited. In fast mode
    // only the part within the fast box is cleared, while the recorded damage still covers the
    // full bounds. An error on the way returns with the list intact and the root unwritten.
    forEachRegion(*regions, [&](REGION *region, int32_t) {
        const BBOX box = boxOf(region);
        clearAlpha(fast ? overlapOf(box, fast_box) : box);
        return !errorPending();
    });
    if (errorPending())
        return;
    regions->removeAll();
    recomputeBounds();
    writeAreas(TRUE);
    leaveMaskOut();
    if (refresh && !errorPending())
        refreshAfterChange();
}

void REGION_LAYER::forgetAllRegions()
{
    CALL_GUARD guard;
    if (regions == nullptr)
        return;
    if (regions->viewCount() > 0) {
        // The mask stays as it is until the next update; the area it
        // covered goes into the root, so that that update recomputes it.
        readAreas();
        uniteBox(removed, regionLayerTruncBox(bounding));
        regions->removeAll();
        writeAreas(TRUE);
    }
    recomputeBounds();
    leaveMaskOut();
}

void REGION_LAYER::noteRegionChanged(REGION *region, Boolean refresh)
{
    CALL_GUARD guard;
    if (region == nullptr)
        return;
    readAreas();
    const BBOX box = boxOf(region);
    BBOX previous = region->viewPreviousAffectedBBox();
    // A region with no earlier area counts as having been where it is now, so removed and added
    // grow by the same box.
    if (previous.isEmpty())
        previous = box;
    uniteBox(removed, previous);
    uniteBox(added, box);
    // Both places are cleared: the old one would otherwise keep the alpha of a region that has
    // moved away.
    clearAlpha(previous);
    clearAlpha(box);
    recomputeBounds();
    writeAreas(TRUE);
    if (refresh && !errorPending())
        refreshAfterChange();
}

// Records a changed area that belongs to no particular region. The list is untouched, so the
// bounds need no recomputing and the mask mode stays.
void REGION_LAYER::noteAreaChanged(const BBOX &box, Boolean refresh)
{
    CALL_GUARD guard;
    readAreas();
    uniteBox(added, box);
    clearAlpha(box);
    writeAreas(TRUE);
    if (refresh && !errorPending())
        refreshAfterChange();
}

void REGION_LAYER::flushPendingAreas()
{
    CALL_GUARD guard;
    // The deferred adds join the recorded damage, so that the next update
    // computes their alphas.
    readAreas();
    uniteBox(added, pendingAdded);
    uniteBox(removed, pendingRemoved);
    clearAlpha(pendingAdded);
    // With nothing pending the stale flag is left as found, not lowered, since earlier damage may
    // still be waiting.
    writeAreas(pendingAdded.isEmpty() && pendingRemoved.isEmpty() ? FALSE : TRUE);
    if (!errorPending())
        refreshAfterChange();
    // Emptied even after an error, because the boxes have already been merged into the recorded
    // damage.
    pendingAdded = regionLayerEmptyBox();
    pendingRemoved = regionLayerEmptyBox();
}

// ---------------------------------------------------------------------------
// Applying the damage

void REGION_LAYER::updateAlpha(const BBOX &box)
{
    CALL_GUARD guard;
    PROGRESS_STEP step;
    PIX_STORE *store = nullptr;
    // Neither picture nor regions is tested in this method; applyDamage has tested both before it
    // calls.
    picture->viewRegionMaskStore(&store);
    if (store == nullptr || errorPending())
        return;
    uint32_t tile_width = 0, tile_height = 0;
    store->viewTileSize(&tile_width, &tile_height);
    // One byte for each pixel of a tile: 256 by 128 needs 32768. The factors are widened first so
    // that the product cannot wrap at 32 bits. A tile size of zero gets no buffer and ends in the
    // out-of-memory branch.
    const int64_t bytes = int64_t(tile_width) * int64_t(tile_height);
    std::unique_ptr<unsigned char[]> buffer(bytes > 0 ? new (std::nothrow) unsigned char[size_t(bytes)] : nullptr);
    if (buffer == nullptr) {
        reportOutOfMemory("REGION_LAYER::_updateAlpha( const BBOX& )");
        return;
    }
    // The mask over the box is the union of the regions' alphas: what no
    // region reaches is 0, even where a region forgotten without clearing
    // left its alpha.
    clearAlpha(box);
    if (errorPending())
        return;
    const int32_t count = regions->viewCount();
    int32_t loaded = 0;
    // Every listed region is offered the box, even one lying outside it, so the summary flags
    // describe the whole list and not just the regions that reach the box.
    forEachRegion(*regions, [&](REGION *region, int32_t index) {
        PROGRESS_STEP::reportCount(index + 1, count);
        if (region->isAntiAliased())
            summary |= REGION_LAYER_SMOOTH_EDGE;
        if (region->viewStoredSoftness() != 0)
            summary |= REGION_LAYER_SOFT_EDGE;
        if (region->viewOpacitySpread() != nullptr)
            summary |= REGION_LAYER_SPREAD;
        if (region->hasPasteMask())
            summary |= REGION_LAYER_PASTE_MASK;
        // The flag is FALSE for the first region and TRUE for the later ones, which have alphas of
        // earlier regions to join with.
        region->loadAlphas(store, buffer.get(), bytes, box, index > 0 ? TRUE : FALSE, nullptr);
        ++loaded;
        return !errorPending();
    });
    if (loaded > 1)
        summary |= REGION_LAYER_SEVERAL;
}

void REGION_LAYER::applyDamage(Boolean display)
{
    CALL_GUARD guard;
    if (picture == nullptr || regions == nullptr)
        return;
    PROGRESS_STEP step;
    PIX_STORE *store = nullptr;
    picture->viewRegionMaskStore(&store);
    if (store == nullptr || errorPending())
        return;
    BBOX first, second;
    splitDamage(first, second);
    const int32_t count = regions->viewCount();
    const BBOX parts[2] = {first, second};
    for (int k = 0; k < 2; ++k) {
        const BBOX &part = parts[k];
        if (part.isEmpty())
            continue;
        // Two parts report 0.5 and then 1.0; a single part reports 1.0 at once.
        PROGRESS_STEP::report(k == 0 && !second.isEmpty() ? 0.5f : 1.0f);
        updateAlpha(part);
        if (errorPending())
            return;
        // With two or more regions each part is redisplayed as soon as its mask is ready. With one
        // or none, a single redisplay of the whole store follows after the loop.
        if (display && count >= 2)
            updateDisplay(part, FALSE);
        if (errorPending())
            return;
    }
    if (display && count <= 1 && (!first.isEmpty() || !second.isEmpty())) {
        BBOX whole;
        store->viewBBox(whole);
        updateDisplay(whole, count == 0 ? TRUE : FALSE);
    }
    // Reached only when every part succeeded; an earlier return keeps the damage for another try.
    // The root's copy is not changed here, so callers follow up with writeAreas.
    added = regionLayerEmptyBox();
    removed = regionLayerEmptyBox();
}

void REGION_LAYER::updateIfStale(Boolean display)
{
    CALL_GUARD guard;
    // A suspended picture keeps its stale flag, so the damage waits for a later call.
    if (picture == nullptr || picture->isSuspended())
        return;
    PICTURE_ROOT *root = picture->viewRegionRoot();
    if (root == nullptr || !root->isRegionLayerStale())
        return;
    readAreas();
    applyDamage(display);
    if (errorPending())
        return;
    // Lowered before writeAreas, which copies the root's flag into staleCopy and stores the now
    // empty areas.
    root->setRegionLayerStale(FALSE);
    writeAreas(FALSE);
}

void REGION_LAYER::rebuild(Boolean apply)
{
    CALL_GUARD guard;
    recomputeBounds();
    // The full extent of the listed regions is marked as added, so applying the damage recomputes
    // the mask for all of them.
    added = regionLayerTruncBox(bounding);
    removed = regionLayerEmptyBox();
    if (apply)
        applyDamage(FALSE);
    if (errorPending())
        return;
    if (PICTURE_ROOT *root = picture != nullptr ? picture->viewRegionRoot() : nullptr)
        root->setRegionLayerStale(FALSE);
    writeAreas(FALSE);
}

void REGION_LAYER::updateAll()
{
    CALL_GUARD guard;
    const BBOX box = regionLayerTruncBox(bounding);
    PICTURE_ROOT *root = picture != nullptr ? picture->viewRegionRoot() : nullptr;
    // While damage is waiting it is kept and enlarged by the current bounds, so that places
    // regions have left, perhaps outside those bounds, are recomputed too.
    if (root != nullptr && root->isRegionLayerStale()) {
        readAreas();
        uniteBox(added, box);
    } else {
        added = box;
    }
    applyDamage(TRUE);
    if (errorPending())
        return;
    if (root != nullptr)
        root->setRegionLayerStale(FALSE);
    writeAreas(FALSE);
}

// ---------------------------------------------------------------------------
// Display

void REGION_LAYER::refreshDisplay()
{
    readAreas();
    refreshAfterChange();
}

void REGION_LAYER::refreshAfterChange()
{
    CALL_GUARD guard;
    BBOX first, second;
    splitDamage(first, second);
    const int32_t count = viewRegionCount();
    // With several regions only the damaged boxes are redrawn. A lone region without damage needs
    // nothing; a lone region with damage, or an empty list, redraws the whole picture, as
    // applyDamage does. A pending whole redisplay overrides these cases.
    if (!wholeRedisplay) {
        if (count >= 2) {
            if (!first.isEmpty())
                updateDisplay(first, FALSE);
            if (!second.isEmpty() && !errorPending())
                updateDisplay(second, FALSE);
            return;
        }
        if (count == 1 && first.isEmpty() && second.isEmpty())
            return;
    }
    BBOX whole;
    if (picture != nullptr)
        picture->viewPictureBBox(whole);
    updateDisplay(whole, FALSE);
    // Leaving mask-out mode needed one whole redraw; later changes redraw
    // their damage only.
    if (!errorPending())
        wholeRedisplay = FALSE;
}

void REGION_LAYER::supplyPixels(REND_LAYER_CLIENT *layer, const BBOX &box)
{
    CALL_GUARD guard;
    if (picture == nullptr || layer == nullptr)
        return;
    PIX_STORE *store = nullptr;
    picture->viewRegionMaskStore(&store);
    if (store == nullptr || errorPending())
        return;
    // The overlay routines blend the colour into what the canvas layer
    // already holds and leave it where the mask is 0: its part is cleared
    // first, or a region that moved would stay tinted at its old place and
    // be tinted again at its new one.
    layer->clearToEmpty();
    if (errorPending())
        return;
    // The colour goes to the canvas layer on its own only while no region
    // is listed: a canvas layer given a colour re-supplies a layer that is
    // not blank, which would ask here again without end.  With regions the
    // colour travels with every tile.
    if (viewRegionCount() == 0) {
        layer->updateColorArray(colorCopy.get());
        return;
    }
    PICTURE_ROOT *root = picture->viewRegionRoot();
    if (root != nullptr && root->isRegionLayerStale()) {
        readAreas();
        // Applied without display, since this call is already serving a redisplay and asking for
        // another would lead back here.
        applyDamage(FALSE);
        if (errorPending())
            return;
        root->setRegionLayerStale(FALSE);
    }
    writeAreas(FALSE);
    int32_t first_row = 0, first_col = 0, last_row = -1, last_col = -1;
    store->viewTileRange(box, &first_row, &first_col, &last_row, &last_col);
    for (int32_t row = first_row; row <= last_row && !errorPending(); ++row)
        for (int32_t col = first_col; col <= last_col && !errorPending(); ++col) {
            BBOX tile_box;
            store->viewTileBBox(row, col, tile_box);
            // Outside mask-out mode a tile that no region's box meets has nothing to tint and is
            // skipped. In mask-out mode the tint lies on the other side, so every tile in range is
            // sent.
            if (!maskOut) {
                bool reached = false;
                // Returning false ends the walk at the first region that meets the tile. Boxes are
                // compared, not alphas, so a tile may be sent although its mask is 0 throughout.
                forEachRegion(*regions, [&](REGION *region, int32_t) {
                    reached = !overlapOf(boxOf(region), tile_box).isEmpty();
                    return !reached;
                });
                if (!reached)
                    continue;
            }
            TILE *tile = nullptr;
            store->viewTile(row, col, &tile);
            if (tile == nullptr || errorPending())
                return;
            layer->updatePixels(tile, LONG_POINT(0, 0), pixelRoutine, blockRoutine, opacityValue, colorCopy.get());
            NESTED_LEVEL release;
            store->releaseTile(tile);
        }
}

void REGION_LAYER::setOpacity(float new_opacity)
{
    CALL_GUARD guard;
    opacity = new_opacity;
    opacityValue = opacityValueOf(opacity);
    // Reads the caller's colour again, so a change made to those four bytes since the last copy
    // takes effect together with the new opacity.
    if (color != nullptr && colorCopy != nullptr)
        std::memcpy(colorCopy.get(), color, 4);
    redisplayWholeMask();
}

// Opacity, colour and mask mode affect only how the mask is drawn. The alphas are therefore left
// alone and the store's full box is simply displayed again.
void REGION_LAYER::redisplayWholeMask()
{
    PIX_STORE *store = nullptr;
    if (picture != nullptr)
        picture->viewRegionMaskStore(&store);
    if (store != nullptr && !errorPending()) {
        BBOX whole;
        store->viewBBox(whole);
        updateDisplay(whole, FALSE);
    }
}

// Picks the routines for the new type but asks for no redisplay; they take effect at the next
// supplyPixels.
void REGION_LAYER::setPixelType(Otype type)
{
    displayType = type;
    pixelType = type;
    setRoutines();
}

void REGION_LAYER::setMaskOut() { switchMaskMode(TRUE); }

void REGION_LAYER::setMaskIn() { switchMaskMode(FALSE); }

void REGION_LAYER::switchMaskMode(Boolean out)
{
    CALL_GUARD guard;
    // Asking for the mode already in force costs no redraw.
    if (maskOut == out)
        return;
    maskOut = out;
    // The routines must be exchanged before the redisplay, because supplyPixels hands the current
    // pair on with each tile.
    setRoutines();
    redisplayWholeMask();
    if (errorPending()) {
        // A failed switch leaves the mode as it was.
        maskOut = out ? FALSE : TRUE;
        setRoutines();
    }
}
