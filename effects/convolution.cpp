/*
 * Convolves areas of pixels with a kernel, either as a whole window of weights or as two
 * one-dimensional passes for a separable kernel. The window form keeps 16.16 integers for runs and
 * floats for tiles, and `setKernel` fills one or the other by `setupFlag`. The separable form
 * starts in `_setupSpeedLuts`, which tabulates the products of byte values and weights in quarter
 * levels; `unpackSpeedTable` and `fitMultiplyForms` then derive faster equivalents. `_perform` and
 * `loadPixelData` choose between the forms by `fastPath`, and `speedBox` picks the quickest walk
 * whose preconditions hold. The tables must be built before a run and are released by `endEffect`.
 */
#include "effects/convolution.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "foundation/session_services.h"
#include "foundation/worker_pool.h"
#include "kernels/vector_paths.h"
#include "pixels/pix_store.h"

namespace {

// Passed along with error reports and to the tile and run walks, so that a failure can be tied to
// the entry point it came from.
const char W_CONV_SET_KERNEL[] = "CONVOLUTION::setKernel( )";
const char W_CONV_DUPLICATE[] = "CONVOLUTION::duplicate( EFFECT **dup_effect_ptr_ptr )";
const char W_CONV_COPY[] = "CONVOLUTION::_copyTo( CONVOLUTION *convolution_ptr )";
const char W_CONV_LOAD[] = "CONVOLUTION::loadPixelData( PIX_VEC_LIST *pix_vec_list_ptr )";
const char W_CONV_PERFORM[] = "CONVOLUTION::_perform( )";
const char W_CONV_LUTS[] = "CONVOLUTION::_setupSpeedLuts(float*, long )";
const char W_CONV_SPEED[] = "CONVOLUTION::_speedConvolution( )";

PERS_TYPE_REGISTRAR convolutionRegistrar(CONVOLUTION_TYPE, buildPersObject<CONVOLUTION>);

// A 10-bit field of a packed word.
uint32_t fieldOf(uint32_t word, int32_t shift) { return (word >> shift) & 0x3ffu; }
// The value is cut to ten bits, so one above 1023 loses its high bits instead of spilling into the
// next field: 1025 would be stored as 1. Callers keep values within 0 .. 1023 themselves.
void setField(uint32_t *word, int32_t shift, uint32_t value)
{
    *word = (*word & ~(0x3ffu << shift)) | ((value & 0x3ffu) << shift);
}

// (v * M + R) >> shift equal to t[v] for every v in 0 .. 255, with M and
// R in 0 .. 32767 (a signed 16-bit multiply-add takes them); the packed
// pair and the shift, or false when no such form exists.
bool fitLinearFloor(const int32_t *t, int32_t *pair, int32_t *shift)
{
    // Small shifts are tried first and the first fit wins. For t(v) = 2v the search ends at once
    // with s = 6: the guess is (510 x 64 + 127) / 255 = 128, an R of 0 fits, and v = 3 gives (3 x
    // 128) >> 6 = 6.
    for (int32_t s = 6; s <= 14; ++s) {
        const int64_t one = int64_t(1) << s;
        const int64_t guess = (int64_t(t[255]) * one + 127) / 255;
        // The slope through t[255] may miss by a little because the table is rounded, so
        // multipliers up to 128 on either side of the guess are tried, nearest first.
        for (int64_t step = 0; step <= 128; ++step)
            for (const int64_t m : {guess - step, guess + step}) {
                if (m < 0 || m > 32767 || (step == 0 && m != guess - step))
                    continue;
                // For a fixed M, each v allows only those R with t[v] x 2^s <= v M + R < (t[v] +
                // 1) x 2^s. The loop intersects these ranges and stops as soon as nothing is left.
                int64_t lo = 0, hi = 32767;
                for (int32_t v = 0; v < 256 && lo <= hi; ++v) {
                    lo = std::max(lo, int64_t(t[v]) * one - v * m);
                    hi = std::min(hi, (int64_t(t[v]) + 1) * one - 1 - v * m);
                }
                // Any R left in the range reproduces the whole table, and the smallest is taken. M
                // goes into the low half and R into the high half, to match the (v, 1) pairs that
                // `multiplyPassAvx2` multiplies: v x M + 1 x R.
                if (lo <= hi) {
                    *pair = int32_t(uint32_t(m) | (uint32_t(lo) << 16));
                    *shift = s;
                    return true;
                }
            }
    }
    return false;
}

// A 16-bit form of t (CONVOLUTION::WORD_FORM) for every v in 0 .. 255:
// t(v) = floor((v a + floor(low a / 256) + 256 offset) / 2^(8 + shift)),
// so the multiplier is searched as the slope and the low byte and offset
// make up the intercept; each form found is checked at every v.
bool fitWordForm(const int32_t *t, CONVOLUTION::WORD_FORM *form)
{
    // The multiply keeps the high 16 bits of (v x 256 + low) x a, which already divides by 2^8
    // relative to v x a, hence the scale of 8 + k. For t(v) = 2v, k = 0 gives a = 512 with offset
    // 0 and low 0: for v = 3, (768 x 512) >> 16 = 6.
    for (int32_t k = 0; k <= 15; ++k) {
        const int64_t one = int64_t(1) << (8 + k);
        const int64_t guess = (int64_t(t[255]) * one + 127) / 255;
        for (int64_t step = 0; step <= 128; ++step)
            for (const int64_t a : {guess - step, guess + step}) {
                // A multiplier of 0 has to be refused here, because the search for the low byte
                // below divides by a.
                if (a < 1 || a > 65535 || (step == 0 && a != guess - step))
                    continue;
                // The intercept's whole part lies in lo .. hi.
                int64_t lo = 0, hi = INT64_MAX;
                for (int32_t v = 0; v < 256 && lo <= hi; ++v) {
                    lo = std::max(lo, int64_t(t[v]) * one - v * a);
                    hi = std::min(hi, (int64_t(t[v]) + 1) * one - 1 - v * a);
                }
                if (lo > hi)
                    continue;
                // The intercept is split into a coarse part, the offset r worth 256 a unit, and a
                // fine part that the low byte c adds through the multiplier. c is the smallest
                // byte whose share c a / 256 reaches what r leaves over. If that overshoots the
                // range or needs more than 255, one offset less is tried with a larger c.
                for (int64_t r = lo / 256; r >= 0 && r >= lo / 256 - 1; --r) {
                    const int64_t want = lo - 256 * r;
                    const int64_t c = (want * 256 + a - 1) / a;
                    if (c > 255 || (c * a) / 256 + 256 * r > hi || r > 65535)
                        continue;
                    const CONVOLUTION::WORD_FORM f{uint16_t(a), uint16_t(r), uint8_t(c), k};
                    // The candidate is run through the same arithmetic as the vector lanes. The
                    // test against 65535 matters as much as the result: a 16-bit lane would wrap
                    // on a larger sum before the shift.
                    bool exact = true;
                    for (int64_t v = 0; v < 256 && exact; ++v) {
                        const int64_t high = ((v << 8 | c) * a) >> 16;
                        exact = high + r <= 65535 && (high + r) >> k == t[v];
                    }
                    if (exact) {
                        *form = f;
                        return true;
                    }
                }
            }
    }
    return false;
}

#if defined(__x86_64__)
// One pass of the multiply road in 16-bit lanes: the sums of
// `multiplyPassAvx2`, thirty-two bytes at a time, each product from its
// WORD_FORM; the last bytes of a row go through the table.
__attribute__((target("avx2"))) void wordPassAvx2(const unsigned char *in, ptrdiff_t in_row, unsigned char *out,
                                                  ptrdiff_t out_row, int32_t cols, int32_t rows, ptrdiff_t tap,
                                                  const CONVOLUTION::WORD_FORM *forms, int32_t reach, bool balanced,
                                                  const int32_t *table)
{
    __m256i mult[CONVOLUTION::MULTIPLY_REACH + 1];
    __m256i offset[CONVOLUTION::MULTIPLY_REACH + 1];
    __m256i low[CONVOLUTION::MULTIPLY_REACH + 1];
    __m128i shift[CONVOLUTION::MULTIPLY_REACH + 1];
    // With `balanced` set, entry 0 is loaded but not used, since the centre is then worked out
    // from the side products.
    for (int32_t d = 0; d <= reach; ++d) {
        mult[d] = _mm256_set1_epi16(int16_t(forms[d].multiplier));
        offset[d] = _mm256_set1_epi16(int16_t(forms[d].offset));
        low[d] = _mm256_set1_epi8(char(forms[d].low));
        shift[d] = _mm_cvtsi32_si128(forms[d].shift);
    }
    // A centre product is a 10-bit quantity in quarter levels, so a centre derived from the sides
    // is held to the same top of 1023 as its table entry.
    const __m256i top = _mm256_set1_epi16(1023);
    const __m256i zero = _mm256_setzero_si256();
    // The products at distance d of 32 bytes, in the order the unpacking
    // gives (each 128-bit half's low eight bytes, then its high eight),
    // which the final packing undoes.
    auto add_products = [&](__m256i v, int32_t d, __m256i *lo, __m256i *hi)
        __attribute__((always_inline, target("avx2"))) {
        *lo = _mm256_add_epi16(
            *lo, _mm256_srl_epi16(
                     _mm256_add_epi16(_mm256_mulhi_epu16(_mm256_unpacklo_epi8(low[d], v), mult[d]), offset[d]),
                     shift[d]));
        *hi = _mm256_add_epi16(
            *hi, _mm256_srl_epi16(
                     _mm256_add_epi16(_mm256_mulhi_epu16(_mm256_unpackhi_epi8(low[d], v), mult[d]), offset[d]),
                     shift[d]));
    };
    for (int32_t y = 0; y < rows; ++y) {
        const unsigned char *line = in + ptrdiff_t(y) * in_row;
        unsigned char *dst = out + ptrdiff_t(y) * out_row;
        int32_t i = 0;
        // A step is taken only when 32 outputs remain, so the loads at +-d x tap touch no byte
        // that the table loop would not also read for those outputs. The caller must provide
        // `reach` taps of input on both sides.
        for (; i + 32 <= cols; i += 32) {
            const unsigned char *p = line + i;
            const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
            __m256i lo = zero, hi = zero;
            // The side products of the centre byte itself are summed first, because the balanced
            // centre is 4v minus twice that sum. The partial sum is then replaced by the centre,
            // and the real neighbours are added to it below.
            if (balanced) {
                for (int32_t d = 1; d <= reach; ++d)
                    add_products(c, d, &lo, &hi);
                // 4 v less twice the side products, held to 0 .. 1023.
                const __m256i v4lo = _mm256_slli_epi16(_mm256_unpacklo_epi8(c, zero), 2);
                const __m256i v4hi = _mm256_slli_epi16(_mm256_unpackhi_epi8(c, zero), 2);
                lo = _mm256_min_epi16(_mm256_max_epi16(_mm256_sub_epi16(v4lo, _mm256_add_epi16(lo, lo)), zero), top);
                hi = _mm256_min_epi16(_mm256_max_epi16(_mm256_sub_epi16(v4hi, _mm256_add_epi16(hi, hi)), zero), top);
            } else {
                add_products(c, 0, &lo, &hi);
            }
            // The kernel is symmetric: both neighbours at distance d use the same form, so one
            // weight is stored for each pair.
            for (int32_t d = 1; d <= reach; ++d) {
                add_products(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + d * tap)), d, &lo, &hi);
                add_products(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(p - d * tap)), d, &lo, &hi);
            }
            // Sums below 2^15: the shift keeps them positive, the packing
            // clamps to 255.
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst + i),
                                _mm256_packus_epi16(_mm256_srli_epi16(lo, 2), _mm256_srli_epi16(hi, 2)));
        }
        // The table holds the products the forms were fitted to, so the bytes at the end of a row
        // agree with the vector part. Row d of the table starts at d x 256.
        for (; i < cols; ++i) {
            int32_t sum = table[line[i]];
            for (int32_t d = 1; d <= reach; ++d)
                sum += table[d * 256 + line[i + d * tap]] + table[d * 256 + line[i - d * tap]];
            dst[i] = uint8_t(std::min(sum >> 2, 255));
        }
    }
}

