// CONVERT_TO_GRAY_EFFECT: replaces every pixel by its grey level, written
// back in the pixel's own type, so a colour picture keeps its type and
// shows only grey.  The grey level is the one of the conversions to grey
// with alpha: (30 red + 59 green + 11 blue) / 100 for RGB,
// (255000 - 300 cyan - 590 magenta - 110 yellow) / 1000 for CMYK (black
// does not enter).
//
// The vector road converts the channels as stored.  The block road takes
// each pixel of alpha A (0 < A < 255) to full strength first
// (c x 255 / A + 0.5, truncated) and, after the conversion there and back,
// multiplies again by the alpha (c x A x w + 0.5, w the single-precision
// 1/255), so an opaque pixel gets exactly the grey of the conversion;
// pixels of alpha 0 stay.  Runs of any length are taken whole.
//
// No settings of its own: persistent type 139, body 12 bytes, no
// references.  CONVERT_TO_GRAY_OP (140, kind 32) carries it; no setter.
#pragma once

#include <cstdint>
#include <vector>

#include "effects/effect_op_of.h"
#include "effects/point_effect_of.h"

constexpr int32_t CONVERT_TO_GRAY_EFFECT_TYPE = 139;
constexpr int32_t CONVERT_TO_GRAY_EFFECT_BODY_BYTES = 12;
constexpr int32_t CONVERT_TO_GRAY_OP_TYPE = 140;
constexpr int32_t CONVERT_TO_GRAY_OP_KIND = 32;

class CONVERT_TO_GRAY_EFFECT : public POINT_EFFECT_OF<CONVERT_TO_GRAY_EFFECT> {
public:
    static constexpr int32_t TYPE = CONVERT_TO_GRAY_EFFECT_TYPE;
    static constexpr int32_t BODY_BYTES = CONVERT_TO_GRAY_EFFECT_BODY_BYTES;
    static constexpr const char *W_LOAD = "CONVERT_TO_GRAY_EFFECT::CONVERT_TO_GRAY_EFFECT( )";
    static constexpr const char *W_DUPLICATE = "CONVERT_TO_GRAY_EFFECT::duplicate( EFFECT **dup_effect_ptr_ptr )";

    explicit CONVERT_TO_GRAY_EFFECT(const ImplConstr &args) : POINT_EFFECT_OF(args) {}

    Boolean canPerformOnBlock() override { return TRUE; }
    // Each pixel is read (into a row of its own) before it is written.
    Boolean mapsInPlace() override { return TRUE; }
    void _applyEffect(PIX_VEC *scan_pix_vec_ptr, PIX_VEC *edit_pix_vec_ptr, int32_t pix_count) override;
    void _updatePixels(const unsigned char *src, unsigned char *dst, uint32_t src_row_bytes, BBOX box) override;

protected:
    // The stored pixel each opaque grey level goes back to, for the bound
    // store's type: one conversion a level instead of one a pixel.
    void prepareBlockRun() override;

private:
    std::vector<unsigned char> opaqueGreys;
    Otype opaqueGreysType = 0;
};

class CONVERT_TO_GRAY_OP final : public EFFECT_OP_OF<CONVERT_TO_GRAY_OP, CONVERT_TO_GRAY_EFFECT> {
public:
    static constexpr int32_t TYPE = CONVERT_TO_GRAY_OP_TYPE;
    static constexpr int32_t KIND = CONVERT_TO_GRAY_OP_KIND;
    static constexpr const char *W_CONSTRUCTOR = "CONVERT_TO_GRAY_OP::CONVERT_TO_GRAY_OP( )";
    static constexpr const char *W_DUPLICATE = "CONVERT_TO_GRAY_OP::duplicate( OP_RASTER_MGR *, BRED_OP ** )";

    CONVERT_TO_GRAY_OP() : EFFECT_OP_OF(newArgs()) {}
    explicit CONVERT_TO_GRAY_OP(const ImplConstr &args) : EFFECT_OP_OF(args) {}
};
