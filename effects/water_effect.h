// WATER_EFFECT (223): the wet brush, one plop at a time.  Each plop's
// rectangle becomes one colour (alpha included): the average of the pixels
// under it as the store now is (so each plop sees what the earlier plops
// of the stroke painted), mixed with the previous plop's colour:
//   mixed = trunc(avg (1 - m) + m previous)
// where m is 0 for the first plop of a stroke (`initForStroke`) and the
// water mixture after it.  A plop of no pixels paints nothing.  Stored
// body 4 bytes (the effect word), no references; the mixture lives in the
// operation's record.  Block road only.
//
// WATER_OP (211, kind 52) carries it: the effect-operation record plus
// the float mixture at offset 204 (0.5 for a new operation, 0 for a record
// stored before it), passed to the effect whenever it changes.  Its brush
// defaults: brush (5, 0, 3), spacing 10.  A mixture that is not a number
// is damage.
#pragma once

#include <cstdint>

#include "effects/effect_op_of.h"
#include "kernels/otype.h"
#include "paint/effect.h"

constexpr int32_t WATER_EFFECT_TYPE = 223;
constexpr int32_t WATER_EFFECT_BODY_BYTES = 4;
constexpr int32_t WATER_OP_TYPE = 211;
constexpr int32_t WATER_OP_KIND = 52;
constexpr int32_t WATER_OP_MIXTURE_AT = 204;
constexpr int32_t WATER_OP_BODY_END = 208;

class WATER_EFFECT : public EFFECT {
public:
    explicit WATER_EFFECT(const ImplConstr &args);
    static ImplConstr newArgs() { return newPersArgs(WATER_EFFECT_TYPE, WATER_EFFECT_BODY_BYTES, 4); }

    Boolean canPerformOnBlock() override { return TRUE; }
    void initForStroke() override { plopMixture = 0.0f; }
    // The plop's rectangle in stored pixels.
    void setAttributes(const BBOX &region, const BBOX &second, Boolean useAlpha, Boolean invertAlpha) override;
    // Another water effect.
    Boolean isEquivalent(const EFFECT *other_effect_ptr) override;
    void _copyTo(EFFECT *other_effect_ptr) override;
    void duplicate(EFFECT **dup_effect_ptr_ptr) override;
    void _perform() override;

    void setMixture(float mixture) { waterMixture = mixture; }
    float viewMixture() const { return waterMixture; }
    // The colour the last plop painted, channel by channel.
    int32_t viewMixedChannel(int32_t j) const { return mixedColor[j]; }

private:
    float waterMixture = 0.5f;
    float plopMixture = 0.0f;
    BBOX plopBox = BBOX(0, 0, -1, -1);
    int64_t plopPixelCount = 0;
    int32_t mixedColor[MAX_PIXEL_BYTES] = {};
    int32_t previousColor[MAX_PIXEL_BYTES] = {};
};

class WATER_OP final : public EFFECT_OP_OF<WATER_OP, WATER_EFFECT> {
public:
    static constexpr int32_t TYPE = WATER_OP_TYPE;
    static constexpr int32_t KIND = WATER_OP_KIND;
    static constexpr const char *W_CONSTRUCTOR = "WATER_OP::WATER_OP()";
    static constexpr const char *W_DUPLICATE = "WATER_OP::duplicate( OP_RASTER_MGR *, BRED_OP ** )";

    WATER_OP() : WATER_OP(newArgs()) {}
    explicit WATER_OP(const ImplConstr &args);
    static ImplConstr newArgs() { return newPersArgs(WATER_OP_TYPE, WATER_OP_BODY_END, EFFECT_OP_REF_BYTES); }

    // The mixture, also handed to the effect.
    void setMixture(float mixture);
    void viewMixture(float *mixture_ptr) const;
    // The mixture, the effect's settings and the painting settings.
    void copyTo(BRED_OP *other) override;
    // The painting settings and the mixture: a duplicate (a recorded copy)
    // keeps the stroke's mixture.
    void _copyTo(BRED_OP *other) override;
    Boolean isEquivalent(BRED_OP *other) override;
    Boolean interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction) override;
};
