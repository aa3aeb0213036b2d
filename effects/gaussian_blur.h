// GAUSSIAN_BLUR_EFFECT (115) and GAUSSIAN_BLUR_OP (116): a blur by a
// normal-distribution kernel of a given radius (its standard deviation in
// full-resolution pixels).  The effect turns the radius into one side of
// a symmetric kernel and runs the convolution's separable fast road, on
// the block road and on the vector road alike.
//
// Stored body (12 bytes, no references): the effect word, then
//   4  float  radius        1.0 for a new effect
//   8  int32  kernelLength  the length L of the last kernel built (odd)
// A radius that is not a number, negative or beyond
// GAUSSIAN_RADIUS_LIMIT is damage.
//
// The kernel: sigma = r / s^0.8 on a store of scale s; count =
// trunc(3 sigma + 1.9999) weights of the normal density, normalised; the
// side is cut at the first weight below a quarter of one 8-bit step
// (0.0009803922) and the weights kept are normalised again.  A radius of 0
// gives L = 1, which changes nothing.  Single-precision weights and
// totals; exponentials and running sums in extended precision.
//
// The operation (body 204 bytes, 5 references, kind 26) makes its effect
// with radius 1; a rescale scales the radius by the rescale's factor.
#pragma once

#include <cstdint>

#include "effects/convolution.h"
#include "effects/effect_op_of.h"

class GEOM_INTERP;

constexpr int32_t GAUSSIAN_BLUR_EFFECT_TYPE = 115;
constexpr int32_t GAUSSIAN_BLUR_EFFECT_BODY_END = 12;
constexpr int32_t GAUSSIAN_BLUR_OP_TYPE = 116;
constexpr int32_t GAUSSIAN_BLUR_OP_KIND = 26;
constexpr float GAUSSIAN_RADIUS_LIMIT = 4000.0f;

namespace gaussian_offsets {
constexpr int32_t RADIUS = 4;
constexpr int32_t KERNEL_LENGTH = 8;
} // namespace gaussian_offsets

class GAUSSIAN_BLUR_EFFECT : public CONVOLUTION {
public:
    explicit GAUSSIAN_BLUR_EFFECT(const ImplConstr &args);
    static ImplConstr newArgs()
    {
        return newPersArgs(GAUSSIAN_BLUR_EFFECT_TYPE, GAUSSIAN_BLUR_EFFECT_BODY_END, 4);
    }

    void initEffect(PIX_STORE *store, Otype type) override;
    // (kernelLength + 1) / 2.
    void viewMargin(int16_t *margin_ptr) override;
    void duplicate(EFFECT **dup_effect_ptr_ptr) override;
    Boolean isEquivalent(const EFFECT *other_effect_ptr) override;
    void _copyTo(EFFECT *other_effect_ptr) override;
    Boolean interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction) override;

    void viewRadius(float *radius_ptr) const;
    void setRadius(float radius);
    int32_t viewKernelLength() const;
    // Builds the kernel of a radius at the bound scale, keeps its length,
    // hands it to the fast road and sets the window L x L.
    void _updateArray1(float radius);

private:
    void putKernelLength(int32_t length);
};

class GAUSSIAN_BLUR_OP final : public EFFECT_OP_OF<GAUSSIAN_BLUR_OP, GAUSSIAN_BLUR_EFFECT> {
public:
    static constexpr int32_t TYPE = GAUSSIAN_BLUR_OP_TYPE;
    static constexpr int32_t KIND = GAUSSIAN_BLUR_OP_KIND;
    static constexpr const char *W_CONSTRUCTOR = "GAUSSIAN_BLUR_OP::GAUSSIAN_BLUR_OP()";
    static constexpr const char *W_DUPLICATE = "GAUSSIAN_BLUR_OP::duplicate( OP_RASTER_MGR *, BRED_OP ** )";

    GAUSSIAN_BLUR_OP() : EFFECT_OP_OF(newArgs()) {}
    explicit GAUSSIAN_BLUR_OP(const ImplConstr &args) : EFFECT_OP_OF(args) {}

    void setRadius(float radius);
    // The interpreter (slot 3) and the radius.
    void viewAttributes(GEOM_INTERP **interp_ptr, float *radius_ptr) const;
    using EFFECT_OP_OF::scale;
    void scale(float x_factor, float y_factor, const FLOAT_POINT &anchor) override;
};
