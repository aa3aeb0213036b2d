// One object of a picture's operation list: a REGION together with the
// ordered list of editing operations recorded on it.  The picture's pixels
// are rebuilt by replaying each graphic's operations.  The common base of
// LENS and GROUP (and of the picture's other graphics); never stored as a
// GRAPHIC of its own.
//
// Stored body part (buffer offsets; INT_OBJECT's part ends at 40; a BBOX
// is four int32 top, left, right, bottom, empty as (0, 0, -1, -1)):
//   40  BBOX   cache box
//   56  BBOX   damage box: the operation box with each op's extra margin
//   72  BBOX   operation box: union of the rendered boxes of the ops
//   88  byte   marked-store flag
//   89  byte   boxes-valid flag
//   90  2 bytes reserved, zero
// The part ends at byte 92.  References: 1 owner (the op layer), 2 the
// REGION, 3 the operation list (the editor's BRED_OP_LIST, type 10),
// 4 a stored hard copy of older files, 5 the GROUP holding the graphic.
//
// The operation list's class belongs to the editor; a graphic makes a new
// one through the type registry (the class registered for type 10) and
// sees it as a persistent linked list of BRED_OPs.
#pragma once

#include <cstdint>
#include <functional>

#include "foundation/bbox.h"
#include "foundation/float_bbox.h"
#include "foundation/long_point.h"
#include "geometry/float_point.h"
#include "picture/op_bases/int_object.h"

class BRED_OP;
class GEOM_COMP;
class GRAPHIC_CACHE;
class GRAPHIC_CACHE_LIST;
class GROUP;
class REGION_LENS_MASK;
class OP_RASTER_MGR;
class PENDING_CLIP;
class PERS_LINKED_LIST;
class PERS_OBJECT_FILE;
class PICTURE;
class REGION;

constexpr int32_t GRAPHIC_LEVEL_TYPE = 296;   // layout key 295
constexpr int32_t GRAPHIC_BODY_END = 92;
constexpr int32_t GRAPHIC_REF_END = 5;
constexpr int32_t BRED_OP_LIST_TYPE = 10;
constexpr int32_t GRAPHIC_CACHE_BOX_OFFSET = 40;
constexpr int32_t GRAPHIC_HARD_COPY_SLOT = 4;
// The persistent type of the lens-transform effect op, whose rendered box
// also covers the region while the picture is suspended.
constexpr int32_t LENS_TRANSFORM_OP_TYPE = 269;

// What a transform of a graphic asks for, in order: offsets, scale
// factors, a rotation in whole degrees, flips about the horizontal and the
// vertical axis, and two values only a lens-transform effect op uses.
struct GRAPHIC_TRANSFORM {
    int32_t xOffset = 0;
    int32_t yOffset = 0;
    float xScale = 1.0f;
    float yScale = 1.0f;
    int32_t degrees = 0;
    uint8_t flipHorizontal = 0;
    uint8_t flipVertical = 0;
    int32_t effectFirst = 0;
    int32_t effectSecond = 0;
};

// The region's lens mask (its slot 4), null without a region or a mask.
REGION_LENS_MASK *regionLensMask(const REGION *region);
// The region's interpolation between its states in two files; a region that
// is not in both files (a counterpart to move towards) keeps its state and
// answers FALSE.
Boolean interpolateRegion(REGION *region, PERS_OBJECT_FILE *first, PERS_OBJECT_FILE *second, float fraction);

class GRAPHIC : public INT_OBJECT {
public:
    // A new graphic on a region, which it keeps.
    GRAPHIC(REGION *start_region_ptr, const ImplConstr &args);
    // The loader's form, and a graphic without a region.
    explicit GRAPHIC(const ImplConstr &args);
    ~GRAPHIC() override;

    Boolean isGraphic() const override { return TRUE; }

    virtual void clearTransformStart() {}
    // Scales, flips, turns and moves the region and every op; the region
    // turns by minus the angle its ops turn by.
    virtual void transform(PICTURE *picture, const GRAPHIC_TRANSFORM &record, const FLOAT_POINT &anchor);
    virtual void viewShape(GEOM_COMP **shape_ptr);
    // The box of viewShape's shape, (0, 0, -1, -1) without one; the integer
    // form truncates each value.
    void viewShapeFloatBBox(FLOAT_BBOX &box);
    void viewShapeBBox(BBOX &box);
    virtual void duplicate(OP_RASTER_MGR *mgr, GRAPHIC **copy_ptr, Boolean *is_new_ptr = nullptr);
    virtual int32_t viewOpCount();
    virtual void viewOpBBox(PICTURE *picture, BBOX &box);
    virtual Boolean needsWholePicture();
    virtual Boolean hasNoOps() { return viewOpCount() == 0 ? TRUE : FALSE; }
    virtual void moveBy(const FLOAT_POINT &delta) {}

