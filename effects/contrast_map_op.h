// CONTRAST_MAP_OP: the operation of the contrast map (the histogram
// dialog), the effect-operation pattern with a CONTRAST_MAP_EFFECT in slot
// 5.  It also builds the effect's histogram from the current picture's
// selection for the dialog to draw.
//
// Persistent type 124, body 204 bytes, 5 references; kind 29.
#pragma once

#include "effects/contrast_map_effect.h"
#include "effects/effect_op_of.h"

class GEOM_INTERP;

constexpr int32_t CONTRAST_MAP_OP_TYPE = 124;
constexpr int32_t ERR_CONTRAST_MAP_TWO_REGIONS = -37201;

class CONTRAST_MAP_OP final : public EFFECT_OP_OF<CONTRAST_MAP_OP, CONTRAST_MAP_EFFECT> {
public:
    static constexpr int32_t TYPE = CONTRAST_MAP_OP_TYPE;
    static constexpr int32_t KIND = CONTRAST_MAP_OP_KIND;
    static constexpr const char *W_CONSTRUCTOR = "CONTRAST_MAP_OP::CONTRAST_MAP_OP( )";
    static constexpr const char *W_DUPLICATE = "CONTRAST_MAP_OP::duplicate( OP_RASTER_MGR *, BRED_OP ** )";
    static constexpr const char *W_VIEW = "CONTRAST_MAP_OP::view( HISTOGRAM *histogram_ptr )";

    CONTRAST_MAP_OP() : EFFECT_OP_OF(newArgs()) {}
    explicit CONTRAST_MAP_OP(const ImplConstr &args) : EFFECT_OP_OF(args) {}

    // The dialog's parameters into the effect (validated set by set).
    void setParams(const CONTRAST_MAP_PARAMS &params);
    // The interpreter (slot 3) and the effect's parameters (the defaults
    // when the operation has no effect).
    void viewParams(GEOM_INTERP **interp_ptr, CONTRAST_MAP_PARAMS *params) const;
    // Hands out the effect's histogram; with `rebuild` it first counts the
    // current picture's pixels under its one region, or the whole picture
    // without a selection, every pixel under the shape (the host's fill
    // interpreter, whatever interpreter the operation holds).  Two regions report -37201 and leave the
    // histogram and the pointer alone; so does the lack of a picture.
    void view(HISTOGRAM *histogram_ptr, Boolean rebuild);
};
