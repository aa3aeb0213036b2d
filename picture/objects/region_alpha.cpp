// A region's alpha, tile by tile.
//
// A loading pass prepares the load shape once: a vector outline with a
// soft edge is drawn into a scratch bit mask (the soft edge is a box filter
// over mask bits), and a bit-mask outline loaded at a reduced scale is
// scaled down once.  Each tile then gets its box of alphas in one caller
// buffer, zeroed and reused: the interior (plain, or with the soft edge),
// the spread's opacities, the lens mask's alphas; the buffer replaces the
// tile's bytes over the clip box or is united with them (s + (255 - s) t /
// 255).  So the memory used is one tile whatever the region's size.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "geometry/geom_comp.h"
#include "geometry/geom_interp.h"
#include "kernels/otype.h"
#include "masks/pix_map.h"
#include "masks/shape_filler.h"
#include "picture/op_bases/bred_op.h"
#include "picture/objects/region.h"
#include "picture/objects/region_attachments.h"
#include "pixels/pix_store.h"
#include "pixels/pix_vec_list.h"
#include "pixels/tile.h"

namespace {

// The same body offsets as CENTRE_X and CENTRE_Y in region.cpp; the two pairs must change
// together, as the constructor there writes the fields read here.
constexpr size_t REGION_ALPHA_CENTRE_X = 16;
constexpr size_t REGION_ALPHA_CENTRE_Y = 20;

const char WHERE_VIEW_PIX_MAP[] = "REGION::_viewPixMap( PIX_MAP *, int )";
const char WHERE_LOAD_ALPHAS[] = "REGION::loadAlphas( PIX_STORE *, char *, long, const BBOX&, Boolean, LONG_POINT * )";

// Opposite edges shift by the same amount, so the box keeps its size. loadAlphas and loadTiles use
// it to pass between store and region coordinates.
BBOX alphaMovedBy(const BBOX &box, int32_t dx, int32_t dy)
{
    return BBOX(box.top + dy, box.left + dx, box.right + dx, box.bottom + dy);
}

} // namespace

// ---------------------------------------------------------------------------
// Attachments and outline

REGION_SPREAD *REGION::viewOpacitySpread() const { return dynamic_cast<REGION_SPREAD *>(viewSlot(2)); }

REGION_LENS_MASK *REGION::viewLensMask() const { return dynamic_cast<REGION_LENS_MASK *>(viewSlot(4)); }

// More than a plain lookup: the shape handed out has its dashed band set on the way.
GEOM_COMP *REGION::viewLensMaskShape() const
{
    REGION_LENS_MASK *mask = viewLensMask();
    GEOM_COMP *shape = mask != nullptr ? mask->viewMaskShape() : nullptr;
    if (shape != nullptr)
        shape->setDashedBand(FALSE);
    return shape;
}

Boolean REGION::hasPasteMask() const
{
    REGION_LENS_MASK *mask = viewLensMask();
    return mask != nullptr && mask->hasPasteMask() ? TRUE : FALSE;
}

Boolean REGION::hasGrayMask() const
{
    REGION_LENS_MASK *mask = viewLensMask();
    return mask != nullptr && mask->hasGrayMask() ? TRUE : FALSE;
}

// The object of a slot goes (with the error state kept as it is).
static void dropSlot(REGION *region, int32_t slot)
{
    PERS_OBJECT *object = region->viewRef(slot);
    // The reference is cleared before the object is deleted, so the region does not point at it
    // during its destructor. A reference that is not an object is cleared too, but there is
    // nothing to delete.
    region->setRef(slot, nullptr);
    if (!isPersObjectRef(object))
        return;
    NESTED_LEVEL cleanup;
    delete object;
}

void REGION::setOpacitySpread(REGION_SPREAD *spread)
{
    CALL_GUARD guard;
    // A null spread changes nothing; taking the spread away is the work of removeOpacitySpread.
    if (spread == nullptr)
        return;
    REGION_SPREAD *held = viewOpacitySpread();
    if (held != nullptr && held->viewSpreadKind() == spread->viewSpreadKind()) {
        // With the same kind the held object stays and takes over the values, so pointers to it
        // remain good.
        held->takeValuesOf(spread);
        return;
    }
    PERS_OBJECT *copy = nullptr;
    spread->duplicateSpread(nullptr, &copy);
    if (errorPending())
        return;
    // The held spread is dropped only once the copy exists, so a failed duplication leaves the
    // region with the spread it had.
    dropSlot(this, 2);
    setRef(2, copy);
}

