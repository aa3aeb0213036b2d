// POSTERIZE_EFFECT: reduces each of three colour components to a number of
// evenly spaced levels, in one of three models: RGB (1), CMYK (12: cyan,
// magenta and yellow posterised, black kept) or HSB (14: hue, saturation,
// brightness).
//
// Level table of n entries over a range R: step (R - 1) / (n - 1) in
// single precision, entry k the truncated running sum of k steps in double
// precision (8 levels over 256: 0, 36, 72, 109, 145, 182, 218, 254).  A
// component x takes table[trunc(x / s)], s = 256 / n in single precision
// for RGB and CMYK; for HSB the components are taken to degrees and
// percent (x x 360 / 255, x x 100 / 255), with s = 360 / n or 100 / n and
// one extra last entry (360 or 100), and back to bytes.  Each pixel of
// alpha a (0 < a < 255) is taken to full strength first (trunc(c x 255 /
// a)) and multiplied again after (trunc(a x c x w), w the single-precision
// 1/255); every component ends at most a.  Both roads map the same way.
//
// The tables belong to the effect: `initEffect` builds them for its
// settings.  Level counts below 2 (the formula divides by n - 1), above
// the range (256; 360 hue and 101 saturation or brightness levels in HSB)
// and models other than 1, 12 and 14 are refused there.
//
// Stored body (persistent type 56, 28 bytes, no references): the point
// effect part, then int32 model (12, 1 for a new effect) and the three
// level counts (16, 20, 24; 4 each for a new effect).
//
// POSTERIZE_OP (83, kind 9) carries it.
#pragma once

#include <cstdint>
#include <vector>

#include "effects/effect_op_of.h"
#include "effects/point_effect_of.h"

class GEOM_INTERP;

constexpr int32_t POSTERIZE_EFFECT_TYPE = 56;
constexpr int32_t POSTERIZE_EFFECT_BODY_BYTES = 28;
constexpr int32_t POSTERIZE_OP_TYPE = 83;
constexpr int32_t POSTERIZE_OP_KIND = 9;

constexpr int32_t ERR_COLOR_MODEL_NOT_SET = -22501;   // "Color Model not set"
constexpr int32_t ERR_POSTERIZE_LEVELS = -22502;      // "Posterize level count out of range"

namespace posterize_offsets {
constexpr int32_t MODEL = 12;
constexpr int32_t LEVELS_1 = 16;
constexpr int32_t LEVELS_2 = 20;
constexpr int32_t LEVELS_3 = 24;
} // namespace posterize_offsets

// The level values of a table of `n` entries over a range.
std::vector<int32_t> posterizeLevels(int32_t n, int32_t range);

class POSTERIZE_EFFECT : public POINT_EFFECT_OF<POSTERIZE_EFFECT> {
public:
    static constexpr int32_t TYPE = POSTERIZE_EFFECT_TYPE;
    static constexpr int32_t BODY_BYTES = POSTERIZE_EFFECT_BODY_BYTES;
    static constexpr const char *W_LOAD = "POSTERIZE_EFFECT::POSTERIZE_EFFECT( )";
    static constexpr const char *W_DUPLICATE = "POSTERIZE_EFFECT::duplicate( EFFECT **dup_effect_ptr_ptr )";

    explicit POSTERIZE_EFFECT(const ImplConstr &args);

    void initEffect(PIX_STORE *store, Otype type) override;
    Boolean canPerformOnBlock() override { return TRUE; }
    // Each pixel is read before it is written (a converted run is copied
    // to scratch first).
    Boolean mapsInPlace() override { return TRUE; }
    void _copyTo(EFFECT *other_effect_ptr) override;
    Boolean isEquivalent(const EFFECT *other_effect_ptr) override;
    Boolean interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction) override;
    void _applyEffect(PIX_VEC *scan_pix_vec_ptr, PIX_VEC *edit_pix_vec_ptr, int32_t pix_count) override;
    void _updatePixels(const unsigned char *src, unsigned char *dst, uint32_t src_row_bytes, BBOX box) override;

    // Stores the four values unchanged.
    void setColorLevels(int32_t model, int32_t levels_1, int32_t levels_2, int32_t levels_3);
    // -22501 (nothing handed out) for a model other than 1, 12 or 14.
    void viewColorLevels(int32_t *model_ptr, int32_t *levels_1_ptr, int32_t *levels_2_ptr,
                         int32_t *levels_3_ptr) const;

    // One pixel of the model's type (alpha first) through the tables
    // built by `initEffect`; an HSB pixel comes out as RGB.
    void mapModelPixel(unsigned char *pixel) const { mapPixel(pixel); }

private:
    // Maps a run of packed pixels of `type` from `src` into `dst`, through
    // scratch of the caller's (two buffers of count x 5 bytes).
    void mapRun(const unsigned char *src, unsigned char *dst, int32_t count, Otype type, unsigned char *scratch_1,
                unsigned char *scratch_2) const;
    // The same through the conversions to the model and back, pixel runs
    // of any alpha.
    void mapRunConverted(const unsigned char *src, unsigned char *dst, int32_t count, Otype type,
                         unsigned char *scratch_1, unsigned char *scratch_2) const;
    void mapPixel(unsigned char *pixel) const;
    int32_t field(int32_t offset) const;

    // Built by initEffect for the model it saw; empty when refused.
    std::vector<int32_t> tables[3];
    float steps[3] = {};
    int32_t tableModel = 0;
    // For the RGB model, each component's level of every opaque byte: an
    // opaque RGB pixel needs neither conversion nor alpha.
    uint8_t opaqueLevels[3][256] = {};
};

class POSTERIZE_OP final : public EFFECT_OP_OF<POSTERIZE_OP, POSTERIZE_EFFECT> {
public:
    static constexpr int32_t TYPE = POSTERIZE_OP_TYPE;
    static constexpr int32_t KIND = POSTERIZE_OP_KIND;
    static constexpr const char *W_CONSTRUCTOR = "POSTERIZE_OP::POSTERIZE_OP()";
    static constexpr const char *W_DUPLICATE = "POSTERIZE_OP::duplicate( OP_RASTER_MGR *, BRED_OP ** )";

    POSTERIZE_OP() : EFFECT_OP_OF(newArgs()) {}
    explicit POSTERIZE_OP(const ImplConstr &args) : EFFECT_OP_OF(args) {}

    void setColorLevels(int32_t model, int32_t levels_1, int32_t levels_2, int32_t levels_3);
    // The effect's values, then, when that succeeded, the interpreter.
    void viewColorLevels(GEOM_INTERP **interp_ptr, int32_t *model_ptr, int32_t *levels_1_ptr, int32_t *levels_2_ptr,
                         int32_t *levels_3_ptr) const;
};
