// SCC_EFFECT: selective colour correction.  It holds a list of up to 40
// corrections, each naming a colour range (0 to 8, or 9 for a custom
// colour), a tolerance and an ink plate (0 to 3) with an adjustment in
// percent.  Binding it to a store checks the list and derives amounts per
// range and per range and plate; no colour is changed by them, so both
// roads pass the pixels through unchanged.
//
// Stored body (persistent type 238, 1296 bytes, no references): the
// point-effect part (to byte 12), then the parameter block (1284 bytes):
//   0 int16 count (0 to 40)      2 reserved
//   4 + 32 i correction i:
//     0 int32 color2correct (0)   4 3 x float custom red, green, blue (0)
//     16 reserved word           20 int16 tolerance (100)  22 reserved
//     24 int32 plate2change (0)  28 byte plate flag (1)    29 reserved
//     30 int16 plate percent (0)
// A record with a count outside 0 to 40 is damage.
#pragma once

#include <cstdint>
#include <memory>

#include "effects/point_effect_of.h"

constexpr int32_t SCC_EFFECT_TYPE = 238;
constexpr int32_t SCC_EFFECT_BODY_BYTES = 1296;
constexpr int32_t SCC_OP_KIND = 83;
constexpr int32_t SCC_MAX_CORRECTIONS = 40;
constexpr int32_t SCC_CUSTOM_COLOR = 9;
constexpr int32_t ERR_SCC_PARAMS = -51600;

namespace scc_offsets {
constexpr int32_t SCC_PARAMS_AT = 12;
constexpr int32_t SCC_COUNT = 12;
constexpr int32_t SCC_FIRST_CORRECTION = 16;
constexpr int32_t SCC_CORRECTION_BYTES = 32;
} // namespace scc_offsets

struct SCC_CORRECTION {
    int32_t color2correct = 0;
    float customColor[3] = {0.0f, 0.0f, 0.0f};
    uint32_t reserved = 0;
    int16_t tolerance = 100;
    uint16_t toleranceReserved = 0;
    int32_t plate2change = 0;
    uint8_t plateFlag = 1;
    uint8_t flagReserved = 0;
    int16_t platePercent = 0;
};

struct SCC_PARAMS {
    int16_t count = 0;
    SCC_CORRECTION corrections[SCC_MAX_CORRECTIONS];
};

class SCC_EFFECT : public POINT_EFFECT_OF<SCC_EFFECT> {
public:
    static constexpr int32_t TYPE = SCC_EFFECT_TYPE;
    static constexpr int32_t BODY_BYTES = SCC_EFFECT_BODY_BYTES;
    static constexpr const char *W_LOAD = "SCC_EFFECT::SCC_EFFECT( )";
    static constexpr const char *W_DUPLICATE = "SCC_EFFECT::duplicate( EFFECT **effect_ptr_ptr )";
    static constexpr const char *W_CHECK = "SCC_EFFECT::checkSCCParams(  )";
    static constexpr const char *W_PERCENT = "SCC_EFFECT::computePercentTable(  )";
    static constexpr const char *W_SET = "SCC_EFFECT::setParams( SCC_PARAMS *params )";

    explicit SCC_EFFECT(const ImplConstr &args);

    // Checks the list, then derives the amounts; a refused list stops it.
    void initEffect(PIX_STORE *store, Otype type) override;
    Boolean canPerformOnBlock() override { return TRUE; }
    Boolean isTransformEffect() override { return FALSE; }
    void _copyTo(EFFECT *other_effect_ptr) override;
    // Count and the first count corrections, reserved fields aside.
    Boolean isEquivalent(const EFFECT *other_effect_ptr) override;
    void _applyEffect(PIX_VEC *scan_pix_vec_ptr, PIX_VEC *edit_pix_vec_ptr, int32_t pix_count) override;
    void _updatePixels(const unsigned char *src, unsigned char *dst, uint32_t src_row_bytes, BBOX box) override;

    // Count 0 and every correction the default.
    virtual void setToDefault();
    // -51600 for a colour range outside 0 to 9 or a plate outside 0 to 3
    // in the first count corrections (the first bad one), or a count
    // outside 0 to 40.
    static bool checkSCCParams(const SCC_PARAMS &params);
    // The count and the first count corrections; the rest keep their
    // values.  A count outside 0 to 40 is refused (-51600), nothing copied.
    void setParams(const SCC_PARAMS &params);
    void viewParams(SCC_PARAMS *params) const;
    // The 64 KiB percent table, allocated once (error 1 when it cannot be).
    void computePercentTable();

    // What `initEffect` derived.
    bool viewHasCorrections() const { return hasCorrections; }
    bool viewRangeActive(int32_t range) const { return rangeActive[range] != 0; }
    int16_t viewRangeAmount(int32_t range) const { return rangeAmount[range]; }
    int16_t viewPlateAmount(int32_t entry) const { return plateAmount[entry]; }
    uint8_t viewPlateFlag(int32_t entry) const { return plateFlag[entry]; }
    const uint8_t *viewCustomHsb() const { return customHsb; }
    bool hasPercentTable() const { return percentTable != nullptr; }

private:
    void readCorrection(int32_t i, SCC_CORRECTION *c) const;
    void putCorrection(int32_t i, const SCC_CORRECTION &c);

    std::unique_ptr<uint8_t[]> percentTable;
    bool hasCorrections = false;
    uint8_t rangeActive[10] = {};
    int16_t rangeAmount[10] = {};
    int16_t plateAmount[4 * 10] = {};
    uint8_t plateFlag[4 * 10] = {};
    uint8_t customHsb[3] = {};
};
