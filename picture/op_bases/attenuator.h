// ATTENUATOR: a mask that weakens what an operation does, pixel by pixel,
// and follows the operation when it is moved, scaled, sheared, turned,
// flipped or distorted.  An operation holds one and hands it to the picture
// when it is performed; the picture's pixel mask (`MASK`) implements it.
//
// The base stores nothing of its own (level type 286, body end 4, no
// slots): the subclasses append their fields behind the header.  It keeps
// two things in memory: the kind code (0 the base, 1 a texture, 2 a pixel
// mask; callers test for 2 to know an attenuator is a `MASK`) and an owned
// reduced copy of the mask for the picture's fast-display zoom, which the
// subclass builds on demand (`buildReducedMask`) and the base frees.
//
// Every operation a subclass must supply reports -3 "Invalid invocation of
// the method" here and does nothing else.  The texture (`TEXTURE`, in
// picture/libraries/) is the other kind.
//
// What a mask needs of the picture being edited (its fast-display zoom,
// whether its display updates are suspended, its rubber-band layer and its
// raster manager) it asks of ATTENUATOR_HOST, which the session installs;
// without a host there is no current picture.
#pragma once

#include <cstdint>

#include "foundation/bbox.h"
#include "foundation/long_point.h"
#include "foundation/pers_object.h"

class PIX_STORE;
class TILE;
class PIX_VEC_LIST;
class GEOM_COMP;
class SHAPE_BAND_LAYER;

constexpr int32_t ATTENUATOR_LEVEL_TYPE = 286; // layout key 285
constexpr int32_t ATTENUATOR_BODY_END = 4;

constexpr int16_t ATTENUATOR_KIND_BASE = 0;
constexpr int16_t ATTENUATOR_KIND_TEXTURE = 1;
constexpr int16_t ATTENUATOR_KIND_MASK = 2;

// The picture being edited, as the masks see it.
class ATTENUATOR_HOST {
public:
    static ATTENUATOR_HOST *current() { return installed; }
    static void install(ATTENUATOR_HOST *host) { installed = host; }

    // Whether there is a picture being edited; the other questions are
    // asked only when there is.
    virtual Boolean hasCurrentPicture() = 0;
    // Its fast-display zoom factor (0 or 1: full resolution).
    virtual int32_t viewFastZoomFactor() = 0;
    // Whether its display updates are suspended.
    virtual Boolean isDisplaySuspended() = 0;
    // The rubber-band layer that draws its outlines, or null.
    virtual SHAPE_BAND_LAYER *viewRbandLayer() = 0;
    // Its raster manager, or null.
    virtual OP_RASTER_MGR *viewOpRasterMgr() = 0;
    // The reduction factor of an offline copy (a reduced working copy of a
    // full-size picture); 0 when the picture is no offline copy.
    virtual int32_t viewOfflineFactor() { return 0; }

protected:
    ATTENUATOR_HOST() = default;
    virtual ~ATTENUATOR_HOST() = default;

private:
    static inline ATTENUATOR_HOST *installed = nullptr;
};

class ATTENUATOR : public PERS_OBJECT {
public:
    ATTENUATOR(const ImplConstr &args, int16_t kind);
    // Frees the reduced mask.
    ~ATTENUATOR() override;

    int16_t viewAttenuatorKind() const { return attenuatorKind; }
    PIX_STORE *viewReducedMask() const { return reducedMask; }

    // The interface; stubs report -3 here.
    virtual void create(PIX_STORE *store, const BBOX &box, const LONG_POINT &origin, OP_RASTER_MGR *mgr);
    virtual void loadPixelData(TILE *tile, const BBOX &box);
    virtual void loadPixelData(PIX_VEC_LIST *list);
    // Does nothing in the base: the copy stays null.
    virtual void duplicate(OP_RASTER_MGR *mgr, ATTENUATOR **copy_ptr, Boolean *is_new_ptr = nullptr);
    virtual void moveBy(float dx, float dy);
    virtual void resizeBy(float x_factor, float y_factor, OP_RASTER_MGR *mgr);
    virtual void shear(float x_shear, float y_shear, const LONG_POINT fixed, OP_RASTER_MGR *mgr);
    virtual void rotate(float angle, LONG_POINT centre, OP_RASTER_MGR *mgr);
    virtual void flip(float axis, const LONG_POINT point, OP_RASTER_MGR *mgr);
    virtual void bilinear(const LONG_POINT &p1, const LONG_POINT &p2, const LONG_POINT &p3, const LONG_POINT &p4,
                          OP_RASTER_MGR *mgr);
    virtual void perspective(const float matrix[3][3], OP_RASTER_MGR *mgr);
    virtual void perspective(float a, float b, float c, OP_RASTER_MGR *mgr);
    virtual void perspective(const LONG_POINT &p1, const LONG_POINT &p2, const LONG_POINT &p3, const LONG_POINT &p4,
                             OP_RASTER_MGR *mgr);
    virtual void viewMaskPixStore(PIX_STORE **store_ptr);
    virtual void viewShape(GEOM_COMP **shape_ptr);
    virtual void setOffset(const LONG_POINT &offset);
    virtual void viewOffset(LONG_POINT &offset);
    // Does nothing in the base; a subclass builds the reduced mask for the
    // factor.
    virtual void buildReducedMask(int32_t zoom_factor) {}
    // Called before a render hands runs of the pixel type to loadPixelData;
    // nothing in the base.
    virtual void initForPixelType(Otype type) { (void)type; }
    // Called before an operation is attenuated with the box of the target
    // (its top-left corner the attenuator's origin); nothing in the base.
    virtual void setTargetBBox(const BBOX &box) { (void)box; }
    // Bracket the loads of one use: acquire makes what the loads read ready
    // and release gives back what they held.  Nothing in the base.
    virtual void acquire() {}
    virtual void release() {}

    // The zoom factor the mask must follow: 0 without a current picture;
    // else the picture's fast-display factor, 1 for a factor of 0.  A factor
    // above 1 builds the reduced mask when there is none yet; once built it
    // stays, whatever the later factor.
    int32_t _syncZoomFactor();

protected:
    // Deletes the reduced mask (closed first) and clears the field.
    void dropReducedMask();

    int16_t attenuatorKind = ATTENUATOR_KIND_BASE;
    PIX_STORE *reducedMask = nullptr;
};
