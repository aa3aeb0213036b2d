// EMBOSS_EFFECT (90) and EMBOSS_OP (114): a relief lit from one direction.
// Every output pixel is a mid grey (the base colour: RGB 127 turned into
// the store's type) plus the difference of two source pixels on either
// side of it along the light's angle, scaled by the intensity; style 1
// turns the result into its luminance, style 2 keeps the source pixel's
// hue and saturation.  The result, clamped to the channel range, is
// weighted once by the source pixel's alpha.  The effect works on stored
// (premultiplied) values; both roads give the same bytes.
//
// Stored body (36 bytes, no references): the neighbourhood part (window
// always depth + 1), then
//   8, 12, 16  int32  three colour values, 127 (stored and compared only)
//   20         int32  angle      135, degrees counter-clockwise, y up
//   24         int32  depth      2, pixels
//   28         int32  intensity  100, percent
//   32         int32  style      0 normal, 1 grey, 2 colour
// A depth outside 0 to NEIGHBOR_WINDOW_LIMIT - 1 is damage.  Key frames
// round each setting to the nearest whole number.
//
// The operation (body 204, 5 references, kind 25) has the common body; a
// rescale scales the depth by its factor.  Painting's texture paper makes
// and sets embosses through paint/relief_effect.h.
#pragma once

#include <cstdint>

#include "effects/effect_op_of.h"
#include "effects/neighbor_effect.h"
#include "paint/relief_effect.h"

class GEOM_INTERP;

constexpr int32_t EMBOSS_EFFECT_TYPE = 90;
constexpr int32_t EMBOSS_EFFECT_BODY_END = 36;
constexpr int32_t EMBOSS_OP_TYPE = 114;

class EMBOSS_EFFECT : public NEIGHBOR_EFFECT, public RELIEF_SETTINGS {
public:
    explicit EMBOSS_EFFECT(const ImplConstr &args);
    static ImplConstr newArgs() { return newPersArgs(EMBOSS_EFFECT_TYPE, EMBOSS_EFFECT_BODY_END, 4); }

    void initEffect(PIX_STORE *store, Otype type) override;
    void duplicate(EFFECT **dup_effect_ptr_ptr) override;
    Boolean canPerformOnBlock() override { return TRUE; }
    Boolean isEquivalent(const EFFECT *other_effect_ptr) override;
    void _copyTo(EFFECT *other_effect_ptr) override;
    Boolean interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction) override;
    void _perform() override;

    void setEmbossParams(int32_t angle, int32_t depth, int32_t intensity, int32_t style) override;
    void viewEmbossParams(int32_t *angle, int32_t *depth, int32_t *intensity, int32_t *style) const override;

protected:
    void _computePixel() override;

private:
    // One output pixel from the source pixel and the two samples.
    void embossPixel(const unsigned char *source, const unsigned char *leading, const unsigned char *trailing,
                     unsigned char *out) const;

    int64_t factor = 0;
    int32_t styleInUse = 0;
    // The samples' places in the window: row and column.
    int32_t leadingRow = 0, leadingColumn = 0;
    int32_t trailingRow = 0, trailingColumn = 0;
    unsigned char baseColor[8] = {};
};

class EMBOSS_OP final : public EFFECT_OP_OF<EMBOSS_OP, EMBOSS_EFFECT> {
public:
    static constexpr int32_t TYPE = EMBOSS_OP_TYPE;
    static constexpr int32_t KIND = 25;
    static constexpr const char *W_CONSTRUCTOR = "EMBOSS_OP::EMBOSS_OP()";
    static constexpr const char *W_DUPLICATE = "EMBOSS_OP::duplicate( OP_RASTER_MGR *, BRED_OP ** )";

    EMBOSS_OP() : EFFECT_OP_OF(newArgs()) {}
    explicit EMBOSS_OP(const ImplConstr &args) : EFFECT_OP_OF(args) {}

    void setEmbossParams(int32_t angle, int32_t depth, int32_t intensity, int32_t style);
    // The interpreter (slot 3) and the four settings.
    void viewAttributes(GEOM_INTERP **interp_ptr, int32_t *angle, int32_t *depth, int32_t *intensity,
                        int32_t *style) const;
    using EFFECT_OP_OF::scale;
    void scale(float x_factor, float y_factor, const FLOAT_POINT &anchor) override;
};
