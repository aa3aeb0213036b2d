// END_POINTS_OP: the operation of the levels adjustment (the End Points
// dialog), the effect-operation pattern with an END_POINTS_EFFECT in slot
// 5.  It works on the whole area (the area body, no shape).
//
// Persistent type 245, body 204 bytes, 5 references; kind 85.
#pragma once

#include "effects/effect_op_of.h"
#include "effects/end_points_effect.h"

class GEOM_INTERP;

constexpr int32_t END_POINTS_OP_TYPE = 245;

class END_POINTS_OP final : public EFFECT_OP_OF<END_POINTS_OP, END_POINTS_EFFECT> {
public:
    static constexpr int32_t TYPE = END_POINTS_OP_TYPE;
    static constexpr int32_t KIND = END_POINTS_OP_KIND;
    static constexpr const char *W_CONSTRUCTOR = "END_POINTS_OP::END_POINTS_OP( )";
    static constexpr const char *W_DUPLICATE = "END_POINTS_OP::duplicate( OP_RASTER_MGR *, BRED_OP ** )";

    END_POINTS_OP() : EFFECT_OP_OF(newArgs()) {}
    explicit END_POINTS_OP(const ImplConstr &args) : EFFECT_OP_OF(args) {}

    // The dialog's settings block into the effect.
    void setParams(const END_POINTS_PARAMS &params);
    // The interpreter (slot 3) and the effect's settings block (the
    // defaults when the operation has no effect).
    void viewAttributes(GEOM_INTERP **interp_ptr, END_POINTS_PARAMS *params) const;
    // The rendered box grows by how far the effect reads.
    void viewRenderedBBoxCode(int16_t *code) const override { viewEffectMargin(code); }

protected:
    void _perform() override { performAreaBody(); }
};
