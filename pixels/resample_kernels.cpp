/*
 * Scales, shears, turns and projects planes of byte components. Scaling runs one axis at a time: a
 * build function turns a length and a ratio into one tap per destination pixel, and the X and Y
 * kernels replay those taps, so a table must match both the source length and the destination
 * size. The float taps weigh partly covered pixels by fractions, the area taps by exact integers.
 * Shearing passes each line through a work line of the caller, and the perspective map walks the
 * destination and looks up the source through an inverse matrix.
 */
#include "pixels/resample_kernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
// Only says that the AVX2 routine is compiled, through its own target attribute; whether it runs
// is decided at run time by hasAvx2.
#define LW_TWO_ROWS_AVX2 1
#endif

#include "kernels/vector_paths.h"

namespace {

// Near-integer positions of the reducing intervals end on the pixel edge.
constexpr float INTERVAL_EDGE_EPSILON = 1.1920929e-7f;

inline uint8_t roundedByte(float value)
{
    // trunc(v + 0.5) of a non-negative sum, kept inside a byte.
    const float v = value + 0.5f;
    // Written as a negated test so that a NaN answers 0 as well and does not reach the integer
    // cast, which is undefined for it.
    if (!(v > 0.0f)) return 0;
    // Rounding in the weights can carry a sum slightly past 255, which would wrap round to a small
    // value in the cast.
    if (v >= 255.0f) return 255;
    return uint8_t(int32_t(v));
}

#if defined(__SSE2__)
// The two-tap pixel of four bytes in one register: the same single
// precision products, sum, scaling and rounding as roundedByte, lane by
// lane, so the bytes are those of the scalar form.
inline void twoTapPixel4(const uint8_t *a, const uint8_t *b, const SCALE_TAP &tap, uint8_t *out)
{
    const __m128i zero = _mm_setzero_si128();
    int32_t wa = 0, wb = 0;
    // Copied through memcpy because the pixels need not be aligned for a four-byte integer.
    std::memcpy(&wa, a, 4);
    std::memcpy(&wb, b, 4);
    // Interleaving with zeros widens the four bytes to 16 and then to 32 bits, one component in
    // each lane, before they become floats.
    const __m128 fa = _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(wa), zero), zero));
    const __m128 fb = _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(wb), zero), zero));
    __m128 v = _mm_add_ps(_mm_mul_ps(fa, _mm_set1_ps(tap.firstWeight)), _mm_mul_ps(fb, _mm_set1_ps(tap.lastWeight)));
    v = _mm_add_ps(_mm_mul_ps(v, _mm_set1_ps(tap.norm)), _mm_set1_ps(0.5f));
    // max(v, 0) answers 0 for a NaN as well, as !(v > 0) does.
    v = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(255.0f));
    // The conversion truncates, as the scalar cast does. The values are already within 0 to 255,
    // so the saturation of the two packing steps changes nothing.
    const __m128i words = _mm_packs_epi32(_mm_cvttps_epi32(v), zero);
    const int32_t bytes = _mm_cvtsi128_si32(_mm_packus_epi16(words, zero));
    std::memcpy(out, &bytes, 4);
}
#endif

#if defined(LW_TWO_ROWS_AVX2)
// Two weighted rows into one, n bytes, eight bytes at a time with the
// same single precision operations as roundedByte (products and sums kept
// apart: no fused multiply-add), so the bytes are those of the plain loop;
// answers how many bytes it did.
__attribute__((target("avx2"))) int32_t twoRowsAvx2(const uint8_t *a, const uint8_t *b, uint8_t *out, int32_t n,
                                                     float w0, float w1, float norm)
{
    const __m256 vw0 = _mm256_set1_ps(w0), vw1 = _mm256_set1_ps(w1), vnorm = _mm256_set1_ps(norm);
    const __m256 half = _mm256_set1_ps(0.5f), top = _mm256_set1_ps(255.0f), zero = _mm256_setzero_ps();
    int32_t i = 0;
    // Stops while eight whole bytes remain, so nothing past n is read or written. For n = 13 it
    // answers 8 and the caller's loop does the last five.
    for (; i + 8 <= n; i += 8) {
        const __m256 fa = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(a + i))));
        const __m256 fb = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(b + i))));
        __m256 v = _mm256_add_ps(_mm256_mul_ps(fa, vw0), _mm256_mul_ps(fb, vw1));
        v = _mm256_add_ps(_mm256_mul_ps(v, vnorm), half);
        // max(v, 0) answers 0 for a NaN as well, as !(v > 0) does.
        v = _mm256_min_ps(_mm256_max_ps(v, zero), top);
        const __m256i words = _mm256_cvttps_epi32(v);
        // The two halves are packed as separate 128-bit registers because the 256-bit pack works
        // within each half and would leave the bytes out of order.
        const __m128i packed = _mm_packs_epi32(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out + i), _mm_packus_epi16(packed, packed));
    }
    return i;
}

