// SHADOW_OP (145, kind 41): the shadow of a selection's or a lens's
// region, painted with the painting machinery.  A drop shadow fills the
// region's outline displaced along a direction (softened by the region's
// softness machinery); an inner shadow fills the crescent of the outline
// that the displaced outline no longer covers.  The region holds at most
// one and refits it after each of its transforms (REGION_SHADOW).
//
// Displacement: dx = d cos(a + pi), dy = d sin(a) (y grows downwards), so
// angle 0 throws the shadow left and pi/2 down; d and the softness are the
// fitted values: the stored ones scaled by the lesser of the width and
// height ratios of the outline's box to the reference box (distance held
// to 0..250, softness to at most 250, a positive value at least 1).  A
// rotation or an animation step keeps the stored values; an empty
// reference box keeps them too.  Performing paints with the fitted values
// and leaves the record as it was.
//
// Stored body 240 bytes, 6 references: the paint operation's record, then
//   204 float   shadowDistance
//   208 float   shadowAngle, in (-pi, pi]
//   212 int32   legacySoftness (read only when an older record is widened)
//   216 4 int32 referenceBox (top, left, right, bottom)
//   232 byte    customColor
//   233 byte    innerShadow
//   236 float   shadowSoftness
// A distance, angle or softness that is not a number is damage.
#pragma once

#include <cstdint>

#include "paint/paint_op.h"
#include "picture/objects/region_shadow.h"

class COLOR;
class GEOM_COMP;
class REGION;

constexpr int32_t SHADOW_OP_TYPE = 145;
constexpr int32_t SHADOW_OP_KIND = 41;
constexpr int32_t SHADOW_OP_BODY_BYTES = 240;
constexpr int32_t SHADOW_OP_DISTANCE_AT = 204;
constexpr int32_t SHADOW_OP_ANGLE_AT = 208;
constexpr int32_t SHADOW_OP_LEGACY_SOFTNESS_AT = 212;
constexpr int32_t SHADOW_OP_REFERENCE_AT = 216;
constexpr int32_t SHADOW_OP_CUSTOM_COLOR_AT = 232;
constexpr int32_t SHADOW_OP_INNER_AT = 233;
constexpr int32_t SHADOW_OP_SOFTNESS_AT = 236;

// The values the lens dialog sets and reads.
struct SHADOW_SETTINGS {
    float opacity = 1.0f;
    float angle = 0.0f;
    float distance = 0.0f;
    float softness = 0.0f;
    uint8_t customColor = 0;
    uint8_t innerShadow = 0;
};

class SHADOW_OP : public PAINT_OP, public REGION_SHADOW {
public:
    static ImplConstr newArgs() { return newPersArgs(SHADOW_OP_TYPE, SHADOW_OP_BODY_BYTES, PAINT_OP_REF_BYTES); }
    SHADOW_OP() : SHADOW_OP(newArgs()) {}
    explicit SHADOW_OP(const ImplConstr &args);

    int32_t viewKind() override { return SHADOW_OP_KIND; }
    Boolean isEquivalent(BRED_OP *other) override;
    void duplicate(OP_RASTER_MGR *mgr, BRED_OP **copy_ptr, Boolean *is_new_ptr = nullptr) override;
    void _copyTo(BRED_OP *other) override;
    Boolean interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction) override;
    // The shadow's box (nothing in the margins); the reach beyond the
    // region in `brush_margin_ptr`.
    void viewRenderedBBox(BBOX &box, int16_t *extra_margin_ptr, int32_t *brush_margin_ptr, int32_t *spare_ptr) override;
    // The data-gathering hooks of a stroke have nothing to gather.
    void _acqData() override {}
    void _releaseData() override {}
    void _perform() override;

    // The lens dialog: every setting, the colour (copied) and the outline
    // whose box becomes the reference box.
    void setShadow(const SHADOW_SETTINGS &settings, COLOR *color, GEOM_COMP *outline);
    void viewShadow(SHADOW_SETTINGS *settings, COLOR **color_ptr);
    void setReferenceBox(int32_t top, int32_t left, int32_t right, int32_t bottom);
    BBOX viewReferenceBox() const;

    // REGION_SHADOW.
    void setLastChange(int16_t code) override { lastChange = code; }
    void fitToShape(GEOM_COMP *outline) override;
    void viewShadowBBox(REGION *region, BBOX &box) override;

    float viewFittedDistance() const { return fittedDistance; }
    float viewFittedSoftness() const { return fittedSoftness; }
    // The displacement of the fitted distance along the angle.
    void viewDisplacement(float *dx, float *dy) const;
    // An angle brought into (-pi, pi].
    static float normalisedAngle(double angle);

private:
    float storedFloat(int32_t at) const;
    void paintInnerShadow(PICTURE *picture, REGION *region, GEOM_COMP *outline, float dx, float dy);
    void paintDropShadow(PICTURE *picture, REGION *region, GEOM_COMP *outline, float dx, float dy);
    void renderShape(PICTURE *picture, GEOM_COMP *shape);

    float fittedDistance = 0.0f;
    float fittedSoftness = 0.0f;
    int16_t lastChange = -1;
    bool performing = false;
};
