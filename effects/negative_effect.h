// NEGATIVE_EFFECT: every colour channel c of a pixel with alpha a becomes
// a - c (a colour above its alpha, which no kernel makes, gives 0); the
// alpha stays.  Applied twice it restores every pixel whose colours do not
// exceed its alpha.  No settings of its own: persistent type 109, body 12
// bytes, no references; both roads.
//
// NEGATIVE_OP (110, kind 22) carries it; it has no setter.
#pragma once

#include <cstdint>

#include "effects/effect_op_of.h"
#include "effects/point_effect_of.h"

constexpr int32_t NEGATIVE_EFFECT_TYPE = 109;
constexpr int32_t NEGATIVE_EFFECT_BODY_BYTES = 12;
constexpr int32_t NEGATIVE_OP_TYPE = 110;
constexpr int32_t NEGATIVE_OP_KIND = 22;

class NEGATIVE_EFFECT : public POINT_EFFECT_OF<NEGATIVE_EFFECT> {
public:
    static constexpr int32_t TYPE = NEGATIVE_EFFECT_TYPE;
    static constexpr int32_t BODY_BYTES = NEGATIVE_EFFECT_BODY_BYTES;
    static constexpr const char *W_LOAD = "NEGATIVE_EFFECT::NEGATIVE_EFFECT( )";
    static constexpr const char *W_DUPLICATE = "NEGATIVE_EFFECT::duplicate( EFFECT **dup_effect_ptr_ptr )";

    explicit NEGATIVE_EFFECT(const ImplConstr &args) : POINT_EFFECT_OF(args) {}

    Boolean canPerformOnBlock() override { return TRUE; }
    Boolean mapsInPlace() override { return TRUE; }
    void _applyEffect(PIX_VEC *scan_pix_vec_ptr, PIX_VEC *edit_pix_vec_ptr, int32_t pix_count) override;
    void _updatePixels(const unsigned char *src, unsigned char *dst, uint32_t src_row_bytes, BBOX box) override;
};

class NEGATIVE_OP final : public EFFECT_OP_OF<NEGATIVE_OP, NEGATIVE_EFFECT> {
public:
    static constexpr int32_t TYPE = NEGATIVE_OP_TYPE;
    static constexpr int32_t KIND = NEGATIVE_OP_KIND;
    static constexpr const char *W_CONSTRUCTOR = "NEGATIVE_OP::NEGATIVE_OP( )";
    static constexpr const char *W_DUPLICATE = "NEGATIVE_OP::duplicate( OP_RASTER_MGR *, BRED_OP ** )";

    NEGATIVE_OP() : EFFECT_OP_OF(newArgs()) {}
    explicit NEGATIVE_OP(const ImplConstr &args) : EFFECT_OP_OF(args) {}
};