// AVX2 when the processor has it and the vector paths are not limited
// (kernels/vector_paths.h), so that tests can hold it to the plain loop.
bool hasAvx2() { return useAvx2(); }
#endif

// Needs a length of at least 1; with 0 the upper bound would lie below the lower one, which
// std::clamp does not allow.
inline int32_t clampIndex(int32_t i, int32_t length) { return std::clamp(i, int32_t(0), length - 1); }

}  // namespace

// A factor less than 0.01 away from 1 counts as exactly 1: 0.995 becomes 1, while 1.02 stays as it
// is.
float snapScaleFactor(float factor)
{
    return std::fabs(factor - 1.0f) < 0.01f ? 1.0f : factor;
}

int32_t scaledLength(int32_t length, float factor)
{
    // 0 stands for no usable length. The negated comparison also turns away a NaN factor.
    if (length <= 0 || !(factor > 0.0f) || !std::isfinite(factor)) return 0;
    // Enlarging rounds to nearest: 5 at 1.5 gives 7.5 + 0.5, so 8. Otherwise the result is
    // truncated, and the small addend makes up for factors stored slightly low: 10 times 0.7 in
    // single precision is just under 7 and would come out as 6.
    const double scaled = double(length) * double(factor) + (factor > 1.0f ? 0.5 : 0.0001);
    if (scaled >= double(INT32_MAX)) return 0;
    // A non-empty line keeps at least one pixel, so 3 at 0.1 gives 1.
    return std::max(int32_t(1), int32_t(scaled));
}

// Linear interpolation between the two source pixels around each destination centre. For length 2
// and factor 2, centre is -0.25 and the positions are -0.25, 0.25, 0.75 and 1.25, clamped to 0 and
// 1 at the ends; the second pixel takes 0.75 of source pixel 0 and 0.25 of pixel 1.
void buildEnlargeTaps(int32_t length, float factor, int32_t newLength, SCALE_TAP *taps)
{
    const float inv = 1.0f / factor;
    const float centre = (inv - 1.0f) / 2.0f;
    const float lastPos = float(length - 1);
    for (int32_t t = 0; t < newLength; ++t) {
        float p = float(t) / factor + centre;
        p = std::clamp(p, 0.0f, lastPos);
        const int32_t i = int32_t(p);
        SCALE_TAP &tap = taps[t];
        tap.first = i;
        tap.norm = 1.0f;
        // The last source pixel has no right neighbour. Setting last equal to first keeps the
        // kernels from reading past the line.
        if (i >= length - 1) {
            tap.last = i;
            tap.firstWeight = 1.0f;
            tap.lastWeight = 0.0f;
        } else {
            const float f = p - float(i);
            tap.last = i + 1;
            tap.firstWeight = 1.0f - f;
            tap.lastWeight = f;
        }
    }
}

// Averages the source interval from t / factor to (t + 1) / factor. For length 5, factor 0.4 and
// two pixels, the first covers 0 to 2.5: pixels 0 and 1 whole and half of pixel 2, a weight of
// 2.5, which norm 0.4 brings back to 1.
void buildReduceTaps(int32_t length, float factor, int32_t newLength, SCALE_TAP *taps)
{
    for (int32_t t = 0; t < newLength; ++t) {
        const float x0 = float(t) / factor;
        float x1 = float(t + 1) / factor;
        SCALE_TAP &tap = taps[t];
        tap.first = clampIndex(int32_t(x0), length);
        tap.firstWeight = 1.0f - (x0 - std::floor(x0));
        if (t == newLength - 1) {
            // The last interval runs to the end of the source, however long.
            x1 = float(length);
        }
        const float whole = std::floor(x1);
        // An interval ending on a pixel edge takes the pixel before that edge in full. Otherwise
        // rounding noise would bring in one more pixel with a weight near 0.
        if (x1 - whole < INTERVAL_EDGE_EPSILON) {
            tap.last = clampIndex(int32_t(whole) - 1, length);
            tap.lastWeight = 1.0f;
        } else {
            tap.last = clampIndex(int32_t(std::ceil(x1)) - 1, length);
            tap.lastWeight = x1 - whole;
        }
        // Clamping the two ends separately can leave last before first, and the kernels rely on
        // first <= last.
        if (tap.last < tap.first) tap.last = tap.first;
        if (tap.last == tap.first) {
            // An interval inside one pixel covers only its own length of it.
            tap.firstWeight = std::max(0.0f, tap.firstWeight + tap.lastWeight - 1.0f);
            tap.lastWeight = 0.0f;
        }
        // The last interval was stretched to the source's end, so the factor no longer fits its
        // length. For length 11 at 0.3 with three pixels it covers 6.67 to 11, a weight of about
        // 4.33, and dividing by that sum keeps flat areas at their level.
        if (t == newLength - 1) {
            const float weight = tap.last > tap.first
                                     ? tap.firstWeight + float(tap.last - tap.first - 1) + tap.lastWeight
                                     : tap.firstWeight;
            tap.norm = weight > 0.0f ? 1.0f / weight : 1.0f;
        } else {
            tap.norm = factor;
        }
    }
}

