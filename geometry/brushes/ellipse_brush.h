// ELLIPSE_BRUSH: the brush every painting tool uses, whose tip is a soft
// ellipse computed from the base size, softness, roundness and angle.
// AIR_BRUSH: a brush kind that computes no tip of its own; one that came
// without a stored tip paints nothing.
//
// ELLIPSE_BRUSH is stored as type 206: the brush record (88 bytes, see
// brush.h), then roundness (float, minor to major axis) at 88 and the
// angle in degrees at 92; 2 references.  A stored roundness or angle that
// is not a finite number is refused.  Brushes the object factory reads
// keep further tips in scratch stores; brushes made for a raster manager
// keep theirs in the manager's file.  AIR_BRUSH is stored as type 27, the
// brush record unchanged.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/brushes/brush.h"

constexpr int32_t ELLIPSE_BRUSH_TYPE = 206;
constexpr int32_t ELLIPSE_BRUSH_BODY_BYTES = 96;
constexpr int32_t AIR_BRUSH_TYPE = 27;

class ELLIPSE_BRUSH : public BRUSH {
public:
    static ImplConstr newArgs() { return newPersArgs(ELLIPSE_BRUSH_TYPE, ELLIPSE_BRUSH_BODY_BYTES, BRUSH_REF_BYTES); }
    explicit ELLIPSE_BRUSH(const ImplConstr &args);
    ELLIPSE_BRUSH(OP_RASTER_MGR *mgr, const ImplConstr &args);
    ~ELLIPSE_BRUSH() override;

    void setRoundness(float roundness);
    void viewRoundness(float *roundness) const;
    void setAngle(float degrees);
    void viewAngle(float *degrees) const;
    float viewTipRoundness() const override;
    float viewTipAngle() const override;
    void storeTipShape(float roundness, float degrees) override;

    static ELLIPSE_BRUSH *makeCopyFor(OP_RASTER_MGR *mgr, Boolean *is_new_ptr);
    void duplicate(GEOM_INTERP **copy_ptr, OP_RASTER_MGR *mgr, Boolean *is_new_ptr) override;
    void copyTo(GEOM_INTERP *dest) override;
    Boolean isEquivalent(GEOM_INTERP *other) override;
    void computeAlphas() override;
    Boolean interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float t) override;
    void _noteInterpolated() override;

private:
    static constexpr size_t ROUNDNESS = 88;
    static constexpr size_t ANGLE = 92;
    void setUp(Boolean persistent_alphas);
    // The profile of the tip into a g x g buffer; the box of its non-zero
    // pixels comes back.
    void computeProfile(int32_t g, double s, std::vector<unsigned char> &work, BBOX &used) const;
    void writeTip(const std::vector<unsigned char> &work, int32_t g, const BBOX &used);
    Boolean storedTipMatches(const std::vector<unsigned char> &work, int32_t g, const BBOX &used);
};

class AIR_BRUSH : public BRUSH {
public:
    static ImplConstr newArgs() { return newPersArgs(AIR_BRUSH_TYPE, BRUSH_BODY_BYTES, BRUSH_REF_BYTES); }
    explicit AIR_BRUSH(const ImplConstr &args);
    ~AIR_BRUSH() override;

    static AIR_BRUSH *makeCopyFor(OP_RASTER_MGR *mgr, Boolean *is_new_ptr);
    void duplicate(GEOM_INTERP **copy_ptr, OP_RASTER_MGR *mgr, Boolean *is_new_ptr) override;
    void copyTo(GEOM_INTERP *dest) override;
    // Marks the tip valid without making one.
    void computeAlphas() override;
};
