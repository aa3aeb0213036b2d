// CONTRAST_MAP_EFFECT: levels with a midtone knee.  Each set stretches an
// input range onto an output range, bent at a knee by its midtone; set 0 is
// the master curve of every colour channel, set k (1 to 4) is applied to
// colour channel k as an offset on top of the master (its curve minus the
// identity), so an identity set leaves the master as it is.  The effect
// also keeps the histogram of the area it applies to, which the histogram
// dialog draws.  Both roads map pixels through `LEVEL_TABLES`.
//
// Stored body (persistent type 125, 4232 bytes, no references), after the
// point-effect part (to byte 12):
//   12 int32 channel: the set the user edits, 0 (master) to 4
//   16 + 20 s: set s (0 to 4), five floats: input low, input high,
//      midtone, output low, output high (defaults 0, 1, 1, 0, 1)
//   116 the histogram record (4116 bytes, histogram.h)
// Inputs and outputs are fractions 0 to 1; the midtone runs from 0 to 11,
// 1 meaning a straight line.  A record with a channel outside 0 to 4, a
// value that is not a finite number or a negative count is damage.
//
// Curve of a set (a, b input low and high, c midtone, d, e output low and
// high; lo, hi, D0, E0 the four times 255, truncated): every entry D0 when
// d = e; below lo D0 and from lo on E0 when lo = hi; else entries up to lo
// are D0, entries lo + 1 to hi follow the line of slope (e - d) / (b - a)
// from D0 (bent at a knee unless |c - 1| < 0.01), the rest are E0.  With
// c > 1 the knee lies 1/12 of the way along the input range and rises c/12
// of the way from the straight line to e; with c < 1 it lies at 90 % and
// sinks (1 - c) of the way from the straight line to d.
#pragma once

#include <cstdint>

#include "effects/histogram.h"
#include "effects/level_tables.h"
#include "effects/point_effect_of.h"

class GEOM_INTERP;

constexpr int32_t CONTRAST_MAP_EFFECT_TYPE = 125;
constexpr int32_t CONTRAST_MAP_EFFECT_BODY_BYTES = 4232;
constexpr int32_t CONTRAST_MAP_OP_KIND = 29;
constexpr int32_t CONTRAST_MAP_SETS = 5;
constexpr float CONTRAST_MAP_MIDTONE_MAX = 11.0f;

namespace contrast_map_offsets {
constexpr int32_t CONTRAST_CHANNEL = 12;
constexpr int32_t CONTRAST_FIRST_SET = 16;
constexpr int32_t CONTRAST_SET_BYTES = 20;
constexpr int32_t CONTRAST_HISTOGRAM = 116;
} // namespace contrast_map_offsets

// One set: input low and high, midtone, output low and high.
struct CONTRAST_MAP_SET {
    float inputLow = 0.0f;
    float inputHigh = 1.0f;
    float midtone = 1.0f;
    float outputLow = 0.0f;
    float outputHigh = 1.0f;

    // Inputs and outputs in 0 to 1, the midtone in 0 to 11.
    bool isValid() const;
    bool operator==(const CONTRAST_MAP_SET &other) const;
};

// What the operation and the histogram dialog exchange.
struct CONTRAST_MAP_PARAMS {
    int32_t channel = 0;
    CONTRAST_MAP_SET sets[CONTRAST_MAP_SETS];
    HISTOGRAM_ARRAY histogram;
};

// The four tables of the sets (exposed for the tests): table k - 1 is the
// master curve with set k's offset, held to 0 to 255.
void buildContrastMapTables(const CONTRAST_MAP_SET sets[CONTRAST_MAP_SETS], LEVEL_TABLES *tables);

class CONTRAST_MAP_EFFECT : public POINT_EFFECT_OF<CONTRAST_MAP_EFFECT> {
public:
    static constexpr int32_t TYPE = CONTRAST_MAP_EFFECT_TYPE;
    static constexpr int32_t BODY_BYTES = CONTRAST_MAP_EFFECT_BODY_BYTES;
    static constexpr const char *W_LOAD = "CONTRAST_MAP_EFFECT::CONTRAST_MAP_EFFECT( )";
    static constexpr const char *W_DUPLICATE = "CONTRAST_MAP_EFFECT::duplicate( EFFECT **dup_effect_ptr_ptr )";

    explicit CONTRAST_MAP_EFFECT(const ImplConstr &args);

    void initEffect(PIX_STORE *store, Otype type) override;
    Boolean canPerformOnBlock() override { return TRUE; }
    Boolean mapsInPlace() override { return TRUE; }
    Boolean isTransformEffect() override { return FALSE; }
    // Channel, histogram and the valid sets, then the point-effect part.
    void _copyTo(EFFECT *other_effect_ptr) override;
    Boolean isEquivalent(const EFFECT *other_effect_ptr) override;
    // Channel and histogram from the first key; only that channel's set is
    // blended, x0 + (x1 - x0) x t; the other sets stay this effect's.
    Boolean interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction) override;
    void _applyEffect(PIX_VEC *scan_pix_vec_ptr, PIX_VEC *edit_pix_vec_ptr, int32_t pix_count) override;
    void _updatePixels(const unsigned char *src, unsigned char *dst, uint32_t src_row_bytes, BBOX box) override;

    // Channel 0 and every set the identity; the histogram stays.
    virtual void setToDefault();
    // The validated copies: channel and histogram always, each set only
    // when valid (an invalid one keeps the target's values).
    void setParams(const CONTRAST_MAP_PARAMS &params);
    void viewParams(CONTRAST_MAP_PARAMS *params) const;
    // With `rebuild`, counts the pixels under the interpreter's shape in
    // the current picture first (rebinding the effect to its store); then
    // hands out the effect's array.  On an error the pointer is not set.
    void viewHistogram(HISTOGRAM *histogram_ptr, GEOM_INTERP *interpreter, Boolean rebuild);
    const LEVEL_TABLES &viewTables() const { return tables; }

private:
    CONTRAST_MAP_SET viewSet(int32_t s) const;
    void putSet(int32_t s, const CONTRAST_MAP_SET &set);
    void storeHistogram();

    HISTOGRAM_ARRAY histogram;
    LEVEL_TABLES tables;
};