// Reads one source row for each destination row, so src needs at least dst.height rows, and `taps`
// needs dst.width entries made for src's width. The planes are taken to have the same bytes per
// pixel.
void scalePlaneX(const PIXEL_PLANE &src, const PIXEL_PLANE &dst, const SCALE_TAP *taps)
{
    const int32_t bpp = src.bytesPerPixel;
    for (int32_t y = 0; y < dst.height; ++y) {
        const uint8_t *in = src.at(0, y);
        uint8_t *out = dst.at(0, y);
        for (int32_t t = 0; t < dst.width; ++t, out += bpp) {
            const SCALE_TAP &tap = taps[t];
            const uint8_t *a = in + ptrdiff_t(tap.first) * bpp;
            // Two neighbouring pixels are the usual case when enlarging, so they have a path of
            // their own. It does the same arithmetic as the general loop below.
            if (tap.last == tap.first + 1) {
                const uint8_t *b = a + bpp;
#if defined(__SSE2__)
                if (bpp == 4) {
                    twoTapPixel4(a, b, tap, out);
                    continue;
                }
#endif
                for (int32_t c = 0; c < bpp; ++c)
                    out[c] = roundedByte((float(a[c]) * tap.firstWeight + float(b[c]) * tap.lastWeight) * tap.norm);
                continue;
            }
            for (int32_t c = 0; c < bpp; ++c) {
                float sum = float(a[c]) * tap.firstWeight;
                // The pixels strictly between the two ends are covered whole and count with weight
                // 1. With last equal to first only the first product remains.
                if (tap.last > tap.first) {
                    for (int32_t i = tap.first + 1; i < tap.last; ++i) sum += float(in[ptrdiff_t(i) * bpp + c]);
                    sum += float(in[ptrdiff_t(tap.last) * bpp + c]) * tap.lastWeight;
                }
                out[c] = roundedByte(sum * tap.norm);
            }
        }
    }
}

// Works along whole rows and not down columns, so memory is read in order. `acc` must hold one
// float for each byte of a destination row, and is needed only where a tap does not join exactly
// two adjacent rows.
void scalePlaneY(const PIXEL_PLANE &src, const PIXEL_PLANE &dst, const SCALE_TAP *taps, float *acc)
{
    const int32_t n = dst.width * dst.bytesPerPixel;
    for (int32_t t = 0; t < dst.height; ++t) {
        const SCALE_TAP &tap = taps[t];
        const uint8_t *a = src.at(0, tap.first);
        uint8_t *out = dst.at(0, t);
        if (tap.last == tap.first + 1) {
            const uint8_t *b = src.at(0, tap.last);
            const float w0 = tap.firstWeight, w1 = tap.lastWeight, norm = tap.norm;
            int32_t i = 0;
#if defined(LW_TWO_ROWS_AVX2)
            if (hasAvx2()) i = twoRowsAvx2(a, b, out, n, w0, w1, norm);
#endif
            // Finishes the bytes the vector routine left, or does the whole row when that routine
            // did not run. Both forms give the same bytes, so the place of the seam does not show.
            for (; i < n; ++i) out[i] = roundedByte((float(a[i]) * w0 + float(b[i]) * w1) * norm);
            continue;
        }
        // Assigns where the later rows add, so the sums of the previous destination row need no
        // clearing.
        for (int32_t i = 0; i < n; ++i) acc[i] = float(a[i]) * tap.firstWeight;
        if (tap.last > tap.first) {
            for (int32_t r = tap.first + 1; r < tap.last; ++r) {
                const uint8_t *row = src.at(0, r);
                for (int32_t i = 0; i < n; ++i) acc[i] += float(row[i]);
            }
            const uint8_t *b = src.at(0, tap.last);
            for (int32_t i = 0; i < n; ++i) acc[i] += float(b[i]) * tap.lastWeight;
        }
        for (int32_t i = 0; i < n; ++i) out[i] = roundedByte(acc[i] * tap.norm);
    }
}

int32_t areaScaledLength(int32_t length, int32_t p, int32_t q)
{
    if (length <= 0 || p <= 0 || q <= 0) return 0;
    // The product is formed in 64 bits and rounded down: length 100 at 2/3 gives 66.
    const int64_t scaled = int64_t(length) * p / q;
    if (scaled > INT32_MAX) return 0;
    return std::max(int32_t(1), int32_t(scaled));
}

