// VIDEO_COLOR_EFFECT: darkens the hues between yellow and cyan by an amount
// that grows with saturation, so that strong greens and yellows stay within
// what a video signal carries.  Each RGB pixel (as stored) goes to integer
// hue h (degrees), saturation s and brightness v (percent); s 0 becomes 1;
// for hues 21 to 200 v becomes ((10000 - H[h] x S[s] / 10000) x v) / 10000
// (unsigned integer divisions), the largest cut 25 % at hues 60 and 180
// and saturation 100; then back to RGB, the alpha untouched.  Every RGB
// pixel passes through the integer conversion and comes back quantised by
// it; pixels of other types pass unchanged.  Vector road only.
//
// No settings of its own: persistent type 210, body 12 bytes, no
// references.  VIDEO_COLOR_OP (209, kind 51) carries it; no setter.
#pragma once

#include <cstdint>

#include "effects/effect_op_of.h"
#include "effects/point_effect_of.h"

constexpr int32_t VIDEO_COLOR_EFFECT_TYPE = 210;
constexpr int32_t VIDEO_COLOR_EFFECT_BODY_BYTES = 12;
constexpr int32_t VIDEO_COLOR_OP_TYPE = 209;
constexpr int32_t VIDEO_COLOR_OP_KIND = 51;

// One opaque-or-not RGB colour (bytes as stored) through the mapping.
void videoSafeColor(uint8_t *r, uint8_t *g, uint8_t *b);

class VIDEO_COLOR_EFFECT : public POINT_EFFECT_OF<VIDEO_COLOR_EFFECT> {
public:
    static constexpr int32_t TYPE = VIDEO_COLOR_EFFECT_TYPE;
    static constexpr int32_t BODY_BYTES = VIDEO_COLOR_EFFECT_BODY_BYTES;
    static constexpr const char *W_LOAD = "VIDEO_COLOR_EFFECT::VIDEO_COLOR_EFFECT( )";
    static constexpr const char *W_DUPLICATE = "VIDEO_COLOR_EFFECT::duplicate( EFFECT **dup_effect_ptr_ptr )";

    explicit VIDEO_COLOR_EFFECT(const ImplConstr &args) : POINT_EFFECT_OF(args) {}

    Boolean canPerformOnBlock() override { return FALSE; }
    void _applyEffect(PIX_VEC *scan_pix_vec_ptr, PIX_VEC *edit_pix_vec_ptr, int32_t pix_count) override;
};

class VIDEO_COLOR_OP final : public EFFECT_OP_OF<VIDEO_COLOR_OP, VIDEO_COLOR_EFFECT> {
public:
    static constexpr int32_t TYPE = VIDEO_COLOR_OP_TYPE;
    static constexpr int32_t KIND = VIDEO_COLOR_OP_KIND;
    static constexpr const char *W_CONSTRUCTOR = "VIDEO_COLOR_OP::VIDEO_COLOR_OP( )";
    static constexpr const char *W_DUPLICATE = "VIDEO_COLOR_OP::duplicate( OP_RASTER_MGR *, BRED_OP ** )";

    VIDEO_COLOR_OP() : EFFECT_OP_OF(newArgs()) {}
    explicit VIDEO_COLOR_OP(const ImplConstr &args) : EFFECT_OP_OF(args) {}
};
