// HISTOGRAM_EFFECT: a stored histogram array on the colour-effect base.
// Applying it changes no pixel.  Persistent type 239, body 4120 bytes: the
// effect word, then the array's 4116-byte record; no references.  Two
// histogram effects compare equivalent whatever their counts; copying
// carries the counts.  A stored negative count is damage.
//
// HISTOGRAM_OP (244, kind 84) carries it over an area; no settings.
#pragma once

#include <cstdint>

#include "effects/color_effect.h"
#include "effects/effect_op_of.h"
#include "effects/histogram.h"

constexpr int32_t HISTOGRAM_EFFECT_TYPE = 239;
constexpr int32_t HISTOGRAM_EFFECT_BODY_BYTES = 4 + HISTOGRAM_ARRAY_RECORD_BYTES;
constexpr int32_t HISTOGRAM_EFFECT_ARRAY_AT = 4;
constexpr int32_t HISTOGRAM_OP_TYPE = 244;
constexpr int32_t HISTOGRAM_OP_KIND = 84;

class HISTOGRAM_EFFECT : public COLOR_EFFECT {
public:
    explicit HISTOGRAM_EFFECT(const ImplConstr &args);
    static ImplConstr newArgs() { return newPersArgs(HISTOGRAM_EFFECT_TYPE, HISTOGRAM_EFFECT_BODY_BYTES, 4); }

    void endEffect() override {}
    void _perform() override {}
    void setToDefault() override {}
    void reservedColorHook(int32_t, int32_t) override {}
    void duplicate(EFFECT **effect_ptr_ptr) override;
    // Another histogram effect, whatever it counts.
    Boolean isEquivalent(const EFFECT *other_effect_ptr) override;
    // The counts into another histogram effect.
    void _copyTo(EFFECT *other_effect_ptr) override;

    const HISTOGRAM_ARRAY &viewHistogram() const { return histogram; }
    void setHistogram(const HISTOGRAM_ARRAY &counts);

private:
    HISTOGRAM_ARRAY histogram;
};

class HISTOGRAM_OP final : public EFFECT_OP_OF<HISTOGRAM_OP, HISTOGRAM_EFFECT> {
public:
    static constexpr int32_t TYPE = HISTOGRAM_OP_TYPE;
    static constexpr int32_t KIND = HISTOGRAM_OP_KIND;
    static constexpr const char *W_CONSTRUCTOR = "HISTOGRAM_OP::HISTOGRAM_OP( )";
    static constexpr const char *W_DUPLICATE = "HISTOGRAM_OP::duplicate( OP_RASTER_MGR *, BRED_OP ** )";

    HISTOGRAM_OP() : EFFECT_OP_OF(1, newArgs()) {}
    explicit HISTOGRAM_OP(const ImplConstr &args) : EFFECT_OP_OF(1, args) {}
};
