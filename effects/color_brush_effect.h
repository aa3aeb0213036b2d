// COLOR_BRUSH_EFFECT (214): changes the colour of the pixels it is laid
// over without laying paint.  Each pixel is converted into a colour model
// (RGB 1, CMYK 12 or HSB 14), each enabled channel k is scaled by
// 1 + amount k / 100 (truncated, clamped to the pixel's alpha), under HSB
// the hue is turned by amount 1 degrees, and the pixel is converted back.
//
// Stored body 28 bytes, no references:
//    4 ..  11  the point-effect part (copied and compared, not used)
//   12  int16  colour model
//   14  int16  mode word (always 1; copied and compared only)
//   16  int16  × 4  channel amounts (percent; the hue shift in degrees)
//   24  byte   × 4  channel on flags
// A new effect: RGB, mode 1, +50 % on the first channel only.  A model
// other than those three (or 0, an older record widened) is damage; a
// model of 0 leaves the pixels as they are.
//
// COLOR_BRUSH_OP (213, kind 53) holds one and lays it through its brush.
#pragma once

#include <cstdint>

#include "effects/effect_op_of.h"
#include "effects/point_effect_of.h"

constexpr int32_t COLOR_BRUSH_EFFECT_TYPE = 214;
constexpr int32_t COLOR_BRUSH_EFFECT_BODY_BYTES = 28;
constexpr int32_t COLOR_BRUSH_OP_TYPE = 213;
constexpr int32_t COLOR_BRUSH_OP_KIND = 53;

struct COLOR_BRUSH_SETTINGS {
    int16_t model = 0;
    int16_t modeWord = 0;
    int16_t amount[4] = {};
    Boolean on[4] = {};
};

class COLOR_BRUSH_EFFECT : public POINT_EFFECT_OF<COLOR_BRUSH_EFFECT> {
public:
    static constexpr int32_t TYPE = COLOR_BRUSH_EFFECT_TYPE;
    static constexpr int32_t BODY_BYTES = COLOR_BRUSH_EFFECT_BODY_BYTES;
    static constexpr const char *W_LOAD = "COLOR_BRUSH_EFFECT::COLOR_BRUSH_EFFECT( )";
    static constexpr const char *W_DUPLICATE = "COLOR_BRUSH_EFFECT::duplicate( EFFECT **dup_effect_ptr_ptr )";

    explicit COLOR_BRUSH_EFFECT(const ImplConstr &args);

    // Derives the channel factors from the settings, then binds.
    void initEffect(PIX_STORE *store, Otype type) override;
    Boolean canPerformOnBlock() override { return TRUE; }
    Boolean isEquivalent(const EFFECT *other_effect_ptr) override;
    void _copyTo(EFFECT *other_effect_ptr) override;
    // Between two key frames: the model of the first, each on flag of
    // either, each amount rounded between them.
    Boolean interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction) override;
    void _applyEffect(PIX_VEC *scan, PIX_VEC *edit, int32_t count) override;
    void _updatePixels(const unsigned char *src, unsigned char *dst, uint32_t src_row_bytes, BBOX box) override;

    // Stored unchanged, without a range test; the factors follow at the
    // next initEffect.
    void setColorModel(int16_t model);
    void setModeWord(int16_t mode_word);
    void setChannel(int32_t channel, int16_t amount, Boolean on);
    void setChannel1(int16_t amount, Boolean on) { setChannel(1, amount, on); }
    void setChannel2(int16_t amount, Boolean on) { setChannel(2, amount, on); }
    void setChannel3(int16_t amount, Boolean on) { setChannel(3, amount, on); }
    void setChannel4(int16_t amount, Boolean on) { setChannel(4, amount, on); }
    COLOR_BRUSH_SETTINGS viewSettings() const;
    void viewAttributes(int16_t *model, int16_t *mode_word, int16_t *a1, int16_t *a2, int16_t *a3, int16_t *a4,
                        Boolean *on1, Boolean *on2, Boolean *on3, Boolean *on4) const;
    float viewChannelFactor(int32_t channel) const { return factor[channel - 1]; }

    // The rule on one pixel of the model (alpha first).
    void mapModelPixel(unsigned char *p) const;

private:
    void computeFactors();
    // `count` pixels of `type` through the model and back; alpha-0 pixels
    // are left alone when `skip_clear`.  False (dst untouched) when a
    // conversion is missing or the model is none of the three.
    bool mapRun(const unsigned char *src, unsigned char *dst, int32_t count, Otype type, bool skip_clear) const;

    float factor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};

class COLOR_BRUSH_OP final : public EFFECT_OP_OF<COLOR_BRUSH_OP, COLOR_BRUSH_EFFECT> {
public:
    static constexpr int32_t TYPE = COLOR_BRUSH_OP_TYPE;
    static constexpr int32_t KIND = COLOR_BRUSH_OP_KIND;
    static constexpr const char *W_CONSTRUCTOR = "COLOR_BRUSH_OP::COLOR_BRUSH_OP()";
    static constexpr const char *W_DUPLICATE = "COLOR_BRUSH_OP::duplicate( OP_RASTER_MGR *, BRED_OP ** )";

    COLOR_BRUSH_OP() : COLOR_BRUSH_OP(newArgs()) {}
    explicit COLOR_BRUSH_OP(const ImplConstr &args) : EFFECT_OP_OF(args) {}

    // Copies only into another colour brush.
    void copyTo(BRED_OP *other) override;

    // Forwarded to the effect.
    void setAttribute(int16_t model);
    void setModeWord(int16_t mode_word);
    void setChannel1(int16_t amount, Boolean on);
    void setChannel2(int16_t amount, Boolean on);
    void setChannel3(int16_t amount, Boolean on);
    void setChannel4(int16_t amount, Boolean on);
    void viewAttributes(GEOM_INTERP **interpreter, int16_t *model, int16_t *mode_word, int16_t *a1, int16_t *a2,
                        int16_t *a3, int16_t *a4, Boolean *on1, Boolean *on2, Boolean *on3, Boolean *on4) const;
};
