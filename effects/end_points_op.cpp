/*
 * Registers the levels operation with the object factory and passes its settings to and from its
 * own effect; without one, setting does nothing and reading gives the defaults.
 */
#include "effects/end_points_op.h"

#include "foundation/pers_types.h"

namespace {

PERS_TYPE_REGISTRAR endPointsOpRegistrar(END_POINTS_OP_TYPE, buildPersObject<END_POINTS_OP>);

} // namespace

void END_POINTS_OP::setParams(const END_POINTS_PARAMS &params)
{
    if (END_POINTS_EFFECT *effect = viewOwnEffect())
        effect->setParams(params);
}

void END_POINTS_OP::viewAttributes(GEOM_INTERP **interp_ptr, END_POINTS_PARAMS *params) const
{
    *interp_ptr = viewInterp();
    *params = END_POINTS_PARAMS();
    if (END_POINTS_EFFECT *effect = viewOwnEffect())
        effect->viewParams(params);
}
