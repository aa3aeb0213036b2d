/*
 * Registers the operation's type and hands curve sets to and from the effect it owns.
 */
#include "effects/tone_cast_op.h"

#include "foundation/pers_types.h"

namespace {

PERS_TYPE_REGISTRAR toneCastOpRegistrar(TONE_CAST_OP_TYPE, buildPersObject<TONE_CAST_OP>);

} // namespace

void TONE_CAST_OP::setChannelSpecs(const TONE_CAST_CURVES &curves)
{
    // Without an effect in the operation the curves are dropped.
    if (TONE_CAST_EFFECT *effect = viewOwnEffect())
        effect->setChannelSpecs(curves);
}

void TONE_CAST_OP::viewAttributes(GEOM_INTERP **interp_ptr, TONE_CAST_CURVES *curves) const
{
    *interp_ptr = viewInterp();
    *curves = TONE_CAST_CURVES();
    if (TONE_CAST_EFFECT *effect = viewOwnEffect())
        effect->viewChannelSpecs(curves);
}