// The constants of a 32-bit pass, borrowed from the effect for the length of the call. Entry 0 has
// no meaning when `balanced` is set, as the centre then has no multiplier form of its own.
struct MULTIPLY_FORMS {
    const int32_t *pairs;
    const int32_t *shifts;
    int32_t reach;
    bool balanced;
};

// One pass of the multiply road: out[y][i] = min(S / 4, 255), S the
// sum of the products of in[y][i + d * tap] for d in -reach .. reach, the
// products computed eight at a time in 32-bit lanes; the last bytes of a
// row go through the table.
__attribute__((target("avx2"))) void multiplyPassAvx2(const unsigned char *in, ptrdiff_t in_row, unsigned char *out,
                                                   ptrdiff_t out_row, int32_t cols, int32_t rows, ptrdiff_t tap,
                                                   const MULTIPLY_FORMS &f, const int32_t *table)
{
    // Puts a 1 into the upper half of each 32-bit lane, so that the multiply-add that scales v by
    // M also adds the intercept R in the same instruction.
    const __m256i with_one = _mm256_set1_epi32(0x10000);
    __m256i pair[CONVOLUTION::MULTIPLY_REACH + 1];
    __m128i shift[CONVOLUTION::MULTIPLY_REACH + 1];
    for (int32_t d = 0; d <= f.reach; ++d) {
        pair[d] = _mm256_set1_epi32(f.pairs[d]);
        shift[d] = _mm_cvtsi32_si128(f.shifts[d]);
    }
    const __m256i top = _mm256_set1_epi32(1023);
    const __m256i zero = _mm256_setzero_si256();
    // Eight bytes as (v, 1) pairs.
    auto widen = [&](const unsigned char *p) __attribute__((always_inline, target("avx2"))) {
        return _mm256_or_si256(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(p))), with_one);
    };
    // M and R are at most 32767, so v x M + R stays below 2^23 and the lane cannot overflow before
    // the shift.
    auto product = [&](__m256i v, int32_t d) __attribute__((always_inline, target("avx2"))) {
        return _mm256_srl_epi32(_mm256_madd_epi16(v, pair[d]), shift[d]);
    };
    auto sums = [&](const unsigned char *p) __attribute__((always_inline, target("avx2"))) {
        const __m256i c = widen(p);
        __m256i sum;
        // The first side product seeds the sum, which relies on a reach of at least 1;
        // `fitMultiplyForms` accepts no smaller one.
        if (f.balanced) {
            __m256i side = product(c, 1);
            for (int32_t d = 2; d <= f.reach; ++d)
                side = _mm256_add_epi32(side, product(c, d));
            // 4 v - 2 side: the pairs' 1 in the high half is masked off.
            const __m256i v4 = _mm256_slli_epi32(_mm256_and_si256(c, _mm256_set1_epi32(0xFF)), 2);
            sum = _mm256_min_epi32(_mm256_max_epi32(_mm256_sub_epi32(v4, _mm256_add_epi32(side, side)), zero), top);
        } else {
            sum = product(c, 0);
        }
        for (int32_t d = 1; d <= f.reach; ++d)
            sum = _mm256_add_epi32(sum, _mm256_add_epi32(product(widen(p + d * tap), d), product(widen(p - d * tap), d)));
        return _mm256_srli_epi32(sum, 2);
    };
    for (int32_t y = 0; y < rows; ++y) {
        const unsigned char *line = in + ptrdiff_t(y) * in_row;
        unsigned char *dst = out + ptrdiff_t(y) * out_row;
        int32_t i = 0;
        // Sixteen outputs are made from two groups of eight. The 32-bit packing works within
        // 128-bit halves and leaves the quarters in the order 0 2 1 3, which the permutation by
        // 0xD8 turns back into pixel order.
        for (; i + 16 <= cols; i += 16) {
            // Sums below 2^15 pack to 16 bits unchanged; the second packing
            // clamps to 255.
            const __m256i words = _mm256_permute4x64_epi64(_mm256_packus_epi32(sums(line + i), sums(line + i + 8)), 0xD8);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + i),
                             _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1)));
        }
        for (; i < cols; ++i) {
            int32_t sum = table[line[i]];
            for (int32_t d = 1; d <= f.reach; ++d)
                sum += table[d * 256 + line[i + d * tap]] + table[d * 256 + line[i - d * tap]];
            dst[i] = uint8_t(std::min(sum >> 2, 255));
        }
    }
}
#endif

#if defined(__x86_64__)
__attribute__((target("avx2"))) void bytesToFloats(const unsigned char *in, float *row, int32_t n)
{
    // The vector loop reads exactly eight bytes a step and the remainder goes one at a time, so
    // nothing beyond `n` bytes is read.
    int32_t i = 0;
    for (; i + 8 <= n; i += 8)
        _mm256_storeu_ps(row + i, _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(
                                      _mm_loadl_epi64(reinterpret_cast<const __m128i *>(in + i)))));
    for (; i < n; ++i)
        row[i] = float(in[i]);
}