// Counts in units of 1/p of a source pixel, so that each destination pixel spans q units and all
// weights are whole. For length 5 at 2/5, pixel 0 spans units 0 to 5: source pixels 0 and 1 give 2
// units each and pixel 2 gives 1, which adds up to the total of 5.
void buildAreaTaps(int32_t length, int32_t p, int32_t q, int32_t newLength, AREA_TAP *taps)
{
    const int64_t sourceEnd = int64_t(length) * p;
    for (int32_t t = 0; t < newLength; ++t) {
        AREA_TAP &tap = taps[t];
        // A destination pixel past the source's end repeats its last pixel.
        const int64_t start = std::min(int64_t(t) * q, sourceEnd - 1);
        // The end stays at least one unit after the start, so total is never 0 and areaResult can
        // divide by it.
        const int64_t end = std::max(std::min((int64_t(t) + 1) * q, sourceEnd), start + 1);
        tap.first = int32_t(start / p);
        tap.last = int32_t((end - 1) / p);
        tap.middleWeight = uint32_t(p);
        // The units actually covered. A pixel cut short by the source's end is divided by its
        // smaller total and does not turn darker.
        tap.total = uint64_t(end - start);
        if (tap.first == tap.last) {
            tap.firstWeight = uint32_t(end - start);
            tap.lastWeight = 0;
        } else {
            // The first pixel gives the units from start to its far edge, the last those from its
            // near edge to end. For the second pixel of 5 at 2/5, start 5 and end 10 give 6 - 5 =
            // 1 and 10 - 8 = 2.
            tap.firstWeight = uint32_t((int64_t(tap.first) + 1) * p - start);
            tap.lastWeight = uint32_t(end - int64_t(tap.last) * p);
        }
    }
}

namespace {

// Adding half the total rounds to nearest: 7 over 2 gives (7 + 1) / 2 = 4. The weights add up to
// total, so the result stays within a byte.
inline uint8_t areaResult(uint64_t sum, uint64_t total) { return uint8_t((sum + total / 2) / total); }

}  // namespace

void areaPlaneX(const PIXEL_PLANE &src, const PIXEL_PLANE &dst, const AREA_TAP *taps)
{
    const int32_t bpp = src.bytesPerPixel;
    for (int32_t y = 0; y < dst.height; ++y) {
        const uint8_t *in = src.at(0, y);
        uint8_t *out = dst.at(0, y);
        for (int32_t t = 0; t < dst.width; ++t, out += bpp) {
            const AREA_TAP &tap = taps[t];
            for (int32_t c = 0; c < bpp; ++c) {
                uint64_t sum = uint64_t(in[ptrdiff_t(tap.first) * bpp + c]) * tap.firstWeight;
                if (tap.last > tap.first) {
                    // The inner pixels share one weight, so they are added first and multiplied
                    // once.
                    uint64_t middle = 0;
                    for (int32_t i = tap.first + 1; i < tap.last; ++i) middle += in[ptrdiff_t(i) * bpp + c];
                    sum += middle * tap.middleWeight + uint64_t(in[ptrdiff_t(tap.last) * bpp + c]) * tap.lastWeight;
                }
                out[c] = areaResult(sum, tap.total);
            }
        }
    }
}

// `acc` must hold one 64-bit sum for each byte of a destination row. It is assigned from the first
// source row of each tap, so it needs no clearing between rows.
void areaPlaneY(const PIXEL_PLANE &src, const PIXEL_PLANE &dst, const AREA_TAP *taps, uint64_t *acc)
{
    const int32_t n = dst.width * dst.bytesPerPixel;
    for (int32_t t = 0; t < dst.height; ++t) {
        const AREA_TAP &tap = taps[t];
        const uint8_t *a = src.at(0, tap.first);
        for (int32_t i = 0; i < n; ++i) acc[i] = uint64_t(a[i]) * tap.firstWeight;
        if (tap.last > tap.first) {
            for (int32_t r = tap.first + 1; r < tap.last; ++r) {
                const uint8_t *row = src.at(0, r);
                for (int32_t i = 0; i < n; ++i) acc[i] += uint64_t(row[i]) * tap.middleWeight;
            }
            const uint8_t *b = src.at(0, tap.last);
            for (int32_t i = 0; i < n; ++i) acc[i] += uint64_t(b[i]) * tap.lastWeight;
        }
        uint8_t *out = dst.at(0, t);
        for (int32_t i = 0; i < n; ++i) out[i] = areaResult(acc[i], tap.total);
    }
}

