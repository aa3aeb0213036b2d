// LENS_MASK: what limits where a lens's effect shows.  It holds at most one
// of two kinds of mask: a paste mask (PASTE_MASK, a region) or a grey mask
// (MASK, pixels), and follows its region through moves, scaling, turns,
// zoom changes and interpolation; it is copied with it.  Every operation
// that installs a mask first deletes both.
//
// Stored: type 254, body 40 bytes (only the INT_OBJECT part: name and
// state word), references 16 bytes: slot 1 the owner, slot 2 the paste
// mask or null, slot 3 the grey mask or null.  A lens mask carrying the
// skip mark loads no mask pixels.
//
// In memory it keeps the mask's box: the store's box for a grey mask made
// from a store, else the box of the mask's shape when it was installed or
// moved.
#pragma once

#include <cstdint>

#include "foundation/bbox.h"
#include "geometry/float_point.h"
#include "picture/op_bases/int_object.h"
#include "picture/objects/region_attachments.h"

class PASTE_MASK;
class ATTENUATOR;
class MASK;
class REGION;
class PIX_STORE;
class GEOM_COMP;

constexpr int32_t LENS_MASK_TYPE = 254;
constexpr int32_t LENS_MASK_BODY = 40;
constexpr int32_t LENS_MASK_REF_SLOTS = 3;

class LENS_MASK : public INT_OBJECT, public REGION_LENS_MASK {
public:
    explicit LENS_MASK(const ImplConstr &args);
    // Deletes both masks.
    ~LENS_MASK() override;
    static ImplConstr newArgs() { return newPersArgs(LENS_MASK_TYPE, LENS_MASK_BODY, 4 * (LENS_MASK_REF_SLOTS + 1)); }

    PASTE_MASK *viewPasteMask() const;
    ATTENUATOR *viewGrayMask() const;
    const BBOX &viewMaskBBox() const { return maskBox; }

    // The paste mask's shape, else the grey mask's, else null.
    void viewShape(GEOM_COMP **shape_ptr);
    // A new paste mask on a copy of the region, the value its conversion
    // choice.
    void setPasteMask(OP_RASTER_MGR *mgr, REGION *region, uint8_t value);
    // A new grey mask from the store (opened for the copy and closed again,
    // also after a failure), placed at the offset truncated to whole pixels;
    // in fast mode it takes the picture's zoom factor.  A failure leaves no
    // mask.
    void setGrayMask(OP_RASTER_MGR *mgr, PIX_STORE *store, const FLOAT_POINT &offset);
    // Takes the mask over as the grey mask (null: no mask) and the caller's
    // pointer becomes null.
    void setMask(ATTENUATOR **mask_ptr);
    void clearMasks();

    // In a duplication pass a copy made earlier comes back (is_new false)
    // holding the pass's copy of the mask, filled again; otherwise a new
    // lens mask with a copy of the mask.  A failure deletes only a copy made
    // here.
    void duplicate(OP_RASTER_MGR *mgr, LENS_MASK **copy_ptr, Boolean *is_new_ptr = nullptr);

    void scale(float x_factor, float y_factor, const FLOAT_POINT &anchor, OP_RASTER_MGR *mgr);
    void rotate(float angle, const FLOAT_POINT &anchor, OP_RASTER_MGR *mgr);
    void moveBy(const FLOAT_POINT &delta);
    // Moves the mask by the point (whole pixels), then takes the shape's
    // box as the mask's box.
    void moveMaskTo(const FLOAT_POINT &point) override;
    void setZoomFactor(int32_t zoom_factor) override;
    // The grey mask takes the shape over as its outline.
    void setMaskShape(GEOM_COMP **shape_ptr);

    // The paste mask's interpolation, then the grey mask's; whether either
    // changed.
    Boolean interpolateObjects(PERS_OBJECT_FILE *file_a, PERS_OBJECT_FILE *file_b, float fraction) override;
    // The grey mask brings its pixels up to its outline's transform.
    void updateMasks() override;

    // Sampling for the region: to the paste mask when there is one, else to
    // the grey mask (its samples converted into the target as well);
    // nothing while the skip mark is set.
    void beginLoad(const BBOX &box, int32_t step);
    void loadPart(Otype target_type, char *target, const BBOX &box, const BBOX &second_box, int32_t step);
    void endLoad();

    // What a region asks of its lens mask (region_attachments.h).
    Boolean hasPasteMask() override { return viewPasteMask() != nullptr ? TRUE : FALSE; }
    Boolean hasGrayMask() override { return viewGrayMask() != nullptr ? TRUE : FALSE; }
    GEOM_COMP *viewMaskShape() override;
    void initForLoadAlphas(const BBOX &first_tile, int32_t scale_factor) override;
    void applyAlphas(unsigned char *alphas, const BBOX &buffer_box, const BBOX &clip) override;
    void endLoadAlphas() override { endLoad(); }
    void duplicateMask(OP_RASTER_MGR *mgr, PERS_OBJECT **copy_ptr) override;
    void transformMask(const REGION_TRANSFORM &transform, OP_RASTER_MGR *mgr) override;

private:
    // Puts the copy of the paste or grey mask and the mask box into the
    // copy; answers the slot that holds a mask copy the pass made earlier
    // (0 for none).
    int32_t fillCopy(OP_RASTER_MGR *mgr, LENS_MASK *copy);
    MASK *viewMask() const;
    Boolean isSkipped() const;
    void takeShapeBox();

    BBOX maskBox;
    int32_t regionLoadStep = 1;
};
