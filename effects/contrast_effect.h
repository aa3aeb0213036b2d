// CONTRAST_EFFECT: pushes each colour channel away from the middle of its
// pixel's range, or pulls it towards it, by one amount x from -1 to 1 (the
// point effect's weight; a new effect holds 0, no change).  The factor f
// is 1 at 0, grows to 128 at 1 and falls to 1/128 at -1:
//   x >= 1: 128;  0 <= x < 1: 128 / (128 - 127 x);
//   -1 < x < 0: (128 - 127 (-x)) / 128;  x <= -1: 1/128.
// A channel c of a pixel with alpha a becomes mid + (c - mid) x f with
// mid = a / 2 (integer), truncated towards zero and held to 0..a; the
// factor and the arithmetic are in extended precision.  Alpha 0 gives 0.
//
// CONTRAST_OP (119, kind 23) carries it; the dialog's percentage x 0.01 is
// the amount.  Persistent type 118, body 12 bytes, no references.
#pragma once

#include <cstdint>
#include <vector>

#include "effects/effect_op_of.h"
#include "effects/point_effect_of.h"

class GEOM_INTERP;

constexpr int32_t CONTRAST_EFFECT_TYPE = 118;
constexpr int32_t CONTRAST_EFFECT_BODY_BYTES = 12;
constexpr int32_t CONTRAST_OP_TYPE = 119;
constexpr int32_t CONTRAST_OP_KIND = 23;

// The factor of an amount; a value that is not a number changes nothing.
long double contrastFactor(float amount);
// One colour channel through the formula above.
int32_t contrastChannel(int32_t c, int32_t a, long double factor);

class CONTRAST_EFFECT : public POINT_EFFECT_OF<CONTRAST_EFFECT> {
public:
    static constexpr int32_t TYPE = CONTRAST_EFFECT_TYPE;
    static constexpr int32_t BODY_BYTES = CONTRAST_EFFECT_BODY_BYTES;
    static constexpr const char *W_LOAD = "CONTRAST_EFFECT::CONTRAST_EFFECT( )";
    static constexpr const char *W_DUPLICATE = "CONTRAST_EFFECT::duplicate( EFFECT **dup_effect_ptr_ptr )";

    explicit CONTRAST_EFFECT(const ImplConstr &args);

    Boolean canPerformOnBlock() override { return TRUE; }
    Boolean mapsInPlace() override { return TRUE; }
    Boolean interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction) override;
    void _applyEffect(PIX_VEC *scan_pix_vec_ptr, PIX_VEC *edit_pix_vec_ptr, int32_t pix_count) override;
    void _updatePixels(const unsigned char *src, unsigned char *dst, uint32_t src_row_bytes, BBOX box) override;

protected:
    void prepareBlockRun() override;

private:
    // Maps packed pixels of a type (from `source` into `pixels`, which may
    // be the same run).
    void mapRun(unsigned char *pixels, const unsigned char *source, int32_t count, Otype type) const;

    // Results for every alpha and colour (a x 256 + c), for `tableAmount`.
    std::vector<uint8_t> table;
    float tableAmount = 0.0f;
};

class CONTRAST_OP final : public EFFECT_OP_OF<CONTRAST_OP, CONTRAST_EFFECT> {
public:
    static constexpr int32_t TYPE = CONTRAST_OP_TYPE;
    static constexpr int32_t KIND = CONTRAST_OP_KIND;
    static constexpr const char *W_CONSTRUCTOR = "CONTRAST_OP::CONTRAST_OP()";
    static constexpr const char *W_DUPLICATE = "CONTRAST_OP::duplicate( OP_RASTER_MGR *, BRED_OP ** )";

    CONTRAST_OP() : EFFECT_OP_OF(newArgs()) {}
    explicit CONTRAST_OP(const ImplConstr &args) : EFFECT_OP_OF(args) {}

    // The amount, -1 to 1 (the effect's weight).
    void setAmount(float amount);
    // The interpreter (slot 3) and the amount.
    void viewAttributes(GEOM_INTERP **interp_ptr, float *amount_ptr) const;
};
