// DE_INTERLACE_EFFECT (208): removes one of the two interleaved fields of
// the area: every row of the chosen field (the rows at an even distance
// from the area's top, or with the odd field chosen those at an odd
// distance) is replaced over the full width, either by its partner row
// (duplication: an even row by the row below it, an odd row by the row
// above) or by the average of the rows above and below it (interpolation,
// every byte (a + b) / 2, alpha included).  A replaced row with only one
// neighbour inside the area copies that one; an area of one row stays.
// Rows are read as the store was before the operation.
//
// Stored body 8 bytes, no references:
//   4 byte  interpolateLines  0 duplication, else interpolation
//   5 byte  eliminateOdd      0 the even field, else the odd field
//   6 2 bytes padding
//
// DE_INTERLACE_OP (207, kind 50) carries it over an area.
#pragma once

#include <cstdint>

#include "effects/effect_op_of.h"
#include "paint/effect.h"

constexpr int32_t DE_INTERLACE_EFFECT_TYPE = 208;
constexpr int32_t DE_INTERLACE_EFFECT_BODY_BYTES = 8;
constexpr int32_t DE_INTERLACE_INTERPOLATE_AT = 4;
constexpr int32_t DE_INTERLACE_ODD_AT = 5;
constexpr int32_t DE_INTERLACE_OP_TYPE = 207;
constexpr int32_t DE_INTERLACE_OP_KIND = 50;

class DE_INTERLACE_EFFECT : public EFFECT {
public:
    explicit DE_INTERLACE_EFFECT(const ImplConstr &args);
    static ImplConstr newArgs() { return newPersArgs(DE_INTERLACE_EFFECT_TYPE, DE_INTERLACE_EFFECT_BODY_BYTES, 4); }

    Boolean canPerformOnBlock() override { return TRUE; }
    // The area in stored pixels of the bound store.
    void setAttributes(const BBOX &region, const BBOX &second, Boolean useAlpha, Boolean invertAlpha) override;
    void duplicate(EFFECT **dup_effect_ptr_ptr) override;
    // The same two choices.
    Boolean isEquivalent(const EFFECT *other_effect_ptr) override;
    void _copyTo(EFFECT *other_effect_ptr) override;
    void _perform() override;

    void setParams(Boolean eliminate_odd, Boolean interpolate_lines);
    void viewParams(Boolean *eliminate_odd, Boolean *interpolate_lines) const;
    const BBOX &viewLineBox() const { return lineBox; }

private:
    BBOX lineBox = BBOX(0, 0, -1, -1);
};

class DE_INTERLACE_OP final : public EFFECT_OP_OF<DE_INTERLACE_OP, DE_INTERLACE_EFFECT> {
public:
    static constexpr int32_t TYPE = DE_INTERLACE_OP_TYPE;
    static constexpr int32_t KIND = DE_INTERLACE_OP_KIND;
    static constexpr const char *W_CONSTRUCTOR = "DE_INTERLACE_OP::DE_INTERLACE_OP()";
    static constexpr const char *W_DUPLICATE = "DE_INTERLACE_OP::duplicate( OP_RASTER_MGR *, BRED_OP ** )";

    DE_INTERLACE_OP() : EFFECT_OP_OF(1, newArgs()) {}
    explicit DE_INTERLACE_OP(const ImplConstr &args) : EFFECT_OP_OF(1, args) {}

    void setParams(Boolean eliminate_odd, Boolean interpolate_lines);
    void viewParams(Boolean *eliminate_odd, Boolean *interpolate_lines) const;
};