// A sum held to 0 .. 255 and truncated, as the plain walk stores it.
__attribute__((target("avx2"))) inline __m256i clampedBytes(__m256 v)
{
    // The limits are applied before the conversion, so the truncation cannot leave the byte range:
    // 255.9 gives 255 and -0.3 gives 0.
    return _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), _mm256_set1_ps(255.0f)));
}

// A fixed square kernel over four-byte pixels, eight pixels a step: each
// byte's sum is taken in single precision in the order the plain walk takes
// it (rows, then taps along the row, a product added at a time), so the
// bytes are the plain walk's.  The window's rows are turned into floats
// once each, into a ring of `side` rows.  Does the first columns of every
// row that make whole groups of eight and answers how many.
__attribute__((target("avx2"))) int32_t convolveFixedAvx2(const unsigned char *ext, int32_t ext_row_bytes,
                                                          unsigned char *out, int32_t rows, int32_t cols,
                                                          const float *kernel, int32_t side, bool convolveAlpha)
{
    // Columns that do not fill a group are left to the caller: of 21 columns, 16 are done here and
    // 16 is answered.
    const int32_t groups = cols / 8 * 8;
    if (groups == 0)
        return 0;
    // The floats of one neighbourhood row: the outputs and side - 1 further pixels, four channels
    // each. The widest load, for the last group's last tap, ends within this length.
    const int32_t row_floats = (cols + side - 1) * 4;
    thread_local std::vector<float> ring;
    try {
        // The buffer belongs to the thread and only grows, so later tiles of the same size or
        // smaller allocate nothing.
        if (ring.size() < size_t(side) * size_t(row_floats))
            ring.resize(size_t(side) * size_t(row_floats));
    } catch (const std::bad_alloc &) {
        return 0;  // the plain walk does every column
    }
    auto toFloats = [&](int32_t r) {
        bytesToFloats(ext + ptrdiff_t(r) * ext_row_bytes, ring.data() + ptrdiff_t(r % side) * row_floats, row_floats);
    };
    // Fills all but the last row of the first window; the main loop adds one row for each output
    // row. With side 5, rows 0 to 3 are ready here, output row 0 adds row 4, and output row 1 puts
    // row 5 into slot 0, where row 0 is no longer needed.
    for (int32_t r = 0; r < side - 1; ++r)
        toFloats(r);
    const int32_t reach = side / 2;
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    const __m256i alphaByte = _mm256_set1_epi32(0xFF);
    const __m256i spreadAlpha =
        _mm256_setr_epi8(0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12, 0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12,
                         12, 12);
    for (int32_t y = 0; y < rows; ++y) {
        toFloats(y + side - 1);
        unsigned char *o = out + ptrdiff_t(y) * cols * 4;
        for (int32_t x = 0; x < groups; x += 8) {
            // Eight pixels are 32 bytes, so four vectors of eight floats hold their running sums.
            // The multiplication and addition stay separate steps; a fused one would round
            // differently and could change a byte against the plain walk.
            __m256 a0 = _mm256_setzero_ps(), a1 = a0, a2 = a0, a3 = a0;
            for (int32_t r = 0; r < side; ++r) {
                const float *row = ring.data() + ptrdiff_t((y + r) % side) * row_floats + ptrdiff_t(x) * 4;
                const float *k = kernel + ptrdiff_t(r) * side;
                for (int32_t t = 0; t < side; ++t) {
                    const __m256 w = _mm256_broadcast_ss(k + t);
                    const float *at = row + ptrdiff_t(t) * 4;
                    a0 = _mm256_add_ps(a0, _mm256_mul_ps(_mm256_loadu_ps(at), w));
                    a1 = _mm256_add_ps(a1, _mm256_mul_ps(_mm256_loadu_ps(at + 8), w));
                    a2 = _mm256_add_ps(a2, _mm256_mul_ps(_mm256_loadu_ps(at + 16), w));
                    a3 = _mm256_add_ps(a3, _mm256_mul_ps(_mm256_loadu_ps(at + 24), w));
                }
            }
            // Packing works within 128-bit halves: the pixels come out as
            // 0 2 4 6 1 3 5 7 and are put back in order.
            __m256i px = _mm256_packus_epi16(_mm256_packs_epi32(clampedBytes(a0), clampedBytes(a1)),
                                             _mm256_packs_epi32(clampedBytes(a2), clampedBytes(a3)));
            px = _mm256_permutevar8x32_epi32(px, order);
            // Without convolved alpha, byte 0 of each pixel is replaced by that of the pixel under
            // the window's centre. This must come before the colours are limited, because they are
            // limited to the alpha that is finally stored.
            if (!convolveAlpha) {
                const __m256i centre = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(
                    ext + ptrdiff_t(y + reach) * ext_row_bytes + ptrdiff_t(x + reach) * 4));
                px = _mm256_blendv_epi8(px, centre, alphaByte);
            }
            // The colours stay within the alpha.
            px = _mm256_min_epu8(px, _mm256_shuffle_epi8(px, spreadAlpha));
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(o + ptrdiff_t(x) * 4), px);
        }
    }
    return groups;
}
#endif

} // namespace

CONVOLUTION::CONVOLUTION(const ImplConstr &args) : AREA_EFFECT(args) {}

CONVOLUTION::~CONVOLUTION() = default;

void CONVOLUTION::initEffect(PIX_STORE *bound, Otype type)
{
    CALL_GUARD guard;
    AREA_EFFECT::initEffect(bound, type);
}

// Swapping with an empty vector gives the memory back, which `clear` would not do. The empty
// `speedTaps` is also a signal: it makes `_speedConvolution` return and keeps `loadPixelData` off
// the separable branch. `floatKernel` is not touched here.
void CONVOLUTION::endEffect()
{
    std::vector<uint32_t>().swap(speedTable);
    std::vector<int32_t>().swap(speedTaps);
    std::vector<uint32_t>().swap(speedGroups);
    std::vector<uint32_t>().swap(speedCentres);
    speedPacked = false;
    std::vector<int32_t>().swap(fixedKernel);
    speedReach = 0;
    AREA_EFFECT::endEffect();
}

// `areaBox` is read after the base call, so that the box kept is the one that call leaves behind.
// `_speedConvolution` cuts its boxes from this copy.
void CONVOLUTION::setAttributes(const BBOX &region, const BBOX &second, Boolean useAlpha, Boolean invertAlpha)
{
    AREA_EFFECT::setAttributes(region, second, useAlpha, invertAlpha);
    attributeBox = areaBox;
}

// Takes the weights row by row and keeps them in one of two forms. `windowCount` must already
// describe the window, as it limits how many weights are read from the caller's array. A hotspot
// outside the kernel is reported and the kernel held before stays as it was.
void CONVOLUTION::setKernel(int32_t width, int32_t height, const LONG_POINT &spot, const float weights[])
{
    CALL_GUARD guard;
    if (spot.x < 0 || spot.x >= width) {
        reportError(ERR_HOTSPOT_RANGE, "hotspot_x is out of range.", W_CONV_SET_KERNEL);
        return;
    }
    if (spot.y < 0 || spot.y >= height) {
        reportError(ERR_HOTSPOT_RANGE, "hotspot_y is out of range.", W_CONV_SET_KERNEL);
        return;
    }
    // The window gives the count; never more weights than the kernel has.
    const int32_t n = std::clamp(windowCount, 0, width * height);
    try {
        // The block road works in floats and takes the weights exactly as given, with no
        // normalisation; `fixedKernel` is not changed in this case.
        if (setupFlag) {
            floatKernel.assign(weights, weights + n);
            return;
        }
        std::vector<float> w(weights, weights + n);
        // Only a sum clearly above 1 is scaled down, the margin leaving room for float rounding.
        // Kernels that sum to less, such as edge kernels around 0, keep their weights.
        float sum = 0.0f;
        for (float v : w)
            sum += v;
        // The caller's weights stay as they are: only the fixed-point copy
        // is normalised.
        if (sum > 1.001f)
            for (float &v : w)
                v /= sum;
        // Weights become 16.16 integers, 65536 standing for 1. Nine weights of 1 are first
        // normalised to 1/9 and then stored as int(7281.78 + 0.5) = 7282. Places beyond the
        // weights read stay 0.
        fixedKernel.assign(size_t(width) * size_t(height), 0);
        for (int32_t i = 0; i < n; ++i)
            fixedKernel[size_t(i)] = int32_t(w[size_t(i)] * 65536.0f + 0.5f);
    } catch (const std::bad_alloc &) {
        reportOutOfMemory(W_CONV_SET_KERNEL);
    }
}

