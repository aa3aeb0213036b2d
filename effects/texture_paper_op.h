// TEXTURE_PAPER_OP (232, kind 82): paints as if on embossed paper.  The
// operation's texture is embossed on a temporary copy for the time of one
// perform, so the paint follows the relief of the texture instead of its
// flat grey values; a background colour may be laid first through the
// same shape at its own opacity and without the texture.  The texture's
// own image is always put back, after a failure too.
//
// Stored body 216 bytes, 8 references: the paint operation's record, then
//   204 byte    background flag (0 or 1)
//   208 float   background opacity
//   212 float   highlight intensity: the opacity the emboss is laid with
// and reference 7 the emboss (EMBOSS_EFFECT), 8 the background colour
// (COLOR), both the operation's own.  A record of the paint operation's
// size is widened with background off, opacity 0.25 and intensity 1.0.
#pragma once

#include <cstdint>

#include "paint/paint_op.h"

class COLOR;
class EMBOSS_EFFECT;

constexpr int32_t TEXTURE_PAPER_OP_TYPE = 232;
constexpr int32_t TEXTURE_PAPER_OP_KIND = 82;
constexpr int32_t TEXTURE_PAPER_OP_BODY_BYTES = 216;
constexpr int32_t TEXTURE_PAPER_OP_REF_SLOTS = 8;
constexpr int32_t TEXTURE_PAPER_BACKGROUND_AT = 204;
constexpr int32_t TEXTURE_PAPER_BACKGROUND_OPACITY_AT = 208;
constexpr int32_t TEXTURE_PAPER_HIGHLIGHT_AT = 212;

class TEXTURE_PAPER_OP : public PAINT_OP {
public:
    static ImplConstr newArgs()
    {
        return newPersArgs(TEXTURE_PAPER_OP_TYPE, TEXTURE_PAPER_OP_BODY_BYTES, 4 * (TEXTURE_PAPER_OP_REF_SLOTS + 1));
    }
    // A new operation: opacity 0.75, black background at 0.25, highlight
    // 1.0, emboss angle 135, depth 3, intensity 300, grey style.
    TEXTURE_PAPER_OP();
    explicit TEXTURE_PAPER_OP(const ImplConstr &args);
    ~TEXTURE_PAPER_OP() override;

    int32_t viewKind() override { return TEXTURE_PAPER_OP_KIND; }

    void setEmboss(int32_t angle, int32_t depth, int32_t intensity, int32_t mode);
    void viewEmboss(int32_t *angle, int32_t *depth, int32_t *intensity, int32_t *mode) const;
    // The colour is copied into the operation's own.
    void setBackground(Boolean on, COLOR *color);
    void viewBackground(Boolean *on, COLOR **color) const;
    void viewBackground(Boolean *on, COLOR **color, float *highlight, float *background_opacity) const;
    void setBackgroundOpacity(float opacity);
    void viewBackgroundOpacity(float *opacity) const;
    void setHighlightIntensity(float intensity);
    void viewHighlightIntensity(float *intensity) const;
    EMBOSS_EFFECT *viewEmbossEffect() const;

    void duplicate(OP_RASTER_MGR *mgr, BRED_OP **copy_ptr, Boolean *is_new_ptr = nullptr) override;
    Boolean isEquivalent(BRED_OP *other) override;
    // Only into another TEXTURE_PAPER_OP.
    void _copyTo(BRED_OP *other) override;
    Boolean interpolate(PERS_OBJECT_FILE *first, PERS_OBJECT_FILE *second, float fraction) override;
    void _perform() override;

private:
    void makeOwnParts();
    void checkTexturePaperRecord();
    COLOR *backgroundColor() const;
    void putBackgroundColor(COLOR *color);
};
