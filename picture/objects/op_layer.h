// OP_LAYER: one layer of a picture.  A GRAPHIC whose own region and
// operation list stay empty; it holds the layer's graphics in replay order
// (slot 6) and the lenses among them (slot 7), a background colour whose
// model is the layer's pixel type (slot 8), the layer's bounds, a freeze
// marker (slot 9: the graphic up to which the layer's effect is already
// kept by the picture) and the damage bookkeeping that tells the picture's
// replay what to redo.
//
// Damage flows through a layer in two passes.  Forward (from the layer of a
// change upward) the damage box goes through the layer's graphics, is
// clipped to the bounds and collected as the area to copy at the next
// replay (the roi box).  Backward (from the top layer down) the layer
// widens the area to replay and redraw (the clip box) by what its graphics
// read below them.  With damage mode 1 (every layer made now) the layer's
// boxes stand for its graphics: a change below does not mark them; a layer
// read from an older file has mode 0 and asks every graphic.
//
// Stored: type 233, body 148 bytes, references 40 bytes.  Body (buffer
// offsets; INT_OBJECT to 40, GRAPHIC to 92; a BBOX is four int32 top, left,
// right, bottom, empty (0, 0, -1, -1)):
//   92   BBOX   bounds
//   108  BBOX   pending damage (noted while display updates are suspended)
//   124  BBOX   fast-mode damage (noted while the picture is in fast mode)
//   140  float  written 0, copied, never read
//   144  byte   damage mode
//   145  byte   written 0, never read
//   146  2 bytes zero
// Slots 1-5 are the graphic's (empty for a layer), 6 graphic list (type 8),
// 7 lens list (60), 8 background colour, 9 freeze marker.  An older record
// reads with zeros and null slots where it ends.
//
// The layer owns slots 6 to 8 and its current pixel store (a fast raster
// at the size of its bounds); the graphics belong to the object file.
#pragma once

#include <cstdint>

#include "foundation/bbox.h"
#include "foundation/types.h"
#include "picture/objects/graphic.h"
#include "picture/objects/picture_lists.h"

class COLOR;
class FAST_RASTER;
class PERS_OBJECT_FILE;
class PIX_STORE;

constexpr int32_t OP_LAYER_TYPE = 233;
constexpr int32_t OP_LAYER_BODY = 148;
constexpr int32_t OP_LAYER_REF_SLOTS = 9;
constexpr int32_t OP_LAYER_BOUNDS = 92;
constexpr int32_t OP_LAYER_PENDING_DAMAGE = 108;
constexpr int32_t OP_LAYER_FAST_DAMAGE = 124;
constexpr int32_t OP_LAYER_UNUSED_FLOAT = 140;
constexpr int32_t OP_LAYER_DAMAGE_MODE = 144;
constexpr int32_t OP_LAYER_UNUSED_BYTE = 145;

class OP_LAYER : public GRAPHIC {
public:
    static ImplConstr newArgs() { return newPersArgs(OP_LAYER_TYPE, OP_LAYER_BODY, 4 * (OP_LAYER_REF_SLOTS + 1)); }

    // Without a file: a new empty layer with empty bounds and a black RGB
    // colour.  With a file: the layer being loaded.
    explicit OP_LAYER(const ImplConstr &args);
    // A new empty layer of the pixel type (12 CMYK, 13 grey, else RGB) and
    // bounds.
    OP_LAYER(Otype pix_type, const BBOX &bounder_bbox, const ImplConstr &args);
    ~OP_LAYER() override;

    Boolean isOpLayer() const override { return TRUE; }
    virtual Boolean isSpotColorLayer() { return FALSE; }