void CONVOLUTION::duplicate(EFFECT **dup_effect_ptr_ptr)
{
    duplicateInto<CONVOLUTION>(this, dup_effect_ptr_ptr, W_CONV_DUPLICATE);
}

// Compares the fixed-point weights alone, over the first `windowCount` entries. An effect that
// holds no fixed-point kernel answers TRUE without looking at the other one; a different class or
// a kernel that is too short answers FALSE.
Boolean CONVOLUTION::isEquivalent(const EFFECT *other_effect_ptr)
{
    if (fixedKernel.empty())
        return TRUE;
    auto *other = dynamic_cast<const CONVOLUTION *>(other_effect_ptr);
    if (other == nullptr || other->fixedKernel.size() < size_t(windowCount) ||
        fixedKernel.size() < size_t(windowCount))
        return FALSE;
    return std::equal(fixedKernel.begin(), fixedKernel.begin() + windowCount, other->fixedKernel.begin()) ? TRUE
                                                                                                          : FALSE;
}

// Beyond what the base copies, only the fixed-point kernel is handed over. The speed tables and
// the float kernel are not, so the copy needs its own setup before a run. Without a fixed kernel
// the target's is left as it is.
void CONVOLUTION::_copyTo(EFFECT *other_effect_ptr)
{
    AREA_EFFECT::_copyTo(other_effect_ptr);
    auto *other = dynamic_cast<CONVOLUTION *>(other_effect_ptr);
    if (other == nullptr || fixedKernel.empty())
        return;
    try {
        other->fixedKernel = fixedKernel;
    } catch (const std::bad_alloc &) {
        reportOutOfMemory(W_CONV_COPY);
    }
}

// ---- The vector road

void CONVOLUTION::convolveFixed(const unsigned char *window, int32_t ext_row_bytes, unsigned char *out) const
{
    const int32_t bpp = bytesPerPixel;
    // One sum for each byte of a pixel, which limits this routine to pixels of at most eight
    // bytes. The sums are 64-bit so that large windows cannot overflow the 16.16 products.
    int64_t sums[8] = {};
    for (int32_t r = 0; r < windowHeight; ++r) {
        const unsigned char *row = window + ptrdiff_t(r) * ext_row_bytes;
        const int32_t *k = fixedKernel.data() + ptrdiff_t(r) * windowWidth;
        for (int32_t s = 0; s < windowWidth; ++s)
            for (int32_t c = 0; c < bpp; ++c)
                sums[c] += int64_t(k[s]) * row[s * bpp + c];
    }
    const unsigned char *source = window + ptrdiff_t(hotspot.y) * ext_row_bytes + ptrdiff_t(hotspot.x) * bpp;
    // Byte 0 is the alpha: either its own convolution held to 0 .. `channelMax`, or the unchanged
    // byte under the hotspot. The shift returns from 16.16: nine weights of 7282 over bytes of 255
    // sum to 16712190, and >> 16 gives 255.
    const int64_t alpha =
        kernelOption1 ? (sums[0] < 0 ? 0 : std::min<int64_t>(channelMax, sums[0] >> 16)) : int64_t(source[0]);
    out[0] = uint8_t(alpha);
    // Colours are limited to the alpha just computed rather than to 255, which keeps a
    // premultiplied pixel valid.
    for (int32_t c = 1; c < bpp; ++c)
        out[c] = uint8_t(sums[c] < 0 ? 0 : std::min(sums[c] >> 16, alpha));
}

// Convolves the pixels of a list of runs, one window at a time. A separable kernel with tables
// takes two passes for each pixel; otherwise the fixed-point window is used, and it must have been
// set with at least `windowCount` weights or the call is reported as invalid.
void CONVOLUTION::loadPixelData(PIX_VEC_LIST *list)
{
    CALL_GUARD guard;
    if (fastPath && !speedTaps.empty()) {
        // The separable kernel on a run: each window's columns down, then
        // across, as the fast road computes them.
        const int32_t bpp = bytesPerPixel;
        // A reach of R covers R pixels on either side and the centre, so the buffer holds one
        // vertical result for each of the 2R + 1 columns.
        const int32_t taps = 2 * speedReach + 1;
        std::vector<unsigned char> columns(size_t(taps) * size_t(bpp));
        walkRuns(list,
                 [&](const unsigned char *top_left, int32_t ext_row_bytes, unsigned char *out) {
                     // `top_left` is the window's corner, so going down `speedReach` rows gives
                     // the centre row from which `speedPass` reaches both ways. The second call
                     // starts at the middle of the column results for the same reason.
                     for (int32_t s = 0; s < taps; ++s)
                         speedPass(top_left + ptrdiff_t(speedReach) * ext_row_bytes + ptrdiff_t(s) * bpp,
                                   ext_row_bytes, columns.data() + ptrdiff_t(s) * bpp, bpp);
                     speedPass(columns.data() + ptrdiff_t(speedReach) * bpp, bpp, out, bpp);
                 },
                 W_CONV_LOAD);
        return;
    }
    // A window one pixel wide changes nothing on the fast road, so the run is left alone, as
    // `_perform` also does.
    if (fastPath && windowWidth <= 1)
        return;
    if (fixedKernel.size() < size_t(std::max(windowCount, 0)) || windowCount <= 0) {
        reportInvalidInvocation(W_CONV_LOAD);
        return;
    }
    walkRuns(list,
             [this](const unsigned char *top_left, int32_t ext_row_bytes, unsigned char *out) {
                 convolveFixed(top_left, ext_row_bytes, out);
             },
             W_CONV_LOAD);
}

// ---- The block road

void CONVOLUTION::_convolvePixel(const unsigned char *window, int32_t ext_row_bytes, unsigned char *out) const
{
    // Starts at channel 1: the alpha is the caller's to set. The products are added row by row and
    // tap by tap, an order `convolveFixedAvx2` repeats, because float sums depend on it. Changing
    // it in one place alone could make bytes differ between the two.
    for (int32_t c = 1; c < bytesPerPixel; ++c) {
        float sum = 0.0f;
        for (int32_t r = 0; r < windowHeight; ++r) {
            const unsigned char *row = window + ptrdiff_t(r) * ext_row_bytes + c;
            const float *k = floatKernel.data() + ptrdiff_t(r) * windowWidth;
            for (int32_t s = 0; s < windowWidth; ++s)
                sum += float(row[s * bytesPerPixel]) * k[s];
        }
        out[c] = sum < 0.0f ? 0 : sum > 255.0f ? 255 : uint8_t(sum);
    }
}

// The base class has no block kernel: it leaves the output untouched and answers false, which
// `_perform` passes on to the walk. A class that uses the tile road overrides this, as
// `FIXED_KERNEL_EFFECT` does.
bool CONVOLUTION::_convolveBlock(const unsigned char *, int32_t, unsigned char *, const BBOX &) { return false; }

// Runs the effect over its area. The fast road cuts its own boxes; the other road walks tiles and
// hands each with its surroundings to `_convolveBlock`.
void CONVOLUTION::_perform()
{
    CALL_GUARD guard;
    if (fastPath) {
        if (windowWidth > 1)
            _speedConvolution();
        return;
    }
    stepsMayWriteNothing = _blockMayWriteNothing() ? TRUE : FALSE;
    walkAreaTiles(true,
                  [this](unsigned char *ext, int32_t ext_row_bytes, unsigned char *out, const BBOX &out_box) {
                      // The output rows plus the windowHeight - 1 rows the window needs around
                      // them: with 64 output rows and a window of 5, 63 + 5 = 68. In overlay mode
                      // the whole neighbourhood is straightened in place, so that the kernel sees
                      // unmultiplied colours.
                      const int32_t rows = out_box.bottom - out_box.top + windowHeight;
                      if (overlayMode)
                          straightenPixels(ext, size_t(ext_row_bytes / bytesPerPixel) * size_t(rows), bytesPerPixel);
                      // A false answer leaves before the output is premultiplied, so pixels that
                      // were not computed are not altered here.
                      if (!_convolveBlock(ext, ext_row_bytes, out, out_box))
                          return false;
                      if (overlayMode)
                          premultiplyPixels(out,
                                            size_t(out_box.right - out_box.left + 1) *
                                                size_t(out_box.bottom - out_box.top + 1),
                                            bytesPerPixel);
                      return true;
                  },
                  W_CONV_PERFORM);
}

// ---- The fast road

