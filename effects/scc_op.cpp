/*
 * Passes the dialog's parameters to and from the operation's own effect; without an effect a set
 * is dropped and a view leaves the caller's parameters untouched.
 */
#include "effects/scc_op.h"

#include "foundation/pers_types.h"

namespace {

PERS_TYPE_REGISTRAR sccOpRegistrar(SCC_OP_TYPE, buildPersObject<SCC_OP>);

} // namespace

void SCC_OP::setParams(const SCC_PARAMS &params)
{
    if (SCC_EFFECT *effect = viewOwnEffect())
        effect->setParams(params);
}

void SCC_OP::viewParams(GEOM_INTERP **interp_ptr, SCC_PARAMS *params) const
{
    *interp_ptr = viewInterp();
    if (SCC_EFFECT *effect = viewOwnEffect())
        effect->viewParams(params);
}
