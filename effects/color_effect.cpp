/*
 * Gives whole-rectangle effects mostly empty defaults: setAttributes records a region that a
 * subclass can read, and setToDefault reports an invalid call unless overridden.
 */
#include "effects/color_effect.h"

#include "foundation/error_slots.h"

COLOR_EFFECT::COLOR_EFFECT(const ImplConstr &args) : EFFECT(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    upgradeLevel(COLOR_EFFECT_LEVEL_TYPE, COLOR_EFFECT_BODY_END, 0);
}

void COLOR_EFFECT::initEffect(PIX_STORE *bound, Otype type) { EFFECT::initEffect(bound, type); }

// The region stays in memory and is not written to the body.
void COLOR_EFFECT::setAttributes(const BBOX &region, const BBOX &, Boolean, Boolean) { colorRegion = region; }

Boolean COLOR_EFFECT::isEquivalent(const EFFECT *other_effect_ptr) { return other_effect_ptr != nullptr ? TRUE : FALSE; }

void COLOR_EFFECT::_perform() {}

void COLOR_EFFECT::setToDefault() { reportInvalidInvocation("COLOR_EFFECT::setToDefault(  )"); }

void COLOR_EFFECT::reservedColorHook(int32_t, int32_t) {}
