/*
 * Implements a layer that holds an ordered list of graphics, a second list of the lenses among
 * them, a background colour and a pixel store, and keeps track of which area has to be replayed.
 * Changes enter as a damage box: spreadDamageForward carries it through the graphics and adds it
 * to the replay region, spreadDamageBackward then settles the clip box from the last graphic to
 * the first, and replayOn passes the layer to the replay picture. Damage met while replay is
 * suspended or fast is also kept in the body for a later replayOn. The layer owns its lists,
 * colour and store, but not the graphics. The closing functions reach the current layer and the
 * picture box through a file's root object.
 */
#include "picture/objects/op_layer.h"

#include <cstring>
#include <new>
#include <vector>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_linked_list.h"
#include "foundation/pers_object_file.h"
#include "foundation/pers_types.h"
#include "kernels/otype.h"
#include "picture/objects/box_union.h"
#include "picture/objects/lens.h"
#include "picture/objects/picture_root.h"
#include "picture/objects/replay_picture.h"
#include "picture/objects/rtop.h"
#include "pixels/color.h"
#include "pixels/fast_raster.h"
#include "pixels/scratch_manager.h"
#include "pixels/tile.h"

namespace {

PERS_TYPE_REGISTRAR layerRegistrar(OP_LAYER_TYPE, buildPersObject<OP_LAYER>);
PERS_TYPE_REGISTRAR layerListRegistrar(OP_LAYER_LIST_TYPE, buildPersObject<OP_LAYER_LIST>);
PERS_TYPE_REGISTRAR listOfLayerListRegistrar(LIST_OF_OP_LAYER_LIST_TYPE, buildPersObject<LIST_OF_OP_LAYER_LIST>);

// Slots 6 to 8 hold objects that the layer owns and deletes. Slot 9 only points at a graphic that
// is already in the list, so the destructor's loop stops before it.
constexpr int32_t SLOT_GRAPHICS = 6;
constexpr int32_t SLOT_LENSES = 7;
constexpr int32_t SLOT_COLOR = 8;
constexpr int32_t SLOT_FREEZE_MARKER = 9;

const char WHERE_FILE_CONSTRUCTOR[] = "OP_LAYER::OP_LAYER( ImplConstr )";
const char WHERE_TYPE_CONSTRUCTOR[] =
    "OP_LAYER::OP_LAYER( Otype pix_type, const BBOX& bounder_bbox,                         ImplConstr )";
const char WHERE_OP_LAYER_DUPLICATE[] = "OP_LAYER::duplicate(OP_RASTER_MGR *op_raster_mgr_ptr, \t\t\t"
                               "                        GRAPHIC    **dup_graphic_ptr_ptr )";
const char WHERE_CURR_STORE[] =
    "OP_LAYER::viewCurrPixStore( PIX_STORE **store_ptr_ptr, long sc_fact, Boolean *is_new_ptr )";
const char WHERE_CONVERT[] = "OP_LAYER::convertPixelTypeTo( const Otype pixelType )";
const char WHERE_INTERPOLATE[] = "OP_LAYER::interpolateObjects( )";

constexpr int32_t ERR_UNKNOWN_GRAPHIC = -51004;
// The clean-up value a frozen graphic's cache passes to its store.
constexpr int32_t FREEZE_CLEANUP_VALUE = 100;
// Closing a store completely stops here: a damaged count cannot loop.
constexpr int32_t MAX_CLOSES = 1 << 16;

BBOX opLayerEmptyBox()
{
    BBOX box;
    box.makeEmpty();
    return box;
}

} // namespace

OP_LAYER::OP_LAYER(const ImplConstr &args) : GRAPHIC(args)
{
    CALL_GUARD guard;
    replayRoiBBox.makeEmpty();
    replayClipBBox.makeEmpty();
    if (errorPending() || body == nullptr)
        return;
    if (file != nullptr) {
        upgradeLevel(OP_LAYER_TYPE, OP_LAYER_BODY, OP_LAYER_REF_SLOTS);
        // As with a lens, a stored body may be up to four bytes short. The reference count has no
        // such allowance, because the slots are read by number.
        if (storedBodyLength + 4 < OP_LAYER_BODY || refCount < OP_LAYER_REF_SLOTS) {
            reportError(ERR_DAMAGED_OBJECT, "An op layer is too small for its kind", WHERE_FILE_CONSTRUCTOR);
            markBroken();
            return;
        }
        // Only notes that the graphics' flags are due. The first call of viewGraphicList or
        // viewFreezeMarker sets them, so the constructor does not have to walk the list.
        frozenFlagsPending = viewRef(SLOT_FREEZE_MARKER) != nullptr ? TRUE : FALSE;
        setUpTransient();
        return;
    }
    makeParts(OTYPE_RGBA, opLayerEmptyBox(), WHERE_FILE_CONSTRUCTOR);
}

OP_LAYER::OP_LAYER(Otype pix_type, const BBOX &bounder_bbox, const ImplConstr &args) : GRAPHIC(args)
{
    CALL_GUARD guard;
    replayRoiBBox.makeEmpty();
    replayClipBBox.makeEmpty();
    if (errorPending() || body == nullptr)
        return;
    if (file != nullptr) {
        upgradeLevel(OP_LAYER_TYPE, OP_LAYER_BODY, OP_LAYER_REF_SLOTS);
        setUpTransient();
        return;
    }
    makeParts(pix_type, bounder_bbox, WHERE_TYPE_CONSTRUCTOR);
}

// Gives the fields that live only in memory their starting values. With upToDate false and no
// store, the layer starts out as one still to be replayed.
void OP_LAYER::setUpTransient()
{
    upToDate = FALSE;
    inReplay = FALSE;
    currPixStore = nullptr;
    replayRoiBBox.makeEmpty();
    replayClipBBox.makeEmpty();
    fullScale = TRUE;
}