void CONVOLUTION::_setupSpeedLuts(const float w[], int32_t count)
{
    // Tabulates 4 x v x w for each byte value v, the extra factor keeping two fractional bits that
    // the passes drop with >> 2. `w[0]` is the centre weight and `w[1]` .. `w[count]` are the
    // weights at those distances, used on both sides.
    CALL_GUARD guard;
    count = std::max(count, 0);
    // One word for each group of three distances, rounded up, and one for the centre. With count 4
    // there are 3 words: word 2 the centre, word 1 distances 1 to 3, word 0 distance 4, where m =
    // 4 is the first distance of the incomplete group.
    wordsPerEntry = (count + 2) / 3 + 1;
    const int32_t rest = count % 3;
    const int32_t m = 3 * (count / 3) + 1;
    const int32_t wpe = wordsPerEntry;
    try {
        speedTable.assign(size_t(256) * size_t(wpe), 0);
    } catch (const std::bad_alloc &) {
        reportOutOfMemory(W_CONV_LUTS);
        return;
    }
    for (int32_t v = 255; v >= 0; --v) {
        // A worked entry: v = 200 with weight 0.25 gives h = 800 and a product of int(200 + 0.5) =
        // 200, which is 50 levels once shifted by 2.
        const float h = 4.0f * float(v);
        auto a = [&](int32_t j) { return uint32_t(std::clamp(int32_t(h * w[j] + 0.5f), 0, 1023)); };
        uint32_t *entry = speedTable.data() + ptrdiff_t(v) * wpe;
        // The centre has a word to itself and is held only from below here. `unpackSpeedTable`
        // checks it against 1023 before the packed walks may use it.
        entry[wpe - 1] = uint32_t(std::max(int32_t(h * w[0] + 0.5f), 0));
        for (int32_t g = 0; g < count / 3; ++g)
            entry[wpe - 2 - g] = (a(3 * g + 3) << 20) | (a(3 * g + 2) << 10) | a(3 * g + 1);
        if (rest == 2)
            entry[0] = (a(m + 1) << 10) | a(m);
        else if (rest == 1)
            entry[0] = a(m);
    }
    // The guard: entry 255's taps may add up to 1023 at most, so that a
    // 10-bit field never carries into the next.
    uint32_t *top = speedTable.data() + ptrdiff_t(255) * wpe;
    int64_t sum = top[wpe - 1];
    for (int32_t i = 0; i < wpe - 1; ++i)
        sum += 2 * int64_t(fieldOf(top[i], 0) + fieldOf(top[i], 10) + fieldOf(top[i], 20));
    if (sum > 1023 && wpe > 1) {
        // Each unit taken from a side field counts twice in the sum, so the excess is halved,
        // rounded up. For a sum of 1030, e = (1030 - 1022) / 2 = 4, which brings the sum down to
        // 1022.
        int64_t e = (sum - 1022) / 2;
        struct TOUCHED {
            int32_t word;
            int32_t shift;
        };
        std::vector<TOUCHED> touched;
        // Word 0 holds the farthest distances and its highest used field the very farthest, so the
        // excess is taken from the tail inwards. With e = 4 and outer fields 1, 2 and 6, the first
        // two become 0 and the third becomes 5.
        for (int32_t i = 0; i < wpe - 1 && e > 0; ++i) {
            const int32_t highest = i == 0 && rest != 0 ? 10 * (rest - 1) : 20;
            for (int32_t shift = highest; shift >= 0 && e > 0; shift -= 10) {
                const uint32_t f = fieldOf(top[i], shift);
                touched.push_back({i, shift});
                if (int64_t(f) > e) {
                    setField(&top[i], shift, uint32_t(int64_t(f) - e));
                    e = 0;
                } else {
                    setField(&top[i], shift, 0);
                    e -= f;
                }
            }
        }
        // The other byte values get the reduced products too, as a straight line through entry
        // 255's new value. Otherwise lower values could keep a heavier tail than the brightest
        // one. Entry 0 needs nothing, as its products are 0.
        for (const TOUCHED &t : touched) {
            const float scaled = float(fieldOf(top[t.word], t.shift)) * (1.0f / 255.0f);
            for (int32_t v = 254; v >= 1; --v)
                setField(&speedTable[size_t(v) * size_t(wpe) + size_t(t.word)], t.shift,
                         uint32_t(float(v) * scaled));
        }
    }
    unpackSpeedTable(count);
}

// Recomputes the centres so that a flat area keeps its value. It needs the table from
// `_setupSpeedLuts` and returns if there is none. For v = 100 with side products adding up to 130,
// the centre becomes 400 - 260 = 140, and (140 + 260) >> 2 is 100 again.
void CONVOLUTION::balanceSpeedCentres()
{
    const int32_t wpe = wordsPerEntry;
    if (speedTable.size() < size_t(256) * size_t(wpe) || wpe < 1)
        return;
    for (int32_t v = 0; v < 256; ++v) {
        uint32_t *entry = speedTable.data() + ptrdiff_t(v) * wpe;
        int32_t side = 0;
        for (int32_t i = 0; i < wpe - 1; ++i)
            side += int32_t(fieldOf(entry[i], 0) + fieldOf(entry[i], 10) + fieldOf(entry[i], 20));
        entry[wpe - 1] = uint32_t(std::clamp(4 * v - 2 * side, 0, 1023));
    }
    // The unpacked taps, the packed centres and the multiplier forms were derived from the old
    // centres, so they must all be rebuilt.
    unpackSpeedTable(speedReach);
}

// Derives the other forms of `speedTable`: `speedTaps`, with 256 products for each distance and
// the centre in row 0, then the packed words regrouped by group instead of by value. Must be run
// again after any change to `speedTable`.
void CONVOLUTION::unpackSpeedTable(int32_t count)
{
    const int32_t wpe = wordsPerEntry;
    const int32_t rest = count % 3;
    const int32_t m = 3 * (count / 3) + 1;
    speedReach = count;
    try {
        speedTaps.assign(size_t(count + 1) * 256, 0);
    } catch (const std::bad_alloc &) {
        speedReach = 0;
        reportOutOfMemory(W_CONV_LUTS);
        return;
    }
    // Group g lies in word wpe - 2 - g, so the groups run backwards through the entry. The fields
    // of an incomplete last group are read separately from word 0, lowest distance first.
    for (int32_t v = 0; v < 256; ++v) {
        const uint32_t *entry = speedTable.data() + ptrdiff_t(v) * wpe;
        speedTaps[size_t(v)] = int32_t(entry[wpe - 1]);
        for (int32_t g = 0; g < count / 3; ++g)
            for (int32_t k = 0; k < 3; ++k)
                speedTaps[size_t(3 * g + 1 + k) * 256 + size_t(v)] = int32_t(fieldOf(entry[wpe - 2 - g], 10 * k));
        for (int32_t k = 0; k < rest; ++k)
            speedTaps[size_t(m + k) * 256 + size_t(v)] = int32_t(fieldOf(entry[0], 10 * k));
    }
    // The packed form: group g holds the distances 3g + 1 .. 3g + 3 (the
    // last group the remaining one or two).
    const int32_t groups = wpe - 1;
    speedPacked = false;
    try {
        speedGroups.assign(size_t(std::max(groups, 0)) * 256, 0);
        speedCentres.assign(256, 0);
    } catch (const std::bad_alloc &) {
        std::vector<uint32_t>().swap(speedGroups);
        std::vector<uint32_t>().swap(speedCentres);
        return;
    }
    // `packedLine` adds whole words across groups before it takes the fields apart. That is valid
    // only if no field position can pass 1023, so the largest product of each group is summed for
    // each position. Maxima of 300, 200 and 100 in field 0 make 600 and fit.
    bool sound = true;
    int64_t most[3] = {0, 0, 0};
    for (int32_t g = 0; g < groups; ++g) {
        int64_t top[3] = {0, 0, 0};
        for (int32_t v = 0; v < 256; ++v) {
            const uint32_t word = speedTable[size_t(v) * size_t(wpe) + size_t(wpe - 2 - g)];
            speedGroups[size_t(g) * 256 + size_t(v)] = word;
            sound = sound && (word >> 30) == 0;
            for (int32_t k = 0; k < 3; ++k)
                top[k] = std::max<int64_t>(top[k], fieldOf(word, 10 * k));
        }
        for (int32_t k = 0; k < 3; ++k)
            most[k] += top[k];
    }
    for (int32_t v = 0; v < 256; ++v) {
        speedCentres[size_t(v)] = speedTable[size_t(v) * size_t(wpe) + size_t(wpe - 1)];
        sound = sound && speedCentres[size_t(v)] <= 1023;
    }
    // If one of the limits fails, the packed walks stay off and `speedBox` can fall back on the
    // plain taps.
    speedPacked = sound && most[0] <= 1023 && most[1] <= 1023 && most[2] <= 1023;
    fitMultiplyForms();
}