void REGION::removeOpacitySpread() { dropSlot(this, 2); }

void REGION::setShadowOp(BRED_OP *shadow)
{
    CALL_GUARD guard;
    // The held shadow goes first, so a null argument removes it and a failed duplication leaves
    // the region without one. The op passed in must therefore not be the one already held.
    dropSlot(this, 3);
    if (shadow == nullptr)
        return;
    BRED_OP *copy = nullptr;
    shadow->duplicate(nullptr, &copy);
    if (errorPending() || copy == nullptr)
        return;
    setRef(3, copy);
    // The duplicate's slot 1 is pointed at this region, the same link that _copyPartsTo sets for a
    // copied region.
    copy->setRef(1, this);
}

void REGION::removeShadowOp() { dropSlot(this, 3); }

void REGION::removeLensMask() { dropSlot(this, 4); }

Boolean REGION::isAntiAliased() const
{
    GEOM_COMP *shape = viewShape();
    return shape != nullptr && shape->isAntiAliased() ? TRUE : FALSE;
}

// The working softness and the reference box stay as they are; only the affected box is worked out
// again for the new outline. The old outline is not deleted, so a caller that wants to free it has
// to fetch it with viewShape beforehand.
void REGION::setShape(GEOM_COMP *shape)
{
    GEOM_COMP *old = viewShape();
    if (shape != nullptr && old != nullptr) {
        if (old->isDashedBand())
            shape->setDashedBand(FALSE);
        else
            shape->setSolidBand(FALSE);
    }
    setRef(1, shape);
    updateAffectedBBox();
}

void REGION::changeShape(GEOM_COMP *shape)
{
    GEOM_COMP *old = viewShape();
    if (shape != nullptr && old != nullptr) {
        if (old->isDashedBand())
            shape->setDashedBand(TRUE);
        else
            shape->setSolidBand(TRUE);
    }
    setRef(1, shape);
    updateAffectedBBox();
}

// The transforms do not call this, so the stored centre stays behind after a move or scale until
// it is called. A box from 10 to 30 across gives 20.
void REGION::updateCenter()
{
    FLOAT_BBOX box;
    viewBBox(box);
    putFloat(body, REGION_ALPHA_CENTRE_X, (box.left + box.right) / 2.0f);
    putFloat(body, REGION_ALPHA_CENTRE_Y, (box.top + box.bottom) / 2.0f);
}

// Returns the recorded centre, not one worked out from the present outline.
void REGION::viewCenter(FLOAT_POINT &centre) const
{
    centre = FLOAT_POINT(getFloat(body, REGION_ALPHA_CENTRE_X), getFloat(body, REGION_ALPHA_CENTRE_Y));
}

// Draws the outline through an interior interpreter obtained from the shape filler. The
// interpreter belongs to this method and is deleted at the end, with or without an error.
void REGION::_viewPixMap(PIX_MAP *map, int32_t scale_factor)
{
    CALL_GUARD guard;
    GEOM_COMP *outline = viewShape();
    if (outline == nullptr)
        return;
    if (dynamic_cast<PIX_MAP *>(outline) != nullptr) {
        reportError(-24102, "Region shape is already a pix map.", WHERE_VIEW_PIX_MAP);
        return;
    }
    SHAPE_FILLER *filler = viewShapeFiller();
    if (filler == nullptr) {
        reportInvalidInvocation(WHERE_VIEW_PIX_MAP);
        return;
    }
    GEOM_INTERP *interp = filler->newInteriorInterpreter();
    if (interp == nullptr) {
        if (!errorPending())
            reportOutOfMemory(WHERE_VIEW_PIX_MAP);
        return;
    }
    if (!errorPending()) {
        if (scale_factor <= 1) {
            map->add(interp, outline);
        } else {
            const FLOAT_POINT origin(0, 0);
            // The outline itself is scaled for the drawing, not a copy, so it must not be used
            // elsewhere until it is scaled back. At a factor of 4 an outline 400 wide is drawn 100
            // wide.
            outline->scale(1.0f / float(scale_factor), 1.0f / float(scale_factor), origin);
            if (!errorPending())
                map->add(interp, outline);
            // The nested level makes the outline return to its size even when the drawing has left
            // an error pending.
            NESTED_LEVEL restore;
            outline->scale(float(scale_factor), float(scale_factor), origin);
        }
    }
    NESTED_LEVEL cleanup;
    delete interp;
}