// The lists and the colour of a new layer; when one cannot be made, none
// is kept.
void OP_LAYER::makeParts(Otype pix_type, const BBOX &bounds, const char *where)
{
    if (storedBodyLength + 4 < OP_LAYER_BODY || refCount < OP_LAYER_REF_SLOTS) {
        reportError(ERR_DAMAGED_OBJECT, "An op layer is too small for its kind", where);
        markBroken();
        return;
    }
    // Emptied before anything is allocated, so a failure below leaves no slot holding a stale
    // reference for the destructor to delete.
    for (int32_t slot = SLOT_GRAPHICS; slot <= SLOT_FREEZE_MARKER; ++slot)
        setRef(slot, nullptr);
    putFloat(body, OP_LAYER_UNUSED_FLOAT, 0.0f);
    body[OP_LAYER_UNUSED_BYTE] = 0;
    body[146] = 0;
    body[147] = 0;
    GRAPHIC_LIST *graphics = new (std::nothrow) GRAPHIC_LIST(GRAPHIC_LIST::newArgs());
    // Each part is made only if the one before it exists. After a failure the remaining pointers
    // are null, and deleting null does nothing, so one clean-up serves each case.
    LENS_LIST *lenses = graphics != nullptr ? new (std::nothrow) LENS_LIST(LENS_LIST::newArgs()) : nullptr;
    COLOR *color = lenses != nullptr ? makeBlackColor(pix_type, where) : nullptr;
    if (graphics == nullptr || lenses == nullptr || color == nullptr || errorPending()) {
        // makeBlackColor reports its own failure, so memory is reported here only when no error is
        // pending yet.
        if (!errorPending())
            reportOutOfMemory(where);
        NESTED_LEVEL cleanup;
        delete graphics;
        delete lenses;
        delete color;
        markBroken();
        return;
    }
    setRef(SLOT_GRAPHICS, graphics);
    setRef(SLOT_LENSES, lenses);
    setRef(SLOT_COLOR, color);
    putLayerBox(OP_LAYER_BOUNDS, bounds.isEmpty() ? opLayerEmptyBox() : bounds);
    putLayerBox(OP_LAYER_PENDING_DAMAGE, opLayerEmptyBox());
    putLayerBox(OP_LAYER_FAST_DAMAGE, opLayerEmptyBox());
    // A non-zero mode makes spreadDamageBackward start from the layer's own replay region, and
    // lets spreadDamageForward pass over the graphics when it is given no starting graphic.
    body[OP_LAYER_DAMAGE_MODE] = 1;
    setUpTransient();
}

