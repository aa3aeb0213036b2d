/*
 * Registers the stored type and sets the RGB model on a default-built operation's effect, which
 * initEffect would otherwise refuse.
 */
#include "effects/color_corr_op.h"

#include "foundation/error_slots.h"
#include "foundation/pers_types.h"

namespace {

PERS_TYPE_REGISTRAR colorCorrOpRegistrar(COLOR_CORR_OP_TYPE, buildPersObject<COLOR_CORR_OP>);

} // namespace

COLOR_CORR_OP::COLOR_CORR_OP() : EFFECT_OP_OF(newArgs())
{
    CALL_GUARD guard;
    if (COLOR_CORR_EFFECT *effect = viewOwnEffect(); effect != nullptr && !errorPending())
        effect->setColorModel(COLOR_CORR_RGB_MODEL);
}
