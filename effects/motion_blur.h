// MOTION_BLUR_EFFECT (123) and MOTION_BLUR_OP (96): every pixel smeared
// along a straight line, as if the picture moved during the exposure.  A
// convolution whose kernel is built, at every binding, from four settings:
// the direction in whole degrees (counter-clockwise, y up; any angle is
// taken modulo 360), the length in full-resolution pixels (divided by the
// store's scale), a decreasing (blend 0) or uniform (any other blend)
// weight profile, and whether the smear trails behind the pixel or is
// centred on it.  A directional smear reads the pixels behind the motion:
// angle 0 (to the right) reads those to the left.  Oblique lines are
// splatted bilinearly; the weights are normalised.
//
// Every non-zero cell gets a table of 256 16.16 products; an output byte
// (alpha included) is the sum of one entry per cell, rounded from 16.16,
// so that a flat area (an opaque picture) keeps its value.
// Both roads run the same tables, so they give the same bytes; a length of
// 0 leaves the pixels as they are.
//
// Stored body (12 bytes, no references): the effect word, then
//   4   int32  angle     0
//   8   byte   distance  11
//   9   byte   blend     0
//   10  byte   centred   1; one byte of padding
// The operation (body 204, 5 references, kind 14) works on an area; a
// rescale scales the distance by its factor, at most 255.
#pragma once

#include <cstdint>
#include <vector>

#include "effects/convolution.h"
#include "effects/effect_op_of.h"

class GEOM_INTERP;

constexpr int32_t MOTION_BLUR_EFFECT_TYPE = 123;
constexpr int32_t MOTION_BLUR_EFFECT_BODY_END = 12;
constexpr int32_t MOTION_BLUR_OP_TYPE = 96;

struct MOTION_PARAMS {
    int32_t distance = 11;
    int32_t angle = 0;
    int32_t blend = 0;
    int32_t centred = 1;
};

class MOTION_BLUR_EFFECT : public CONVOLUTION {
public:
    explicit MOTION_BLUR_EFFECT(const ImplConstr &args);
    static ImplConstr newArgs() { return newPersArgs(MOTION_BLUR_EFFECT_TYPE, MOTION_BLUR_EFFECT_BODY_END, 4); }

    void initEffect(PIX_STORE *store, Otype type) override;
    void endEffect() override;
    void loadPixelData(PIX_VEC_LIST *list) override;
    void duplicate(EFFECT **dup_effect_ptr_ptr) override;
    Boolean isEquivalent(const EFFECT *other_effect_ptr) override;
    void _copyTo(EFFECT *other_effect_ptr) override;
    Boolean interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction) override;
    void viewMargin(int16_t *margin_ptr) override;

    // Stored as given: distance, blend and centred one byte each.
    void setMotionParams(int32_t distance, int32_t angle, int32_t blend, int32_t centred);
    MOTION_PARAMS viewMotionParams() const;

    // The weights along the line of `length` pixels.
    std::vector<float> buildPattern(int32_t length) const;
    // The normalised kernel of a pattern (row by row, row 0 on top), its
    // size and hotspot.
    void _createMatrix(const std::vector<float> &pattern, std::vector<float> *matrix, int32_t *width,
                       int32_t *height, LONG_POINT *spot) const;
    int32_t viewKernelEntryCount() const { return int32_t(kernelCells.size()); }

protected:
    // Writes every box once its kernel is built.
    bool _blockMayWriteNothing() const override { return kernelCells.empty(); }
    bool _convolveBlock(const unsigned char *ext, int32_t ext_row_bytes, unsigned char *out,
                        const BBOX &out_box) override;

private:
    void convolveOne(const unsigned char *window, int32_t ext_row_bytes, unsigned char *out) const;
    // One table of 256 products per non-zero cell, and the cell's place.
    std::vector<int32_t> kernelTables;
    struct CELL {
        int32_t row;
        int32_t column;
    };
    std::vector<CELL> kernelCells;
};

class MOTION_BLUR_OP final : public EFFECT_OP_OF<MOTION_BLUR_OP, MOTION_BLUR_EFFECT> {
public:
    static constexpr int32_t TYPE = MOTION_BLUR_OP_TYPE;
    static constexpr int32_t KIND = 14;
    static constexpr const char *W_CONSTRUCTOR = "MOTION_BLUR_OP::MOTION_BLUR_OP()";
    static constexpr const char *W_DUPLICATE = "MOTION_BLUR_OP::duplicate( OP_RASTER_MGR *, \t\tBRED_OP ** )";

    MOTION_BLUR_OP() : EFFECT_OP_OF(1, newArgs()) {}
    explicit MOTION_BLUR_OP(const ImplConstr &args) : EFFECT_OP_OF(1, args) {}

    void setMotionParams(int32_t distance, int32_t angle, int32_t blend, int32_t centred);
    // The interpreter (slot 3) and the four settings.
    void viewAttributes(GEOM_INTERP **interp_ptr, int32_t *distance, int32_t *angle, int32_t *blend,
                        int32_t *centred) const;
    using EFFECT_OP_OF::scale;
    void scale(float x_factor, float y_factor, const FLOAT_POINT &anchor) override;

protected:
    void _perform() override { performAreaBody(); }
};
