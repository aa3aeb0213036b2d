// RIPPLE_EFFECT (137) and RIPPLE_OP (138, kind 35): the pixels of an area
// displaced across a direction by a sine of the distance along it, like
// ripples on water seen from above.  The settings are the amplitude and
// the spacing between crests (pixels), the direction (degrees) and the
// edge mode: a displacement beyond the area wraps round to its other side,
// or repeats the edge pixels.
//
// The ripple rebuilds its whole area at once: on the block road the factor
// effect copies the area, `prepareSnapshot` fills the fresh copy from it,
// and the copy is written back.  About the middle of the area, with the y
// axis up, a point at distance u along the direction and v across it reads
// the source at v - a sin(2 pi u / spacing).  Run by run (`_mapPixel`) the
// same displacement is taken about the middle of the shape's box and the
// edges are those of the store.
//
// Stored body (28 bytes, no references): the factor effect's 12, then
//   12  float  amplitude  10
//   16  float  angle      0
//   20  float  spacing    the spacing given plus 0.5 (which keeps a
//                         spacing of 0 from dividing by zero); 10.0 new
//   24  int32  edge mode  1 wrap, 0 repeat; only its first byte is set
// The spacing handed back is the one given, so a setting read and stored
// again does not creep.  A record whose values are not numbers is damage;
// a stored spacing below 0.5 (an older record reads 0) counts as 0.5.
#pragma once

#include <cstdint>

#include "effects/effect_op_of.h"
#include "transforms/factor_effect.h"

class GEOM_INTERP;

constexpr int32_t RIPPLE_EFFECT_TYPE = 137;
constexpr int32_t RIPPLE_EFFECT_BODY_END = 28;
constexpr int32_t RIPPLE_OP_TYPE = 138;

struct RIPPLE_PARAMS {
    float amplitude = 10.0f;
    float angle = 0.0f;
    float spacing = 10.0f;
    int32_t wrap = 1;
};

class RIPPLE_EFFECT : public FACTOR_EFFECT {
public:
    explicit RIPPLE_EFFECT(const ImplConstr &args);
    static ImplConstr newArgs() { return newPersArgs(RIPPLE_EFFECT_TYPE, RIPPLE_EFFECT_BODY_END, 4); }

    void setParameters(float amplitude, float angle, float spacing, Boolean wrap);
    RIPPLE_PARAMS viewParameters() const;
    // The spacing as stored (the given one plus 0.5).
    float viewStoredSpacing() const;

    void duplicate(EFFECT **dup_effect_ptr_ptr) override;
    // The amplitude, whole pixels.
    void viewMargin(int16_t *margin_ptr) override;
    Boolean canPerformOnBlock() override { return TRUE; }
    // Same amplitude, angle, spacing and factor; the edge mode is not
    // compared.
    Boolean isEquivalent(const EFFECT *other_effect_ptr) override;
    void _copyTo(EFFECT *other_effect_ptr) override;
    // Amplitude, angle and spacing linear between the key frames (angles
    // taken as whole degrees within one turn, keeping their sign); the
    // first frame's edge mode.
    Boolean interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction) override;
    void setInterpreter(GEOM_INTERP *interpreter) override;
    void _mapPixel(int32_t x, int32_t y, float *src_x, float *src_y) override;
    // Fills the fresh copy from the snapshot; an empty area stays as it is.
    void prepareSnapshot(PIX_STORE *fresh) override;
};

class RIPPLE_OP final : public DISTORTION_OP_OF<RIPPLE_OP, RIPPLE_EFFECT> {
public:
    static constexpr int32_t TYPE = RIPPLE_OP_TYPE;
    static constexpr int32_t KIND = 35;
    static constexpr const char *W_CONSTRUCTOR = "RIPPLE_OP::RIPPLE_OP( )";
    static constexpr const char *W_DUPLICATE = "RIPPLE_OP::duplicate( OP_RASTER_MGR *, BRED_OP ** )";
    RIPPLE_OP() : DISTORTION_OP_OF(newArgs()) {}
    explicit RIPPLE_OP(const ImplConstr &args) : DISTORTION_OP_OF(args) {}

    void setEffectParameters(float amplitude, float angle, float spacing, Boolean wrap);
    // The interpreter (slot 3) and the effect's settings.
    void viewEffectParameters(GEOM_INTERP **interp_ptr, RIPPLE_PARAMS *params) const;
};
