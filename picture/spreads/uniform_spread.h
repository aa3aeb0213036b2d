// UNIFORM_SPREAD: one opacity everywhere (the first channel of value 0).
// It serves masks only: it has no per-pixel computation, so applySpreadOn
// reports an invalid invocation at the first pixel.
//
// Stored (type 277, 60 bytes, no reference): the spread slice only.
#pragma once

#include "picture/spreads/spread.h"

constexpr int32_t UNIFORM_SPREAD_TYPE = 277;
constexpr int32_t UNIFORM_SPREAD_BODY = 60;

class UNIFORM_SPREAD : public SPREAD {
public:
    UNIFORM_SPREAD(int16_t type_of_source, const ImplConstr &args);
    explicit UNIFORM_SPREAD(const ImplConstr &args);
    static ImplConstr newArgs() { return newPersArgs(UNIFORM_SPREAD_TYPE, UNIFORM_SPREAD_BODY, 4); }

    void applySpreadOnMask(void *ignored, unsigned char *mask, const BBOX &area, const int32_t *step_ptr) override;
    void duplicate(SPREAD **dup_spread_ptr_ptr, OP_RASTER_MGR *mgr, Boolean *is_new_ptr) override;
};