// Looks for multiplier forms that give the same products as `speedTaps`. Both flags start false
// and are set only after their checks pass, so an early return leaves a slower road in use, not a
// wrong result.
void CONVOLUTION::fitMultiplyForms()
{
    multiplyFits = false;
    wordFits = false;
    const int32_t reach = speedReach;
    // The constants live in arrays of MULTIPLY_REACH + 1 entries, so a longer reach cannot use
    // this road. A reach of 0 is refused too, as the balanced centre needs at least one side
    // product.
    if (reach < 1 || reach > MULTIPLY_REACH || speedTaps.size() < size_t(reach + 1) * 256)
        return;
    const int32_t *taps = speedTaps.data();
    for (int32_t d = 1; d <= reach; ++d)
        if (!fitLinearFloor(taps + d * 256, &multiplyPairs[d], &multiplyShifts[d]))
            return;
    // Every sum must stay below 2^15 for the packing to 16 bits.
    int32_t most = 0;
    for (int32_t v = 0; v < 256; ++v) {
        int32_t sum = taps[v];
        for (int32_t d = 1; d <= reach; ++d)
            sum += 2 * taps[d * 256 + v];
        most = std::max(most, sum);
    }
    if (most > 32767)
        return;
    // A centre that has no linear form is still usable if it equals clamp(4v - 2 x side) for every
    // v, as `balanceSpeedCentres` leaves it. The passes then derive it from the side products
    // instead of multiplying.
    multiplyCentreBalanced = !fitLinearFloor(taps, &multiplyPairs[0], &multiplyShifts[0]);
    if (multiplyCentreBalanced)
        for (int32_t v = 0; v < 256; ++v) {
            int32_t side = 0;
            for (int32_t d = 1; d <= reach; ++d)
                side += taps[d * 256 + v];
            if (taps[v] != std::clamp(4 * v - 2 * side, 0, 1023))
                return;
        }
    // Set before the 16-bit search, so that a product without such a form costs only the faster
    // lanes and leaves the 32-bit ones available.
    multiplyFits = true;
    // The 16-bit forms, where every product has one.
    wordFits = false;
    for (int32_t d = 1; d <= reach; ++d)
        if (!fitWordForm(taps + d * 256, &wordForms[d]))
            return;
    wordCentreBalanced = !fitWordForm(taps, &wordForms[0]);
    if (wordCentreBalanced)
        for (int32_t v = 0; v < 256; ++v) {
            int32_t side = 0;
            for (int32_t d = 1; d <= reach; ++d)
                side += taps[d * 256 + v];
            if (taps[v] != std::clamp(4 * v - 2 * side, 0, 1023))
                return;
        }
    wordFits = true;
}

// Convolves one line of n outputs whose input has `speedReach` extra bytes at each end. `u` and
// `v` are scratch of n + 2 words each. Needs `speedPacked`, since whole words are added and a
// carry would corrupt the neighbouring field.
void CONVOLUTION::packedLine(const unsigned char *line, int32_t n, unsigned char *out, ptrdiff_t out_step,
                             uint32_t *u, uint32_t *v) const
{
    // For output x the taps on the right are field k of U(x + 1 + k), with
    // U(j) the sum over the groups g of group g's word at input j + 3g;
    // on the left field k of V(x - 1 - k), V(j) summing the words at
    // j - 3g.  Each U and V serves three outputs, so a pass costs about
    // two additions per three taps.  An input beyond the line only feeds
    // fields of weight 0 or of outputs not wanted, and counts as 0.
    const int32_t reach = speedReach;
    const int32_t groups = wordsPerEntry - 1;
    const unsigned char *in = line + reach;
    // The last readable index counted from the first output's byte; the first is -reach. Both
    // limit the loops below, so that the sums do not read outside the line.
    const int32_t last = n - 1 + reach;
    // u[j - 1] = U(j) for j = 1 .. n + 2; v[j + 3] = V(j) for j = -3 .. n - 2.
    std::fill(u, u + n + 2, 0u);
    std::fill(v, v + n + 2, 0u);
    // With reach 4 there are two groups. For output 10, field 0 of U(11) holds the product of
    // input 11 at distance 1 plus that of input 14 at distance 4, while field 1 of U(12) holds
    // input 12 at distance 2.
    for (int32_t g = 0; g < groups; ++g) {
        const uint32_t *table = speedGroups.data() + ptrdiff_t(g) * 256;
        const int32_t uj_end = std::min(n + 2, last - 3 * g);
        for (int32_t j = 1; j <= uj_end; ++j)
            u[j - 1] += table[in[j + 3 * g]];
        const int32_t vj_begin = std::max(-3, 3 * g - reach);
        for (int32_t j = vj_begin; j <= n - 2; ++j)
            v[j + 3] += table[in[j - 3 * g]];
    }
    const uint32_t *centre = speedCentres.data();
    for (int32_t x = 0; x < n; ++x) {
        // U(x + 1 + k) is stored at u[x + k] and V(x - 1 - k) at v[x + 2 - k], which is why the
        // left side reads its fields from the higher index down.
        const uint32_t sum = centre[in[x]] + (u[x] & 0x3ffu) + ((u[x + 1] >> 10) & 0x3ffu) +
                             ((u[x + 2] >> 20) & 0x3ffu) + (v[x + 2] & 0x3ffu) + ((v[x + 1] >> 10) & 0x3ffu) +
                             ((v[x] >> 20) & 0x3ffu);
        out[ptrdiff_t(x) * out_step] = uint8_t(std::min<uint32_t>(sum >> 2, 255));
    }
}

void CONVOLUTION::speedSpans(const unsigned char *in, ptrdiff_t in_row, unsigned char *out, ptrdiff_t out_row,
                            int32_t cols, int32_t rows, bool down, int32_t step) const
{
    // The group words of every input the block reads, in a grid with room
    // for the reach above and below (`down`) or on either side.  The sums
    // are the plain walk's exactly: field k of group g's word is the
    // product at distance 3g + k + 1, and fields are added one by one, so
    // nothing can carry between them.
    const int32_t reach = speedReach;
    const int32_t groups = wordsPerEntry - 1;
    // Padding is added only in the direction of the taps. Along a row it is `reach` pixels, hence
    // the factor `step`, the bytes between two samples of the same channel.
    const int32_t row_pad = down ? reach : 0;
    const int32_t col_pad = down ? 0 : reach * step;
    const int32_t grid_cols = cols + 2 * col_pad;
    const size_t grid_words = size_t(grid_cols) * size_t(rows + 2 * row_pad);
    // The distance between taps inside the word grid, which has its own row length and so differs
    // from the input's row stride.
    const ptrdiff_t tap = down ? grid_cols : step;
    thread_local std::vector<uint32_t> words;
    // The grid is one per thread and is overwritten for each call. Looking a word up once and
    // using it for three distances on both sides replaces six table reads by one.
    words.resize(size_t(std::max(groups, 1)) * grid_words);
    for (int32_t g = 0; g < groups; ++g) {
        const uint32_t *table = speedGroups.data() + ptrdiff_t(g) * 256;
        uint32_t *grid = words.data() + size_t(g) * grid_words;
        for (int32_t r = 0; r < rows + 2 * row_pad; ++r) {
            const unsigned char *src = in + ptrdiff_t(r - row_pad) * in_row - col_pad;
            uint32_t *dst = grid + ptrdiff_t(r) * grid_cols;
            for (int32_t c = 0; c < grid_cols; ++c)
                dst[c] = table[src[c]];
        }
    }
    const uint32_t *centre = speedCentres.data();
    constexpr int32_t CHUNK = 512;
    // The 16-byte alignment is required: the vector code uses aligned loads and stores on this
    // array. The inputs from the grid may start anywhere and use unaligned loads.
    alignas(16) uint32_t acc[CHUNK];
    for (int32_t y = 0; y < rows; ++y) {
        const unsigned char *line = in + ptrdiff_t(y) * in_row;
        unsigned char *dst = out + ptrdiff_t(y) * out_row;
        for (int32_t i0 = 0; i0 < cols; i0 += CHUNK) {
            const int32_t m = std::min(CHUNK, cols - i0);
            for (int32_t i = 0; i < m; ++i)
                acc[i] = centre[line[i0 + i]];
            // Distance d lies in group (d - 1) / 3, field (d - 1) % 3: distance 5 is group 1 and a
            // shift of 10. One distance is added across the whole chunk before the next.
            for (int32_t d = 1; d <= reach; ++d) {
                const int32_t shift = 10 * ((d - 1) % 3);
                const uint32_t *mid = words.data() + size_t((d - 1) / 3) * grid_words +
                                      ptrdiff_t(y + row_pad) * grid_cols + col_pad + i0;
                const uint32_t *right = mid + ptrdiff_t(d) * tap;
                const uint32_t *left = mid - ptrdiff_t(d) * tap;
                int32_t i = 0;
#if defined(__SSE2__)
                const __m128i field = _mm_set1_epi32(0x3ff);
                const __m128i count = _mm_cvtsi32_si128(shift);
                for (; i + 4 <= m; i += 4) {
                    const __m128i r = _mm_srl_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(right + i)), count);
                    const __m128i l = _mm_srl_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(left + i)), count);
                    const __m128i sum = _mm_add_epi32(_mm_and_si128(r, field), _mm_and_si128(l, field));
                    __m128i *a = reinterpret_cast<__m128i *>(acc + i);
                    _mm_store_si128(a, _mm_add_epi32(_mm_load_si128(a), sum));
                }
