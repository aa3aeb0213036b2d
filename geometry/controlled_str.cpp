#include "geometry/controlled_str.h"

#include "foundation/error_slots.h"
#include "foundation/pers_types.h"

namespace {

constexpr int32_t CONTROLLED_STR_LEVEL_TYPE = CONTROLLED_STR_TYPE - 1;

PERS_TYPE_REGISTRAR registrar(CONTROLLED_STR_TYPE, buildPersObject<CONTROLLED_STR>);

} // namespace

CONTROLLED_STR::CONTROLLED_STR(const ImplConstr &args) : POLYSTR(args)
{
    if (file != nullptr && !errorPending())
        upgradeLevel(CONTROLLED_STR_LEVEL_TYPE, ANALYTIC_SHAPE_BODY_BYTES, ANALYTIC_SHAPE_REF_SLOTS);
}

CONTROLLED_STR::CONTROLLED_STR(Boolean closed, const FLOAT_POINT *points, int32_t count)
    : POLYSTR(closed, points, count, newArgs())
{
}