// Returns a new colour with its components at 0, which the caller owns until it puts it in a slot.
// CMYKA and GRAYA get their own classes, and any other type falls back to RGB. Null comes back
// only after the shortage has been reported.
COLOR *OP_LAYER::makeBlackColor(Otype pix_type, const char *where)
{
    COLOR *color = nullptr;
    if (pix_type == OTYPE_CMYKA) {
        CMYK_COLOR *cmyk = new (std::nothrow) CMYK_COLOR(newPersArgs(CMYK_COLOR_TYPE, CMYK_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        if (cmyk != nullptr)
            cmyk->setCMYK(0.0f, 0.0f, 0.0f, 0.0f);
        color = cmyk;
    } else if (pix_type == OTYPE_GRAYA) {
        GRAY_COLOR *gray = new (std::nothrow) GRAY_COLOR(newPersArgs(GRAY_COLOR_TYPE, GRAY_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        if (gray != nullptr)
            gray->setGray(0.0f);
        color = gray;
    } else {
        RGB_COLOR *rgb = new (std::nothrow) RGB_COLOR(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        if (rgb != nullptr)
            rgb->setRGB(0.0f, 0.0f, 0.0f);
        color = rgb;
    }
    if (color == nullptr)
        reportOutOfMemory(where);
    return color;
}

OP_LAYER::~OP_LAYER()
{
    CALL_GUARD guard;
    NESTED_LEVEL cleanup;
    // Comes before the early return because the store is no object of the file: it has to go even
    // when the file is unloading.
    dropCurrPixStore();
    if (isUnloading() || refCount < SLOT_COLOR || body == nullptr)
        return;
    for (int32_t slot = SLOT_GRAPHICS; slot <= SLOT_COLOR; ++slot) {
        PERS_OBJECT *owned = viewRef(slot);
        // The slot is cleared before the delete, so the layer never refers to an object that is
        // already gone.
        setRef(slot, nullptr);
        if (!isPersObjectRef(owned))
            continue;
        // The lists hold the graphics only by reference: their links go,
        // the graphics stay with the object file.
        if (PERS_LINKED_LIST *list = dynamic_cast<PERS_LINKED_LIST *>(owned))
            list->removeAll();
        delete owned;
    }
}

void OP_LAYER::dropCurrPixStore()
{
    discardPixStore(currPixStore);
    currPixStore = nullptr;
}

void OP_LAYER::discardPixStore(FAST_RASTER *store)
{
    if (store == nullptr)
        return;
    NESTED_LEVEL cleanup;
    // The manager drops the store from its temporary stores before the store is closed and
    // deleted, so it is not left with a pointer to freed memory.
    if (SCRATCH_MANAGER *manager = SCRATCH_MANAGER::ofSession())
        manager->removeTmpStore(store);
    for (int32_t i = 0; i < MAX_CLOSES && store->viewOpenCount() > 0; ++i)
        store->close(FALSE);
    delete store;
}

// Hands the store over to the caller, who must give it back through putCurrPixStore or discard it.
// Until then the layer has none, and viewCurrPixStore would make a new one.
FAST_RASTER *OP_LAYER::takeCurrPixStore()
{
    FAST_RASTER *store = currPixStore;
    currPixStore = nullptr;
    return store;
}

void OP_LAYER::putCurrPixStore(FAST_RASTER *store, Boolean up_to_date)
{
    // Putting back the store the layer already holds must not discard it, so the old one goes only
    // when it is a different one. From here on the layer owns the new store.
    if (store != currPixStore)
        dropCurrPixStore();
    currPixStore = store;
    upToDate = up_to_date;
}

// ---- Fields.

void OP_LAYER::putLayerBox(int32_t offset, const BBOX &box)
{
    // The fields lie in the order top, left, right, bottom, four bytes each. getLayerBox reads
    // them in the same order, so the two have to change together.
    putInt32(body, size_t(offset), box.top);
    putInt32(body, size_t(offset) + 4, box.left);
    putInt32(body, size_t(offset) + 8, box.right);
    putInt32(body, size_t(offset) + 12, box.bottom);
}

void OP_LAYER::getLayerBox(int32_t offset, BBOX &box) const
{
    box = BBOX(getInt32(body, size_t(offset)), getInt32(body, size_t(offset) + 4), getInt32(body, size_t(offset) + 8),
               getInt32(body, size_t(offset) + 12));
}

void OP_LAYER::uniteLayerBox(int32_t offset, const BBOX &box)
{
    // The body holds plain bytes, so the box is read out, widened and written back as a whole.
    BBOX sum;
    getLayerBox(offset, sum);
    uniteBox(sum, box);
    putLayerBox(offset, sum);
}

void OP_LAYER::viewBounderBBox(BBOX &box) const { getLayerBox(OP_LAYER_BOUNDS, box); }
void OP_LAYER::setBounderBBox(const BBOX &box) { putLayerBox(OP_LAYER_BOUNDS, box.isEmpty() ? opLayerEmptyBox() : box); }
void OP_LAYER::viewPendingDamageBBox(BBOX &box) const { getLayerBox(OP_LAYER_PENDING_DAMAGE, box); }
void OP_LAYER::viewFastDamageBBox(BBOX &box) const { getLayerBox(OP_LAYER_FAST_DAMAGE, box); }
uint8_t OP_LAYER::viewDamageMode() const { return body[OP_LAYER_DAMAGE_MODE]; }

void OP_LAYER::clearReplayBoxes()
{
    replayRoiBBox.makeEmpty();
    replayClipBBox.makeEmpty();
}

void OP_LAYER::viewGraphicList(GRAPHIC_LIST **list_ptr)
{
    PERS_OBJECT *object = refCount >= SLOT_GRAPHICS ? viewRef(SLOT_GRAPHICS) : nullptr;
    *list_ptr = isPersObjectRef(object) ? dynamic_cast<GRAPHIC_LIST *>(object) : nullptr;
    // Restores the flags still due from loading, once, before a caller can see the graphics with
    // their flags unset.
    if (*list_ptr != nullptr && frozenFlagsPending)
        restoreFrozenFlags();
}

void OP_LAYER::viewLensList(LENS_LIST **list_ptr)
{
    PERS_OBJECT *object = refCount >= SLOT_LENSES ? viewRef(SLOT_LENSES) : nullptr;
    *list_ptr = isPersObjectRef(object) ? dynamic_cast<LENS_LIST *>(object) : nullptr;
}

void OP_LAYER::viewBackgroundColor(COLOR **color_ptr) const
{
    PERS_OBJECT *object = refCount >= SLOT_COLOR ? viewRef(SLOT_COLOR) : nullptr;
    *color_ptr = isPersObjectRef(object) ? dynamic_cast<COLOR *>(object) : nullptr;
}

Otype OP_LAYER::viewPixelType() const
{
    COLOR *color = nullptr;
    viewBackgroundColor(&color);
    // Returns 0 for a layer without a colour. viewCurrPixStore takes that as RGBA.
    return color != nullptr ? color->viewModel() : 0;
}

void OP_LAYER::convertPixelTypeTo(Otype pixel_type)
{
    CALL_GUARD guard;
    COLOR *old = nullptr;
    viewBackgroundColor(&old);
    // A layer already of this type keeps its colour object and the colour in it. Otherwise the old
    // colour is not converted: a fresh one with its components at 0 takes its place.
    if (old != nullptr && old->viewModel() == pixel_type)
        return;
    // Detached before it is deleted. If no new colour can be made, the slot stays null and
    // viewPixelType returns 0.
    setRef(SLOT_COLOR, nullptr);
    {
        NESTED_LEVEL cleanup;
        delete old;
    }
    COLOR *color = makeBlackColor(pixel_type, WHERE_CONVERT);
    if (color != nullptr)
        setRef(SLOT_COLOR, color);
}

// Calls fn on each graphic until fn returns false or an error is pending. The error test is part
// of both loops, so a callback that returns true regardless still stops at a failure. A missing
// list means no calls and no error.
void OP_LAYER::forEachGraphic(const std::function<bool(GRAPHIC *)> &fn, Boolean backward)
{
    CALL_GUARD guard;
    GRAPHIC_LIST *list = nullptr;
    viewGraphicList(&list);
    if (list == nullptr)
        return;
    // The list has a single current position. Saving it lets a callback, or a caller in the middle
    // of its own walk, go through the same list without losing its place.
    list->pushPosition();
    // A stored list links forward only: a backward walk takes the graphics
    // in order first rather than seeking each predecessor.
    std::vector<GRAPHIC *> graphics;
    GRAPHIC *graphic = nullptr;
    Boolean found = FALSE;
    for (list->viewFirst(&graphic, &found); found && !errorPending(); list->viewNext(&graphic, &found)) {
        // A layer is itself a graphic, so a damaged list could name the layer. Calling fn on it
        // would lead many of these methods back into this walk without end.
        if (graphic == nullptr || graphic == this) {
            reportError(ERR_DAMAGED_OBJECT, "The graphic list of an op layer holds something else",
                        "OP_LAYER::forEachGraphic( )");
            break;
        }
        if (backward)
            graphics.push_back(graphic);
        else if (!fn(graphic))
            break;
    }
    // The backward calls start only after the whole list has been collected. If collecting met a
    // damaged entry, the pending error keeps fn from being called at all.
    if (backward)
        for (auto member = graphics.rbegin(); member != graphics.rend() && !errorPending(); ++member)
            if (!fn(*member))
                break;
    NESTED_LEVEL restore;
    list->popPosition();
}

// ---- Freeze marker.

void OP_LAYER::restoreFrozenFlags()
{
    // Has to be cleared first: forEachGraphic calls viewGraphicList, which would call this method
    // again for as long as the flag is set.
    frozenFlagsPending = FALSE;
    PERS_OBJECT *marker = viewRef(SLOT_FREEZE_MARKER);
    if (!isPersObjectRef(marker))
        return;
    forEachGraphic([marker](GRAPHIC *graphic) {
        graphic->setFrozen(TRUE);
        // The marker is the last frozen graphic. With A, B, C, D in the list and C as the marker,
        // A, B and C are frozen and D is not.
        return graphic != marker;
    });
    setFrozen(TRUE);
}

void OP_LAYER::setFreezeMarker(GRAPHIC *marker, Boolean clean_up)
{
    CALL_GUARD guard;
    // A null marker is the request to unfreeze.
    if (marker == nullptr) {
        clearFreezeMarker();
        return;
    }
    forEachGraphic([&](GRAPHIC *graphic) {
        graphic->setFrozen(TRUE);
        if (clean_up && graphic->isCacheValid())
            graphic->releaseCacheUndo(FREEZE_CLEANUP_VALUE);
        return graphic != marker && !errorPending();
    });
    // The marker is stored only after a walk without errors, so a failure part way leaves the
    // earlier marker in its slot.
    if (errorPending())
        return;
    setRef(SLOT_FREEZE_MARKER, marker);
    setFrozen(TRUE);
}

void OP_LAYER::clearFreezeMarker()
{
    CALL_GUARD guard;
    GRAPHIC *marker = nullptr;
    viewFreezeMarker(&marker);
    forEachGraphic([marker](GRAPHIC *graphic) {
        graphic->setFrozen(FALSE);
        // With no marker, no graphic equals null, so the walk goes to the end of the list and
        // unfreezes them all.
        return graphic != marker;
    });
    body[OP_LAYER_UNUSED_BYTE] = 0;
    setRef(SLOT_FREEZE_MARKER, nullptr);
    setFrozen(FALSE);
}

void OP_LAYER::viewFreezeMarker(GRAPHIC **graphic_ptr)
{
    if (frozenFlagsPending)
        restoreFrozenFlags();
    PERS_OBJECT *object = refCount >= SLOT_FREEZE_MARKER ? viewRef(SLOT_FREEZE_MARKER) : nullptr;
    *graphic_ptr = isPersObjectRef(object) ? dynamic_cast<GRAPHIC *>(object) : nullptr;
}

// ---- Pixel store.

void OP_LAYER::viewCurrPixStore(PIX_STORE **store_ptr, int32_t zoom_factor, Boolean *is_new_ptr,
                                PIX_STORE *picture_store)
{
    CALL_GUARD guard;
    *store_ptr = nullptr;
    // A store at hand is returned whatever zoom factor is asked for. setZoomFactor is what drops a
    // store of the wrong zoom, so it has to be called before this when the zoom changes.
    if (currPixStore != nullptr) {
        if (currPixStore->viewOpenCount() == 0)
            currPixStore->open(FALSE);
        if (is_new_ptr != nullptr)
            *is_new_ptr = FALSE;
        *store_ptr = currPixStore;
        return;
    }
    FAST_RASTER *store = new (std::nothrow) FAST_RASTER();
    if (store == nullptr) {
        reportOutOfMemory(WHERE_CURR_STORE);
        return;
    }
    // A store at the size of bounds other than the picture box would lay the
    // layer's pixels over the wrong ones of the picture (a store's pixels
    // start at (0, 0)), in tiles of another grid than the working store's.
    BBOX bounds;
    uint32_t tile_width = 0, tile_height = 0;
    if (picture_store != nullptr) {
        picture_store->viewBBox(bounds);
        if (!bounds.isEmpty())
            picture_store->viewTileSize(&tile_width, &tile_height);
    }
    // Reached when no picture store was passed or its box is empty. The tile sizes are then still
    // 0, and the layer's own bounds give the size.
    if (bounds.isEmpty())
        viewBounderBBox(bounds);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete store;
        return;
    }
    // Empty bounds give a 0 by 0 store: one that is never created.
    if (!bounds.isEmpty()) {
        COLOR *color = nullptr;
        viewBackgroundColor(&color);
        const Otype type = viewPixelType();
        // Boxes include their right and bottom edges, hence the + 1: columns 0 to 639 make a width
        // of 640. The difference is taken in 64 bits so that far-apart edges cannot overflow.
        store->createWithBackground(uint32_t(int64_t(bounds.right) - bounds.left + 1),
                                    uint32_t(int64_t(bounds.bottom) - bounds.top + 1), type != 0 ? type : OTYPE_RGBA,
                                    0.0f, color, tile_width, tile_height, zoom_factor < 1 ? 1 : zoom_factor, 255);
        if (errorPending()) {
            NESTED_LEVEL cleanup;
            delete store;
            return;
        }
    }
    currPixStore = store;
    // Kept as it was passed, not raised to 1 as it is for the store. setZoomFactor treats a stored
    // 0 as full scale.
    storeZoomFactor = zoom_factor;
    if (is_new_ptr != nullptr)
        *is_new_ptr = TRUE;
    *store_ptr = store;
}

// Rewrites the first byte of each pixel in the box: 0 where the other bytes equal the background
// colour, 255 elsewhere. With background bytes 0, 0, 0 after the first, a pixel 200, 0, 0, 0
// becomes 0, 0, 0, 0, and 200, 9, 0, 0 becomes 255, 9, 0, 0.
void OP_LAYER::keyOutBackground(PIX_STORE *store, const BBOX &box)
{
    CALL_GUARD guard;
    COLOR *color = nullptr;
    viewBackgroundColor(&color);
    if (store == nullptr || color == nullptr)
        return;
    // The last row and column start below the first, so if the call leaves them alone the loops do
    // not run.
    int32_t first_row = 0, first_col = 0, last_row = -1, last_col = -1;
    store->viewTileRange(box, &first_row, &first_col, &last_row, &last_col);
    std::vector<char> buffer;
    for (int32_t row = first_row; row <= last_row && !errorPending(); ++row) {
        for (int32_t col = first_col; col <= last_col && !errorPending(); ++col) {
            TILE *tile = nullptr;
            store->editTile(row, col, &tile);
            if (errorPending() || tile == nullptr)
                return;
            const Otype type = tile->viewPixelType();
            const int32_t bytes = pixBytesPerPixel[type];
            char *key = nullptr;
            // The colour is asked for in each tile's own pixel type, so that its bytes can be
            // compared directly with the pixels read below.
            color->viewValue(type, &key);
            BBOX tile_box;
            tile->viewBBox(&tile_box);
            const BBOX part = sharedBox(tile_box, box);
            // Only the part of the tile inside the box is touched. A one-byte pixel has nothing
            // after its first byte to compare, so such tiles are left alone.
            if (!errorPending() && !part.isEmpty() && bytes > 1) {
                const size_t count = size_t(int64_t(part.right) - part.left + 1) * size_t(int64_t(part.bottom) - part.top + 1);
                buffer.assign(count * size_t(bytes), 0);
                tile->readPixelBuffer(type, part, buffer.data(), FALSE);
                for (size_t i = 0; i < count && !errorPending(); ++i) {
                    char *pixel = buffer.data() + i * size_t(bytes);
                    pixel[0] = char(std::memcmp(pixel + 1, key + 1, size_t(bytes - 1)) == 0 ? 0 : 255);
                }
                if (!errorPending())
                    tile->writePixelBuffer(type, part, buffer.data(), FALSE);
            }
            // An obtained tile is released even when reading or writing it failed. The loops test
            // for the error only after that.
            NESTED_LEVEL release;
            store->releaseTile(tile);
        }
    }
}

// ---- Replay state.

void OP_LAYER::viewOpBBox(PICTURE *picture, BBOX &box)
{
    CALL_GUARD guard;
    box.makeEmpty();
    forEachGraphic([&](GRAPHIC *graphic) {
        BBOX graphic_box;
        graphic->viewOpBBox(picture, graphic_box);
        uniteBox(box, graphic_box);
        return !errorPending();
    });
    // The current clip box is always part of the result, so the answer covers area already waiting
    // for replay as well as the graphics' own boxes.
    uniteBox(box, replayClipBBox);
}

void OP_LAYER::resetReplayBoxes(PICTURE *picture)
{
    CALL_GUARD guard;
    REPLAY_PICTURE *replay = replayPictureOf(picture);
    BBOX covered;
    // The layer with ordinal 0 takes the box of the op layers together. Any other layer, or one
    // without a replay picture, covers only its own graphics.
    if (replay != nullptr && replay->viewOpLayerOrdinal(this) == 0)
        replay->viewOpLayersBBox(covered);
    else
        viewOpBBox(picture, covered);
    if (errorPending())
        return;
    // While replay is suspended the area is only noted in the body and the replay boxes stay as
    // they are. A later replayOn picks it up from there.
    if (replay != nullptr && replay->isSuspended()) {
        putLayerBox(OP_LAYER_PENDING_DAMAGE, covered);
        return;
    }
    BBOX bounds;
    viewBounderBBox(bounds);
    // Only the replay region is cut to the layer's bounds. The clip box keeps the full covered
    // area.
    replayRoiBBox = sharedBox(covered, bounds);
    replayClipBBox = covered;
}

void OP_LAYER::replayOn(PICTURE *picture)
{
    CALL_GUARD guard;
    if (isReplayed() || inReplay)
        return;
    REPLAY_PICTURE *replay = replayPictureOf(picture);
    if (replay == nullptr) {
        reportInvalidInvocation("OP_LAYER::replayOn( PICTURE * )");
        return;
    }
    // Set for the length of the replay, so a nested call for the same layer returns at the test
    // above. It is cleared before the error check, since otherwise a failed replay would block
    // each later one.
    inReplay = TRUE;
    BBOX pending;
    viewPendingDamageBBox(pending);
    // Moves damage saved during suspension into the replay boxes and empties the saved box, so
    // that it is counted once.
    if (!pending.isEmpty()) {
        uniteBox(replayRoiBBox, pending);
        uniteBox(replayClipBBox, pending);
        putLayerBox(OP_LAYER_PENDING_DAMAGE, opLayerEmptyBox());
    }
    const Boolean fast = replay->isInFastMode();
    if (!fast) {
        // Two empty boxes mean that no damage was recorded for a layer not yet up to date, so the
        // whole covered area is taken instead.
        if (replayRoiBBox.isEmpty() && replayClipBBox.isEmpty())
            resetReplayBoxes(picture);
        BBOX fast_damage;
        viewFastDamageBBox(fast_damage);
        uniteBox(replayRoiBBox, fast_damage);
        uniteBox(replayClipBBox, fast_damage);
        putLayerBox(OP_LAYER_FAST_DAMAGE, opLayerEmptyBox());
    } else if (fullScale) {
        // A fast replay at full scale notes its region as still owed. The next replay outside fast
        // mode adds that region to its boxes and empties the note.
        uniteLayerBox(OP_LAYER_FAST_DAMAGE, replayRoiBBox);
        if (replayRoiBBox.isEmpty() && replayClipBBox.isEmpty())
            resetReplayBoxes(picture);
    }
    if (!errorPending())
        replay->replayOpLayer(this);
    inReplay = FALSE;
    // After a failure upToDate is not set and the boxes are not cleared, so the layer does not
    // pass for a replayed one.
    if (errorPending())
        return;
    clearReplayBoxes();
    upToDate = TRUE;
    fullScale = TRUE;
}

int32_t OP_LAYER::countReplaySteps()
{
    CALL_GUARD guard;
    int32_t steps = 0;
    forEachGraphic([&](GRAPHIC *graphic) {
        // A graphic with a valid cache costs one step, any other as many steps as it has ops. A
        // cached graphic of 5 ops and an uncached one of 3 make 1 + 3 = 4. Without a store,
        // unaffected graphics count as well.
        if (graphic->isAffected() || currPixStore == nullptr)
            steps += (graphic->isCacheable() && graphic->isCacheValid()) ? 1 : graphic->viewOpCount();
        return !errorPending();
    });
    return steps;
}

void OP_LAYER::spreadDamageForward(BBOX &damage, GRAPHIC *start_graphic, BRED_OP *start_op)
{
    CALL_GUARD guard;
    if (start_graphic != nullptr) {
        Boolean started = FALSE;
        forEachGraphic([&](GRAPHIC *graphic) {
            // Graphics ahead of the starting one are passed over, since a change affects only
            // itself and what comes after it.
            if (!started && graphic != start_graphic)
                return true;
            // Only the starting graphic gets start_op. Those after it are given null, as the
            // change lies before all of their ops.
            graphic->spreadDamageForward(damage, nullptr, started ? nullptr : start_op);
            started = TRUE;
            return !errorPending();
        });
        upToDate = FALSE;
    } else if (viewDamageMode() == 0) {
        forEachGraphic([&](GRAPHIC *graphic) {
            graphic->spreadDamageForward(damage, nullptr, nullptr);
            return !errorPending();
        });
    }
    if (errorPending())
        return;
    BBOX bounds;
    viewBounderBBox(bounds);
    // Damage outside the layer's bounds is cut off for the caller too, before it joins the replay
    // region.
    damage = sharedBox(damage, bounds);
    uniteBox(replayRoiBBox, damage);
    REPLAY_PICTURE *current = currentReplayPicture();
    // Below full scale nothing is saved in the body. At full scale one piece of damage may go into
    // both saved boxes, when replay is suspended and fast at once.
    if (current == nullptr || !fullScale)
        return;
    if (current->isSuspended())
        uniteLayerBox(OP_LAYER_PENDING_DAMAGE, damage);
    if (current->isInFastMode())
        uniteLayerBox(OP_LAYER_FAST_DAMAGE, damage);
}

void OP_LAYER::spreadDamageBackward(BBOX &damage)
{
    CALL_GUARD guard;
    // In a non-zero mode the clip box starts afresh from the replay region and the result replaces
    // the caller's damage. In mode 0 the damage is added to the clip box and the caller's box
    // stays unchanged. spreadDamageForward therefore has to run first, as it fills the replay
    // region.
    const Boolean layer_boxes = viewDamageMode() != 0 ? TRUE : FALSE;
    if (layer_boxes)
        replayClipBBox = replayRoiBBox;
    else
        uniteBox(replayClipBBox, damage);
    // Runs from the last graphic to the first, so whatever a later graphic adds to the clip box is
    // already there when the earlier ones are asked.
    forEachGraphic(
        [&](GRAPHIC *graphic) {
            graphic->spreadDamageBackward(replayClipBBox);
            return !errorPending();
        },
        TRUE);
    if (errorPending())
        return;
    BBOX bounds;
    viewBounderBBox(bounds);
    replayClipBBox = sharedBox(replayClipBBox, bounds);
    if (layer_boxes)
        damage = replayClipBBox;
}

void OP_LAYER::setZoomFactor(int32_t zoom_factor)
{
    CALL_GUARD guard;
    fullScale = FALSE;
    // Without a store, or with one made for zoom 0, the layer counts as full scale. Otherwise it
    // does not until a replay succeeds, and until then spreadDamageForward saves no damage in the
    // body.
    if (currPixStore == nullptr) {
        fullScale = TRUE;
    } else {
        if (storeZoomFactor == 0)
            fullScale = TRUE;
        if (storeZoomFactor != zoom_factor)
            dropCurrPixStore();
    }
    // The caches go before the graphics learn of the new zoom, and they go even if the store
    // itself could be kept.
    dropGraphicCaches();
    forEachGraphic([zoom_factor](GRAPHIC *graphic) {
        graphic->setZoomFactor(zoom_factor);
        return !errorPending();
    });
    upToDate = FALSE;
}

void OP_LAYER::dropGraphicCaches()
{
    forEachGraphic([](GRAPHIC *graphic) {
        graphic->dropCache();
        return true;
    });
}

// Blends this layer's graphics with those of the same object ids in the second file, and returns
// whether any of them changed. A missing second file or list returns FALSE.
Boolean OP_LAYER::interpolateObjects(PERS_OBJECT_FILE *first, PERS_OBJECT_FILE *second, float fraction)
{
    CALL_GUARD guard;
    if (second == nullptr)
        return FALSE;
    GRAPHIC_LIST *list = nullptr;
    viewGraphicList(&list);
    if (list == nullptr)
        return FALSE;
    PERS_OBJECT *object = nullptr;
    // The second file's list is found under the same object id as this layer's list, so the two
    // files must share their ids.
    second->viewObject(list->viewObjectId(), &object);
    GRAPHIC_LIST *counterparts = dynamic_cast<GRAPHIC_LIST *>(object);
    if (errorPending() || counterparts == nullptr)
        return FALSE;
    BBOX damage = opLayerEmptyBox();
    GRAPHIC *first_changed = nullptr;
    forEachGraphic([&](GRAPHIC *graphic) {
        Boolean has_counterpart = FALSE;
        counterparts->pushPosition();
        GRAPHIC *other = nullptr;
        Boolean found = FALSE;
        // The search starts from the front for each graphic, so the two lists may differ in order
        // and length. The time it takes grows with the product of their lengths.
        for (counterparts->viewFirst(&other, &found); found && !errorPending(); counterparts->viewNext(&other, &found))
            if (other != nullptr && other->viewObjectId() == graphic->viewObjectId()) {
                has_counterpart = TRUE;
                break;
            }
        {
            NESTED_LEVEL restore;
            counterparts->popPosition();
        }
        // A graphic without a counterpart keeps its state, and the walk goes on unless an error is
        // pending.
        if (errorPending() || !has_counterpart)
            return !errorPending();
        if (!graphic->isLens() && !graphic->isRtop()) {
            reportError(ERR_UNKNOWN_GRAPHIC, "Unknow graphic", WHERE_INTERPOLATE);
            return false;
        }
        // The box is taken before and after the change, since both the place left and the place
        // reached need replay. A lens going from columns 10 to 20 to columns 30 to 40 damages 10
        // to 40.
        BBOX before;
        graphic->viewDamageBBox(nullptr, before);
        if (graphic->interpolateObjects(first, second, fraction)) {
            if (first_changed == nullptr)
                first_changed = graphic;
            BBOX after;
            graphic->viewDamageBBox(nullptr, after);
            uniteBox(damage, before);
            uniteBox(damage, after);
        }
        return !errorPending();
    });
    if (errorPending())
        return FALSE;
    if (!damage.isEmpty()) {
        // Starts at the first graphic that changed, because those ahead of it are unaffected. The
        // forward pass fills the replay region that the backward pass reads.
        spreadDamageForward(damage, first_changed, nullptr);
        if (!errorPending())
            spreadDamageBackward(damage);
        upToDate = FALSE;
    }
    return first_changed != nullptr ? TRUE : FALSE;
}

// ---- Passed to every graphic.

int32_t OP_LAYER::viewOpCount()
{
    int32_t count = 0;
    forEachGraphic([&count](GRAPHIC *graphic) {
        count += graphic->viewOpCount();
        return true;
    });
    return count;
}

Boolean OP_LAYER::needsWholePicture()
{
    Boolean needs = FALSE;
    forEachGraphic([&needs](GRAPHIC *graphic) {
        needs = graphic->needsWholePicture();
        // Stops at the first graphic that needs the whole picture, so needs keeps that answer and
        // no later graphic overwrites it.
        return !needs;
    });
    return needs;
}

Boolean OP_LAYER::hasNoOps()
{
    GRAPHIC_LIST *list = nullptr;
    viewGraphicList(&list);
    // Looks at the number of graphics, not of ops: a layer holding a graphic without ops still
    // returns FALSE.
    return (list == nullptr || list->viewCount() == 0) ? TRUE : FALSE;
}

void OP_LAYER::commitCache()
{
    forEachGraphic([](GRAPHIC *graphic) {
        graphic->commitCache();
        return true;
    });
}

void OP_LAYER::takeCacheFrom(GRAPHIC_CACHE_LIST *list)
{
    forEachGraphic([list](GRAPHIC *graphic) {
        graphic->takeCacheFrom(list);
        return !errorPending();
    });
}

void OP_LAYER::stashCache(GRAPHIC_CACHE_LIST *list)
{
    forEachGraphic([list](GRAPHIC *graphic) {
        graphic->stashCache(list);
        return !errorPending();
    });
}

void OP_LAYER::updateMasks()
{
    forEachGraphic([](GRAPHIC *graphic) {
        graphic->updateMasks();
        return !errorPending();
    });
}

// ---- Copying.

OP_LAYER *OP_LAYER::_newCopy()
{
    BBOX bounds;
    viewBounderBBox(bounds);
    // The copy starts with empty lists of its own. duplicate fills them through _copyTo, and null
    // here means that memory ran out.
    return new (std::nothrow) OP_LAYER(viewPixelType(), bounds, newArgs());
}

void OP_LAYER::duplicate(OP_RASTER_MGR *mgr, GRAPHIC **copy_ptr, Boolean *is_new_ptr)
{
    CALL_GUARD guard;
    *copy_ptr = nullptr;
    OP_LAYER *copy = nullptr;
    Boolean made = FALSE;
    PERS_OBJECT *earlier = nullptr;
    if (viewEarlierCopy(objectId, mgr, &earlier, WHERE_OP_LAYER_DUPLICATE)) {
        copy = dynamic_cast<OP_LAYER *>(earlier);
        if (copy == nullptr) {
            reportError(ERR_DAMAGED_OBJECT, "The copy of an op layer is not an op layer", WHERE_OP_LAYER_DUPLICATE);
            return;
        }
    } else {
        if (errorPending())
            return;
        copy = _newCopy();
        if (copy == nullptr) {
            reportOutOfMemory(WHERE_OP_LAYER_DUPLICATE);
            return;
        }
        // Remembers who answers for the copy. Only a copy made in this call is entered in the
        // table, or deleted after a failure.
        made = TRUE;
    }
    if (!errorPending()) {
        copy->setOwnOpRasterMgr(mgr);
        _copyTo(mgr, copy);
    }
    // The table learns of a new copy only once it is whole, so it never
    // names a deleted copy; a copy the table held before is never deleted
    // here.
    if (!errorPending() && made && entityTableExists())
        addToEntityTable(objectId, copy);
    if (errorPending()) {
        if (made) {
            NESTED_LEVEL cleanup;
            delete copy;
        }
        return;
    }
    if (is_new_ptr != nullptr)
        *is_new_ptr = made;
    *copy_ptr = copy;
}

void OP_LAYER::_copyTo(OP_RASTER_MGR *mgr, OP_LAYER *target)
{
    CALL_GUARD guard;
    GRAPHIC_LIST *graphics = nullptr;
    LENS_LIST *lenses = nullptr;
    target->viewGraphicList(&graphics);
    target->viewLensList(&lenses);
    if (graphics == nullptr || lenses == nullptr) {
        reportError(ERR_DAMAGED_OBJECT, "An op layer has no graphic list", "OP_LAYER::_copyTo( )");
        return;
    }
    forEachGraphic([&](GRAPHIC *graphic) {
        GRAPHIC *copy = nullptr;
        Boolean is_new = FALSE;
        graphic->duplicate(mgr, &copy, &is_new);
        // A graphic copied earlier in the pass has been refilled by its own duplicate. Adding it
        // again would put it in the target's list twice.
        if (errorPending() || copy == nullptr || !is_new)
            return !errorPending();
        // The copy has to refer to the layer it now belongs to, and not to the one it was copied
        // from.
        copy->setRef1(target);
        graphics->addAtEnd(copy);
        // Lenses stand in both lists, in the same relative order. isLens makes the static cast
        // valid.
        if (!errorPending() && copy->isLens())
            lenses->addAtEnd(static_cast<LENS *>(copy));
        return !errorPending();
    });
    if (errorPending())
        return;
    COLOR *color = nullptr;
    viewBackgroundColor(&color);
    COLOR *old = nullptr;
    target->viewBackgroundColor(&old);
    // The target's colour is replaced and not just overwritten, because its class depends on the
    // pixel type and the source may have another one by now.
    target->setRef(SLOT_COLOR, nullptr);
    {
        NESTED_LEVEL cleanup;
        delete old;
    }
    if (color != nullptr) {
        COLOR *copy = target->makeBlackColor(color->viewModel(), WHERE_OP_LAYER_DUPLICATE);
        if (copy == nullptr)
            return;
        copy->setColor(color);
        target->setRef(SLOT_COLOR, copy);
    }
    std::memcpy(target->body + OP_LAYER_UNUSED_FLOAT, body + OP_LAYER_UNUSED_FLOAT, 4);
    target->body[OP_LAYER_DAMAGE_MODE] = body[OP_LAYER_DAMAGE_MODE];
    BBOX bounds;
    viewBounderBBox(bounds);
    target->setBounderBBox(bounds);
    if (isValid() && target->isValid())
        INT_OBJECT::_copyTo(target);
}

// ---- The op-layer list.

OP_LAYER_LIST::~OP_LAYER_LIST()
{
    CALL_GUARD guard;
    NESTED_LEVEL cleanup;
    if (isUnloading())
        return;
    for (;;) {
        PERS_OBJECT *member = nullptr;
        Boolean found = FALSE;
        // Starts from the front each time, since the member found last time has been removed.
        // viewFirst also sets the position that remove works on.
        PERS_LINKED_LIST::viewFirst(&member, &found);
        if (!found || errorPending())
            return;
        // Unlinked before it is deleted, so the list never holds a link to a destroyed layer.
        // Unlike a layer with its graphics, this list does delete its members.
        remove();
        if (errorPending())
            return;
        delete member;
    }
}

// Adds up the steps of the layers from the first through the given one, which is included. A null
// layer, or one not in the list, gives the total for the whole list.
int32_t OP_LAYER_LIST::countReplayStepsUpTo(OP_LAYER *layer)
{
    CALL_GUARD guard;
    int32_t steps = 0;
    pushPosition();
    OP_LAYER *member = nullptr;
    Boolean found = FALSE;
    for (viewFirst(&member, &found); found && !errorPending(); viewNext(&member, &found)) {
        if (member == nullptr)
            continue;
        steps += member->countReplaySteps();
        if (member == layer)
            break;
    }
    NESTED_LEVEL restore;
    popPosition();
    return steps;
}

// ---- Views of a picture or operation-list file.

namespace {

// Returns null without an error when there is no file or no root, and with an error when the root
// is of another class. The views below then leave their results null or empty.
PICTURE_ROOT *rootOf(PERS_OBJECT_FILE *file)
{
    if (file == nullptr)
        return nullptr;
    PERS_OBJECT *object = nullptr;
    file->viewRoot(&object);
    if (errorPending() || object == nullptr)
        return nullptr;
    PICTURE_ROOT *root = dynamic_cast<PICTURE_ROOT *>(object);
    if (root == nullptr)
        reportError(ERR_DAMAGED_OBJECT, "The root of the file is not a picture root", "PERS_OBJECT_FILE::viewRoot( )");
    return root;
}

} // namespace

void viewCurrOpLayerList(PERS_OBJECT_FILE *file, OP_LAYER_LIST **list_ptr)
{
    CALL_GUARD guard;
    *list_ptr = nullptr;
    if (PICTURE_ROOT *root = rootOf(file))
        root->viewCurrOpLayerList(list_ptr);
}

void viewCurrOpLayer(PERS_OBJECT_FILE *file, OP_LAYER **layer_ptr)
{
    CALL_GUARD guard;
    *layer_ptr = nullptr;
    if (PICTURE_ROOT *root = rootOf(file))
        root->viewCurrOpLayer(layer_ptr);
}

// A layer is returned only together with a graphic list and, if lenses is not null, a lens list.
// In every other case the result is null and an error is pending, so callers need to check only
// one of the two.
OP_LAYER *viewCurrOpLayerLists(PERS_OBJECT_FILE *file, GRAPHIC_LIST **graphics, LENS_LIST **lenses,
                               const char *where)
{
    CALL_GUARD guard;
    *graphics = nullptr;
    if (lenses != nullptr)
        *lenses = nullptr;
    OP_LAYER *layer = nullptr;
    viewCurrOpLayer(file, &layer);
    // The report leaves an error pending, and that is what keeps the next steps from using the
    // null layer.
    if (!errorPending() && layer == nullptr)
        reportInvalidInvocation(where);
    if (!errorPending())
        layer->viewGraphicList(graphics);
    if (!errorPending() && lenses != nullptr)
        layer->viewLensList(lenses);
    if (!errorPending() && (*graphics == nullptr || (lenses != nullptr && *lenses == nullptr)))
        reportInvalidInvocation(where);
    return errorPending() ? nullptr : layer;
}

void setCurrOpLayer(PERS_OBJECT_FILE *file, OP_LAYER *layer)
{
    CALL_GUARD guard;
    if (PICTURE_ROOT *root = rootOf(file))
        root->setCurrOpLayer(layer);
}

void viewGroupList(PERS_OBJECT_FILE *file, GROUP_LIST **list_ptr)
{
    CALL_GUARD guard;
    *list_ptr = nullptr;
    if (PICTURE_ROOT *root = rootOf(file))
        root->viewGroupList(list_ptr);
}

void viewPictureBBox(PERS_OBJECT_FILE *file, BBOX &box)
{
    CALL_GUARD guard;
    // Emptied first, so a file without a picture root gives an empty box and not the caller's old
    // one.
    box.makeEmpty();
    if (PICTURE_ROOT *root = rootOf(file))
        root->viewBox(PICTURE_ROOT_SHAPE_BOX, box);
}

void setPictureBBox(PERS_OBJECT_FILE *file, const BBOX &box)
{
    CALL_GUARD guard;
    // The changed area beside it is the union of the damage since the
    // last save: the box it covers is no part of that.
    if (PICTURE_ROOT *root = rootOf(file))
        root->setBox(PICTURE_ROOT_SHAPE_BOX, box);
}