#endif
                for (; i < m; ++i)
                    acc[i] += ((right[i] >> shift) & 0x3ffu) + ((left[i] >> shift) & 0x3ffu);
            }
            int32_t i = 0;
#if defined(__SSE2__)
            // Every sum is below 2^15, so the signed packing keeps it and
            // the unsigned one clamps to 255.
            for (; i + 8 <= m; i += 8) {
                const __m128i lo = _mm_srli_epi32(_mm_load_si128(reinterpret_cast<const __m128i *>(acc + i)), 2);
                const __m128i hi = _mm_srli_epi32(_mm_load_si128(reinterpret_cast<const __m128i *>(acc + i + 4)), 2);
                const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(lo, hi), _mm_setzero_si128());
                _mm_storel_epi64(reinterpret_cast<__m128i *>(dst + i0 + i), bytes);
            }
#endif
            // Finishes what the vector loop leaves, or the whole chunk without SSE2, with the same
            // shift and limit.
            for (; i < m; ++i)
                dst[i0 + i] = uint8_t(std::min<uint32_t>(acc[i] >> 2, 255u));
        }
    }
}

void CONVOLUTION::speedBoxBySpans(const unsigned char *ext, int32_t ext_row_bytes, unsigned char *out,
                                  const BBOX &out_box) const
{
    const int32_t bpp = bytesPerPixel;
    const int32_t reach = speedReach;
    const int32_t rows = out_box.bottom - out_box.top + 1;
    const int32_t width = out_box.right - out_box.left + 1;
    thread_local std::vector<unsigned char> middle;
    // The intermediate keeps the full width of the neighbourhood, because the row pass reads
    // `reach` pixels on either side of the box.
    middle.resize(size_t(ext_row_bytes) * size_t(rows));
    // Down the columns in strips, so that a strip's words stay in cache,
    // then along the rows a few at a time.
    constexpr int32_t STRIP = 512;
    const unsigned char *first = ext + ptrdiff_t(reach) * ext_row_bytes;
    // `first` is the row of the first output, with `reach` rows above it. A strip counts bytes,
    // not pixels; that is harmless going down, since every byte meets the same channel in the rows
    // above and below. The step is unused in this direction.
    for (int32_t c = 0; c < ext_row_bytes; c += STRIP)
        speedSpans(first + c, ext_row_bytes, middle.data() + c, ext_row_bytes, std::min(STRIP, ext_row_bytes - c),
                   rows, true, 0);
    constexpr int32_t BAND = 4;
    for (int32_t y = 0; y < rows; y += BAND)
        speedSpans(middle.data() + ptrdiff_t(y) * ext_row_bytes + ptrdiff_t(reach) * bpp, ext_row_bytes,
                   out + ptrdiff_t(y) * width * bpp, ptrdiff_t(width) * bpp, width * bpp, std::min(BAND, rows - y),
                   false, bpp);
}

void CONVOLUTION::speedBoxMultiply(const unsigned char *ext, int32_t ext_row_bytes, unsigned char *out,
                                const BBOX &out_box) const
{
#if defined(__x86_64__)
    const int32_t bpp = bytesPerPixel;
    const int32_t reach = speedReach;
    const int32_t rows = out_box.bottom - out_box.top + 1;
    const int32_t width = out_box.right - out_box.left + 1;
    thread_local std::vector<unsigned char> middle;
    middle.resize(size_t(ext_row_bytes) * size_t(rows));
    // Both forms give the same bytes; the 16-bit lanes handle 32 bytes a step against 16.
    if (wordFits && wordLanes) {
        // The column pass treats a row as plain bytes, with a whole row as the tap distance, and
        // covers the side margins too. The row pass then starts `reach` pixels in and uses the
        // pixel size as its tap distance.
        wordPassAvx2(ext + ptrdiff_t(reach) * ext_row_bytes, ext_row_bytes, middle.data(), ext_row_bytes,
                     ext_row_bytes, rows, ext_row_bytes, wordForms, reach, wordCentreBalanced, speedTaps.data());
        wordPassAvx2(middle.data() + ptrdiff_t(reach) * bpp, ext_row_bytes, out, ptrdiff_t(width) * bpp, width * bpp,
                     rows, bpp, wordForms, reach, wordCentreBalanced, speedTaps.data());
        return;
    }
    const MULTIPLY_FORMS forms{multiplyPairs, multiplyShifts, reach, multiplyCentreBalanced};
    // Down the columns over whole rows of the neighbourhood, then along
    // the rows.
    multiplyPassAvx2(ext + ptrdiff_t(reach) * ext_row_bytes, ext_row_bytes, middle.data(), ext_row_bytes, ext_row_bytes,
                  rows, ext_row_bytes, forms, speedTaps.data());
    multiplyPassAvx2(middle.data() + ptrdiff_t(reach) * bpp, ext_row_bytes, out, ptrdiff_t(width) * bpp, width * bpp,
                  rows, bpp, forms, speedTaps.data());
#else
    speedBoxBySpans(ext, ext_row_bytes, out, out_box);
#endif
}

// The plain form of one pass for one pixel, which the faster walks reproduce. `in` is the centre
// pixel and `tap_step` the bytes to its neighbour, so the same code works down or across.
// `speedReach` neighbours must be readable on both sides.
void CONVOLUTION::speedPass(const unsigned char *in, ptrdiff_t tap_step, unsigned char *out, int32_t bpp) const
{
    const int32_t *taps = speedTaps.data();
    for (int32_t c = 0; c < bpp; ++c) {
        int32_t sum = taps[in[c]];
        for (int32_t d = 1; d <= speedReach; ++d) {
            const int32_t *t = taps + ptrdiff_t(d) * 256;
            sum += t[in[c + d * tap_step]] + t[in[c - d * tap_step]];
        }
        out[c] = uint8_t(std::min(sum >> 2, 255));
    }
}

void CONVOLUTION::_speedConvolution()
{
    CALL_GUARD guard;
    // Nothing is done without a store, an area or tables, or with a tile height of 0, which would
    // also keep the loop over the rows from advancing.
    const BBOX &t = attributeBox;
    if (store == nullptr || t.isEmpty() || speedTaps.empty() || tileHeight <= 0)
        return;
    // Boxes of a tile's height, as wide as keeps a box's neighbourhood
    // within about 2 MB (the column pass reads it down whole columns).
    const int32_t reach = speedReach;
    const int32_t width = t.right - t.left + 1;
    // With 4 bytes a pixel, a tile height of 64 and a reach of 10, a column takes 4 x 84 = 336
    // bytes. 2 MB then hold 6241 columns, 6221 of them output.
    const size_t column_bytes = size_t(bytesPerPixel) * size_t(tileHeight + 2 * reach);
    const int32_t most = int32_t(std::clamp<size_t>((size_t(2) << 20) / column_bytes, size_t(256 + 2 * reach),
                                                    size_t(width + 2 * reach))) -
                         2 * reach;
    // Both divisions round up, which spreads the width evenly instead of leaving a thin last box:
    // 10000 pixels at no more than 6221 make 2 boxes of 5000.
    const int32_t across = (width + most - 1) / most;
    const int32_t step = (width + across - 1) / across;
    std::vector<BBOX> boxes;
    try {
        // Box edges are inclusive, hence the - 1. The last box in each direction is cut at the
        // area's edge, so the boxes cover the area without overlapping.
        for (int32_t top = t.top; top <= t.bottom; top += tileHeight)
            for (int32_t left = t.left; left <= t.right; left += step)
                boxes.push_back(BBOX(top, left, std::min(t.right, left + step - 1), std::min(t.bottom, top + tileHeight - 1)));
    } catch (const std::bad_alloc &) {
        reportOutOfMemory(W_CONV_SPEED);
        return;
    }
    walkAreaBoxes(boxes, true,
                  [this](unsigned char *ext, int32_t ext_row_bytes, unsigned char *out, const BBOX &out_box) {
                      speedBox(ext, ext_row_bytes, out, out_box);
                      _finishSpeedBox(ext, ext_row_bytes, out, out_box);
                      return true;
                  },
                  W_CONV_SPEED);
}

