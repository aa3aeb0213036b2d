/*
 * Gives the brightening and darkening operations one shared template body. Setters turn a dialog
 * amount into a stored level through the derived class's `toLevel` and pass it to the operation's
 * own effect; viewers come back through `toAmount`. Each use of the effect is guarded, so a
 * missing one makes a setter do nothing. The automatic-zone flag is settled only when the
 * operation performs.
 */
#include "effects/brighten_op.h"

#include <algorithm>

#include "editor/op_prototypes.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"

namespace {

PERS_TYPE_REGISTRAR brightenOpRegistrar(BRIGHTEN_OP_TYPE, buildPersObject<BRIGHTEN_OP>);
PERS_TYPE_REGISTRAR darkenOpRegistrar(DARKEN_OP_TYPE, buildPersObject<DARKEN_OP>);

// A level as the 16-bit stored form; amounts beyond it stop at its ends.
int16_t storedLevel(int32_t level) { return int16_t(std::clamp(level, -32768, 32767)); }

} // namespace

const int32_t BRIGHTEN_OP::ALTERNATE_ROW = PROTO_DARKEN;
const int32_t DARKEN_OP::ALTERNATE_ROW = PROTO_BRIGHTEN;

template <class OP>
BRIGHTNESS_OP<OP>::BRIGHTNESS_OP(const ImplConstr &args) : EFFECT_OP_OF<OP, BRIGHTEN_EFFECT>(args)
{
    CALL_GUARD guard;
    this->setDefaultBrush(7, 0, 4);
    this->setUserBrush(7, 0, 4);
    if (errorPending())
        return;
    // A loaded effect keeps its stored levels, since `setDefaultLevels` acts only on a new one.
    if (BRIGHTEN_EFFECT *effect = this->viewOwnEffect())
        effect->setDefaultLevels(OP::KIND);
}

// An amount of 20 is stored as 120 by brighten and 80 by darken. Darken with 40000 gives -39900,
// which `storedLevel` holds at -32768 instead of letting the 16-bit cast wrap.
template <class OP>
void BRIGHTNESS_OP<OP>::setAmount(int32_t amount)
{
    if (BRIGHTEN_EFFECT *effect = this->viewOwnEffect())
        effect->setLevel(storedLevel(OP::toLevel(amount)));
}

template <class OP>
void BRIGHTNESS_OP<OP>::viewAttributes(GEOM_INTERP **interp_ptr, int32_t *amount_ptr) const
{
    *interp_ptr = this->viewInterp();
    BRIGHTEN_EFFECT *effect = this->viewOwnEffect();
    *amount_ptr = effect != nullptr ? OP::toAmount(effect->viewLevel()) : 0;
}

template <class OP>
void BRIGHTNESS_OP<OP>::viewZoneAttributes(int16_t *zone_ptr, int16_t *low_ptr, int16_t *high_ptr,
                                           int32_t *shadow_ptr, int32_t *midtone_ptr, int32_t *highlight_ptr) const
{
    // Starts at zero, so every output is written even without an effect.
    BRIGHTEN_ZONES zones;
    if (BRIGHTEN_EFFECT *effect = this->viewOwnEffect())
        effect->viewZones(&zones);
    *zone_ptr = zones.zone;
    *low_ptr = zones.lowThreshold;
    *high_ptr = zones.highThreshold;
    *shadow_ptr = OP::toAmount(zones.shadowLevel);
    *midtone_ptr = OP::toAmount(zones.midtoneLevel);
    *highlight_ptr = OP::toAmount(zones.highlightLevel);
}

template <class OP>
void BRIGHTNESS_OP<OP>::setLowThreshold(int16_t value)
{
    if (BRIGHTEN_EFFECT *effect = this->viewOwnEffect())
        effect->setLowThreshold(value);
}

template <class OP>
void BRIGHTNESS_OP<OP>::setHighThreshold(int16_t value)
{
    if (BRIGHTEN_EFFECT *effect = this->viewOwnEffect())
        effect->setHighThreshold(value);
}

template <class OP>
void BRIGHTNESS_OP<OP>::setShadowAmount(int32_t amount)
{
    if (BRIGHTEN_EFFECT *effect = this->viewOwnEffect())
        effect->setShadowLevel(storedLevel(OP::toLevel(amount)));
}

template <class OP>
void BRIGHTNESS_OP<OP>::setMidtoneAmount(int32_t amount)
{
    if (BRIGHTEN_EFFECT *effect = this->viewOwnEffect())
        effect->setMidtoneLevel(storedLevel(OP::toLevel(amount)));
}

template <class OP>
void BRIGHTNESS_OP<OP>::setHighlightAmount(int32_t amount)
{
    if (BRIGHTEN_EFFECT *effect = this->viewOwnEffect())
        effect->setHighlightLevel(storedLevel(OP::toLevel(amount)));
}

// Falls back to this operation while the other prototype is absent, so the result is never null.
template <class OP>
BRED_OP *BRIGHTNESS_OP<OP>::viewAltOp()
{
    BRED_OP *alternate = OP_PROTOTYPES::viewOp(OP::ALTERNATE_ROW);
    return alternate != nullptr ? alternate : this;
}

template <class OP>
void BRIGHTNESS_OP<OP>::_perform()
{
    CALL_GUARD guard;
    GEOM_COMP *shape = nullptr;
    this->viewShape(&shape);
    // Must come before the common body, which runs the effect with this flag. Writing it on each
    // perform keeps an earlier stroke's choice from leaking in.
    if (BRIGHTEN_EFFECT *effect = this->viewOwnEffect())
        effect->setAutoZones(shape != nullptr ? TRUE : FALSE);
    EFFECT_OP::_perform();
}

// The header declares these two instantiations extern, and the template bodies exist only here;
// another operation type needs a line in both places.
template class BRIGHTNESS_OP<BRIGHTEN_OP>;
template class BRIGHTNESS_OP<DARKEN_OP>;
