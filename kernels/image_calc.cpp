#include "kernels/image_calc.h"

#include "foundation/error_slots.h"
#include "kernels/float_guard.h"

namespace {

// The colour channels of each type: bytes 1..n.
template <Otype T>
constexpr int colourChannels()
{
    return T == OTYPE_CMYKA ? 4 : (T == OTYPE_RGBA ? 3 : 1);
}

inline uint8_t clampByte(int64_t v) { return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// A scale of 0 would divide by zero: the calculation is refused.
bool refuseZeroScale(float scale, const char *where)
{
    if (scale != 0.0f) return false;
    if (!errorPending()) reportInvalidInvocation(where);
    return true;
}

const char ADD_WHERE[] =
    "imageCalcAdd( const u_char *, const u_char *, const u_char *, u_char *, const u_char *, const void * )";
const char SUBTRACT_WHERE[] =
    "imageCalcSubtract( const u_char *, const u_char *, const u_char *, u_char *, const u_char *, const void * )";

// The weight of Blend and Extract, a float 0..255 taken as a byte.
inline uint32_t weightOf(const void *params) { return clampByte(truncToInt32(*static_cast<const float *>(params))); }

// trunc(x * w * k + y * (255 - w) * k) with k the single-precision 1/255:
// the products are exact in double precision and k lies just above 1/255 by
// too little to reach the next integer, so this is the integer quotient.
inline uint8_t weigh(uint32_t x, uint32_t y, uint32_t w) { return uint8_t((x * w + y * (255 - w)) / 255); }

template <Otype T>
void calcAdd(const uint8_t *f, const uint8_t *s, const uint8_t *, uint8_t *out, const uint8_t *, const void *params)
{
    CALL_GUARD guard;
    const float scale = *static_cast<const float *>(params);
    if (refuseZeroScale(scale, ADD_WHERE)) return;
    for (int c = 1; c <= colourChannels<T>(); ++c)
        out[c] = clampByte(truncToInt32(double(f[c] + s[c]) / double(scale)));
}

template <Otype T>
void calcSubtract(const uint8_t *f, const uint8_t *s, const uint8_t *, uint8_t *out, const uint8_t *,
                  const void *params)
{
    CALL_GUARD guard;
    const IMAGE_CALC_PARAMS *p = static_cast<const IMAGE_CALC_PARAMS *>(params);
    if (refuseZeroScale(p->scale, SUBTRACT_WHERE)) return;
    for (int c = 1; c <= colourChannels<T>(); ++c)
        out[c] = clampByte(truncToInt32((int32_t(f[c]) - int32_t(s[c])) / double(p->scale) + double(p->offset)));
}

template <Otype T>
void calcIntensity(const uint8_t *f, const uint8_t *, const uint8_t *, uint8_t *out, const uint8_t *,
                   const void *params)
{
    const int64_t offset = static_cast<const IMAGE_CALC_PARAMS *>(params)->offset;
    for (int c = 1; c <= colourChannels<T>(); ++c) out[c] = clampByte(f[c] + offset);
}

template <Otype T>
void calcMultiply(const uint8_t *f, const uint8_t *s, const uint8_t *, uint8_t *out, const uint8_t *, const void *)
{
    for (int c = 1; c <= colourChannels<T>(); ++c) out[c] = uint8_t(uint32_t(f[c]) * s[c] / 255u);
}

template <Otype T>
void calcDifference(const uint8_t *f, const uint8_t *s, const uint8_t *, uint8_t *out, const uint8_t *,
                    const void *)
{
    for (int c = 1; c <= colourChannels<T>(); ++c) out[c] = uint8_t(f[c] > s[c] ? f[c] - s[c] : s[c] - f[c]);
}

template <Otype T>
void calcBlend(const uint8_t *f, const uint8_t *s, const uint8_t *, uint8_t *out, const uint8_t *, const void *params)
{
    const uint32_t w = weightOf(params);
    for (int c = 1; c <= colourChannels<T>(); ++c) out[c] = weigh(f[c], s[c], w);
}

template <Otype T>
void calcComposite(const uint8_t *f, const uint8_t *s, const uint8_t *mask, uint8_t *out, const uint8_t *,
                   const void *)
{
    const uint32_t a = mask[1];
    for (int c = 1; c <= colourChannels<T>(); ++c) out[c] = weigh(f[c], s[c], a);
}

template <Otype T>
void calcExtract(const uint8_t *f, const uint8_t *, const uint8_t *, uint8_t *out, const uint8_t *other,
                 const void *params)
{
    const uint32_t w = weightOf(params);
    for (int c = 1; c <= colourChannels<T>(); ++c) out[c] = weigh(f[c], other[c], w);
}

// How light a pixel is, larger meaning lighter.  CMYK weighs its cyan,
// magenta and yellow like red, green and blue, and more ink is darker.
template <Otype T>
int32_t lightness(const uint8_t *p)
{
    if constexpr (T == OTYPE_GRAYA) return p[1];
    else {
        const int32_t sum = (11 * p[3] + 59 * p[2] + 30 * p[1]) / 100;
        return T == OTYPE_CMYKA ? -sum : sum;
    }
}

// All colour channels of first when it is strictly lighter (Lighter) or
// darker (Darker) than second, otherwise all of second.
template <Otype T, bool Lighter>
void calcLighterDarker(const uint8_t *f, const uint8_t *s, const uint8_t *, uint8_t *out, const uint8_t *,
                       const void *)
{
    const int32_t lf = lightness<T>(f), ls = lightness<T>(s);
    const uint8_t *winner = (Lighter ? lf > ls : lf < ls) ? f : s;
    for (int c = 1; c <= colourChannels<T>(); ++c) out[c] = winner[c];
}

struct IMAGE_CALC_TABLE {
    ImageCalcRoutine cells[OTYPE_COUNT][IMAGE_CALC_COUNT];
};

template <Otype T>
constexpr void fillImageCalcRow(ImageCalcRoutine (&row)[IMAGE_CALC_COUNT])
{
    row[CALC_ADD] = calcAdd<T>;
    row[CALC_SUBTRACT] = calcSubtract<T>;
    row[CALC_INTENSITY] = calcIntensity<T>;
    row[CALC_MULTIPLY] = calcMultiply<T>;
    row[CALC_DIFFERENCE] = calcDifference<T>;
    row[CALC_BLEND] = calcBlend<T>;
    row[CALC_COMPOSITE] = calcComposite<T>;
    row[CALC_LIGHTER] = calcLighterDarker<T, true>;
    row[CALC_DARKER] = calcLighterDarker<T, false>;
    row[CALC_EXTRACT] = calcExtract<T>;
}

constexpr IMAGE_CALC_TABLE buildImageCalcTable()
{
    IMAGE_CALC_TABLE t{};
    fillImageCalcRow<OTYPE_RGBA>(t.cells[OTYPE_RGBA]);
    fillImageCalcRow<OTYPE_CMYKA>(t.cells[OTYPE_CMYKA]);
    fillImageCalcRow<OTYPE_GRAYA>(t.cells[OTYPE_GRAYA]);
    return t;
}

constexpr IMAGE_CALC_TABLE imageCalcCells = buildImageCalcTable();

}  // namespace

ImageCalcRoutine const (&imageCalcTable)[OTYPE_COUNT][IMAGE_CALC_COUNT] = imageCalcCells.cells;
