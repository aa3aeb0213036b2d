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

#include "effects/wave_effect_base.h"

constexpr int32_t WAVE_C_EFFECT_TYPE = 324;
constexpr int32_t WAVE_C_EFFECT_BODY_END = 152;
constexpr int32_t WAVE_C_OP_TYPE = 325;

struct WAVE_C_PARAMS {
    ToneCastChannelSpec shape;
    int32_t mode = 2;

    static constexpr int32_t CURVES = 1;
    ToneCastChannelSpec &curve(int32_t) { return shape; }
    const ToneCastChannelSpec &curve(int32_t) const { return shape; }
    // Equivalence asks the same mode.
    bool sameSettings(const WAVE_C_PARAMS &other) const { return mode == other.mode; }
};

class WAVE_C_EFFECT : public WAVE_EFFECT_BASE<WAVE_C_EFFECT, WAVE_C_PARAMS> {
public:
    static constexpr int32_t EFFECT_TYPE = WAVE_C_EFFECT_TYPE;
    static constexpr int32_t BODY_END = WAVE_C_EFFECT_BODY_END;
    static constexpr const char *W_SET = "WAVE_C_EFFECT::setParameters( )";
    static constexpr const char *W_DUPLICATE = "WAVE_C_EFFECT::duplicate( EFFECT **dup_effect_ptr_ptr )";
    // A copy's outline is rendered from the shape at once.
    static constexpr bool RENDERS_ON_COPY = true;

    explicit WAVE_C_EFFECT(const ImplConstr &args);
    static ImplConstr newArgs() { return newPersArgs(WAVE_C_EFFECT_TYPE, WAVE_C_EFFECT_BODY_END, 4); }

    WAVE_C_PARAMS viewParameters() const;
    Boolean viewAtRest() const { return still; }

    void _mapPixel(int32_t x, int32_t y, float *src_x, float *src_y) override;

private:
    friend class WAVE_EFFECT_BASE<WAVE_C_EFFECT, WAVE_C_PARAMS>;
    void writeParameters(const WAVE_C_PARAMS &params);
    // At rest while the shape is the rest shape.
    void noteStill();
    void render();

    // count 0 until a rendering succeeded.
    ClosedShapeTable outline;
};

class WAVE_C_OP final : public WAVE_OP_OF<WAVE_C_OP, WAVE_C_EFFECT, WAVE_C_PARAMS> {
public:
    static constexpr int32_t TYPE = WAVE_C_OP_TYPE;
    static constexpr int32_t KIND = 107;
    static constexpr const char *W_CONSTRUCTOR = "WAVE_C_OP::WAVE_C_OP( )";
    static constexpr const char *W_DUPLICATE = "WAVE_C_OP::duplicate( OP_RASTER_MGR *, BRED_OP ** )";
    WAVE_C_OP() : WAVE_OP_OF(newArgs()) {}
    explicit WAVE_C_OP(const ImplConstr &args) : WAVE_OP_OF(args) {}
};
