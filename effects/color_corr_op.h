// COLOR_CORR_OP: the operation that carries a COLOR_CORR_EFFECT in slot 5
// (the effect-operation pattern); a new operation's effect is set to the
// RGB colour model, so it holds the three RGB lines, all active (mode 200).
//
// Persistent type 45, body 204 bytes, 5 references; kind 17.
#pragma once

#include "effects/color_corr_effect.h"
#include "effects/effect_op_of.h"

constexpr int32_t COLOR_CORR_OP_TYPE = 45;
constexpr int32_t COLOR_CORR_OP_KIND = 17;

class COLOR_CORR_OP final : public EFFECT_OP_OF<COLOR_CORR_OP, COLOR_CORR_EFFECT> {
public:
    static constexpr int32_t TYPE = COLOR_CORR_OP_TYPE;
    static constexpr int32_t KIND = COLOR_CORR_OP_KIND;
    static constexpr const char *W_CONSTRUCTOR = "COLOR_CORR_OP::COLOR_CORR_OP()";
    static constexpr const char *W_DUPLICATE = "COLOR_CORR_OP::duplicate( OP_RASTER_MGR *, BRED_OP ** )";

    COLOR_CORR_OP();
    explicit COLOR_CORR_OP(const ImplConstr &args) : EFFECT_OP_OF(args) {}
};
