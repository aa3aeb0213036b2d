// REDUCE_EFFECT (80): shrinks the picture inside the region by a whole
// factor n about the middle of the region's box: destination pixel (x, y)
// shows the source pixel (cx + (x - cx) n, cy + (y - cy) n).  The magnify
// effect's twin; a factor below 1 (an old or interpolated record) maps
// every pixel onto itself.  Stored: the factor effect's 12 bytes.
//
// REDUCE_OP (88, kind 11) hands the effect the outline of the picture's
// one region (none without a region) and runs it over the area; a region
// layer with two regions is refused (-31403).  Its rendered box reaches
// 64 pixels beyond the area.
#pragma once

#include <cstdint>

#include "effects/radial_distortions.h"

constexpr int32_t REDUCE_EFFECT_TYPE = 80;
constexpr int32_t REDUCE_OP_TYPE = 88;
constexpr int32_t REDUCE_OP_KIND = 11;

class REDUCE_EFFECT : public SHAPED_DISTORTION {
public:
    explicit REDUCE_EFFECT(const ImplConstr &args) : SHAPED_DISTORTION(REDUCE_EFFECT_TYPE, args) {}
    static ImplConstr newArgs() { return newPersArgs(REDUCE_EFFECT_TYPE, FACTOR_EFFECT_BODY_END, 4); }
    void duplicate(EFFECT **dup_effect_ptr_ptr) override;
    void prepareForBox(const BBOX &box) override;
    void _mapPixel(int32_t x, int32_t y, float *src_x, float *src_y) override;
};

class REDUCE_OP final : public EFFECT_OP_OF<REDUCE_OP, REDUCE_EFFECT> {
public:
    static constexpr int32_t TYPE = REDUCE_OP_TYPE;
    static constexpr int32_t KIND = REDUCE_OP_KIND;
    static constexpr const char *W_CONSTRUCTOR = "REDUCE_OP::REDUCE_OP()";
    static constexpr const char *W_DUPLICATE = "REDUCE_OP::duplicate( OP_RASTER_MGR *, BRED_OP ** )";

    REDUCE_OP() : EFFECT_OP_OF(1, newArgs()) {}
    explicit REDUCE_OP(const ImplConstr &args) : EFFECT_OP_OF(1, args) {}

    void setFactor(int32_t factor);
    void viewFactor(int32_t *factor_ptr) const;
    void viewRenderedBBoxCode(int16_t *code) const override { *code = 64; }

protected:
    void _perform() override;
};
