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

#include "effects/effect_op_of.h"
#include "effects/ty_utilities.h"
#include "transforms/factor_effect.h"

class GEOM_INTERP;

constexpr int32_t WAVE_EFFECT_TYPE = 322;
constexpr int32_t WAVE_EFFECT_BODY_END = 304;
constexpr int32_t WAVE_OP_TYPE = 323;

// A profile curve of 136 bytes at `at` in a body, and whether its count
// and points are sound (at most 16 points, all numbers).
ToneCastChannelSpec readProfileCurve(const unsigned char *body, int32_t at);
void writeProfileCurve(unsigned char *body, int32_t at, const ToneCastChannelSpec &c);
bool profileCurveSound(const ToneCastChannelSpec &c);
// A laid-out box in effect coordinates: each side times 1 / scale as a
// single-precision float, truncated toward zero.
BBOX effectArea(const BBOX &box, int32_t scale_factor);

struct WAVE_PARAMS {
    ToneCastChannelSpec curve1;
    ToneCastChannelSpec curve2;
    int32_t symmetric = 0;
    int32_t dialogFlag = 0;
    int32_t mode = 2;
    int32_t dialogValue1 = 114;
    int32_t dialogValue2 = 114;
};

class WAVE_EFFECT : public FACTOR_EFFECT {
public:
    explicit WAVE_EFFECT(const ImplConstr &args);
    static ImplConstr newArgs() { return newPersArgs(WAVE_EFFECT_TYPE, WAVE_EFFECT_BODY_END, 4); }

    // A curve of more than 16 points is refused (-3) and nothing changes.
    void setParameters(const WAVE_PARAMS &params);
    WAVE_PARAMS viewParameters() const;
    Boolean viewFlat() const { return flat; }

    void duplicate(EFFECT **dup_effect_ptr_ptr) override;
    // Same symmetric flag, mode and point counts, every point within 0.01.
    Boolean isEquivalent(const EFFECT *other_effect_ptr) override;
    void _copyTo(EFFECT *other_effect_ptr) override;
    // Every point of the first frame's curves moved towards the second's.
    Boolean interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction) override;
    void setInterpreter(GEOM_INTERP *interpreter) override;
    // The area box in effect coordinates; the curves are rendered for it.
    void prepareForBox(const BBOX &box);
    void _mapPixel(int32_t x, int32_t y, float *src_x, float *src_y) override;

    // Where destination v of n reads from for the curve value g: the
    // vertical form when `vertical`; false for a mode the effect lacks.
    static bool waveSource(int32_t symmetric, int32_t mode, int32_t n, int32_t v, float g, bool vertical, float *s);

private:
    void noteFlatness();
    void renderCurves();
    BBOX area = BBOX(0, 0, -1, -1);
    int32_t width = 0;
    int32_t height = 0;
    bool rebuild = true;
    Boolean flat = TRUE;
    RenderedCurveArr table1;
    RenderedCurveArr table2;
};

class WAVE_OP final : public EFFECT_OP_OF<WAVE_OP, WAVE_EFFECT> {
public:
    static constexpr int32_t TYPE = WAVE_OP_TYPE;
    static constexpr int32_t KIND = 106;
    static constexpr const char *W_CONSTRUCTOR = "WAVE_OP::WAVE_OP( )";
    static constexpr const char *W_DUPLICATE = "WAVE_OP::duplicate( OP_RASTER_MGR *, BRED_OP ** )";
    WAVE_OP() : EFFECT_OP_OF(newArgs()) {}
    explicit WAVE_OP(const ImplConstr &args) : EFFECT_OP_OF(args) {}
    void setEffectParameters(const WAVE_PARAMS &params);
    void viewEffectParameters(GEOM_INTERP **interp_ptr, WAVE_PARAMS *params) const;
};