// Moves a line by shift + phi pixels, with phi expected from 0 up to 1. Pixel i gives its kept
// part to position shift + i and the remainder to the next one, so count + 1 pixels are written.
// With phi 0.25 over a zero background, a lone 100 becomes 75 and 25.
void shearLine(const uint8_t *src, ptrdiff_t srcStep, int32_t count, uint8_t *out, ptrdiff_t outStep,
               int32_t bytesPerPixel, int32_t shift, float phi, const uint8_t *background)
{
    // Holds the truncated kept part of each byte value. The other part is found by subtraction, so
    // the two add up to the byte again and a flat area keeps its exact level.
    uint8_t table[256];
    const float keep = 1.0f - phi;
    for (int32_t v = 0; v < 256; ++v) table[v] = uint8_t(int32_t(keep * float(v)));
    for (int32_t c = 0; c < bytesPerPixel; ++c) {
        const uint8_t bg = background ? background[c] : 0;
        // The background acts as the neighbour beyond both ends: its kept part goes into the final
        // pixel and its remainder into the first.
        uint8_t carry = table[bg];
        const uint8_t rest = uint8_t(bg - carry);
        const uint8_t *in = src + ptrdiff_t(count - 1) * srcStep + c;
        uint8_t *o = out + ptrdiff_t(shift + count) * outStep + c;
        // Runs from the last pixel back, so that carry holds the kept part of the pixel to the
        // right, which shares this output position.
        for (int32_t i = count - 1; i >= 0; --i, in -= srcStep, o -= outStep) {
            const uint8_t e = *in;
            const uint8_t g = table[e];
            *o = uint8_t(e - g + carry);
            carry = g;
        }
        *o = uint8_t(carry + rest);
    }
}

void shearShift(int32_t line, int32_t k, int32_t den, int32_t *whole, float *fraction)
{
    const float s = float(line + 1) * (float(k) / float(den));
    *whole = int32_t(s);
    *fraction = s - float(*whole);
}

namespace {

void fillPixels(uint8_t *out, int32_t count, int32_t bpp, const uint8_t *background)
{
    // No background means zero bytes, which agrees with the 0 that shearLine uses in that case.
    if (!background) {
        std::memset(out, 0, size_t(count) * size_t(bpp));
        return;
    }
    for (int32_t i = 0; i < count; ++i) std::memcpy(out + ptrdiff_t(i) * bpp, background, size_t(bpp));
}

// One sheared line into the work line, whose first `needed` pixels are
// read afterwards: the background goes only where the line does not land.
void shearIntoWork(const uint8_t *src, ptrdiff_t srcStep, int32_t count, uint8_t *work, int32_t span, int32_t needed,
                   int32_t bpp, int32_t shift, float phi, const uint8_t *background)
{
    // One pixel more than the line itself, for the part that spills over. With shift 3, count 10
    // and needed 20, the background fills 0 to 2 and 14 to 19, and the line writes 3 to 13.
    const int32_t end = shift + count + 1;
    // A line that would run past the work line is replaced whole by background, so that nothing is
    // written beyond `span`.
    if (end > span) {
        fillPixels(work, needed, bpp, background);
        return;
    }
    fillPixels(work, std::min(shift, needed), bpp, background);
    shearLine(src, srcStep, count, work, bpp, bpp, shift, phi, background);
    if (end < needed) fillPixels(work + ptrdiff_t(end) * bpp, needed - end, bpp, background);
}

}  // namespace

// firstRow places the band within the whole image, so a band is shifted just as it would be in one
// pass over all the rows. `work` must hold span pixels, and src.height rows are written to dst.
void shearPlaneX(const PIXEL_PLANE &src, const PIXEL_PLANE &dst, int32_t k, int32_t den, bool positive,
                 int32_t firstRow, int32_t imageHeight, int32_t margin, const uint8_t *background, uint8_t *work)
{
    const int32_t bpp = src.bytesPerPixel;
    // The whole work line: a stored line of a scaled store can reach a
    // pixel or two past the destination's extent.
    const int32_t span = dst.width + 2 * margin + src.width + 2;
    for (int32_t y = 0; y < src.height; ++y) {
        const int32_t row = firstRow + y;
        const int32_t line = positive ? row : imageHeight - 1 - row;
        int32_t shift;
        float phi;
        shearShift(line, k, den, &shift, &phi);
        shearIntoWork(src.at(0, y), bpp, src.width, work, span, margin + dst.width, bpp, shift, phi, background);
        // Destination pixel 0 is work pixel `margin`; whatever lands before it is cut off.
        std::memcpy(dst.at(0, y), work + ptrdiff_t(margin) * bpp, size_t(dst.width) * size_t(bpp));
    }
}

void shearPlaneY(const PIXEL_PLANE &src, const PIXEL_PLANE &dst, int32_t k, int32_t den, bool positive,
                 int32_t firstCol, int32_t imageWidth, int32_t margin, const uint8_t *background, uint8_t *work)
{
    const int32_t bpp = src.bytesPerPixel;
    const int32_t span = dst.height + 2 * margin + src.height + 2;
    for (int32_t x = 0; x < src.width; ++x) {
        const int32_t col = firstCol + x;
        const int32_t line = positive ? col : imageWidth - 1 - col;
        int32_t shift;
        float phi;
        shearShift(line, k, den, &shift, &phi);
        // The column is read with the source's stride as its step but written packed, so the same
        // line routine serves both directions.
        shearIntoWork(src.at(x, 0), src.stride, src.height, work, span, margin + dst.height, bpp, shift, phi,
                      background);
        const uint8_t *from = work + ptrdiff_t(margin) * bpp;
        for (int32_t y = 0; y < dst.height; ++y, from += bpp) std::memcpy(dst.at(x, y), from, size_t(bpp));
    }
}

