// What a region needs of the objects it carries in its spread and lens-mask
// slots.  The opacity spread belongs to the painting layer, above this one,
// and LENS_MASK (lens_mask.h) lives beside the region: each implements its
// interface here, and the region reaches them only through it.
#pragma once

#include <cstdint>

#include "foundation/bbox.h"
#include "foundation/types.h"

#include "geometry/float_point.h"

class GEOM_COMP;
class OP_RASTER_MGR;
class PERS_OBJECT;
class PERS_OBJECT_FILE;

// A transform of a region's outline, handed on to what hangs on it.
struct REGION_TRANSFORM {
    enum KIND { MOVE = 0, ROTATE = 1, SHEAR = 2, SCALE = 3, PERSPECTIVE = 4, BILINEAR = 5, FLIP = 6 };
    KIND kind = MOVE;
    // MOVE: x, y; ROTATE: angle; SHEAR, SCALE: x, y; PERSPECTIVE: one
    // value; BILINEAR: four; FLIP: the axis angle.
    float values[4] = {0, 0, 0, 0};
    FLOAT_POINT anchor;
};

// An opacity spread: scales the alpha inside the region's outline.
class REGION_SPREAD {
public:
    // The 16-bit kind word: spreads of one kind take each other's values.
    virtual int16_t viewSpreadKind() const = 0;
    // The box the spread reaches for an input box, the outline given.
    virtual void viewAffectedBBox(GEOM_COMP *outline, const BBOX &in, BBOX &out) = 0;
    // One loading pass at a scale factor, applying opacities to one-byte
    // alphas laid over a box.
    virtual void initForLoadAlphas(int32_t scale_factor) = 0;
    virtual void applyOpacities(unsigned char *alphas, const BBOX &box) = 0;
    virtual void endLoadAlphas() = 0;
    // A copy for a region's copy (null with the error reported).
    virtual void duplicateSpread(OP_RASTER_MGR *mgr, PERS_OBJECT **copy_ptr) = 0;
    // The outline's anchor pair while the spread transforms ((-1, -1)
    // after), and the spread's own transform of the same kind.
    virtual void setAnchorPair(int16_t first, int16_t second) = 0;
    virtual void transformSpread(const REGION_TRANSFORM &transform) = 0;
    // Takes over the values of another spread of the same kind.
    virtual void takeValuesOf(REGION_SPREAD *other) = 0;
    // The spread between two key frames; TRUE when it changed.
    virtual Boolean interpolateSpread(PERS_OBJECT_FILE *, PERS_OBJECT_FILE *, float) { return FALSE; }

protected:
    ~REGION_SPREAD() = default;
};

// A lens mask: a paste mask and/or a gray mask whose alphas multiply the
// region's.
class REGION_LENS_MASK {
public:
    virtual Boolean hasPasteMask() = 0;
    virtual Boolean hasGrayMask() = 0;
    // The mask's own outline, null without one.
    virtual GEOM_COMP *viewMaskShape() = 0;
    // One loading pass: the box of the store's first tile and the scale.
    virtual void initForLoadAlphas(const BBOX &first_tile, int32_t scale_factor) = 0;
    // Applies the mask to one-byte alphas laid over buffer_box, within clip.
    virtual void applyAlphas(unsigned char *alphas, const BBOX &buffer_box, const BBOX &clip) = 0;
    virtual void endLoadAlphas() = 0;
    virtual void duplicateMask(OP_RASTER_MGR *mgr, PERS_OBJECT **copy_ptr) = 0;
    // Moves, scales or turns the paste mask's region and the gray mask
    // with the outline (a lens mask has no other transform).
    virtual void transformMask(const REGION_TRANSFORM &transform, OP_RASTER_MGR *mgr) = 0;
    // What the region's graphic or lens hands on to its mask: a move to a
    // point, the zoom factor, the interpolation between key frames (TRUE
    // when it changed) and bringing the pixels up to the outline.
    virtual void moveMaskTo(const FLOAT_POINT &point) {}
    virtual void setZoomFactor(int32_t zoom_factor) {}
    virtual Boolean interpolateObjects(PERS_OBJECT_FILE *file_a, PERS_OBJECT_FILE *file_b, float fraction)
    {
        return FALSE;
    }
    virtual void updateMasks() {}

protected:
    ~REGION_LENS_MASK() = default;
};
