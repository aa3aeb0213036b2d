// PHOTOGRAIN_EFFECT (172) and PHOTOGRAIN_OP (168): the rectangle reduced to a
// few levels per colour channel in square grains.  Each channel of a
// grain's pixels takes the level below the grain's mean (its incoming error
// included) or the next one up, chosen with thresholds drawn from the
// effect random generator (started from 0 by every run); what the rounding
// leaves moves on, by a draw, to the grain on the right or to the grains
// below.
//
// Stored body (12 bytes, no references): the effect word, then
//   4  int32  grain size    side of a grain in full-resolution pixels (3)
//   8  int32  colour levels levels per channel (8)
// In use the grain in stored pixels is trunc(size / scale + 0.5), at least
// 1, and the levels are kept within 1 to 255 (step = 255 / levels).
// Levels are of straight colours (c x 255 / a truncated), written back
// multiplied by alpha; transparent pixels are neither changed nor counted.
// Grains on the right and bottom edges are cut to the rectangle: nothing
// outside it is read or written, while the errors keep the whole grain's
// columns.
//
// The operation (204 bytes, 5 references, kind 44) works on an area.
#pragma once

#include <cstdint>
#include <vector>

#include "effects/effect_op_of.h"
#include "effects/stylise_base.h"

constexpr int32_t PHOTOGRAIN_EFFECT_TYPE = 172;
constexpr int32_t PHOTOGRAIN_EFFECT_BODY_END = 12;
constexpr int32_t PHOTOGRAIN_OP_TYPE = 168;
constexpr int32_t PHOTOGRAIN_OP_KIND = 44;
constexpr int32_t PHOTOGRAIN_SIZE = 4;
constexpr int32_t PHOTOGRAIN_LEVELS = 8;

class PHOTOGRAIN_EFFECT : public STYLISE_EFFECT {
public:
    explicit PHOTOGRAIN_EFFECT(const ImplConstr &args);
    static ImplConstr newArgs() { return newPersArgs(PHOTOGRAIN_EFFECT_TYPE, PHOTOGRAIN_EFFECT_BODY_END, 4); }

    void initEffect(PIX_STORE *store, Otype type) override;
    void endEffect() override;
    void duplicate(EFFECT **dup_effect_ptr_ptr) override;
    void setAttributes(const BBOX &region, const BBOX &second, Boolean useAlpha, Boolean invertAlpha) override;
    Boolean interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction) override;
    void _perform() override;

    int32_t viewGrainSize() const { return viewSetting(PHOTOGRAIN_SIZE); }
    void setGrainSize(int32_t size) { putSetting(PHOTOGRAIN_SIZE, size); }
    int32_t viewColorLevels() const { return viewSetting(PHOTOGRAIN_LEVELS); }
    void setColorLevels(int32_t levels) { putSetting(PHOTOGRAIN_LEVELS, levels); }
    int32_t viewGrain() const { return grain; }
    int32_t viewStep() const { return step; }

private:
    // One grain of the strip (`rows` rows of the rectangle's width).
    void _processGrain(int32_t x0, int32_t rows);

    int32_t boundGrain = 1;  // from the settings and the store's scale
    int32_t grain = 1;       // in use: at most the rectangle's larger side
    int32_t step = 1;
    BBOX workBox;
    int32_t workWidth = 0;   // rounded up to whole grains
    int32_t workHeight = 0;
    int32_t actualWidth = 0;
    std::vector<int64_t> columnErrors;  // [column x channels]
    std::vector<int64_t> rightError;
    std::vector<unsigned char> strip;
};

class PHOTOGRAIN_OP final : public EFFECT_OP_OF<PHOTOGRAIN_OP, PHOTOGRAIN_EFFECT> {
public:
    static constexpr int32_t TYPE = PHOTOGRAIN_OP_TYPE;
    static constexpr int32_t KIND = PHOTOGRAIN_OP_KIND;
    static constexpr const char *W_CONSTRUCTOR = "PHOTOGRAIN_OP::PHOTOGRAIN_OP( )";
    static constexpr const char *W_DUPLICATE = "PHOTOGRAIN_OP::duplicate( )";

    PHOTOGRAIN_OP() : EFFECT_OP_OF(1, newArgs()) {}
    explicit PHOTOGRAIN_OP(const ImplConstr &args) : EFFECT_OP_OF(1, args) {}

    void setGrainSize(int32_t size);
    void setColorLevels(int32_t levels);
    void viewAttributes(GEOM_INTERP **interp_ptr, int32_t *size_ptr, int32_t *levels_ptr) const;
    // Grains reach beyond the region by up to one grain.
    void viewRenderedBBoxCode(int16_t *code) const override;

protected:
    void _perform() override { performAreaBody(); }
};
