// CRYSTALIZE_EFFECT (176) and CRYSTALIZE_OP (177): the rectangle broken into
// triangles whose corners lie on a randomly disturbed triangular lattice,
// every triangle painted with the mean of the pixels it covers.
//
// Stored body (12 bytes, no references): the effect word, then
//   4  int32  crystal size  lattice spacing in full-resolution pixels
//             (10 when new; at most 64, more is damage)
//   8  int32  randomness    how far lattice points stray, in percent of
//             the spacing (5 when new); used within 0 to 100.
// The spacing in stored pixels is trunc(size / scale + 0.5), at least 3.
// Rows lie 0.866 spacings apart, every other one shifted left by half a
// spacing; the first lies half a row above the rectangle.  The points
// between a row's two undisturbed end points move by draws of the effect
// random generator, which every run starts from 0.  The rectangle is done
// two lattice rows (a strip) at a time, top to bottom, each strip read from
// the current level, so rows that two strips share keep the later strip's
// values.  Means are of the stored bytes, truncated.
//
// The operation (204 bytes, 5 references, kind 46) paints along its shape;
// a rescale scales the crystal size by the x factor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "effects/effect_op_of.h"
#include "effects/stylise_base.h"
#include "foundation/long_point.h"

constexpr int32_t CRYSTALIZE_EFFECT_TYPE = 176;
constexpr int32_t CRYSTALIZE_EFFECT_BODY_END = 12;
constexpr int32_t CRYSTALIZE_OP_TYPE = 177;
constexpr int32_t CRYSTALIZE_OP_KIND = 46;
constexpr int32_t CRYSTALIZE_SIZE = 4;
constexpr int32_t CRYSTALIZE_RANDOMNESS = 8;
constexpr int32_t CRYSTALIZE_SIZE_LIMIT = 64;

class CRYSTALIZE_EFFECT : public STYLISE_EFFECT {
public:
    explicit CRYSTALIZE_EFFECT(const ImplConstr &args);
    static ImplConstr newArgs() { return newPersArgs(CRYSTALIZE_EFFECT_TYPE, CRYSTALIZE_EFFECT_BODY_END, 4); }

    void initEffect(PIX_STORE *store, Otype type) override;
    void endEffect() override;
    void duplicate(EFFECT **dup_effect_ptr_ptr) override;
    void viewMargin(int16_t *margin_ptr) override;
    void setAttributes(const BBOX &region, const BBOX &second, Boolean useAlpha, Boolean invertAlpha) override;
    Boolean interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction) override;
    void _perform() override;

    int32_t viewCrystalSize() const { return viewSetting(CRYSTALIZE_SIZE); }
    // Stores min(size, 64).
    void setCrystalSize(int32_t size);
    int32_t viewRandomness() const { return viewSetting(CRYSTALIZE_RANDOMNESS); }
    void setRandomness(int32_t randomness) { putSetting(CRYSTALIZE_RANDOMNESS, randomness); }

    // The run-time lattice (for the tests): spacing, row height, jitters.
    int32_t viewSpacing() const { return spacing; }
    float viewRowHeight() const { return rowHeight; }
    // Makes the next row; false when the rows have passed the rectangle.
    bool _nextRow();
    const std::vector<LONG_POINT> &viewCurrentRow() const { return currentRow; }

private:
    BBOX _viewStripBBox() const;
    // The next triangle between the two rows into the mask, its box in
    // `tri`; false when the strip has none left.
    bool _nextTriangle(BBOX &tri);
    int32_t jittered(int32_t v, int32_t jitter, int32_t remainder);

    int32_t spacing = 3;
    float rowHeight = 0.0f;
    int32_t xJitter = 0, xRemainder = 0, yJitter = 0, yRemainder = 0;
    BBOX workBox;
    std::vector<LONG_POINT> previousRow, currentRow;
    int32_t rowCounter = 0;
    float nextRowY = 0.0f;
    size_t previousIndex = 0, currentIndex = 0;
    // One byte per pixel of the current triangle's box, its width a row.
    std::vector<unsigned char> mask;
    int32_t maskWidth = 0;
};

class CRYSTALIZE_OP final : public EFFECT_OP_OF<CRYSTALIZE_OP, CRYSTALIZE_EFFECT> {
public:
    static constexpr int32_t TYPE = CRYSTALIZE_OP_TYPE;
    static constexpr int32_t KIND = CRYSTALIZE_OP_KIND;
    static constexpr const char *W_CONSTRUCTOR = "CRYSTALIZE_OP::CRYSTALIZE_OP( )";
    static constexpr const char *W_DUPLICATE = "CRYSTALIZE_OP::duplicate( )";

    CRYSTALIZE_OP() : EFFECT_OP_OF(newArgs()) {}
    explicit CRYSTALIZE_OP(const ImplConstr &args) : EFFECT_OP_OF(args) {}

    void setCrystalSize(int32_t size);
    void setRandomness(int32_t randomness);
    void viewAttributes(GEOM_INTERP **interp_ptr, int32_t *size_ptr, int32_t *randomness_ptr) const;
    using EFFECT_OP_OF::scale;
    void scale(float x_factor, float y_factor, const FLOAT_POINT &anchor) override;
    // Its cells reach beyond the region by the effect's margin.
    void viewRenderedBBoxCode(int16_t *code) const override { viewEffectMargin(code); }

protected:
    // The lattice is laid over the whole work box: a selection of groups
    // or fast mode does not run it.
    Boolean keepsOffGroupsAndFastMode() override { return TRUE; }
};
