/*
 * Passes the tool switcher's effect requests on after a checked downcast, so null or an operation
 * of another class gives null or is left untouched.
 */
#include "effects/effect_tool_actions.h"

#include "effects/stroke_effect_op.h"
#include "effects/twirl_effect.h"

BRED_OP *EFFECT_TOOL_ACTIONS::viewStrokeEffect(BRED_OP *stroke_op)
{
    auto *brush = dynamic_cast<STROKE_EFFECT_OP *>(stroke_op);
    return brush != nullptr ? brush->viewEffectOp() : nullptr;
}

void EFFECT_TOOL_ACTIONS::setStrokeEffect(BRED_OP *stroke_op, BRED_OP *effect_op, Boolean take_stroke_settings)
{
    // The flag goes in inverted: a true take_stroke_settings reaches setEffectOp as FALSE.
    if (auto *brush = dynamic_cast<STROKE_EFFECT_OP *>(stroke_op))
        brush->setEffectOp(effect_op, take_stroke_settings ? FALSE : TRUE);
}

void EFFECT_TOOL_ACTIONS::setTwirl(BRED_OP *twirl_op, float centre_x, float centre_y, float degrees)
{
    auto *twirl = dynamic_cast<TWIRL_OP *>(twirl_op);
    if (twirl == nullptr) return;
    twirl->setCentre(centre_x, centre_y);
    twirl->setAngle(degrees);
}

void installEffectToolActions()
{
    // Static, so the address given to install outlives this call.
    static EFFECT_TOOL_ACTIONS actions;
    TOOL_ACTION_HOST::install(&actions);
}