// For these turns the destination is as wide as the source is high. turnPlane uses the answer to
// choose its order of copying.
bool turnSwapsSides(PLANE_TURN turn)
{
    return turn == PLANE_TURN::Transpose || turn == PLANE_TURN::AntiTranspose || turn == PLANE_TURN::Plus90 ||
           turn == PLANE_TURN::Minus90;
}

// Gives the inclusive destination box of a band of source rows, for placing what turnPlane writes.
// In an image 100 rows high, 20 rows from row 10 end at row 29, and mirrored they become 70 to 89.
void turnBandBox(PLANE_TURN turn, int32_t imageWidth, int32_t imageHeight, int32_t firstRow, int32_t rowCount,
                 int32_t *top, int32_t *left, int32_t *right, int32_t *bottom)
{
    const int32_t last = firstRow + rowCount - 1;
    const int32_t mirroredFirst = imageHeight - 1 - last;
    const int32_t mirroredLast = imageHeight - 1 - firstRow;
    switch (turn) {
    // FlipX reverses the order of the rows and FlipY that of the columns, so only FlipX and Half
    // move the band vertically.
    case PLANE_TURN::FlipX:
    case PLANE_TURN::Half:
        *top = mirroredFirst, *bottom = mirroredLast, *left = 0, *right = imageWidth - 1;
        break;
    case PLANE_TURN::FlipY:
        *top = firstRow, *bottom = last, *left = 0, *right = imageWidth - 1;
        break;
    // Source rows become destination columns, in the same order here and in reverse order for the
    // next pair.
    case PLANE_TURN::Transpose:
    case PLANE_TURN::Minus90:
        *left = firstRow, *right = last, *top = 0, *bottom = imageWidth - 1;
        break;
    case PLANE_TURN::AntiTranspose:
    case PLANE_TURN::Plus90:
        *left = mirroredFirst, *right = mirroredLast, *top = 0, *bottom = imageWidth - 1;
        break;
    }
}

void turnPlane(PLANE_TURN turn, const PIXEL_PLANE &src, const PIXEL_PLANE &dst)
{
    const int32_t w = src.width, h = src.height, bpp = src.bytesPerPixel;
    // Destination position of source pixel (x, y) inside the band's box.
    auto place = [&](int32_t x, int32_t y) -> uint8_t * {
        switch (turn) {
        case PLANE_TURN::FlipX: return dst.at(x, h - 1 - y);
        case PLANE_TURN::FlipY: return dst.at(w - 1 - x, y);
        case PLANE_TURN::Transpose: return dst.at(y, x);
        case PLANE_TURN::AntiTranspose: return dst.at(h - 1 - y, w - 1 - x);
        case PLANE_TURN::Plus90: return dst.at(h - 1 - y, x);
        case PLANE_TURN::Minus90: return dst.at(y, w - 1 - x);
        case PLANE_TURN::Half: return dst.at(w - 1 - x, h - 1 - y);
        }
        return nullptr;
    };
    // The pixels within a row keep their order, so whole rows are copied at once.
    if (turn == PLANE_TURN::FlipX) {
        for (int32_t y = 0; y < h; ++y) std::memcpy(dst.at(0, h - 1 - y), src.at(0, y), size_t(w) * size_t(bpp));
        return;
    }
    if (!turnSwapsSides(turn)) {
        for (int32_t y = 0; y < h; ++y) {
            const uint8_t *in = src.at(0, y);
            for (int32_t x = 0; x < w; ++x, in += bpp) std::memcpy(place(x, y), in, size_t(bpp));
        }
        return;
    }
    // Column writes in blocks, so that the destination rows of a block stay
    // in the cache while the source rows stream.
    constexpr int32_t BLOCK = 32;
    for (int32_t y0 = 0; y0 < h; y0 += BLOCK) {
        const int32_t y1 = std::min(h, y0 + BLOCK);
        for (int32_t x0 = 0; x0 < w; x0 += BLOCK) {
            const int32_t x1 = std::min(w, x0 + BLOCK);
            for (int32_t y = y0; y < y1; ++y) {
                const uint8_t *in = src.at(x0, y);
                if (bpp == 4) {
                    for (int32_t x = x0; x < x1; ++x, in += 4) std::memcpy(place(x, y), in, 4);
                } else {
                    for (int32_t x = x0; x < x1; ++x, in += bpp) std::memcpy(place(x, y), in, size_t(bpp));
                }
            }
        }
    }
}

void multiply3x3(const double a[9], const double b[9], double out[9])
{
    // The result is built apart, so `out` may be the same array as a or b. The matrices are stored
    // row by row.
    double r[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i * 3 + j] = a[i * 3] * b[j] + a[i * 3 + 1] * b[3 + j] + a[i * 3 + 2] * b[6 + j];
    std::memcpy(out, r, sizeof r);
}

