// The edge effects and their operations.
//
// GRADIENT_EFFECT (251, body 12: gradientLevel at 8, 50 for a new effect,
// stored and compared but read by no computation): a fixed 3 x 3 window;
// each colour becomes the strength u = |V| + |H| of the window's vertical
// and horizontal differences of its outer rows and columns, shown as
// 255 - u (or u, as ink, on a CMYK store: both roads alike), at least 0
// and at most the alpha.  A transparent hotspot gives all zero.
// JX_EDGE_EFFECT (167, body 36: edgeFill, startFill, mode,
// gradientThreshold, minimumBoost, maximumBoost, verticalWeight at 8 to
// 32): enhances a pixel against its 3 x 3 window.  The block road pushes
// a pixel whose Laplacian (diagonals weighted 1/sqrt 2) sums above 500
// over its colours further away from its neighbours; the vector road (mode
// 3) corrects each channel by the products of its horizontal and vertical
// gradients.  A transparent hotspot keeps its pixel; other modes keep the
// source pixel; the window's pixels beyond the store keep theirs on the
// vector road.
// EDGE_EFFECT (149) and ENHANCE_EDGE_EFFECT (150): fixed 3 x 3 kernels on
// both roads (the edge kernel sums to 0 and keeps the source alpha, the
// enhance kernel sums to 1); no operation makes them, pictures hold them.
//
// EDGE_OP (120, body 208: edgeType at 204, 1; kind 27) carries the
// gradient; every edge type, 0 of an older record included, makes the
// gradient.  ENHANCE_EDGE_OP (141, body 204, kind 36) carries the
// JX_EDGE_EFFECT.  Both have the common body and no settings.
#pragma once

#include <cstdint>
#include <vector>

#include "effects/convolution.h"
#include "effects/effect_op_of.h"
#include "effects/neighbor_effect.h"

constexpr int32_t GRADIENT_EFFECT_TYPE = 251;
constexpr int32_t GRADIENT_EFFECT_BODY_END = 12;
constexpr int32_t GRADIENT_LEVEL = 8;
constexpr int32_t JX_EDGE_EFFECT_TYPE = 167;
constexpr int32_t JX_EDGE_EFFECT_BODY_END = 36;
constexpr int32_t EDGE_EFFECT_TYPE = 149;
constexpr int32_t ENHANCE_EDGE_EFFECT_TYPE = 150;
constexpr int32_t EDGE_OP_TYPE = 120;
constexpr int32_t EDGE_OP_BODY_END = 208;
constexpr int32_t EDGE_OP_EDGE_TYPE = 204;
constexpr int32_t ENHANCE_EDGE_OP_TYPE = 141;

extern const float EDGE_KERNEL[9];
extern const float ENHANCE_EDGE_KERNEL[9];

class GRADIENT_EFFECT : public NEIGHBOR_EFFECT {
public:
    explicit GRADIENT_EFFECT(const ImplConstr &args);
    static ImplConstr newArgs() { return newPersArgs(GRADIENT_EFFECT_TYPE, GRADIENT_EFFECT_BODY_END, 4); }

    void duplicate(EFFECT **dup_effect_ptr_ptr) override;
    Boolean canPerformOnBlock() override { return TRUE; }
    Boolean isEquivalent(const EFFECT *other_effect_ptr) override;

    int32_t viewGradientLevel() const;
    void setGradientLevel(int32_t level);

protected:
    void _computePixel() override;
    void _applyToBlock(const unsigned char *ext, unsigned char *out, const BBOX &out_box) override;

private:
    int32_t shown(int32_t strength, int32_t alpha) const;
};

// The settings of JX_EDGE_EFFECT, in record order.
struct JX_EDGE_PARAMS {
    int32_t edgeFill = 0;
    int32_t startFill = 0;
    int32_t mode = 3;
    int32_t gradientThreshold = 10;
    int32_t minimumBoost = 8;
    int32_t maximumBoost = 60;
    int32_t verticalWeight = 6;
};