// Ownership depends on the case. A bit-mask outline is returned as it is and still belongs to the
// region; a new map belongs to the caller, unless replace hands it to the region as its outline.
// The old outline is then no longer referenced and is not deleted here. Without an outline the
// result is null and no error is reported.
void REGION::ensurePixMap(PIX_MAP **map_ptr, Boolean replace)
{
    CALL_GUARD guard;
    *map_ptr = nullptr;
    GEOM_COMP *outline = viewShape();
    if (outline == nullptr)
        return;
    if (PIX_MAP *own = dynamic_cast<PIX_MAP *>(outline)) {
        *map_ptr = own;
        return;
    }
    PIX_MAP *map = new (std::nothrow) PIX_MAP(static_cast<OP_RASTER_MGR *>(nullptr));
    if (map == nullptr) {
        reportOutOfMemory("REGION::ensurePixMap( PIX_MAP **, Boolean )");
        return;
    }
    _viewPixMap(map, 1);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete map;
        return;
    }
    // The new map takes over the band kind and the anti-alias flag, so it can stand in for the
    // outline it was drawn from.
    if (outline->isDashedBand())
        map->setDashedBand(FALSE);
    else
        map->setSolidBand(FALSE);
    map->setAntiAlias(outline->isAntiAliased());
    if (replace)
        setShape(map);
    *map_ptr = map;
}

void REGION::viewBoundingShape(GEOM_COMP **shape_ptr)
{
    CALL_GUARD guard;
    const char where[] = "REGION::viewBoundingShape( GEOM_COMP ** )";
    *shape_ptr = nullptr;
    GEOM_COMP *outline = viewShape();
    if (outline == nullptr)
        return;
    // Without softness the alpha ends at the outline, so a copy is exact. A softness of 1 takes
    // the mask path below, where half of it is 0 and the mask is grown by nothing.
    if (softness == 0) {
        outline->duplicate(shape_ptr);
        return;
    }
    PIX_MAP *source = dynamic_cast<PIX_MAP *>(outline);
    PIX_MAP *converted = nullptr;
    if (source == nullptr) {
        converted = new (std::nothrow) PIX_MAP(static_cast<OP_RASTER_MGR *>(nullptr));
        if (converted == nullptr) {
            reportOutOfMemory(where);
            return;
        }
        _viewPixMap(converted, 1);
        source = converted;
    }
    // The growth goes into a second map, so the source is not the target; the source may be the
    // region's own outline.
    PIX_MAP *grown = errorPending() ? nullptr : new (std::nothrow) PIX_MAP(static_cast<OP_RASTER_MGR *>(nullptr));
    if (grown == nullptr && !errorPending())
        reportOutOfMemory(where);
    if (!errorPending())
        source->viewBoundingShape(grown, softness / 2);
    NESTED_LEVEL cleanup;
    // Null when the outline was a bit mask already, so the outline itself is not deleted here.
    delete converted;
    if (errorPending()) {
        delete grown;
        return;
    }
    *shape_ptr = grown;
}

// ---------------------------------------------------------------------------
// The border band

void REGION::initForLoadBorder(int32_t inside, int32_t outside)
{
    CALL_GUARD guard;
    const char where[] = "REGION::initForLoadBorder( long, long )";
    // Ends a band that is still open; otherwise the new map would overwrite the pointer and the
    // old one could no longer be freed.
    endLoadBorder();
    GEOM_COMP *outline = viewShape();
    if (outline == nullptr)
        return;
    borderShape = new (std::nothrow) PIX_MAP(static_cast<OP_RASTER_MGR *>(nullptr));
    if (borderShape == nullptr) {
        reportOutOfMemory(where);
        return;
    }
    PIX_MAP *source = dynamic_cast<PIX_MAP *>(outline);
    // Holds the mask drawn from a vector outline until the method returns. A bit-mask outline is
    // used directly and stays out of this pointer, so it is not freed.
    std::unique_ptr<PIX_MAP> converted;
    if (source == nullptr) {
        converted.reset(new (std::nothrow) PIX_MAP(static_cast<OP_RASTER_MGR *>(nullptr)));
        if (converted == nullptr)
            reportOutOfMemory(where);
        else
            _viewPixMap(converted.get(), 1);
        source = converted.get();
    }
    if (!errorPending())
        source->viewBorderShape(inside, outside, borderShape);
    // Opens the interior load that loadBorder draws from and endLoadBorder closes.
    if (!errorPending())
        borderShape->initForLoadInterior(1);
    // After a failure the pointer is null again, so setBorderROI and endLoadBorder do nothing and
    // loadBorder reports a band that was not initialised.
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete borderShape;
        borderShape = nullptr;
    }
}

