// USM_EFFECT (242) and USM_OP (247): the unsharp mask.  A Gaussian blur
// whose finished blurred buffers are combined with the source before they
// are written: each byte (alpha first) becomes o + T[o - b], o the source
// byte and b the blurred one, at least 0 and at most the alpha just
// computed (for the alpha, the blurred alpha).  T amplifies a difference d
// by g = c x 10^(-threshold / 255), c = sharpness / 100, when d x c passes
// the threshold, and ignores it otherwise.  The vector road combines its
// blurred runs with the source in the same way.
//
// Stored body (24 bytes, no references): the Gaussian's radius and kernel
// length at 4 and 8, then
//   12  float  threshold  25, levels 0 to 255
//   16  float  sharpness  100, percent 1 to 1024
//   20  float  radius     1.5, pixels 0.1 to 250; the blur radius follows it
// A setting that is not a number or lies outside 0 to 255 (threshold), 0
// to 1024 (sharpness) or 0 to the Gaussian's limit (radius) is damage.
//
// The operation (body 204, 5 references, kind 87) works on an area.
#pragma once

#include <cstdint>
#include <vector>

#include "effects/effect_op_of.h"
#include "effects/gaussian_blur.h"

class GEOM_INTERP;

constexpr int32_t USM_EFFECT_TYPE = 242;
constexpr int32_t USM_EFFECT_BODY_END = 24;
constexpr int32_t USM_OP_TYPE = 247;

class USM_EFFECT : public GAUSSIAN_BLUR_EFFECT {
public:
    explicit USM_EFFECT(const ImplConstr &args);
    static ImplConstr newArgs() { return newPersArgs(USM_EFFECT_TYPE, USM_EFFECT_BODY_END, 4); }

    void initEffect(PIX_STORE *store, Otype type) override;
    void loadPixelData(PIX_VEC_LIST *list) override;
    void duplicate(EFFECT **dup_effect_ptr_ptr) override;
    Boolean isEquivalent(const EFFECT *other_effect_ptr) override;
    // Into another unsharp mask: the three settings when all lie in the
    // dialog's ranges, then the blur radius and kernel length.
    void _copyTo(EFFECT *other_effect_ptr) override;
    Boolean interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction) override;

    // Threshold 25, sharpness 100, radius 1.5 (the blur radius too).
    void setDefaults();
    // Stores the three and sets the blur radius to `radius`, unchecked.
    void setParams(float threshold, float sharpness, float radius);
    void viewParams(float *threshold, float *sharpness, float *radius) const;
    // The difference table, entry d + 255 for d from -255 to 255.
    const std::vector<int32_t> &viewSharpenTable() const { return sharpenTable; }

protected:
    // The blur of a box combined with its source, the neighbourhood's
    // centre.
    void _finishSpeedBox(const unsigned char *ext, int32_t ext_row_bytes, unsigned char *out,
                         const BBOX &out_box) const override;

private:
    void buildSharpenTable();
    // Combines `count` blurred pixels with their source pixels in place.
    void sharpenPixels(unsigned char *blurred, const unsigned char *source, size_t count) const;
    std::vector<int32_t> sharpenTable;
};

class USM_OP final : public EFFECT_OP_OF<USM_OP, USM_EFFECT> {
public:
    static constexpr int32_t TYPE = USM_OP_TYPE;
    static constexpr int32_t KIND = 87;
    static constexpr const char *W_CONSTRUCTOR = "USM_OP::USM_OP( )";
    static constexpr const char *W_DUPLICATE = "USM_OP::duplicate( OP_RASTER_MGR *, BRED_OP ** )";

    USM_OP();
    explicit USM_OP(const ImplConstr &args) : EFFECT_OP_OF(1, args) {}

    void setParams(float threshold, float sharpness, float radius);
    // The interpreter (slot 3) and the three settings.
    void viewAttributes(GEOM_INTERP **interp_ptr, float *threshold, float *sharpness, float *radius) const;
    using EFFECT_OP_OF::scale;
    void scale(float x_factor, float y_factor, const FLOAT_POINT &anchor) override;

protected:
    void _perform() override { performAreaBody(); }
};