    REGION *viewRegion() const;
    // The operation list, null when a damaged file left none.
    PERS_LINKED_LIST *viewOpList() const;
    GROUP *viewGroup() const;
    void setGroup(GROUP *group);

    // Appends a duplicate of the op; the copy comes back through copy_ptr
    // (null after a failure, when no copy is left in the list).  A
    // lens-transform op gets its source shape for this graphic while it is
    // duplicated; a clip whose pending flag is set has the session's current
    // picture replay from this edit over the clip shape's box and note the
    // damage, and then loses the flag.  A copy that a duplication pass made
    // earlier (an op listed twice) comes back as it is, not appended again.
    void recordOp(BRED_OP *op, OP_RASTER_MGR *mgr, BRED_OP **copy_ptr);
    // Inserts a duplicate before or after the anchor (at the end without
    // one).  A copy that a duplication pass made earlier comes back as it
    // is, not inserted.
    void insertOp(BRED_OP *op, OP_RASTER_MGR *mgr, BRED_OP *anchor, Boolean after, BRED_OP **copy_ptr);
    // Takes the op out of the list and deletes it.
    void removeOp(BRED_OP *op);
    // Replaces the other graphic's ops by duplicates of these and copies the
    // flags, boxes, name and state word.  In a duplication pass the other
    // graphic's ops are the pass's copies: they lose only their links, and
    // each op's duplicate hands its copy back filled again.
    void copyOpsTo(OP_RASTER_MGR *mgr, GRAPHIC *other);

    void viewDamageBBox(PICTURE *picture, BBOX &box);
    void computeBoxes(PICTURE *picture);
    // One op's rendered box without its margin; the whole picture's box
    // when the op covers the whole picture.
    void viewOpRenderedBBox(PICTURE *picture, BRED_OP *op, BBOX &box);
    void viewTotalBBox(BBOX &box, Boolean *is_whole_ptr);
    // The region's box with every corner truncated; empty without a region.
    void viewRegionBBox(BBOX &box) const;
    void moveOpsBy(const FLOAT_POINT &delta);
    // Scales every op about the anchor, with a progress step.
    void scaleOps(float x_factor, float y_factor, const FLOAT_POINT &anchor);
    // Ops pasted or imported at another resolution: the region (outline,
    // lens mask and attributes) is scaled by the factor about the anchor and each op is asked for its resized
    // form in the picture it now belongs to (op scaleUniform, or scaleAt
    // with the box); an op that hands back a replacement is replaced in the
    // list and deleted.  Without an anchor the picture's top-left corner is
    // taken (the origin when the picture has no box).  A factor that is not
    // finite and above 0 is refused.
    void resizeOps(float factor, PICTURE *picture, OP_RASTER_MGR *mgr, const LONG_POINT *anchor);
    void resizeOps(float factor, PICTURE *picture, OP_RASTER_MGR *mgr, const BBOX &box, const LONG_POINT *anchor);

    void viewCacheBBox(BBOX &box) const;
    Boolean isMarkedStore() const;
    Boolean areBoxesValid() const;
    void invalidateBoxes();
    Boolean isCacheable() const { return cacheable; }
    // A pass that must not use the pixel cache clears the flag for the
    // graphic's replay and sets it back after.
    void setCacheable(Boolean is_cacheable) { cacheable = is_cacheable; }
    // The marked-store flag counted again from the ops now in the list.
    void recomputeMarkedStore() { recountMarkedStore(); }
    Boolean isCacheValid() const { return cacheValid; }
    GRAPHIC_CACHE *viewCache() const { return cache; }
    void dropCache();
    // The pixel cache no longer shows the graphic; it is kept to be redrawn.
    void markCacheStale() { cacheValid = FALSE; }
    Boolean isFrozen() const { return frozen; }
    void setFrozen(Boolean is_frozen) { frozen = is_frozen; }