class JX_EDGE_EFFECT : public NEIGHBOR_EFFECT {
public:
    explicit JX_EDGE_EFFECT(const ImplConstr &args);
    static ImplConstr newArgs() { return newPersArgs(JX_EDGE_EFFECT_TYPE, JX_EDGE_EFFECT_BODY_END, 4); }

    void initEffect(PIX_STORE *store, Otype type) override;
    void endEffect() override;
    void duplicate(EFFECT **dup_effect_ptr_ptr) override;
    Boolean canPerformOnBlock() override { return TRUE; }
    Boolean isEquivalent(const EFFECT *other_effect_ptr) override;
    // Into another of the class: the settings (a gradient threshold of 0
    // raised to 1), then the window.
    void _copyTo(EFFECT *other_effect_ptr) override;

    JX_EDGE_PARAMS viewParams() const;
    void setParams(const JX_EDGE_PARAMS &params);

protected:
    void _computePixel() override;
    void _advanceWindow(const unsigned char *entering_row, unsigned char *out_pixel) override;
    void _startColumn(const unsigned char *column_top, unsigned char *out_pixel) override;

private:
    JX_EDGE_PARAMS run;
    std::vector<float> diagonalTable;
    std::vector<float> centreTable;
};

class EDGE_EFFECT : public FIXED_KERNEL_EFFECT {
public:
    explicit EDGE_EFFECT(const ImplConstr &args);
    static ImplConstr newArgs() { return newPersArgs(EDGE_EFFECT_TYPE, CONVOLUTION_BODY_END, 4); }
    void duplicate(EFFECT **dup_effect_ptr_ptr) override;
};

class ENHANCE_EDGE_EFFECT : public FIXED_KERNEL_EFFECT {
public:
    explicit ENHANCE_EDGE_EFFECT(const ImplConstr &args)
        : FIXED_KERNEL_EFFECT(args, ENHANCE_EDGE_EFFECT_TYPE, ENHANCE_EDGE_KERNEL, 3)
    {
    }
    static ImplConstr newArgs() { return newPersArgs(ENHANCE_EDGE_EFFECT_TYPE, CONVOLUTION_BODY_END, 4); }
    void duplicate(EFFECT **dup_effect_ptr_ptr) override;
};

class EDGE_OP final : public EFFECT_OP_OF<EDGE_OP, GRADIENT_EFFECT> {
public:
    static constexpr int32_t TYPE = EDGE_OP_TYPE;
    static constexpr int32_t KIND = 27;
    static constexpr const char *W_CONSTRUCTOR = "EDGE_OP::EDGE_OP()";
    static constexpr const char *W_DUPLICATE = "EDGE_OP::duplicate( OP_RASTER_MGR *, BRED_OP ** )";
    static ImplConstr newArgs() { return newPersArgs(TYPE, EDGE_OP_BODY_END, EFFECT_OP_REF_BYTES); }

    EDGE_OP() : EDGE_OP(newArgs()) {}
    explicit EDGE_OP(const ImplConstr &args);
    // Every edge type finds edges with the gradient and is stored as 1.
    EDGE_OP(int32_t edge_type, const ImplConstr &args);

    int32_t viewEdgeType() const;
};

class ENHANCE_EDGE_OP final : public EFFECT_OP_OF<ENHANCE_EDGE_OP, JX_EDGE_EFFECT> {
public:
    static constexpr int32_t TYPE = ENHANCE_EDGE_OP_TYPE;
    static constexpr int32_t KIND = 36;
    static constexpr const char *W_CONSTRUCTOR = "ENHANCE_EDGE_OP::ENHANCE_EDGE_OP()";
    static constexpr const char *W_DUPLICATE = "ENHANCE_EDGE_OP::duplicate( OP_RASTER_MGR *, BRED_OP ** )";

    ENHANCE_EDGE_OP() : EFFECT_OP_OF(newArgs()) {}
    explicit ENHANCE_EDGE_OP(const ImplConstr &args) : EFFECT_OP_OF(args) {}
};
