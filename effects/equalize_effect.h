// EQUALIZE_EFFECT: histogram equalisation of a region.  Given the
// interpreter of the region it will process, it counts the region's pixels
// in the current picture, sums the counts of every colour channel into one
// cumulative table (largest entry 254) and maps each colour channel of a
// pixel with alpha a through it: c becomes a x map[c x 255 / a] / 255.
// Alpha stays; pixels with alpha 0 stay as they are.  Without a table (no
// interpreter given yet) it changes nothing.  The table is not stored: a
// replay equalises the region as the picture then is.  Persistent type
// 117, body 12 bytes (the point-effect part), no references.
//
// EQUALIZE_OP (126, kind 30) carries it over an area; no settings.
#pragma once

#include <cstdint>

#include "effects/effect_op_of.h"
#include "effects/histogram.h"
#include "effects/point_effect_of.h"

constexpr int32_t EQUALIZE_EFFECT_TYPE = 117;
constexpr int32_t EQUALIZE_EFFECT_BODY_BYTES = 12;
constexpr int32_t EQUALIZE_OP_TYPE = 126;
constexpr int32_t EQUALIZE_OP_KIND = 30;

class EQUALIZE_EFFECT : public POINT_EFFECT_OF<EQUALIZE_EFFECT> {
public:
    static constexpr int32_t TYPE = EQUALIZE_EFFECT_TYPE;
    static constexpr int32_t BODY_BYTES = EQUALIZE_EFFECT_BODY_BYTES;
    static constexpr const char *W_LOAD = "EQUALIZE_EFFECT::EQUALIZE_EFFECT( )";
    static constexpr const char *W_DUPLICATE = "EQUALIZE_EFFECT::duplicate( EFFECT **dup_effect_ptr_ptr )";

    explicit EQUALIZE_EFFECT(const ImplConstr &args) : POINT_EFFECT_OF(args) {}

    // Counts the interpreter's region in the current picture and builds
    // the table from it.
    void setInterpreter(GEOM_INTERP *interpreter) override;
    Boolean canPerformOnBlock() override { return TRUE; }
    void _applyEffect(PIX_VEC *scan_pix_vec_ptr, PIX_VEC *edit_pix_vec_ptr, int32_t pix_count) override;
    void _updatePixels(const unsigned char *src, unsigned char *dst, uint32_t src_row_bytes, BBOX box) override;

    // The counts of the last region and whether a table was built.
    const HISTOGRAM_ARRAY &viewCounts() const { return counts; }
    bool hasMap() const { return mapBuilt; }
    int32_t viewMapAt(int32_t level) const { return map[level]; }
    // Builds the table from counts given directly (all colour channels
    // summed into table 0 of the copy kept).
    void equalizeFrom(const HISTOGRAM_ARRAY &region_counts);

private:
    HISTOGRAM_ARRAY counts;
    uint8_t map[HISTOGRAM_LEVELS] = {};
    bool mapBuilt = false;
};

class EQUALIZE_OP final : public EFFECT_OP_OF<EQUALIZE_OP, EQUALIZE_EFFECT> {
public:
    static constexpr int32_t TYPE = EQUALIZE_OP_TYPE;
    static constexpr int32_t KIND = EQUALIZE_OP_KIND;
    static constexpr const char *W_CONSTRUCTOR = "EQUALIZE_OP::EQUALIZE_OP( )";
    static constexpr const char *W_DUPLICATE = "EQUALIZE_OP::duplicate( )";

    EQUALIZE_OP() : EFFECT_OP_OF(1, newArgs()) {}
    explicit EQUALIZE_OP(const ImplConstr &args) : EFFECT_OP_OF(1, args) {}
};
