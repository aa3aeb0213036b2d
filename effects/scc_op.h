// SCC_OP: the operation of the selective colour correction dialog, the
// effect-operation pattern with an SCC_EFFECT in slot 5, working on the
// whole area.
//
// Persistent type 243, body 204 bytes, 5 references; kind 83.
#pragma once

#include "effects/effect_op_of.h"
#include "effects/scc_effect.h"

class GEOM_INTERP;

constexpr int32_t SCC_OP_TYPE = 243;

class SCC_OP final : public EFFECT_OP_OF<SCC_OP, SCC_EFFECT> {
public:
    static constexpr int32_t TYPE = SCC_OP_TYPE;
    static constexpr int32_t KIND = SCC_OP_KIND;
    static constexpr const char *W_CONSTRUCTOR = "SCC_OP::SCC_OP( )";
    static constexpr const char *W_DUPLICATE = "SCC_OP::duplicate( OP_RASTER_MGR *, BRED_OP ** )";

    SCC_OP() : EFFECT_OP_OF(1, newArgs()) {}
    explicit SCC_OP(const ImplConstr &args) : EFFECT_OP_OF(1, args) {}

    void setParams(const SCC_PARAMS &params);
    // The interpreter (slot 3) and the effect's parameters.
    void viewParams(GEOM_INTERP **interp_ptr, SCC_PARAMS *params) const;

protected:
    void _perform() override { performAreaBody(); }
};
