// WAVE_C_EFFECT (324, 152 bytes) and WAVE_C_OP (325, kind 107): an area
// pushed toward or away from its centre by how far a closed shape differs,
// direction by direction, from the rest circle (or from the rest octagon
// when the shape is made of straight segments).  Three modes: 0 "Offset"
// (each pixel reads the difference further in or out, a read across the
// centre folded back), 1 "Compress" (a smooth map) and 2 "Compress/Stretch"
// (the outline pulled onto the rest radius, the inside scaled, the ring
// beyond it stretched).  The mapping has fractions and the effect blends
// four samples whenever the shape is not at rest.
//
// Stored body: the factor effect's 12 bytes, then
//   12   the shape, 136 bytes: int32 type (first byte 1: smooth), uint32
//        point count (8 new, at most 16), 16 float x, 16 float y
//   148  int32 mode (2)
// New, the shape is smooth with eight points on the circle of radius 0.25
// about (0.5, 0.5), counter-clockwise from the right with y up; those
// eight points are also the shape at rest.  A point count above 16 or a
// point that is not a number is damage.
#pragma once

#include <cstdint>

#include "effects/effect_op_of.h"
#include "effects/ty_utilities.h"
#include "transforms/factor_effect.h"

class GEOM_INTERP;

constexpr int32_t WAVE_C_EFFECT_TYPE = 324;
constexpr int32_t WAVE_C_EFFECT_BODY_END = 152;
constexpr int32_t WAVE_C_OP_TYPE = 325;

struct WAVE_C_PARAMS {
    ToneCastChannelSpec shape;
    int32_t mode = 2;
};

class WAVE_C_EFFECT : public FACTOR_EFFECT {
public:
    explicit WAVE_C_EFFECT(const ImplConstr &args);
    static ImplConstr newArgs() { return newPersArgs(WAVE_C_EFFECT_TYPE, WAVE_C_EFFECT_BODY_END, 4); }

    // A shape of more than 16 points, or with a point that is not a number,
    // is refused (-3) and nothing changes.
    void setParameters(const WAVE_C_PARAMS &params);
    WAVE_C_PARAMS viewParameters() const;
    Boolean viewAtRest() const { return atRest; }

    void duplicate(EFFECT **dup_effect_ptr_ptr) override;
    // Same point count and mode, every point within 0.01; the curve type
    // and the factor are not compared.
    Boolean isEquivalent(const EFFECT *other_effect_ptr) override;
    // Shape, mode and factor words; the other effect's outline is rendered
    // from the shape at once.
    void _copyTo(EFFECT *other_effect_ptr) override;
    // Every point of the first frame's shape moved towards the second's.
    Boolean interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction) override;
    void setInterpreter(GEOM_INTERP *interpreter) override;
    // The area box in effect coordinates; the outline is rendered for it
    // when the shape or the area's size changed.
    void prepareForBox(const BBOX &box);
    void _mapPixel(int32_t x, int32_t y, float *src_x, float *src_y) override;

private:
    void noteRest();
    void renderOutline();
    BBOX area = BBOX(0, 0, -1, -1);
    int32_t width = 0;
    int32_t height = 0;
    bool rebuild = true;
    Boolean atRest = TRUE;
    // count 0 until a rendering succeeded.
    ClosedShapeTable outline;
};

class WAVE_C_OP final : public EFFECT_OP_OF<WAVE_C_OP, WAVE_C_EFFECT> {
public:
    static constexpr int32_t TYPE = WAVE_C_OP_TYPE;
    static constexpr int32_t KIND = 107;
    static constexpr const char *W_CONSTRUCTOR = "WAVE_C_OP::WAVE_C_OP( )";
    static constexpr const char *W_DUPLICATE = "WAVE_C_OP::duplicate( OP_RASTER_MGR *, BRED_OP ** )";
    WAVE_C_OP() : EFFECT_OP_OF(newArgs()) {}
    explicit WAVE_C_OP(const ImplConstr &args) : EFFECT_OP_OF(args) {}
    void setEffectParameters(const WAVE_C_PARAMS &params);
    void viewEffectParameters(GEOM_INTERP **interp_ptr, WAVE_C_PARAMS *params) const;
};
