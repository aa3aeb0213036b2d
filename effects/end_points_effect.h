// END_POINTS_EFFECT: a levels adjustment.  Each colour channel has an
// input black point and white point, all channels share an output range:
// values at or below the black point become the output low value, values
// above the white point the output high value, values between are
// stretched linearly.  The settings turn into one 256-level table per
// colour channel when the effect is bound to a store; both roads map
// pixels through `LEVEL_TABLES`.
//
// Stored body (persistent type 240, 56 bytes, no references), after the
// point-effect part (to byte 12):
//   12 float outputLow (0)      16 float outputHigh (1)
//   20 int32 whitePointPicked (1: the dialog's picker sets the white point)
//   24 + 8 (k - 1) float blackPoint of channel k (0), k = 1 to 4
//   28 + 8 (k - 1) float whitePoint of channel k (1)
// Bytes 12 to 55 are the settings block.  Fractions of full scale outside
// 0 to 1 still give tables inside 0 to 255; a setting that is not a
// finite number is damage.
//
// Table of a channel, with lo = trunc(L x 255), hi = trunc(H x 255),
// e = trunc(black x 255), f = trunc(white x 255): every entry lo when
// H = L; else entries up to e are lo, entries e + 1 to f rise by
// trunc((H - L) x 255) / (f - e) (single precision) from lo, the rest are
// hi; when e = f, entries below e are lo and the rest hi.
#pragma once

#include <cstdint>

#include "effects/level_tables.h"
#include "effects/point_effect_of.h"

constexpr int32_t END_POINTS_EFFECT_TYPE = 240;
constexpr int32_t END_POINTS_EFFECT_BODY_BYTES = 56;
constexpr int32_t END_POINTS_OP_KIND = 85;

namespace end_points_offsets {
constexpr int32_t OUTPUT_LOW = 12;
constexpr int32_t OUTPUT_HIGH = 16;
constexpr int32_t WHITE_POINT_PICKED = 20;
constexpr int32_t FIRST_CHANNEL = 24;
constexpr int32_t SETTINGS_BYTES = 44;
} // namespace end_points_offsets

struct END_POINTS_PARAMS {
    float outputLow = 0.0f;
    float outputHigh = 1.0f;
    int32_t whitePointPicked = 1;
    float blackPoint[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float whitePoint[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};

// The table of one channel from the settings (exposed for the tests).
void buildEndPointsTable(const END_POINTS_PARAMS &params, int32_t channel, uint8_t table[256]);

class END_POINTS_EFFECT : public POINT_EFFECT_OF<END_POINTS_EFFECT> {
public:
    static constexpr int32_t TYPE = END_POINTS_EFFECT_TYPE;
    static constexpr int32_t BODY_BYTES = END_POINTS_EFFECT_BODY_BYTES;
    static constexpr const char *W_LOAD = "END_POINTS_EFFECT::END_POINTS_EFFECT( )";
    static constexpr const char *W_DUPLICATE = "END_POINTS_EFFECT::duplicate( EFFECT **effect_ptr_ptr )";

    explicit END_POINTS_EFFECT(const ImplConstr &args);

    void initEffect(PIX_STORE *store, Otype type) override;
    Boolean canPerformOnBlock() override { return TRUE; }
    Boolean mapsInPlace() override { return TRUE; }
    Boolean isTransformEffect() override { return FALSE; }
    void _copyTo(EFFECT *other_effect_ptr) override;
    Boolean isEquivalent(const EFFECT *other_effect_ptr) override;
    // Each of the ten fractions from x0 + (x1 - x0) x t; which point the
    // picker sets stays the first key's.
    Boolean interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction) override;
    void _applyEffect(PIX_VEC *scan_pix_vec_ptr, PIX_VEC *edit_pix_vec_ptr, int32_t pix_count) override;
    void _updatePixels(const unsigned char *src, unsigned char *dst, uint32_t src_row_bytes, BBOX box) override;

    virtual void setDefaults();
    void setParams(const END_POINTS_PARAMS &params);
    void viewParams(END_POINTS_PARAMS *params) const;
    const LEVEL_TABLES &viewTables() const { return tables; }

private:
    LEVEL_TABLES tables;
};
