// The graphic that the user sees and works with: a region of the picture
// carrying recorded operations, which replay applies inside it.  Lenses
// are the only graphics that keep a pixel cache.
//
// Stored: type 57, body 96 bytes, references 24 bytes (slot 0 and the
// graphic's slots 1 to 5).  The lens part of the body:
//   92  byte     lens flag, copied by duplicate
//   93  3 bytes  reserved, zero
// Files written with a 92-byte lens body read with zeros in 92 to 95.
#pragma once

#include <cstdint>

#include "foundation/bbox.h"
#include "foundation/float_bbox.h"
#include "picture/objects/graphic.h"

constexpr int32_t LENS_TYPE = 57;
constexpr int32_t LENS_BODY = 96;
constexpr int32_t LENS_REF_SLOTS = 5;
constexpr int32_t LENS_FLAG_OFFSET = 92;

class LENS : public GRAPHIC {
public:
    // A new lens on a region, which it keeps.
    LENS(REGION *region, const ImplConstr &args);
    // The loader's form.
    explicit LENS(const ImplConstr &args);
    ~LENS() override;
    static ImplConstr newArgs() { return newPersArgs(LENS_TYPE, LENS_BODY, 4 * (LENS_REF_SLOTS + 1)); }

    Boolean isLens() const override { return TRUE; }
    void clearTransformStart() override;
    void viewShape(GEOM_COMP **shape_ptr) override;
    // During a duplication pass the copy made earlier of this lens comes
    // back (is_new false) filled again with this lens's region and ops;
    // otherwise a new lens on a copy of the region with duplicates of the
    // ops.
    void duplicate(OP_RASTER_MGR *mgr, GRAPHIC **copy_ptr, Boolean *is_new_ptr = nullptr) override;
    void moveBy(const FLOAT_POINT &delta) override;

    uint8_t viewLensFlag() const { return body[LENS_FLAG_OFFSET]; }
    void setLensFlag(uint8_t flag) { body[LENS_FLAG_OFFSET] = flag; }
    // The shape of the region's lens mask, null without one.
    void viewMaskShape(GEOM_COMP **shape_ptr);
    // Moves the masks of the selected ops that carry a pixel mask by the
    // delta in whole pixels.
    void moveMasksBy(const FLOAT_POINT &delta);
    // Passes the point to the region's lens mask, when there is one.
    void setMaskPoint(const FLOAT_POINT &point);
    void viewShadowOp(BRED_OP **op_ptr);
    void viewRegionFloatBBox(FLOAT_BBOX &box) const;
    // Clears the boxes-valid flag when the region is this lens's.
    void invalidateCacheFor(REGION *region);
    void invalidateOps();

    // The lens's own geometry: its ops turn, shear and flip by minus the
    // angle the lens (and its lens mask) takes.  The lens mask is scaled
    // and turned first, with the raster manager of the picture being
    // edited.
    void scale(float x_factor, float y_factor, const FLOAT_POINT &anchor);
    void shear(float x_factor, float y_factor, const FLOAT_POINT &anchor);
    void rotate(float angle, const FLOAT_POINT &anchor);
    void flip(float angle, const FLOAT_POINT &anchor);
    void perspective(const float matrix[3][3]);

private:
    void showSolidBand();
};