// A hook called after `speedBox` with the same neighbourhood and the finished output, for a
// derived class that has to adjust the box. The base leaves the result as it is.
void CONVOLUTION::_finishSpeedBox(const unsigned char *, int32_t, unsigned char *, const BBOX &) const {}

// Convolves one box down and then across. `ext` must hold `speedReach` pixels around the box on
// all sides. The roads are tried from fastest to plainest and give the same bytes, so the choice
// affects speed alone.
void CONVOLUTION::speedBox(const unsigned char *ext, int32_t ext_row_bytes, unsigned char *out,
                           const BBOX &out_box) const
{
    if (multiplyFits && spanWalk && useAvx2()) {
        speedBoxMultiply(ext, ext_row_bytes, out, out_box);
        return;
    }
    if (speedPacked && spanWalk) {
        speedBoxBySpans(ext, ext_row_bytes, out, out_box);
        return;
    }
    const int32_t bpp = bytesPerPixel;
    const int32_t reach = speedReach;
    const int32_t rows = out_box.bottom - out_box.top + 1;
    const int32_t width = out_box.right - out_box.left + 1;
    const int32_t ext_width = width + 2 * reach;
    const int32_t ext_rows = rows + 2 * reach;
    const ptrdiff_t out_row_bytes = ptrdiff_t(width) * bpp;
    // The column pass's result: the box's rows at the neighbourhood's width.
    thread_local std::vector<unsigned char> middle;
    thread_local std::vector<unsigned char> line;
    thread_local std::vector<uint32_t> scratch;
    // The vertical results go into a buffer of their own, because the row pass still needs the
    // margins that `out` has no room for.
    middle.resize(size_t(ext_row_bytes) * size_t(rows));
    if (speedPacked) {
        // Down each column of each channel, then along each row.
        line.resize(size_t(std::max(ext_rows, ext_width)));
        // Room for both of `packedLine`'s scratch arrays in the longer direction; each call splits
        // it at its own length + 2.
        scratch.resize(2 * size_t(std::max(rows, width) + 2));
        for (int32_t x = 0; x < ext_width; ++x)
            for (int32_t c = 0; c < bpp; ++c) {
                const unsigned char *p = ext + ptrdiff_t(x) * bpp + c;
                for (int32_t i = 0; i < ext_rows; ++i)
                    line[size_t(i)] = p[ptrdiff_t(i) * ext_row_bytes];
                packedLine(line.data(), rows, middle.data() + ptrdiff_t(x) * bpp + c, ext_row_bytes,
                           scratch.data(), scratch.data() + rows + 2);
            }
        for (int32_t y = 0; y < rows; ++y) {
            const unsigned char *p = middle.data() + ptrdiff_t(y) * ext_row_bytes;
            unsigned char *row = out + ptrdiff_t(y) * out_row_bytes;
            for (int32_t c = 0; c < bpp; ++c) {
                for (int32_t i = 0; i < ext_width; ++i)
                    line[size_t(i)] = p[ptrdiff_t(i) * bpp + c];
                packedLine(line.data(), width, row + c, bpp, scratch.data(), scratch.data() + width + 2);
            }
        }
        return;
    }
    // The table walk, for tables whose fields could carry when packed. The margins at the left and
    // right are convolved vertically as well, since the second loop reads them.
    for (int32_t y = 0; y < rows; ++y) {
        const unsigned char *in = ext + ptrdiff_t(y + reach) * ext_row_bytes;
        unsigned char *row = middle.data() + ptrdiff_t(y) * ext_row_bytes;
        for (int32_t x = 0; x < ext_width; ++x)
            speedPass(in + ptrdiff_t(x) * bpp, ext_row_bytes, row + ptrdiff_t(x) * bpp, bpp);
    }
    for (int32_t y = 0; y < rows; ++y) {
        const unsigned char *in = middle.data() + ptrdiff_t(y) * ext_row_bytes + ptrdiff_t(reach) * bpp;
        unsigned char *row = out + ptrdiff_t(y) * out_row_bytes;
        for (int32_t x = 0; x < width; ++x)
            speedPass(in + ptrdiff_t(x) * bpp, bpp, row + ptrdiff_t(x) * bpp, bpp);
    }
}

// ---- Fixed kernels

FIXED_KERNEL_EFFECT::FIXED_KERNEL_EFFECT(const ImplConstr &args, int32_t own_type, const float *weights,
                                         int32_t side_length)
    : CONVOLUTION(args), ownType(own_type), kernel(weights), side(side_length)
{
    // If the base could not be built, the kernel is not set. The weights are held by pointer and
    // read again at each `initEffect`, so the caller's array must outlive the effect.
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    setFixedKernel();
    upgradeLevel(own_type, CONVOLUTION_BODY_END, 0);
}

// The window has to be set first, because `setKernel` takes the number of weights from
// `windowCount`. The centre of a side of 5 is (2, 2).
void FIXED_KERNEL_EFFECT::setFixedKernel()
{
    const LONG_POINT centre(side / 2, side / 2);
    setPixelMatrix(centre, side, side);
    setKernel(side, side, centre, kernel);
}

void FIXED_KERNEL_EFFECT::initEffect(PIX_STORE *bound, Otype type)
{
    CALL_GUARD guard;
    // The kernel in the form this run's road needs.
    setFixedKernel();
    // Setting the kernel again is needed for two reasons: `setupFlag` decides whether floats or
    // fixed-point weights are stored, and `endEffect` of an earlier run has dropped the
    // fixed-point ones. If that fails, the run is not started.
    if (!errorPending())
        CONVOLUTION::initEffect(bound, type);
}

// Effects of this class differ by `ownType`, so that is compared before the weights; otherwise two
// kinds without a fixed-point kernel would count as equal.
Boolean FIXED_KERNEL_EFFECT::isEquivalent(const EFFECT *other_effect_ptr)
{
    auto *other = dynamic_cast<const FIXED_KERNEL_EFFECT *>(other_effect_ptr);
    return other != nullptr && other->ownType == ownType ? CONVOLUTION::isEquivalent(other_effect_ptr) : FALSE;
}

bool FIXED_KERNEL_EFFECT::_convolveBlock(const unsigned char *ext, int32_t ext_row_bytes, unsigned char *out,
                                         const BBOX &out_box)
{
    // Too few float weights, for instance when the kernel was set for the other road, end the
    // block before a weight is read.
    const int32_t taps = side * side;
    if (floatKernel.size() < size_t(taps))
        return false;
    const int32_t bpp = bytesPerPixel;
    const int32_t rows = out_box.bottom - out_box.top + 1;
    const int32_t cols = out_box.right - out_box.left + 1;
    const ptrdiff_t centre = ptrdiff_t(side / 2) * ext_row_bytes + ptrdiff_t(side / 2) * bpp;
    int32_t done = 0;
#if defined(__x86_64__)
    // The vector walk handles four-byte pixels only. It answers how many columns it has finished,
    // from 0 up, and the loop below takes the rest of each row.
    if (bpp == 4 && useAvx2())
        done = convolveFixedAvx2(ext, ext_row_bytes, out, rows, cols, floatKernel.data(), side, kernelOption1 != FALSE);
#endif
    for (int32_t y = 0; y < rows; ++y)
        for (int32_t x = done; x < cols; ++x) {
            const unsigned char *p = ext + ptrdiff_t(y) * ext_row_bytes + ptrdiff_t(x) * bpp;
            unsigned char *o = out + (ptrdiff_t(y) * cols + x) * bpp;
            // Alpha follows the same rule as on the vector road: convolved and held to 0 .. 255,
            // or copied from the pixel under the centre.
            if (kernelOption1) {
                float alpha = 0.0f;
                for (int32_t r = 0; r < side; ++r)
                    for (int32_t s = 0; s < side; ++s)
                        alpha += float(p[ptrdiff_t(r) * ext_row_bytes + s * bpp]) * floatKernel[size_t(r * side + s)];
                o[0] = alpha < 0.0f ? 0 : alpha > 255.0f ? 255 : uint8_t(alpha);
            } else {
                o[0] = p[centre];
            }
            _convolvePixel(p, ext_row_bytes, o);
            // Done last, as it needs both the alpha and the colours `_convolvePixel` has written.
            // A sharpened colour of 180 over an alpha of 128 is stored as 128.
            for (int32_t k = 1; k < bpp; ++k)
                o[k] = std::min(o[k], o[0]);
        }
    return true;
}