void REGION::setBorderROI(const BBOX &box)
{
    if (borderShape != nullptr)
        borderShape->setInteriorBBox(box);
}

// The band must have been opened by initForLoadBorder. That call opens nothing for a region
// without an outline, and loading then reports error -24101.
void REGION::loadBorder(PIX_VEC_LIST *list, Boolean *is_complete_ptr)
{
    CALL_GUARD guard;
    if (borderShape == nullptr)
        reportError(-24101, "loadBorder( ) has not been initialized", "REGION::loadBorder( PIX_VEC_LIST *, Boolean * )");
    else
        borderShape->loadInterior(list, is_complete_ptr);
    if (errorPending()) {
        // The caller's loop ends; the error stays pending.
        NESTED_LEVEL cleanup;
        list->empty();
        *is_complete_ptr = TRUE;
    }
}

void REGION::endLoadBorder()
{
    // Makes the call harmless when no band is open, which initForLoadBorder and the destructor
    // rely on.
    if (borderShape == nullptr)
        return;
    NESTED_LEVEL cleanup;
    borderShape->endLoadInterior();
    delete borderShape;
    borderShape = nullptr;
}

// ---------------------------------------------------------------------------
// The loading pass

BBOX REGION::viewIntAffectedBBox() const
{
    // An empty box skips the truncation and becomes one whose right and bottom are -1 and whose
    // top and left are 0. With both edges included that is a width of -1 - 0 + 1 = 0, so overlaps
    // with it come out empty.
    if (affected.isEmpty())
        return BBOX(0, 0, -1, -1);
    return BBOX(truncatedCoordinate(affected.top), truncatedCoordinate(affected.left),
                truncatedCoordinate(affected.right), truncatedCoordinate(affected.bottom));
}

// Chooses the shape the tiles are loaded from: a scratch mask for a vector outline with softness,
// a scaled duplicate for a bit mask at a reduced scale, otherwise the outline itself. The pass
// stays open until endLoadAlphas.
void REGION::initForLoadAlphas(int32_t scale_factor)
{
    CALL_GUARD guard;
    const char where[] = "REGION::initForLoadAlphas( int )";
    if (loadInitialised)
        endLoadAlphas(scale_factor);
    const int32_t scale = scale_factor < 1 ? 1 : scale_factor;
    GEOM_COMP *outline = viewShape();
    // Set before anything is allocated, so that endLoadAlphas or the destructor cleans up a pass
    // that got only part of the way. Without an outline the pass is open but has no load shape,
    // and _loadAlphas then does nothing.
    loadInitialised = TRUE;
    if (outline == nullptr)
        return;
    PIX_MAP *map_outline = dynamic_cast<PIX_MAP *>(outline);
    if (softness > 0 && map_outline == nullptr) {
        scratchMap = new (std::nothrow) PIX_MAP(static_cast<OP_RASTER_MGR *>(nullptr));
        if (scratchMap == nullptr) {
            reportOutOfMemory(where);
        } else {
            // The mask is drawn at the reduced size straight away, so the soft edge later works on
            // the smaller bitmap.
            _viewPixMap(scratchMap, scale);
            loadShape = scratchMap;
        }
    } else {
        if (softness < 0)
            softness = 0;
        // The outline is borrowed, not copied, so it must not be replaced or deleted while the
        // pass is open.
        loadShape = outline;
    }
    if (!errorPending() && map_outline != nullptr && scale != 1) {
        // Scaled once for the pass, not per tile.
        outline->duplicate(&scaledOutline);
        if (!errorPending() && scaledOutline != nullptr) {
            // The duplicate is scaled, so the region's own mask keeps its full resolution.
            scaledOutline->scale(1.0f / float(scale), 1.0f / float(scale), FLOAT_POINT(0, 0));
            loadShape = scaledOutline;
        }
    }
    if (!errorPending() && loadShape != nullptr)
        loadShape->initForLoadInterior(scale);
    if (REGION_SPREAD *spread = viewOpacitySpread(); spread != nullptr && !errorPending())
        spread->initForLoadAlphas(scale);
    // A failed start closes the pass at once, inside a nested level so that the error stays
    // pending for the caller.
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        endLoadAlphas(scale);
    }
}

