// PASTE_MASK: the mask of a lens given by a region (the shape of a pasted
// clip or of a painted stencil) rather than by pixels.  Everything it does
// is done by its region: the region's coverage, sampled at a step, is
// converted into the pixels the lens mask asks for; transforms go to the
// region.
//
// Stored: type 101, body 8 bytes, references 8 bytes (slot 1).  Body
// (buffer offsets):
//   4   byte     conversion choice: which of the two kernel routines of a
//                pair of pixel types turns coverage into target pixels
//                (set: the replacement, 0: the replacement with opacity)
//   5   3 bytes  zero
// Slot 1: the REGION, owned.
#pragma once

#include <cstdint>

#include "foundation/bbox.h"
#include "foundation/pers_object.h"
#include "geometry/float_point.h"
#include "picture/op_masks/mask.h"

class REGION;
class GEOM_COMP;

constexpr int32_t PASTE_MASK_TYPE = 101;
constexpr int32_t PASTE_MASK_BODY = 8;
constexpr int32_t PASTE_MASK_REF_SLOTS = 1;
constexpr int32_t PASTE_MASK_CHOICE = 4;

class PASTE_MASK : public PERS_OBJECT {
public:
    // A new paste mask on a copy of the region (made with the manager).  A
    // failed copy leaves the slot empty and the error pending.
    PASTE_MASK(OP_RASTER_MGR *mgr, REGION *region, uint8_t choice, const ImplConstr &args);
    // The loader's form.
    explicit PASTE_MASK(const ImplConstr &args);
    // Deletes the region with its outline.
    ~PASTE_MASK() override;
    static ImplConstr newArgs() { return newPersArgs(PASTE_MASK_TYPE, PASTE_MASK_BODY, 4 * (PASTE_MASK_REF_SLOTS + 1)); }

    REGION *viewRegion() const;
    uint8_t viewChoice() const { return body[PASTE_MASK_CHOICE]; }
    void viewShape(GEOM_COMP **shape_ptr);

    // Sampling for the lens mask: the buffer holds the region's coverage
    // of every step-th pixel of the box, ((right - left + step) / step) x
    // ((bottom - top + step) / step) samples of one byte.  A step below 1
    // or an empty box is refused.
    void beginLoad(const BBOX &box, int32_t step);
    // Renders the coverage and converts every sample into the target, one
    // target pixel a sample.  The second box is the caller's area; only the
    // first decides what is sampled.
    void loadPart(Otype target_type, char *target, const BBOX &box, const BBOX &second_box, int32_t step);
    void endLoad();
    int64_t viewLoadBufferSize() const { return loadSamples.size; }

    // Passed to the region; nothing without one.
    void resizeBy(float x_factor, float y_factor, const FLOAT_POINT &anchor, OP_RASTER_MGR *mgr);
    void rotate(float angle, const FLOAT_POINT &anchor, OP_RASTER_MGR *mgr);
    void moveBy(const FLOAT_POINT &delta);

    // In a duplication pass a copy made earlier comes back (is_new false)
    // with this mask's choice and the pass's copy of the region, filled
    // again; otherwise a new paste mask on a copy of the region.
    void duplicate(OP_RASTER_MGR *mgr, PASTE_MASK **copy_ptr, Boolean *is_new_ptr = nullptr);
    // False unless the counterpart in file B has the same choice and this
    // mask has a region; then the region's interpolation between the two
    // files (false while the region is not in both).
    virtual Boolean interpolate(PERS_OBJECT_FILE *file_a, PERS_OBJECT_FILE *file_b, float fraction);

private:
    MASK_SAMPLES loadSamples;
};
