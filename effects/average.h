// AVERAGE_EFFECT (93) and AVERAGE_OP (107): each pixel becomes the mean of
// the non-transparent pixels of a square window around it.
//
// The effect is a neighbourhood effect whose only setting is the window
// size (body 8 bytes, no references).  On the block road each byte
// (alpha included) of an output pixel is the sum of that byte over the
// window's opaque pixels divided by their count, kept as exact running
// sums per tile (the cost per pixel does not grow with the window, and
// tiles run side by side); a window with no opaque pixel leaves the
// source pixel.  A window of up to AVERAGE_DIRECT_SIDE pixels a side over
// a tile with no transparent pixel is summed directly instead, 16 bytes
// at a time (the same bytes: every window there counts all its pixels).  On the vector road the output keeps the source alpha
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
// The widest window side the direct sums take.
constexpr int32_t AVERAGE_DIRECT_SIDE = 5;

class AVERAGE_EFFECT : public NEIGHBOR_EFFECT {
public:
    explicit AVERAGE_EFFECT(const ImplConstr &args);
    static ImplConstr newArgs() { return newPersArgs(AVERAGE_EFFECT_TYPE, NEIGHBOR_EFFECT_BODY_END, 4); }

    void initEffect(PIX_STORE *store, Otype type) override;
    void duplicate(EFFECT **dup_effect_ptr_ptr) override;
    Boolean canPerformOnBlock() override { return TRUE; }
    Boolean isEquivalent(const EFFECT *other_effect_ptr) override;
    // Off: every tile goes through the running sums, small windows too
    // (the same bytes, slower); kept so that tests and benchmarks can
    // hold the direct sums to them.
    void setDirectSums(Boolean on) { directSums = on; }
    // Whether this run's window takes the direct sums where a tile
    // allows (set by initEffect).
    bool viewsDirectSums() const { return directFits; }

protected:
    void _computePixel() override;
    void _applyToBlock(const unsigned char *ext, unsigned char *out, const BBOX &out_box) override;

private:
    Boolean directSums = TRUE;
    // The direct sums' division by the window's pixel count n: the
    // quotient is (sum x directMultiplier) >> (16 + directShift) for
    // every sum of n bytes.
    bool directFits = false;
    uint16_t directMultiplier = 0;
    int32_t directShift = 0;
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