// The transposed cofactors, which equal the inverse times the determinant. No division is made, so
// a singular matrix gives finite results too. In a perspective map the extra factor cancels when X
// and Y are divided by W.
void adjugate3x3(const double m[9], double out[9])
{
    double r[9];
    r[0] = m[4] * m[8] - m[5] * m[7];
    r[1] = m[2] * m[7] - m[1] * m[8];
    r[2] = m[1] * m[5] - m[2] * m[4];
    r[3] = m[5] * m[6] - m[3] * m[8];
    r[4] = m[0] * m[8] - m[2] * m[6];
    r[5] = m[2] * m[3] - m[0] * m[5];
    r[6] = m[3] * m[7] - m[4] * m[6];
    r[7] = m[1] * m[6] - m[0] * m[7];
    r[8] = m[0] * m[4] - m[1] * m[3];
    std::memcpy(out, r, sizeof r);
}

double determinant3x3(const double m[9])
{
    return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) + m[2] * (m[3] * m[7] - m[4] * m[6]);
}

namespace {

// One destination pixel of the perspective map.
inline void perspectivePixel(const PERSPECTIVE_SOURCE &src, float sx, float sy, bool fadeEdges, uint8_t *out)
{
    const float left = float(src.limitLeft), right = float(src.limitRight);
    const float top = float(src.limitTop), bottom = float(src.limitBottom);
    // Positions a full pixel or more outside the limits leave `out` as it was, so the caller must
    // have filled the destination beforehand.
    if (!(sx > left - 1.0f && sx < right + 1.0f && sy > top - 1.0f && sy < bottom + 1.0f)) return;
    bool edge = false;
    float overhang = 0.0f;
    if (sx < left) {
        edge = true, overhang = left - sx, sx = left;
    } else if (sx > right) {
        edge = true, overhang = sx - right, sx = right;
    }
    if (sy < top) {
        edge = true, overhang = top - sy, sy = top;
    } else if (sy > bottom) {
        edge = true, overhang = sy - bottom, sy = bottom;
    }
    // Cast only after the clamping above, so the pixel read lies within the limits. The plane may
    // hold just part of the source, hence the subtraction of its origin.
    const int32_t ix = int32_t(sx), iy = int32_t(sy);
    const int32_t bpp = src.plane.bytesPerPixel;
    const uint8_t *p00 = src.plane.at(ix - src.originX, iy - src.originY);
    if (edge) {
        if (overhang > 1.0f) overhang -= std::floor(overhang);
        if (src.singleByte) {
            out[0] = uint8_t(int32_t(overhang * 255.0f));
        } else if (fadeEdges) {
            for (int32_t c = 0; c < bpp; ++c) out[c] = uint8_t(int32_t((1.0f - overhang) * float(p00[c])));
        } else {
            std::memcpy(out, p00, size_t(bpp));
        }
        return;
    }
    // On the last column or row there is no further neighbour to blend with. A pixel whose first
    // byte is 0 is also copied as it stands, unless the plane is singleByte.
    if ((p00[0] == 0 && !src.singleByte) || ix >= src.limitRight || iy >= src.limitBottom) {
        std::memcpy(out, p00, size_t(bpp));
        return;
    }
    const uint8_t *p10 = p00 + bpp;
    const uint8_t *p01 = p00 + src.plane.stride;
    const uint8_t *p11 = p01 + bpp;
    // One neighbour with a first byte of 0 is enough to give up blending, so its other components
    // do not mix into the result.
    if (p10[0] == 0 || p01[0] == 0 || p11[0] == 0) {
        std::memcpy(out, p00, size_t(bpp));
        return;
    }
    // Fixed-point weights of 8 fraction bits per axis whose products add up
    // to exactly one: four weights truncated on their own add up to less,
    // and an opaque neighbourhood would come out one or two levels short.
    const float fx = sx - float(ix), fy = sy - float(iy);
    // For fractions 0.5 and 0.25, ax is 128 and ay is 64. The weights are 24576, 24576, 8192 and
    // 8192, together 65536, which the shift by 16 divides out again.
    const uint32_t ax = std::min<uint32_t>(uint32_t(fx * 256.0f), 256u);
    const uint32_t ay = std::min<uint32_t>(uint32_t(fy * 256.0f), 256u);
    const uint32_t w00 = (256 - ax) * (256 - ay), w10 = ax * (256 - ay);
    const uint32_t w01 = (256 - ax) * ay, w11 = ax * ay;
    for (int32_t c = 0; c < bpp; ++c)
        out[c] = uint8_t((p00[c] * w00 + p10[c] * w10 + p01[c] * w01 + p11[c] * w11) >> 16);
}

}  // namespace