    // ---- Contents.
    void viewGraphicList(GRAPHIC_LIST **list_ptr);
    void viewLensList(LENS_LIST **list_ptr);
    void viewBackgroundColor(COLOR **color_ptr) const;
    // The colour model of the background colour; 0 without a colour.
    Otype viewPixelType() const;
    void viewPixelType(Otype *type_ptr) const { *type_ptr = viewPixelType(); }
    // Replaces the colour by black of the new model; nothing when the
    // colour is already of that model.
    void convertPixelTypeTo(Otype pixel_type);
    // The layer's pixel store, made on first use with the background colour
    // and the zoom factor; opened again for writing when it was closed.
    // Given the picture's own full-size store, the layer's store takes its
    // size and tile grid (the working store's), so that it lies over the
    // picture pixel for pixel and tile for tile whatever the layer's bounds,
    // which then only limit what the layer's graphics change.  Without it,
    // the store has the size of the bounds (0 by 0 for empty bounds) and
    // the default tiles.
    void viewCurrPixStore(PIX_STORE **store_ptr, int32_t zoom_factor, Boolean *is_new_ptr,
                          PIX_STORE *picture_store = nullptr);
    // Makes the background colour transparent over the box: the first byte
    // of every pixel becomes 0 where the other bytes equal the colour and
    // 255 elsewhere.
    void keyOutBackground(PIX_STORE *store, const BBOX &box);

    void viewBounderBBox(BBOX &box) const;
    void setBounderBBox(const BBOX &box);
    void viewPendingDamageBBox(BBOX &box) const;
    void viewFastDamageBBox(BBOX &box) const;
    uint8_t viewDamageMode() const;
    void viewReplayRoiBBox(BBOX &box) const { box = replayRoiBBox; }
    void viewReplayClipBBox(BBOX &box) const { box = replayClipBBox; }
    void clearReplayBoxes();
    // The picture's damage notes: the replay boxes of a change made now,
    // and the pending box grown while redraw is suspended or emptied.
    void setReplayBoxes(const BBOX &roi, const BBOX &clip)
    {
        replayRoiBBox = roi;
        replayClipBBox = clip;
    }
    void notePendingDamage(const BBOX &box) { uniteLayerBox(OP_LAYER_PENDING_DAMAGE, box); }
    void clearPendingDamage() { putLayerBox(OP_LAYER_PENDING_DAMAGE, BBOX()); }

    // ---- Freeze marker.
    // Sets every graphic's frozen flag from the first up to the marker (all
    // of them when it is not in the list) and stores the marker; with the
    // clean-up flag a valid cache drops its undo store.  Null clears it.
    void setFreezeMarker(GRAPHIC *graphic, Boolean clean_up);
    void clearFreezeMarker();
    void viewFreezeMarker(GRAPHIC **graphic_ptr);

    // ---- Replay state.
    void replayOn(PICTURE *picture) override;
    void resetReplayBoxes(PICTURE *picture);
    // The layer's pixel store taken out of the layer and handed back: the
    // picture keeps it aside while the object file steps (the layer object
    // may be read again), so that the store survives the step.  A store
    // handed back replaces (and deletes) one the layer made meanwhile.
    FAST_RASTER *takeCurrPixStore();
    void putCurrPixStore(FAST_RASTER *store, Boolean up_to_date);
    // Closes and deletes a layer store that no layer holds.
    static void discardPixStore(FAST_RASTER *store);
    void markReplayNeeded() { upToDate = FALSE; }
    void markReplayDone() { upToDate = TRUE; }
    Boolean isUpToDate() const { return upToDate; }
    Boolean isFullScale() const { return fullScale; }
    void setFullScale(Boolean full) { fullScale = full; }
    int32_t countReplaySteps();
    void spreadDamageForward(BBOX &damage, GRAPHIC *start_graphic, BRED_OP *start_op) override;
    void spreadDamageBackward(BBOX &damage) override;
    void viewOpBBox(PICTURE *picture, BBOX &box) override;
    void setZoomFactor(int32_t zoom_factor) override;
    void dropGraphicCaches();
    // Interpolates the graphics that have a counterpart in file B between
    // the two files; answers whether any changed.
    Boolean interpolateObjects(PERS_OBJECT_FILE *first, PERS_OBJECT_FILE *second, float fraction) override;

    // ---- Passed to every graphic.
    int32_t viewOpCount() override;
    Boolean needsWholePicture() override;
    Boolean hasNoOps() override;
    void commitCache() override;
    void takeCacheFrom(GRAPHIC_CACHE_LIST *list) override;
    void stashCache(GRAPHIC_CACHE_LIST *list) override;
    void updateMasks() override;

