// COLOR_EFFECT: the base of effects that compute a whole rectangle at once
// and have no vector road (the histogram effect, the plug-in filters).  It
// stores nothing of its own (its level, type 288, is the 4-byte effect
// word); at run time it keeps the rectangle `setAttributes` names as the
// colour region, empty (0, 0, -1, -1) until then.
//
// Two colour effects compare equivalent whatever they hold: a subclass
// with settings adds its own comparison.  A subclass supplies `_perform`
// (nothing here) and `setToDefault` (refused here with -3).
#pragma once

#include <cstdint>

#include "foundation/bbox.h"
#include "paint/effect.h"

constexpr int32_t COLOR_EFFECT_LEVEL_TYPE = 288;
constexpr int32_t COLOR_EFFECT_BODY_END = 4;

class COLOR_EFFECT : public EFFECT {
public:
    explicit COLOR_EFFECT(const ImplConstr &args);

    void initEffect(PIX_STORE *store, Otype type) override;
    Boolean canPerformOnBlock() override { return TRUE; }
    // Keeps the first rectangle as the colour region; the rest is ignored.
    void setAttributes(const BBOX &region, const BBOX &second, Boolean useAlpha, Boolean invertAlpha) override;
    // True for any other effect that is there at all.
    Boolean isEquivalent(const EFFECT *other_effect_ptr) override;
    void _perform() override;
    // Resets the settings of a new effect; -3 for the base.
    virtual void setToDefault();
    // Reserved: takes two words and does nothing.
    virtual void reservedColorHook(int32_t first, int32_t second);

    const BBOX &viewColorRegion() const { return colorRegion; }

protected:
    BBOX colorRegion = BBOX(0, 0, -1, -1);
};
