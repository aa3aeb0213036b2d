// The small fixed kernels of the Blur and Sharpen commands and tools.
//
// BLUR_3X3_EFFECT (147) and SHARP_3X3_EFFECT (151) keep a level at body
// offset 4 (8 bytes, no references; a new effect has 1; any level other
// than 1 acts as 2).  On the block road they need no multiplication: sums
// of neighbour bytes index integer tables built at every `initEffect` and
// a shift divides; on the vector road they load their level's kernel into
// the convolution.  BLUR_5X5_EFFECT (148) and SHARP_5X5_EFFECT (152) have
// fixed kernels and no settings (4 bytes); they build the fixed-point
// kernel again at every `initEffect` and run the single-precision kernel
// on the block road, so both roads give output.  The sharpen effects keep
// the pixels whose window reaches beyond the picture on the vector road.
//
// Level-1 blur: (T1[centre] + the four edge neighbours) >> e, with
// e = trunc(log2(s) + 3) and T1[i] = i x (2^e - 4), s the store's scale;
// level-2 blur: (Tc[corners] + Tm[centre] + Te[edges]) >> 20, the corner
// and edge weights 0.08 and 0.13 divided by ln(s) + 1, the rest on the
// centre; the centre table's share is taken from the truncated corner and
// edge entries, so a flat area keeps its value without rounding.  Sharpening
// (level 1: 2c - (edges >> 2); level 2: 3c - (all eight >> 2)) gives 0
// below 1 and 255 above 254; its colours are held to the result's alpha,
// as premultiplied pixels must be.
#pragma once

#include <cstdint>
#include <vector>

#include "effects/convolution.h"

constexpr int32_t BLUR_3X3_EFFECT_TYPE = 147;
constexpr int32_t BLUR_5X5_EFFECT_TYPE = 148;
constexpr int32_t SHARP_3X3_EFFECT_TYPE = 151;
constexpr int32_t SHARP_5X5_EFFECT_TYPE = 152;
constexpr int32_t LEVEL_EFFECT_BODY_END = 8;
constexpr int32_t EFFECT_PARAM_OFFSET = 4;

// The kernels, row by row.
extern const float BLUR_3X3_KERNELS[2][9];
extern const float SHARP_3X3_KERNELS[2][9];
extern const float BLUR_5X5_KERNEL[25];
extern const float SHARP_5X5_KERNEL[25];

// A 3 x 3 kernel effect with a level; `SHARPEN` picks the arithmetic.
class KERNEL_3X3_EFFECT : public CONVOLUTION {
public:
    KERNEL_3X3_EFFECT(const ImplConstr &args, int32_t own_type, bool sharpen);

    void initEffect(PIX_STORE *store, Otype type) override;
    void endEffect() override;
    Boolean isEquivalent(const EFFECT *other_effect_ptr) override;
    void _copyTo(EFFECT *other_effect_ptr) override;

    // The first own field of the effect: its level.
    void setParam(int32_t value);
    void viewParam(int32_t *value_ptr) const;
    // 1 or 2, as the tables and kernels take it.
    int32_t viewEffectiveLevel() const;

protected:
    bool _blockMayWriteNothing() const override { return !sharpen && centreTable.empty(); }
    bool _convolveBlock(const unsigned char *ext, int32_t ext_row_bytes, unsigned char *out,
                        const BBOX &out_box) override;

private:
    void buildBlurTables();
    void blurBlock(const unsigned char *ext, int32_t ext_row_bytes, unsigned char *out, const BBOX &out_box) const;
    void blurBlockPlain(const unsigned char *ext, int32_t ext_row_bytes, unsigned char *out,
                        const BBOX &out_box) const;
    void sharpenBlock(const unsigned char *ext, int32_t ext_row_bytes, unsigned char *out,
                      const BBOX &out_box) const;
    // The same a pixel at a time, for any pixel size.
    void sharpenBlockPlain(const unsigned char *ext, int32_t ext_row_bytes, unsigned char *out, const BBOX &out_box,
                           bool level1) const;

    int32_t ownType;
    bool sharpen;
    int32_t blurShift = 0;
    std::vector<int32_t> centreTable;
    std::vector<int32_t> cornerTable;
    std::vector<int32_t> edgeTable;
    // The level-2 tables' factors: entry i of the corner and edge tables is
    // i x weight x 2^20 truncated, of the centre table i x centreFactor.
    double cornerWeight = 0.0;
    double edgeWeight = 0.0;
    int32_t centreFactor = 0;
};

class BLUR_3X3_EFFECT : public KERNEL_3X3_EFFECT {
public:
    explicit BLUR_3X3_EFFECT(const ImplConstr &args) : KERNEL_3X3_EFFECT(args, BLUR_3X3_EFFECT_TYPE, false) {}
    static ImplConstr newArgs() { return newPersArgs(BLUR_3X3_EFFECT_TYPE, LEVEL_EFFECT_BODY_END, 4); }
    void duplicate(EFFECT **dup_effect_ptr_ptr) override;
};

class SHARP_3X3_EFFECT : public KERNEL_3X3_EFFECT {
public:
    explicit SHARP_3X3_EFFECT(const ImplConstr &args) : KERNEL_3X3_EFFECT(args, SHARP_3X3_EFFECT_TYPE, true) {}
    static ImplConstr newArgs() { return newPersArgs(SHARP_3X3_EFFECT_TYPE, LEVEL_EFFECT_BODY_END, 4); }
    void duplicate(EFFECT **dup_effect_ptr_ptr) override;
};

class BLUR_5X5_EFFECT : public FIXED_KERNEL_EFFECT {
public:
    explicit BLUR_5X5_EFFECT(const ImplConstr &args)
        : FIXED_KERNEL_EFFECT(args, BLUR_5X5_EFFECT_TYPE, BLUR_5X5_KERNEL, 5)
    {
    }
    static ImplConstr newArgs() { return newPersArgs(BLUR_5X5_EFFECT_TYPE, CONVOLUTION_BODY_END, 4); }
    void duplicate(EFFECT **dup_effect_ptr_ptr) override;
};

class SHARP_5X5_EFFECT : public FIXED_KERNEL_EFFECT {
public:
    explicit SHARP_5X5_EFFECT(const ImplConstr &args)
        : FIXED_KERNEL_EFFECT(args, SHARP_5X5_EFFECT_TYPE, SHARP_5X5_KERNEL, 5)
    {
        kernelOption2 = FALSE;
    }
    static ImplConstr newArgs() { return newPersArgs(SHARP_5X5_EFFECT_TYPE, CONVOLUTION_BODY_END, 4); }
    void duplicate(EFFECT **dup_effect_ptr_ptr) override;
};