    // ---- Copying.
    // In a duplication pass a layer copied before comes back (is_new false)
    // and is filled again from this layer; a failure deletes only a copy
    // made by this call.
    void duplicate(OP_RASTER_MGR *mgr, GRAPHIC **copy_ptr, Boolean *is_new_ptr = nullptr) override;
    // Adds copies of this layer's graphics (those new in the pass) to the
    // target and copies the colour, bounds, damage mode and name.
    void _copyTo(OP_RASTER_MGR *mgr, OP_LAYER *target);

protected:
    // A new, empty layer of this layer's kind, pixel type and bounds, for
    // duplicate to copy into (null when it cannot be made).
    virtual OP_LAYER *_newCopy();

private:
    void makeParts(Otype pix_type, const BBOX &bounds, const char *where);
    void setUpTransient();
    COLOR *makeBlackColor(Otype pix_type, const char *where);
    void putLayerBox(int32_t offset, const BBOX &box);
    void getLayerBox(int32_t offset, BBOX &box) const;
    void uniteLayerBox(int32_t offset, const BBOX &box);
    // Calls fn for every graphic of the list (the position is saved and
    // restored); stops when fn answers false or an error is pending.
    void forEachGraphic(const std::function<bool(GRAPHIC *)> &fn, Boolean backward = FALSE);
    // A loaded layer sets its graphics' frozen flags from its marker the
    // first time its graphics are reached.
    void restoreFrozenFlags();
    void dropCurrPixStore();

    BBOX replayRoiBBox;
    BBOX replayClipBBox;
    FAST_RASTER *currPixStore = nullptr;
    int32_t storeZoomFactor = 0;
    Boolean upToDate = FALSE;
    Boolean inReplay = FALSE;
    Boolean fullScale = TRUE;
    Boolean frozenFlagsPending = FALSE;
};

// The picture's op layers from the base layer up.  The list owns its
// layers: they go with it (not while its file unloads).
class OP_LAYER_LIST : public TYPED_PERS_LIST<OP_LAYER, OP_LAYER_LIST_TYPE> {
public:
    explicit OP_LAYER_LIST(const ImplConstr &args) : TYPED_PERS_LIST(args) {}
    ~OP_LAYER_LIST() override;
    // The replay steps of the layers from the first up to and including the
    // layer (all of them when it is not in the list).
    int32_t countReplayStepsUpTo(OP_LAYER *layer);
};

// One op-layer list per version; the last is the current one.
class LIST_OF_OP_LAYER_LIST : public TYPED_PERS_LIST<OP_LAYER_LIST, LIST_OF_OP_LAYER_LIST_TYPE> {
public:
    explicit LIST_OF_OP_LAYER_LIST(const ImplConstr &args) : TYPED_PERS_LIST(args) {}
};

// The views of a picture file or an operation-list file through its root
// (a PICTURE_ROOT); each gives null or an empty box when the root is
// missing, and reports a root of another kind as damage.
void viewCurrOpLayerList(PERS_OBJECT_FILE *file, OP_LAYER_LIST **list_ptr);
void viewCurrOpLayer(PERS_OBJECT_FILE *file, OP_LAYER **layer_ptr);
// The current op layer with its graphic list and, unless `lenses` is null,
// its lens list; an invocation error at `where` when any is missing.
OP_LAYER *viewCurrOpLayerLists(PERS_OBJECT_FILE *file, GRAPHIC_LIST **graphics, LENS_LIST **lenses,
                               const char *where);
void setCurrOpLayer(PERS_OBJECT_FILE *file, OP_LAYER *layer);
void viewGroupList(PERS_OBJECT_FILE *file, GROUP_LIST **list_ptr);
void viewPictureBBox(PERS_OBJECT_FILE *file, BBOX &box);
// Writes the box as the picture box and as the root's second box.
void setPictureBBox(PERS_OBJECT_FILE *file, const BBOX &box);