void REGION::endLoadAlphas(int32_t)
{
    CALL_GUARD guard;
    // The load is closed while its shape still exists, before the deletions below. loadShape
    // itself is not deleted, since it is just another name for the outline, the scaled duplicate
    // or the scratch mask.
    if (loadShape != nullptr)
        loadShape->endLoadInterior();
    if (REGION_SPREAD *spread = viewOpacitySpread())
        spread->endLoadAlphas();
    delete scaledOutline;
    scaledOutline = nullptr;
    delete scratchMap;
    scratchMap = nullptr;
    // With the pointers null and the flag cleared, a second call finds no shape to close or
    // delete, which happens when loadAlphas cleans up after a failed start.
    loadShape = nullptr;
    loadInitialised = FALSE;
}

// Fills one buffer laid over buffer_box, limited to clip, which the callers have already cut to
// that box. The interior comes first, because the spread then works on the alphas found in the
// buffer.
void REGION::_loadAlphas(unsigned char *buffer, const BBOX &buffer_box, const BBOX &clip, int32_t scale_factor)
{
    CALL_GUARD guard;
    if (loadShape == nullptr)
        return;
    loadShape->setInteriorBBox(clip);
    char *bytes = reinterpret_cast<char *>(buffer);
    // The unreduced softness and the scale factor are passed together, so fitting the edge to the
    // reduced scale is left to the load shape.
    if (softness > 0)
        loadShape->loadInteriorWithSoftEdge(OTYPE_MASK, bytes, buffer_box, softness, FALSE, scale_factor);
    else
        loadShape->loadInterior(OTYPE_MASK, bytes, buffer_box, scale_factor);
    if (REGION_SPREAD *spread = viewOpacitySpread(); spread != nullptr && !errorPending())
        spread->applyOpacities(buffer, buffer_box);
}

void REGION::loadAlphasInBuffer(unsigned char *buffer, const BBOX &buffer_box, const BBOX &clip,
                                int32_t scale_factor)
{
    // The affected box is used as last worked out, without refreshing it. Where nothing overlaps,
    // the buffer is left untouched, so the caller has to clear it beforehand. The lens mask is not
    // applied on this path; loadTiles does that.
    const BBOX within = overlapOf(overlapOf(viewIntAffectedBBox(), clip), buffer_box);
    if (within.isEmpty() || buffer_box.isEmpty())
        return;
    _loadAlphas(buffer, buffer_box, within, scale_factor);
}

// ---------------------------------------------------------------------------
// Into a store

void REGION::loadAlphas(PIX_STORE *store, unsigned char *buffer, int64_t buffer_bytes, const BBOX &box,
                        Boolean combine, const LONG_POINT *offset)
{
    CALL_GUARD guard;
    if (store == nullptr || buffer == nullptr) {
        reportInvalidInvocation(WHERE_LOAD_ALPHAS);
        return;
    }
    uint32_t tile_width = 0, tile_height = 0;
    store->viewTileSize(&tile_width, &tile_height);
    // The product is made in 64 bits: a tile of 65536 by 65536 would come to 0 in 32 bits and let
    // a tiny buffer through.
    if (buffer_bytes < int64_t(tile_width) * int64_t(tile_height)) {
        reportInvalidInvocation(WHERE_LOAD_ALPHAS);
        return;
    }
    updateAffectedBBox();
    // Still in the region's coordinates. An empty overlap returns before a pass is opened, so
    // there is nothing to clean up.
    BBOX clip = overlapOf(viewIntAffectedBBox(), box);
    if (clip.isEmpty())
        return;
    const int32_t scale = store->scaleFactor() < 1 ? 1 : store->scaleFactor();
    initForLoadAlphas(scale);
    REGION_LENS_MASK *mask = viewLensMask();
    if (mask != nullptr && !errorPending()) {
        BBOX first_tile;
        store->viewTileBBox(0, 0, first_tile);
        mask->initForLoadAlphas(first_tile, scale);
    }
    if (!errorPending()) {
        // From here on the clip box is in store coordinates. With an offset of 10 across, a region
        // from 100 to 199 lands at 90 to 189 in the store.
        if (offset != nullptr)
            clip = alphaMovedBy(clip, -offset->x, -offset->y);
        const Boolean unite = combine || (viewStoredSoftness() != 0 && viewOpacitySpread() != nullptr);
        loadTiles(store, buffer, clip, unite, offset, scale);
    }
    // Reached after success and failure alike, so the region's pass and the mask's are both
    // closed; the nested level keeps an error pending for the caller.
    NESTED_LEVEL cleanup;
    endLoadAlphas(scale);
    if (mask != nullptr)
        mask->endLoadAlphas();
}

