// The area of the picture that a lens or a selection covers: an outline
// shape with what shapes the alpha inside it.  Only the stored record, the
// outline and the copy are here so far; softness, opacity spread, lens
// mask, shadow and text are kept in their slots as they were read.
//
// Stored body (buffer offsets; 40 bytes):
//   4   int32      stored softness
//   8   int16      reserved, 1 in every region made
//   12  12 bytes   centre: FLOAT_POINT (tag, 2 bytes padding, x, y)
//   24  BBOX       reference box (top, left, right, bottom)
// References: 1 outline (GEOM_COMP, always present), 2 opacity spread,
// 3 drop-shadow op, 4 lens mask, 5 text.  The region owns them.
#pragma once

#include <cstdint>

#include "foundation/bbox.h"
#include "foundation/float_bbox.h"
#include "foundation/pers_object.h"
#include "geometry/float_point.h"

class GEOM_COMP;
class BRED_OP;
class OP_RASTER_MGR;

constexpr int32_t REGION_TYPE = 4;
constexpr int32_t REGION_BODY = 40;
constexpr int32_t REGION_SLOTS = 5;

class REGION : public PERS_OBJECT {
public:
    // A new region on an outline, which it keeps; no file, id -1.
    REGION(GEOM_COMP *outline, const ImplConstr &args);
    // The loader's form.
    explicit REGION(const ImplConstr &args);
    ~REGION() override;
    static ImplConstr newArgs() { return newPersArgs(REGION_TYPE, REGION_BODY, 4 * (REGION_SLOTS + 1)); }

    // The outline; null when a damaged file left the slot empty.
    GEOM_COMP *viewShape() const;
    // The outline's box, empty without an outline.
    void viewBBox(FLOAT_BBOX &box) const;
    // The drop-shadow op, null without one.
    BRED_OP *viewShadowOp() const;
    // The lens mask's shape; null without a lens mask.
    GEOM_COMP *viewLensMaskShape() const { return nullptr; }
    int32_t viewStoredSoftness() const;

    // Softness.  The working softness is what the boxes and alphas use; it
    // is not stored.  The stored softness belongs to the outline's size when
    // it was set (the reference box), and the working softness follows the
    // outline's size from it.
    int32_t viewSoftness() const { return softness; }
    // Negative becomes 0; nothing is stored.
    void setSoftness(int32_t value);
    // Stores the value (below 1: 0) with the outline's box as reference box,
    // and works with it.
    void setStoredSoftness(int32_t value);
    void viewReferenceBBox(BBOX &box) const;
    // The working softness from the stored one, scaled by how much smaller
    // (the lesser of the width and height ratios) or larger the outline's
    // box is than the reference box; at most 255, 0 without a reference
    // area.
    void rescaleSoftness();

    // The outline's box grown by half the working softness (when above 1).
    const FLOAT_BBOX &viewAffectedBBox() const { return affected; }
    // The integer affected box before its last change.
    const BBOX &viewPreviousAffectedBBox() const { return previousAffected; }
    // The area a box of the region's alpha reaches: the box grown by half
    // the working softness when that is above 1.
    void viewAffectedBBox(const BBOX &in, BBOX &out);
    void updateAffectedBBox();

    // Two one-byte alphas united: t + s, less their overlap, in integers.
    static uint8_t uniteAlphas(uint8_t source, uint8_t target)
    {
        return uint8_t(source + (255 - source) * target / 255);
    }

    // Geometry of the outline (the lens mask follows it once there is one).
    void scale(float x_factor, float y_factor, const FLOAT_POINT &anchor);
    void rotate(float angle, const FLOAT_POINT &anchor);
    void flip(float angle, const FLOAT_POINT &anchor);
    void moveBy(const FLOAT_POINT &delta);

    // A copy with a copy of the outline.
    void duplicate(OP_RASTER_MGR *mgr, REGION **copy_ptr);

private:
    PERS_OBJECT *viewSlot(int32_t slot) const;

    int32_t softness = 0;
    FLOAT_BBOX affected;
    BBOX previousAffected;
};
