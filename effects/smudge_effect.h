// SMUDGE_EFFECT (128): drags colour along a stroke as a finger drags wet
// paint.  The first dab of a stroke picks up the colour under it (the
// smudge buffer) and leaves the picture alone; every later dab writes
//   v = (picture table[p] + buffer table[c]) >> 16
// into both picture and buffer, the tables holding round(i × 0.3 × 65536)
// and round(i × 0.7 × 65536).  A dab larger than any before it in the
// stroke grows the buffer and picks colour up again.  A dab box reaching
// outside the store mixes with the store's edge pixels repeated; only its
// inside is written.  Nothing of the buffer is stored: the record is the
// effect word alone.  A dab outside a stroke (no tables) does nothing.
//
// SMUDGE_OP (127, kind 31) carries it; the effect brush lays it plop by
// plop.  Its brush defaults: brush (4, 0, 3), spacing 10.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "effects/effect_op_of.h"
#include "paint/effect.h"

constexpr int32_t SMUDGE_EFFECT_TYPE = 128;
constexpr int32_t SMUDGE_EFFECT_BODY_BYTES = 4;
constexpr int32_t SMUDGE_OP_TYPE = 127;
constexpr int32_t SMUDGE_OP_KIND = 31;

class SMUDGE_EFFECT : public EFFECT {
public:
    explicit SMUDGE_EFFECT(const ImplConstr &args);
    static ImplConstr newArgs() { return newPersArgs(SMUDGE_EFFECT_TYPE, SMUDGE_EFFECT_BODY_BYTES, 4); }

    Boolean canPerformOnBlock() override { return TRUE; }
    // Weights 0.7 and 0.3, tables for picking up, an empty buffer.
    void initForStroke() override;
    // Frees the tables and the buffer.
    void termForStroke() override;
    // The dab box (the second; the region when that is empty).
    void setAttributes(const BBOX &region, const BBOX &dab, Boolean useAlpha, Boolean invertAlpha) override;
    // Any other smudge effect; there is nothing to copy.
    Boolean isEquivalent(const EFFECT *other_effect_ptr) override;
    void _copyTo(EFFECT *other_effect_ptr) override;
    void duplicate(EFFECT **dup_effect_ptr_ptr) override;
    void _perform() override;

    bool isPickingUp() const { return pickUp; }
    bool hasTables() const { return !bufferTable.empty(); }
    size_t viewCapacity() const { return capacity; }
    // The mix of one picture byte under one carried byte at the weights.
    uint8_t mixByte(uint8_t picture, uint8_t carried) const
    {
        return uint8_t((pictureTable[picture] + bufferTable[carried]) >> 16);
    }

private:
    void fillTables(bool pick_up);

    std::vector<unsigned char> smudgeBuffer;
    size_t capacity = 0;
    BBOX dabBox = BBOX(0, 0, -1, -1);
    size_t dabPixels = 0;
    float bufferWeight = 0.0f;
    float pictureWeight = 1.0f;
    bool pickUp = false;
    std::vector<uint32_t> bufferTable;
    std::vector<uint32_t> pictureTable;
};

class SMUDGE_OP final : public EFFECT_OP_OF<SMUDGE_OP, SMUDGE_EFFECT> {
public:
    static constexpr int32_t TYPE = SMUDGE_OP_TYPE;
    static constexpr int32_t KIND = SMUDGE_OP_KIND;
    static constexpr const char *W_CONSTRUCTOR = "SMUDGE_OP::SMUDGE_OP()";
    static constexpr const char *W_DUPLICATE = "SMUDGE_OP::duplicate( OP_RASTER_MGR *, BRED_OP ** )";

    SMUDGE_OP() : SMUDGE_OP(newArgs()) {}
    explicit SMUDGE_OP(const ImplConstr &args);

protected:
    Boolean keepsOffGroupsAndFastMode() override { return TRUE; }
};