    // ---- Replay, damage passes and the pixel cache (graphic_replay.cpp).
    // Runs the recorded ops on the picture, or pastes the pixel cache of a
    // cacheable graphic whose cache is valid.  Every exit leaves the op
    // list's position and the progress steps as they were.  A missing
    // plug-in asks the user: Cancel stops with the silent code 10000, OK
    // marks the op skipped for good.
    virtual void replayOn(PICTURE *picture);
    // Refills the pixel cache from the picture's top store over the box the
    // ops cover (in fast mode clipped to the damage or the given box).
    virtual void updateCache(PICTURE *picture, Boolean use_damage_bbox, const BBOX &box);
    // Pastes the cache into the picture's top store within the second box
    // of the picture's last replay.
    virtual void paintCache(PICTURE *picture);
    // Widens the damage box by what the ops after start_op (all ops without
    // one) must redo; the start graphic is the op layer's business and is
    // not read here.
    virtual void spreadDamageForward(BBOX &damage, GRAPHIC *start_graphic, BRED_OP *start_op);
    // Widens the damage box by what the ops, from the last one back, need
    // of the pixels below them.
    virtual void spreadDamageBackward(BBOX &damage);
    // The cache's part in the picture's commit, undo and redo.
    virtual void commitCache();
    virtual void stashCache(GRAPHIC_CACHE_LIST *list);
    virtual void takeCacheFrom(GRAPHIC_CACHE_LIST *list);
    // The rendered box of the last op, grown by its margin; the top store's
    // box when that op covers the whole picture.
    void viewLastOpBBox(PICTURE *picture, BBOX &box);
    // The box a pixel cache must cover, or is_whole when an op covers the
    // whole picture.
    void viewCacheBBox(BBOX &box, Boolean *is_whole_ptr);
    // Whether the op box lies inside the cache's box (a cacheable graphic
    // with a cache) or else inside the first box of the last replay.
    Boolean isInsideCacheBox(PICTURE *picture);
    // Drops the cache's previous store and passes the value to the current
    // store's clean-up.
    void releaseCacheUndo(int32_t value);
    // Stores the pixel cache as a hard copy in slot 4 when asked to.
    void makeHardCopy(PICTURE *picture);
    // Turns a stored hard copy (slot 4, held by files of older programs)
    // back into the pixel cache over the stored cache box, and lets the
    // hard copy go.  Replay does this first.
    void adoptHardCopy();
    void requestHardCopy() { hardCopyRequest = TRUE; }
    Boolean isHardCopyRequested() const { return hardCopyRequest; }
    // Passes the picture's fast-mode zoom factor to every op and drops the
    // pixel cache.
    virtual void setZoomFactor(int32_t zoom_factor);
    // Every op brings its derived mask data up to date.
    virtual void updateMasks();
    // Interpolates the ops between two versions of the picture's objects
    // (both files holding this graphic); answers whether any changed.
    virtual Boolean interpolateObjects(PERS_OBJECT_FILE *first, PERS_OBJECT_FILE *second, float fraction);
    // Whether some op takes pixels from a source (clone, clip, reveal);
    // never in fast mode or while the current picture is suspended.
    Boolean hasSourceOps();
    // Widens the box by what the ops cover once the outline changed: each
    // op adjusts it for the shape and adds its rendered box (the region's
    // box too when that changed it), then the largest brush margin grows it.
    void expandDamageBBox(BBOX &box);
    Boolean isAffected() const { return affected; }
    void setAffected(Boolean is_affected) { affected = is_affected; }

protected:
    // Fills the copy that a duplication pass made of this graphic earlier
    // with the graphic's present state: its region's copy, filled again,
    // and its ops.  The key frames of an animation hold the same objects
    // in other states, and each object keeps one copy through them all.
    void refillEarlierCopy(OP_RASTER_MGR *mgr, GRAPHIC *copy);
    // Calls fn for every op in list order, or from the last to the first
    // (the list position is saved and restored); stops when fn answers
    // false or an error is pending.
    void forEachOp(const std::function<bool(BRED_OP *)> &fn, Boolean backward = FALSE);

private:
    bool takeGraphicPart(const char *where);
    void makeOpList(const char *where);
    void renderedBoxOf(BRED_OP *op, const BBOX &region_box, Boolean has_region, BBOX &box, int16_t *margin,
                       Boolean *is_whole);
    void putBox(int32_t offset, const BBOX &box);
    void getBox(int32_t offset, BBOX &box) const;
    void noteRecorded(BRED_OP *copy);
    // The marked-store flag from the ops now in the list.
    void recountMarkedStore();
    void replayPendingClip(BRED_OP *copy, PENDING_CLIP *clip);
    void resizeOpsWith(float factor, PICTURE *picture, OP_RASTER_MGR *mgr, const LONG_POINT *anchor,
                       const char *where,
                       const std::function<void(BRED_OP *, const LONG_POINT &, BRED_OP **)> &resize);
    // One op's rendered box, margin and whole flag for the damage passes:
    // a whole-picture op's box is the current picture's.
    void damageBoxOf(BRED_OP *op, BBOX &box, int16_t *margin, Boolean *is_whole);
    void replayOps(PICTURE *picture, Boolean run_ops);
    void spreadForwardOver(BRED_OP *op, Boolean is_shadow, const BBOX &replay_box, Boolean fast, Boolean force,
                           BBOX &damage);

    Boolean cacheable = FALSE;
    Boolean hardCopyRequest = FALSE;
    Boolean cacheValid = FALSE;
    GRAPHIC_CACHE *cache = nullptr;
    Boolean affected = FALSE;
    Boolean frozen = FALSE;
};
