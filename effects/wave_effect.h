// WAVE_EFFECT (322, 304 bytes) and WAVE_OP (323, kind 106): an area bent by
// two profile curves.  The first, read across the width, moves each
// column's pixels up or down; the second, read down the height, moves each
// row's pixels left or right; a curve value of 0.5 moves nothing.  Three
// modes: 0 "Offset" (the column reads (0.5 - value) x height further on,
// a read past an edge folding back at one fifth of the excess), 1
// "Compress" and 2 "Compress/Stretch" (the source middle shown at value x
// height, a smooth or a two-piece map); the symmetric flag mirrors the
// movement about the middle line.  The mapping has fractions and the
// effect blends four samples whenever the curves move anything.
//
// Stored body: the factor effect's 12 bytes, then
//   12, 148  two curves of 136 bytes: int32 type (first byte 1: smooth),
//            uint32 point count (7 new, at most 16), 16 float x, 16 float y
//            (i / 6 and 0.5 new)
//   284      int32 symmetric (0)     288 int32 dialog flag (0)
//   292      int32 mode (2)          296, 300 int32 dialog values (114)
// A point count above 16 or a value that is not a number is damage.
#pragma once

#include <cstdint>

#include "effects/wave_effect_base.h"

constexpr int32_t WAVE_EFFECT_TYPE = 322;
constexpr int32_t WAVE_EFFECT_BODY_END = 304;
constexpr int32_t WAVE_OP_TYPE = 323;

struct WAVE_PARAMS {
    ToneCastChannelSpec curve1;
    ToneCastChannelSpec curve2;
    int32_t symmetric = 0;
    int32_t dialogFlag = 0;
    int32_t mode = 2;
    int32_t dialogValue1 = 114;
    int32_t dialogValue2 = 114;

    static constexpr int32_t CURVES = 2;
    ToneCastChannelSpec &curve(int32_t i) { return i == 0 ? curve1 : curve2; }
    const ToneCastChannelSpec &curve(int32_t i) const { return i == 0 ? curve1 : curve2; }
    // Equivalence asks the same symmetric flag and mode.
    bool sameSettings(const WAVE_PARAMS &other) const { return symmetric == other.symmetric && mode == other.mode; }
};

class WAVE_EFFECT : public WAVE_EFFECT_BASE<WAVE_EFFECT, WAVE_PARAMS> {
public:
    static constexpr int32_t EFFECT_TYPE = WAVE_EFFECT_TYPE;
    static constexpr int32_t BODY_END = WAVE_EFFECT_BODY_END;
    static constexpr const char *W_SET = "WAVE_EFFECT::setParameters( )";
    static constexpr const char *W_DUPLICATE = "WAVE_EFFECT::duplicate( EFFECT **dup_effect_ptr_ptr )";
    static constexpr bool RENDERS_ON_COPY = false;

    explicit WAVE_EFFECT(const ImplConstr &args);
    static ImplConstr newArgs() { return newPersArgs(WAVE_EFFECT_TYPE, WAVE_EFFECT_BODY_END, 4); }

    WAVE_PARAMS viewParameters() const;
    Boolean viewFlat() const { return still; }

    void _mapPixel(int32_t x, int32_t y, float *src_x, float *src_y) override;

    // Where destination v of n reads from for the curve value g: the
    // vertical form when `vertical`; false for a mode the effect lacks.
    static bool waveSource(int32_t symmetric, int32_t mode, int32_t n, int32_t v, float g, bool vertical, float *s);

private:
    friend class WAVE_EFFECT_BASE<WAVE_EFFECT, WAVE_PARAMS>;
    void writeParameters(const WAVE_PARAMS &params);
    // Flat unless a point within the first curve's count moves on either
    // curve.
    void noteStill();
    void render();

    RenderedCurveArr table1;
    RenderedCurveArr table2;
};

class WAVE_OP final : public WAVE_OP_OF<WAVE_OP, WAVE_EFFECT, WAVE_PARAMS> {
public:
    static constexpr int32_t TYPE = WAVE_OP_TYPE;
    static constexpr int32_t KIND = 106;
    static constexpr const char *W_CONSTRUCTOR = "WAVE_OP::WAVE_OP( )";
    static constexpr const char *W_DUPLICATE = "WAVE_OP::duplicate( OP_RASTER_MGR *, BRED_OP ** )";
    WAVE_OP() : WAVE_OP_OF(newArgs()) {}
    explicit WAVE_OP(const ImplConstr &args) : WAVE_OP_OF(args) {}
};
