// AVERAGE_EFFECT (93) and AVERAGE_OP (107): each pixel becomes the mean of
// the non-transparent pixels of a square window around it.
//
// The effect is a neighbourhood effect whose only setting is the window
// size (body 8 bytes, no references).  On the block road each byte
// (alpha included) of an output pixel is the sum of that byte over the
// window's opaque pixels divided by their count, kept as exact running
// sums per tile (the cost per pixel does not grow with the window, and
// tiles run side by side); a window with no opaque pixel leaves the
// source pixel.  On the vector road the output keeps the source alpha
// a: 0 when a is 0, else each colour is (mean of the opaque pixels) x a /
// 255.  A duplicate keeps the class.
//
// The operation (body 204 bytes, 5 references, kind 21) works on an area
// by default, starts its effect at a window of 3, and a rescale scales the
// window by the rescale's factor.
#pragma once

#include <cstdint>
#include <vector>

#include "effects/effect_op_of.h"
#include "effects/neighbor_effect.h"

class GEOM_INTERP;

constexpr int32_t AVERAGE_EFFECT_TYPE = 93;
constexpr int32_t AVERAGE_OP_TYPE = 107;
constexpr int32_t AVERAGE_OP_KIND = 21;

class AVERAGE_EFFECT : public NEIGHBOR_EFFECT {
public:
    explicit AVERAGE_EFFECT(const ImplConstr &args);
    static ImplConstr newArgs() { return newPersArgs(AVERAGE_EFFECT_TYPE, NEIGHBOR_EFFECT_BODY_END, 4); }

    void duplicate(EFFECT **dup_effect_ptr_ptr) override;
    Boolean canPerformOnBlock() override { return TRUE; }
    Boolean isEquivalent(const EFFECT *other_effect_ptr) override;

protected:
    void _computePixel() override;
    void _applyToBlock(const unsigned char *ext, unsigned char *out, const BBOX &out_box) override;
};

class AVERAGE_OP final : public EFFECT_OP_OF<AVERAGE_OP, AVERAGE_EFFECT> {
public:
    static constexpr int32_t TYPE = AVERAGE_OP_TYPE;
    static constexpr int32_t KIND = AVERAGE_OP_KIND;
    static constexpr const char *W_CONSTRUCTOR = "AVERAGE_OP::AVERAGE_OP( )";
    static constexpr const char *W_DUPLICATE = "AVERAGE_OP::duplicate( OP_RASTER_MGR *, BRED_OP ** )";

    AVERAGE_OP();
    explicit AVERAGE_OP(const ImplConstr &args) : EFFECT_OP_OF(1, args) {}

    void setWindowSize(int32_t size);
    // The interpreter (slot 3) and the effect's window size.
    void viewAttributes(GEOM_INTERP **interp_ptr, int32_t *size_ptr) const;
    using EFFECT_OP_OF::scale;
    void scale(float x_factor, float y_factor, const FLOAT_POINT &anchor) override;

protected:
    void _perform() override { performAreaBody(); }
};
