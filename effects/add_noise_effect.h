// ADD_NOISE_EFFECT: adds an independent random offset to every colour
// channel of every pixel.  With amount A (the point effect's mode, 3 for a
// new effect) one noise value is A - 2 (next % A), one of A, A - 2, ...,
// -A + 2, drawn for every colour channel of every pixel in pixel order and,
// within a pixel, channel order.  An opaque channel takes c + noise held to
// 0..255; a channel of alpha a (0 < a < 255) is taken to its level
// trunc(c x 255 / a), the noise added and held, and multiplied back
// (trunc(v x a x w), w the single-precision 1/255); alpha 0 stays.  An
// amount below 1 changes nothing.  Vector road only.
//
// The numbers come from the effect's own copy of the foundation's
// generator sequence (the minimal standard generator behind a 32-entry
// shuffle table), restarted from `noiseSeed` every time the effect is bound,
// so that a perform, a replay and a replay after the picture is reopened
// draw the same noise, whatever else draws numbers meanwhile.
//
// Stored body (persistent type 100, 16 bytes, no references): the point
// effect part, then 12 int32 noiseSeed, minus a value of the runtime's
// rand for a new effect; a rebuilt effect keeps its stored seed.
//
// ADD_NOISE_OP (99, kind 16) carries it; the dialog's "Color Variance"
// (2 to 255) is the amount.
#pragma once

#include <cstdint>

#include "effects/effect_op_of.h"
#include "effects/point_effect_of.h"

constexpr int32_t ADD_NOISE_EFFECT_TYPE = 100;
constexpr int32_t ADD_NOISE_EFFECT_BODY_BYTES = 16;
constexpr int32_t ADD_NOISE_OP_TYPE = 99;
constexpr int32_t ADD_NOISE_OP_KIND = 16;
constexpr int32_t ADD_NOISE_DEFAULT_AMOUNT = 3;

// A pixel vector the effect cannot take (a column or an unknown kind).
constexpr int32_t ERR_UNKNOWN_PIX_VEC_TYPE = -33900;

namespace add_noise_offsets {
constexpr int32_t NOISE_SEED = 12;
} // namespace add_noise_offsets

// The generator sequence of one effect: the same numbers as the shared
// RANDOM_GENERATOR seeded with the same value at or below 0, kept apart.
class NOISE_SEQUENCE {
public:
    void restart(int32_t seed);
    int32_t next();

private:
    int32_t table[32] = {};
    int32_t current = 1;
    int32_t last = 0;
};

class ADD_NOISE_EFFECT : public POINT_EFFECT_OF<ADD_NOISE_EFFECT> {
public:
    static constexpr int32_t TYPE = ADD_NOISE_EFFECT_TYPE;
    static constexpr int32_t BODY_BYTES = ADD_NOISE_EFFECT_BODY_BYTES;
    static constexpr const char *W_LOAD = "ADD_NOISE_EFFECT::ADD_NOISE_EFFECT( )";
    static constexpr const char *W_DUPLICATE = "ADD_NOISE_EFFECT::duplicate( EFFECT **dup_effect_ptr_ptr )";

    explicit ADD_NOISE_EFFECT(const ImplConstr &args);

    void initEffect(PIX_STORE *store, Otype type) override;
    Boolean canPerformOnBlock() override { return FALSE; }
    void _copyTo(EFFECT *other_effect_ptr) override;
    Boolean isEquivalent(const EFFECT *other_effect_ptr) override;
    Boolean interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction) override;
    void _applyEffect(PIX_VEC *scan_pix_vec_ptr, PIX_VEC *edit_pix_vec_ptr, int32_t pix_count) override;

    int32_t viewNoiseSeed() const;
    void setNoiseSeed(int32_t seed);
    int32_t viewAmount() const { return viewPointMode(); }
    void setAmount(int32_t amount) { setPointMode(amount); }

private:
    NOISE_SEQUENCE sequence;
};

class ADD_NOISE_OP final : public EFFECT_OP_OF<ADD_NOISE_OP, ADD_NOISE_EFFECT> {
public:
    static constexpr int32_t TYPE = ADD_NOISE_OP_TYPE;
    static constexpr int32_t KIND = ADD_NOISE_OP_KIND;
    static constexpr const char *W_CONSTRUCTOR = "ADD_NOISE_OP::ADD_NOISE_OP( )";
    static constexpr const char *W_DUPLICATE = "ADD_NOISE_OP::duplicate( )";

    ADD_NOISE_OP() : EFFECT_OP_OF(newArgs()) {}
    explicit ADD_NOISE_OP(const ImplConstr &args) : EFFECT_OP_OF(args) {}

    // The effect's amount; 0 when the operation holds no effect.
    int32_t viewAmount() const;
    void setAmount(int32_t amount);
};
