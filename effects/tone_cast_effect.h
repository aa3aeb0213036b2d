// TONE_CAST_EFFECT: the tones of the colour channels through curves: a
// master curve on every colour channel, and one curve per colour channel
// that adds its own deviation from the identity on top.  The curves are
// kept as control points (`ToneCastChannelSpec`) and rendered into one
// level table per colour channel when the effect is bound to a store;
// both roads map premultiplied pixels through `LEVEL_TABLES`.
//
// Stored body (persistent type 241, 696 bytes, no references), after the
// point-effect part (to byte 12):
//   12 int32 currentChannel (0 master, 1 to 4 colour channels): the curve
//      the dialog edits and the one key frames blend
//   16 + 136 c: the curve of channel c (0 master), each: int32 curveType,
//      uint32 numPts, float x[16], float y[16]
// A new effect: channel 0 and five straight curves (0, 0) to (1, 1).  A
// current channel outside 0 to 4, a point count above 16 or a used point
// that is not a number is damage.
//
// Tables: each colour table from the master curve (straight segments
// between the rendered points, or the rendered levels themselves when the
// curve is smooth and rendered whole), then each channel's curve adds its
// deviation from the identity; every entry is held to 0 to 255.
#pragma once

#include <cstdint>

#include "effects/level_tables.h"
#include "effects/point_effect_of.h"
#include "effects/ty_utilities.h"

constexpr int32_t TONE_CAST_EFFECT_TYPE = 241;
constexpr int32_t TONE_CAST_EFFECT_BODY_BYTES = 696;
constexpr int32_t TONE_CAST_OP_KIND = 86;
constexpr int32_t ERR_TONE_CAST_TABLE = -38001;

namespace tone_cast_offsets {
constexpr int32_t CURRENT_CHANNEL = 12;
constexpr int32_t FIRST_CURVE = 16;
constexpr int32_t CURVE_BYTES = 136;
constexpr int32_t CURVE_SET_BYTES = 684;
} // namespace tone_cast_offsets

// The curve set the dialog and the operation exchange.
struct TONE_CAST_CURVES {
    int32_t currentChannel = 0;
    ToneCastChannelSpec channel[5];
};
static_assert(sizeof(TONE_CAST_CURVES) == 684);

class TONE_CAST_EFFECT : public POINT_EFFECT_OF<TONE_CAST_EFFECT> {
public:
    static constexpr int32_t TYPE = TONE_CAST_EFFECT_TYPE;
    static constexpr int32_t BODY_BYTES = TONE_CAST_EFFECT_BODY_BYTES;
    static constexpr const char *W_LOAD = "TONE_CAST_EFFECT::TONE_CAST_EFFECT( )";
    static constexpr const char *W_DUPLICATE = "TONE_CAST_EFFECT::duplicate( EFFECT **effect_ptr_ptr )";

    explicit TONE_CAST_EFFECT(const ImplConstr &args);

    // The base set-up, then the tables; a curve that cannot be rendered
    // reports and stops the build.
    void initEffect(PIX_STORE *store, Otype type) override;
    Boolean canPerformOnBlock() override { return TRUE; }
    Boolean mapsInPlace() override { return TRUE; }
    Boolean isTransformEffect() override { return FALSE; }
    void _copyTo(EFFECT *other_effect_ptr) override;
    Boolean isEquivalent(const EFFECT *other_effect_ptr) override;
    // Only the current channel's curve blends: the key with fewer points is
    // resampled at the other's x positions along its rendered curve, then
    // each point goes from a + (b - a) x t.
    Boolean interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction) override;
    void _applyEffect(PIX_VEC *scan_pix_vec_ptr, PIX_VEC *edit_pix_vec_ptr, int32_t pix_count) override;
    void _updatePixels(const unsigned char *src, unsigned char *dst, uint32_t src_row_bytes, BBOX box) override;

    // Copies a curve set in; a channel record whose point count is outside
    // 1 to 16 is skipped.
    void setChannelSpecs(const TONE_CAST_CURVES &curves);
    void viewChannelSpecs(TONE_CAST_CURVES *curves) const;
    const LEVEL_TABLES &viewTables() const { return tables; }

    // The tables of a curve set (exposed for the tests); false with the
    // error reported when a curve cannot be rendered.
    static bool buildTables(const TONE_CAST_CURVES &curves, LEVEL_TABLES *tables);

private:
    ToneCastChannelSpec viewCurve(int32_t channel) const;
    void setCurve(int32_t channel, const ToneCastChannelSpec &channel_curve);

    LEVEL_TABLES tables;
};
