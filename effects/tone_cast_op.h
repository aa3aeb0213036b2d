// TONE_CAST_OP: the operation of the tone cast (the Tone Cast dialog), the
// effect-operation pattern with a TONE_CAST_EFFECT in slot 5.
//
// Persistent type 246, body 204 bytes, 5 references; kind 86.
#pragma once

#include "effects/effect_op_of.h"
#include "effects/tone_cast_effect.h"

class GEOM_INTERP;

constexpr int32_t TONE_CAST_OP_TYPE = 246;

class TONE_CAST_OP final : public EFFECT_OP_OF<TONE_CAST_OP, TONE_CAST_EFFECT> {
public:
    static constexpr int32_t TYPE = TONE_CAST_OP_TYPE;
    static constexpr int32_t KIND = TONE_CAST_OP_KIND;
    static constexpr const char *W_CONSTRUCTOR = "TONE_CAST_OP::TONE_CAST_OP( )";
    static constexpr const char *W_DUPLICATE = "TONE_CAST_OP::duplicate( OP_RASTER_MGR *, BRED_OP ** )";

    TONE_CAST_OP() : EFFECT_OP_OF(newArgs()) {}
    explicit TONE_CAST_OP(const ImplConstr &args) : EFFECT_OP_OF(args) {}

    // The dialog's curve set into the effect.
    void setChannelSpecs(const TONE_CAST_CURVES &curves);
    // The interpreter (slot 3) and the effect's curve set (a new effect's
    // when the operation has none).
    void viewAttributes(GEOM_INTERP **interp_ptr, TONE_CAST_CURVES *curves) const;
};