// Goes through the tiles that meet the clip box, which is in store coordinates. For each one it
// loads the alphas into the buffer, applies the lens mask, and then writes the result to the tile.
void REGION::loadTiles(PIX_STORE *store, unsigned char *buffer, const BBOX &clip, Boolean unite,
                       const LONG_POINT *offset, int32_t scale)
{
    const size_t tile_bytes = [&] {
        uint32_t w = 0, h = 0;
        store->viewTileSize(&w, &h);
        return size_t(w) * size_t(h);
    }();
    std::vector<unsigned char> tile_pixels;
    REGION_LENS_MASK *mask = viewLensMask();
    // Last lies before first, so the loops do nothing if the store leaves the range unset.
    int32_t first_row = 0, first_col = 0, last_row = -1, last_col = -1;
    store->viewTileRange(clip, &first_row, &first_col, &last_row, &last_col);
    for (int32_t row = first_row; row <= last_row && !errorPending(); ++row) {
        for (int32_t col = first_col; col <= last_col && !errorPending(); ++col) {
            BBOX tile_box;
            store->viewTileBBox(row, col, tile_box);
            BBOX within = overlapOf(clip, tile_box);
            if (within.isEmpty())
                continue;
            // The buffer is shared by the tiles, so what the previous one left has to go before
            // the next is loaded.
            std::memset(buffer, 0, tile_bytes);
            BBOX region_tile = tile_box, region_within = within;
            if (offset != nullptr) {
                // The region loads in its own coordinates, so the offset is added back. With 10
                // across, a tile from 0 to 127 becomes 10 to 137; the buffer layout is the same,
                // since both boxes move together.
                region_tile = alphaMovedBy(tile_box, offset->x, offset->y);
                region_within = alphaMovedBy(within, offset->x, offset->y);
            }
            _loadAlphas(buffer, region_tile, region_within, scale);
            if (mask != nullptr && !errorPending())
                mask->applyAlphas(buffer, region_tile, region_within);
            if (errorPending())
                return;
            TILE *tile = nullptr;
            // The tile is opened only after the alphas are ready, so an error in loading or
            // masking returns with no tile held. The releaseTile below has to match this call.
            store->editTile(row, col, &tile);
            if (errorPending() || tile == nullptr)
                return;
            // The tile's bytes over the clip box, in rows of stored pixels;
            // the buffer is laid over the whole tile box.
            const int32_t stride = (tile_box.right - tile_box.left + scale) / scale;
            // Boxes are in full-size pixels with both edges included, while buffer and tile hold
            // one byte per scaled pixel. At a scale of 4, 8 to 20 gives (12 + 4) / 4 = 4 bytes,
            // and a tile from 0 to 511 has a stride of 128.
            const int32_t width = (within.right - within.left + scale) / scale;
            const int32_t height = (within.bottom - within.top + scale) / scale;
            tile_pixels.resize(size_t(width) * size_t(height));
            // With TRUE the tile's bytes are read into tile_pixels; the call after the loops
            // passes FALSE and writes them back. Without uniting the read is not needed, because
            // the loops overwrite the whole array.
            if (unite)
                tile->copyOwnPixels(within, tile_pixels.data(), TRUE);
            for (int32_t y = 0; y < height; ++y) {
                // The buffer covers the whole tile while tile_pixels covers just the clipped part,
                // so the source starts further in. At a scale of 4, a part that begins 8 pixels
                // right of the tile's edge starts at column 2.
                const unsigned char *source = buffer + size_t((within.top - tile_box.top) / scale + y) * size_t(stride) +
                                              size_t((within.left - tile_box.left) / scale);
                unsigned char *target = tile_pixels.data() + size_t(y) * size_t(width);
                // Uniting 128 with 128 gives 128 + 127 * 128 / 255 = 191, and a source of 0 leaves
                // the stored byte as it was. Replacing writes that 0 as well, so the box is
                // cleared where the region has no alpha.
                for (int32_t x = 0; x < width; ++x)
                    target[x] = unite ? uniteAlphas(source[x], target[x]) : source[x];
            }
            tile->copyOwnPixels(within, tile_pixels.data(), FALSE);
            store->releaseTile(tile);
        }
    }
}
