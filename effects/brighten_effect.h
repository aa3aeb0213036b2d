// BRIGHTEN_EFFECT: adds a signed offset to every colour channel, working
// on the channel's straight level (relative to the pixel's alpha).  The
// offset is one fixed level, or, in the automatic-zone mode of the Dodge
// and Burn brushes, a level chosen per pixel from three tonal zones by the
// pixel's brightest channel and smoothed from pixel to pixel along a run.
// Levels are stored around 100: 100 changes nothing, above brightens,
// below darkens.  On a CMYK store the direction turns (more ink is darker).
//
// Stored body (persistent type 25, 28 bytes, no references), after the
// point-effect part (to byte 12), all 16-bit signed:
//   12 zone (panel preset: 1 highlight, 2 midtone, 3 shadow, else custom)
//   14 lowThreshold    16 highThreshold    18 level
//   20 shadowLevel     22 midtoneLevel     24 highlightLevel
//   26 autoZones (byte, 0 or 1)            27 padding
// A new effect: 1, 80, 180, 120, and 120 for the zone levels, automatic
// zones on; a new operation then sets the level and the zone levels to 120
// or 80 by its kind.  A record whose
// automatic-zone byte is neither 0 nor 1 is damage.
//
// The working level of the zone mode is kept apart from the record: a run
// never changes what is stored.  Both roads honour `autoZones`.
//
// The channel formula for alpha a, colour c and offset h, in extended
// precision: t = trunc(c x -255 / a); v = trunc((h - t) x a x K), K the
// single-precision value nearest 1/255; the result is v held to 0..a.
// Alpha 0 gives 0 in every colour channel.
#pragma once

#include <cstdint>
#include <vector>

#include "paint/point_effect.h"

constexpr int32_t BRIGHTEN_EFFECT_TYPE = 25;
constexpr int32_t BRIGHTEN_EFFECT_BODY_BYTES = 28;

namespace brighten_offsets {
constexpr int32_t ZONE = 12;
constexpr int32_t LOW_THRESHOLD = 14;
constexpr int32_t HIGH_THRESHOLD = 16;
constexpr int32_t LEVEL = 18;
constexpr int32_t SHADOW_LEVEL = 20;
constexpr int32_t MIDTONE_LEVEL = 22;
constexpr int32_t HIGHLIGHT_LEVEL = 24;
constexpr int32_t AUTO_ZONES = 26;
} // namespace brighten_offsets

// Kind codes of the two operations that carry the effect.
constexpr int32_t BRIGHTEN_OP_KIND = 6;
constexpr int32_t DARKEN_OP_KIND = 7;

// One colour channel through the formula above.
int32_t brightenChannel(int32_t c, int32_t a, int32_t h);

// The zone settings as stored.
struct BRIGHTEN_ZONES {
    int16_t zone = 0;
    int16_t lowThreshold = 0;
    int16_t highThreshold = 0;
    int16_t shadowLevel = 0;
    int16_t midtoneLevel = 0;
    int16_t highlightLevel = 0;
};

class BRIGHTEN_EFFECT : public POINT_EFFECT {
public:
    explicit BRIGHTEN_EFFECT(const ImplConstr &args);
    static ImplConstr newArgs() { return newPersArgs(BRIGHTEN_EFFECT_TYPE, BRIGHTEN_EFFECT_BODY_BYTES, 4); }

    Boolean canPerformOnBlock() override { return TRUE; }
    Boolean mapsInPlace() override { return TRUE; }
    Boolean isTransformEffect() override { return FALSE; }
    void duplicate(EFFECT **dup_effect_ptr_ptr) override;
    void _copyTo(EFFECT *other_effect_ptr) override;
    Boolean isEquivalent(const EFFECT *other_effect_ptr) override;
    Boolean interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction) override;
    void _applyEffect(PIX_VEC *scan_pix_vec_ptr, PIX_VEC *edit_pix_vec_ptr, int32_t pix_count) override;
    void _updatePixels(const unsigned char *src, unsigned char *dst, uint32_t src_row_bytes, BBOX box) override;

    // Only on a new effect: the level and the zone levels become 120 for
    // the brighten kind (6), else 80.
    void setDefaultLevels(int32_t kind);
    // Sets the level and turns the automatic zones off.
    void setLevel(int16_t level);
    int16_t viewLevel() const;
    void viewZones(BRIGHTEN_ZONES *zones) const;
    void setZone(int16_t zone);
    void setLowThreshold(int16_t value);
    void setHighThreshold(int16_t value);
    void setShadowLevel(int16_t value);
    void setMidtoneLevel(int16_t value);
    void setHighlightLevel(int16_t value);
    Boolean viewAutoZones() const;
    void setAutoZones(Boolean on);

protected:
    void prepareBlockRun() override;

private:
    int16_t field(int32_t offset) const;
    void setField(int32_t offset, int16_t value);
    // The offset without zones: level - 100, turned for CMYK.
    int32_t fixedOffset(Otype type) const;
    // Maps a run of packed pixels of a type in place (zones or fixed).
    void mapRun(unsigned char *pixels, const unsigned char *source, uint32_t count, Otype type,
                bool zones) const;

    // Results of the fixed offset for every alpha and colour (a x 256 + c),
    // built before a block run; valid for `tableOffset`.
    std::vector<uint8_t> offsetTable;
    int32_t tableOffset = 0;
};