// `inv` leads from destination to source coordinates, and dstX and dstY are the picture position
// of dst's first pixel, so that a picture can be done in pieces.
void perspectivePlane(const PERSPECTIVE_SOURCE &src, const float inv[9], const PIXEL_PLANE &dst, int32_t dstX,
                      int32_t dstY, bool fadeEdges)
{
    const int32_t bpp = dst.bytesPerPixel;
    for (int32_t r = 0; r < dst.height; ++r) {
        const float y = float(dstY + r), x = float(dstX);
        float X = inv[0] * x + inv[1] * y + inv[2];
        float Y = inv[3] * x + inv[4] * y + inv[5];
        float W = inv[6] * x + inv[7] * y + inv[8];
        uint8_t *out = dst.at(0, r);
        for (int32_t c = 0; c < dst.width; ++c, out += bpp) {
            // A zero W or a quotient that is not finite has no source position, and the
            // destination pixel stays untouched.
            if (W != 0.0f) {
                const float sx = X / W, sy = Y / W;
                if (std::isfinite(sx) && std::isfinite(sy)) perspectivePixel(src, sx, sy, fadeEdges, out);
            }
            // Moving one column adds the first matrix column, which saves the products. The
            // rounding error grows along a row and starts afresh with the next.
            X += inv[0];
            Y += inv[3];
            W += inv[6];
        }
    }
}

// Bounds the source area needed for a destination rectangle by mapping its four corners. That
// holds only while w keeps one sign: w is linear, so it then has no zero inside and the extremes
// lie at corners. Otherwise it answers false and sets no box.
bool perspectiveSourceBox(const float inv[9], int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t limitLeft,
                          int32_t limitTop, int32_t limitRight, int32_t limitBottom, int32_t *left, int32_t *top,
                          int32_t *right, int32_t *bottom)
{
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    int sign = 0;
    const int32_t xs[2] = {x0, x1}, ys[2] = {y0, y1};
    for (int i = 0; i < 4; ++i) {
        // Bit 0 of i picks the column and bit 1 the row, so the four rounds visit each corner
        // once.
        const double x = xs[i & 1], y = ys[i >> 1];
        const double w = double(inv[6]) * x + double(inv[7]) * y + double(inv[8]);
        const int s = w > 0 ? 1 : (w < 0 ? -1 : 0);
        if (s == 0 || (sign != 0 && s != sign)) return false;
        sign = s;
        const double sx = (double(inv[0]) * x + double(inv[1]) * y + double(inv[2])) / w;
        const double sy = (double(inv[3]) * x + double(inv[4]) * y + double(inv[5])) / w;
        if (!std::isfinite(sx) || !std::isfinite(sy)) return false;
        if (i == 0 || sx < minX) minX = sx;
        if (i == 0 || sx > maxX) maxX = sx;
        if (i == 0 || sy < minY) minY = sy;
        if (i == 0 || sy > maxY) maxY = sy;
    }
    // Two pixels of slack for the single-precision walk and the neighbours.
    auto clip = [](double v, int32_t lo, int32_t hi) {
        // Clamped as a double before the cast, because a corner can map far beyond the range of an
        // integer.
        return int32_t(std::clamp(v, double(lo), double(hi)));
    };
    *left = clip(std::floor(minX) - 2, limitLeft, limitRight);
    *right = clip(std::floor(maxX) + 2, limitLeft, limitRight);
    *top = clip(std::floor(minY) - 2, limitTop, limitBottom);
    *bottom = clip(std::floor(maxY) + 2, limitTop, limitBottom);
    // Clipping alone would turn an area wholly outside into a strip along the nearest edge. It
    // becomes an empty box with right below left, and the answer is still true.
    if (maxX < limitLeft - 2.0 || minX > limitRight + 2.0 || maxY < limitTop - 2.0 || minY > limitBottom + 2.0) {
        *left = 0, *right = -1, *top = 0, *bottom = -1;
    }
    return true;
}

void samplePlane(const PIXEL_PLANE &src, const PIXEL_PLANE &dst, const int32_t *cols, const int32_t *rows)
{
    const int32_t bpp = dst.bytesPerPixel;
    for (int32_t y = 0; y < dst.height; ++y) {
        const uint8_t *in = src.at(0, rows[y]);
        uint8_t *out = dst.at(0, y);
        for (int32_t x = 0; x < dst.width; ++x, out += bpp)
            std::memcpy(out, in + ptrdiff_t(cols[x]) * src.bytesPerPixel, size_t(bpp));
    }
}

void reduceFraction(int32_t *numerator, int32_t *denominator)
{
    // Widened to 64 bits first, because the absolute value of the smallest 32-bit integer does not
    // fit in 32 bits.
    int64_t p = std::llabs(int64_t(*numerator)), q = std::llabs(int64_t(*denominator));
    if (q > p) std::swap(p, q);
    // Euclid's algorithm leaves the greatest common divisor in p. For 12 and -18 that is 6, and
    // dividing the original values keeps their signs: 2 and -3.
    while (q != 0) {
        const int64_t r = p % q;
        p = q;
        q = r;
    }
    // Happens only when both values are 0; they stay as they are, since dividing by p would fail.
    if (p == 0) return;
    *numerator = int32_t(*numerator / p);
    *denominator = int32_t(*denominator / p);
}
