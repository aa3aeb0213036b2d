#include "effects/average.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "kernels/vector_paths.h"

namespace {

const char W_AVERAGE_CONSTRUCT[] = "AVERAGE_EFFECT::AVERAGE_EFFECT( ImplConstr )";

PERS_TYPE_REGISTRAR averageEffectRegistrar(AVERAGE_EFFECT_TYPE, buildPersObject<AVERAGE_EFFECT>);
PERS_TYPE_REGISTRAR averageOpRegistrar(AVERAGE_OP_TYPE, buildPersObject<AVERAGE_OP>);

} // namespace

AVERAGE_EFFECT::AVERAGE_EFFECT(const ImplConstr &args) : NEIGHBOR_EFFECT(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    upgradeLevel(AVERAGE_EFFECT_TYPE, NEIGHBOR_EFFECT_BODY_END, 0);
    blockAtOnce = TRUE;
    separateTiles = TRUE;
    if (!errorPending() && file != nullptr)
        checkNeighborRecord(W_AVERAGE_CONSTRUCT);
}

namespace {

// A multiplier below 2^16 and a shift with floor(s / n) = (s x m) >> (16 +
// shift) for every s in 0 .. 255 n, as a 16-bit high multiply and a shift
// give it; the largest shift that keeps m below 2^16 is the most exact,
// and every s is checked.  False when it does not serve.
bool fitSmallDivider(int32_t n, uint16_t *multiplier, int32_t *shift)
{
    if (n < 2 || n > 257)
        return false;
    for (int32_t sh = 15; sh >= 0; --sh) {
        const uint64_t m = ((uint64_t(1) << (16 + sh)) + uint64_t(n) - 1) / uint64_t(n);
        if (m > 0xFFFF)
            continue;
        for (uint64_t s = 0; s <= uint64_t(255 * n); ++s)
            if (((s * m) >> (16 + sh)) != s / uint64_t(n))
                return false;
        *multiplier = uint16_t(m);
        *shift = sh;
        return true;
    }
    return false;
}

} // namespace

void AVERAGE_EFFECT::initEffect(PIX_STORE *bound, Otype type)
{
    CALL_GUARD guard;
    NEIGHBOR_EFFECT::initEffect(bound, type);
    directFits = false;
    if (errorPending() || directSums == FALSE || windowWidth > AVERAGE_DIRECT_SIDE ||
        windowHeight > AVERAGE_DIRECT_SIDE)
        return;
    directFits = fitSmallDivider(windowWidth * windowHeight, &directMultiplier, &directShift);
}

void AVERAGE_EFFECT::duplicate(EFFECT **dup_effect_ptr_ptr)
{
    duplicateInto<AVERAGE_EFFECT>(this, dup_effect_ptr_ptr, "AVERAGE_EFFECT::duplicate( EFFECT **dup_effect_ptr_ptr )");
}

Boolean AVERAGE_EFFECT::isEquivalent(const EFFECT *other_effect_ptr)
{
    auto *other = dynamic_cast<const AVERAGE_EFFECT *>(other_effect_ptr);
    return other != nullptr && other->viewType() == AVERAGE_EFFECT_TYPE &&
                   other->viewWindowSize() == viewWindowSize()
               ? TRUE
               : FALSE;
}

void AVERAGE_EFFECT::_computePixel()
{
    const int32_t bpp = bytesPerPixel;
    std::fill(pixelOut.begin(), pixelOut.end(), 0);
    const int32_t *hot = window.data() + ptrdiff_t(hotspot.x * windowHeight + hotspot.y) * bpp;
    const int32_t a = hot[0];
    if (a == 0)
        return;
    pixelOut[0] = a;
    int64_t sums[8] = {};
    int64_t n = 0;
    for (int32_t i = 0; i < windowCount; ++i) {
        const int32_t *p = window.data() + ptrdiff_t(i) * bpp;
        if (p[0] == 0)
            continue;
        ++n;
        for (int32_t c = 1; c < bpp; ++c)
            sums[c] += p[c];
    }
    for (int32_t c = 1; c < bpp; ++c)
        pixelOut[size_t(c)] = int32_t(sums[c] / n * a / 255);
}

namespace {

// Exact running sums over a tile's neighbourhood (rows `ext_cols` pixels
// of BPP bytes): per column the sums of the opaque pixels of the window's
// rows and their count, moved down a row at a time; along each output row
// a running total of the window's columns.  Each output pixel costs the
// same whatever the window.  Sums stay below 2^28: at most 1023 x 1023 x
// 255.
template <int BPP>
void averageBlock(const unsigned char *ext, unsigned char *out, int32_t cols, int32_t rows, int32_t w, int32_t h,
                  ptrdiff_t hot)
{
    const int32_t ext_cols = cols + w - 1;
    const ptrdiff_t ext_row_bytes = ptrdiff_t(ext_cols) * BPP;
    // Column x: BPP sums, then the count.
    constexpr int32_t STRIDE = BPP + 1;
    std::vector<int32_t> columns(size_t(ext_cols) * STRIDE, 0);
    auto add_row = [&](const unsigned char *row, int32_t sign) {
        int32_t *col = columns.data();
        for (int32_t x = 0; x < ext_cols; ++x, row += BPP, col += STRIDE) {
            if (row[0] == 0) continue;
            for (int32_t c = 0; c < BPP; ++c) col[c] += sign * int32_t(row[c]);
            col[BPP] += sign;
        }
    };
    for (int32_t k = 0; k < h; ++k) add_row(ext + ptrdiff_t(k) * ext_row_bytes, 1);
    for (int32_t r = 0; r < rows; ++r) {
        if (r > 0) {
            add_row(ext + ptrdiff_t(r - 1) * ext_row_bytes, -1);
            add_row(ext + ptrdiff_t(r + h - 1) * ext_row_bytes, 1);
        }
        int32_t total[STRIDE] = {};
        for (int32_t x = 0; x < w; ++x)
            for (int32_t c = 0; c < STRIDE; ++c) total[c] += columns[size_t(x) * STRIDE + size_t(c)];
        unsigned char *o = out + ptrdiff_t(r) * cols * BPP;
        const unsigned char *source = ext + ptrdiff_t(r) * ext_row_bytes + hot;
        int32_t last_count = 0;
        uint64_t multiplier = 0;
        int32_t shift = 0;
        for (int32_t i = 0; i < cols; ++i, o += BPP, source += BPP) {
            const int32_t count = total[BPP];
            if (count > 0) {
                if (count != last_count) {
                    // Division by the count as a multiply and shift, exact
                    // for every sum below 2^28: the multiplier rounded up
                    // with 28 bits more than the count has.
                    last_count = count;
                    shift = 28 + (32 - __builtin_clz(uint32_t(count)));
                    multiplier = ((uint64_t(1) << shift) + uint64_t(count) - 1) / uint64_t(count);
                }
                for (int32_t c = 0; c < BPP; ++c)
                    o[c] = uint8_t((uint64_t(uint32_t(total[c])) * multiplier) >> shift);
            } else {
                std::memcpy(o, source, size_t(BPP));
            }
            if (i + 1 == cols) break;
            const int32_t *enter = columns.data() + size_t(i + w) * STRIDE;
            const int32_t *leave = columns.data() + size_t(i) * STRIDE;
            for (int32_t c = 0; c < STRIDE; ++c) total[c] += enter[c] - leave[c];
        }
    }
}

#if defined(__SSE2__)
// The four-byte block of `averageBlock` with the same sums, four bytes of
// a pixel in the lanes of one vector: the column sums of a row move by
// four pixels at a time (a pixel of alpha 0 masked to nothing, its count
// lane to 0), and the division by the count is a multiply of two lanes at
// a time by the same multiplier, exact below 2^28 as there.
void averageBlockFour(const unsigned char *ext, unsigned char *out, int32_t cols, int32_t rows, int32_t w, int32_t h,
                      ptrdiff_t hot)
{
    const int32_t ext_cols = cols + w - 1;
    const ptrdiff_t ext_row_bytes = ptrdiff_t(ext_cols) * 4;
    // Four sums a column, and the columns' counts apart.
    std::vector<int32_t> sum_lanes(size_t(ext_cols) * 4, 0);
    const auto sum_at = [&](int32_t x) { return reinterpret_cast<__m128i *>(sum_lanes.data() + ptrdiff_t(x) * 4); };
    std::vector<int32_t> counts(size_t(ext_cols) + 3, 0);
    const __m128i alpha_byte = _mm_set1_epi32(0xFF);
    const __m128i zero = _mm_setzero_si128();
    // One row in (sign 1) or out (-1).
    auto move_row = [&](const unsigned char *row, bool in) {
        int32_t x = 0;
        for (; x + 4 <= ext_cols; x += 4) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(row + ptrdiff_t(x) * 4));
            const __m128i clear = _mm_cmpeq_epi32(_mm_and_si128(v, alpha_byte), zero);
            const __m128i kept = _mm_andnot_si128(clear, v);
            const __m128i lo = _mm_unpacklo_epi8(kept, zero);
            const __m128i hi = _mm_unpackhi_epi8(kept, zero);
            const __m128i p[4] = {_mm_unpacklo_epi16(lo, zero), _mm_unpackhi_epi16(lo, zero),
                                  _mm_unpacklo_epi16(hi, zero), _mm_unpackhi_epi16(hi, zero)};
            __m128i *col = sum_at(x);
            __m128i *count = reinterpret_cast<__m128i *>(counts.data() + x);
            // clear is -1 where the pixel does not count: 1 + clear is its count.
            const __m128i ones = _mm_add_epi32(_mm_set1_epi32(1), clear);
            if (in) {
                for (int32_t k = 0; k < 4; ++k)
                    _mm_storeu_si128(col + k, _mm_add_epi32(_mm_loadu_si128(col + k), p[k]));
                _mm_storeu_si128(count, _mm_add_epi32(_mm_loadu_si128(count), ones));
            } else {
                for (int32_t k = 0; k < 4; ++k)
                    _mm_storeu_si128(col + k, _mm_sub_epi32(_mm_loadu_si128(col + k), p[k]));
                _mm_storeu_si128(count, _mm_sub_epi32(_mm_loadu_si128(count), ones));
            }
        }
        for (; x < ext_cols; ++x) {
            const unsigned char *px = row + ptrdiff_t(x) * 4;
            if (px[0] == 0)
                continue;
            const __m128i p = _mm_unpacklo_epi16(
                _mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(uint32_t(px[0]) | uint32_t(px[1]) << 8 |
                                                            uint32_t(px[2]) << 16 | uint32_t(px[3]) << 24)),
                                  zero),
                zero);
            const __m128i old = _mm_loadu_si128(sum_at(x));
            _mm_storeu_si128(sum_at(x), in ? _mm_add_epi32(old, p) : _mm_sub_epi32(old, p));
            counts[size_t(x)] += in ? 1 : -1;
        }
    };
    for (int32_t k = 0; k < h; ++k)
        move_row(ext + ptrdiff_t(k) * ext_row_bytes, true);
    const __m128i low_halves = _mm_set_epi32(0, -1, 0, -1);
    for (int32_t r = 0; r < rows; ++r) {
        if (r > 0) {
            move_row(ext + ptrdiff_t(r - 1) * ext_row_bytes, false);
            move_row(ext + ptrdiff_t(r + h - 1) * ext_row_bytes, true);
        }
        __m128i total = _mm_setzero_si128();
        int32_t count = 0;
        for (int32_t x = 0; x < w; ++x) {
            total = _mm_add_epi32(total, _mm_loadu_si128(sum_at(x)));
            count += counts[size_t(x)];
        }
        unsigned char *o = out + ptrdiff_t(r) * cols * 4;
        const unsigned char *source = ext + ptrdiff_t(r) * ext_row_bytes + hot;
        int32_t last_count = 0;
        __m128i multiplier = _mm_setzero_si128();
        __m128i shift = _mm_setzero_si128();
        for (int32_t i = 0; i < cols; ++i, o += 4, source += 4) {
            if (count > 0) {
                if (count != last_count) {
                    last_count = count;
                    const int32_t bits = 28 + (32 - __builtin_clz(uint32_t(count)));
                    const uint64_t m = ((uint64_t(1) << bits) + uint64_t(count) - 1) / uint64_t(count);
                    multiplier = _mm_set1_epi32(int32_t(uint32_t(m)));
                    shift = _mm_cvtsi32_si128(bits);
                }
                const __m128i even = _mm_srl_epi64(_mm_mul_epu32(total, multiplier), shift);
                const __m128i odd = _mm_srl_epi64(_mm_mul_epu32(_mm_srli_epi64(total, 32), multiplier), shift);
                const __m128i q = _mm_or_si128(_mm_and_si128(even, low_halves), _mm_slli_epi64(odd, 32));
                const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(q, zero), zero);
                const uint32_t word = uint32_t(_mm_cvtsi128_si32(bytes));
                std::memcpy(o, &word, 4);
            } else {
                std::memcpy(o, source, 4);
            }
            if (i + 1 == cols)
                break;
            total = _mm_add_epi32(total, _mm_sub_epi32(_mm_loadu_si128(sum_at(i + w)), _mm_loadu_si128(sum_at(i))));
            count += counts[size_t(i + w)] - counts[size_t(i)];
        }
    }
}

// Whether no pixel of the neighbourhood (`count` pixels of `bpp` bytes,
// alpha first) is transparent: then every window counts all its pixels.
bool noTransparentPixel(const unsigned char *pixels, size_t count, int32_t bpp)
{
    size_t i = 0;
    if (bpp == 4) {
        const __m128i zero = _mm_setzero_si128();
        for (; i + 4 <= count; i += 4) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(pixels + i * 4));
            if ((_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)) & 0x1111) != 0)
                return false;
        }
    }
    for (; i < count; ++i)
        if (pixels[i * size_t(bpp)] == 0)
            return false;
    return true;
}

// `averageBlock` over a neighbourhood with no transparent pixel, where
// each output byte is the window's sum of that byte divided by w x h:
// per output row the sums down the window's rows of every byte, 16 at a
// time in 16-bit lanes, then along the row the sums of w of those a pixel
// apart, divided by a high multiply and a shift exact for every such sum
// (`fitSmallDivider`).  Sums stay below 2^16: at most 25 x 255.  SIDE is
// the window's side when both are known at compile time, else 0.
template <int SIDE>
void averageBlockDirect(const unsigned char *ext, unsigned char *out, int32_t cols, int32_t rows, int32_t w,
                        int32_t h, int32_t bpp, uint16_t multiplier, int32_t shift)
{
    if (SIDE > 0) {
        w = SIDE;
        h = SIDE;
    }
    const int32_t ext_bytes = (cols + w - 1) * bpp;
    const int32_t out_bytes = cols * bpp;
    thread_local std::vector<uint16_t> column;
    column.resize(size_t(ext_bytes));
    const __m128i zero = _mm_setzero_si128();
    const __m128i m = _mm_set1_epi16(int16_t(multiplier));
    const __m128i count = _mm_cvtsi32_si128(shift);
    const uint32_t total_shift = uint32_t(16 + shift);
    uint16_t *sums = column.data();
    for (int32_t r = 0; r < rows; ++r) {
        const unsigned char *top = ext + ptrdiff_t(r) * ext_bytes;
        int32_t i = 0;
        for (; i + 16 <= ext_bytes; i += 16) {
            __m128i lo = zero, hi = zero;
            for (int32_t k = 0; k < h; ++k) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(top + ptrdiff_t(k) * ext_bytes + i));
                lo = _mm_add_epi16(lo, _mm_unpacklo_epi8(v, zero));
                hi = _mm_add_epi16(hi, _mm_unpackhi_epi8(v, zero));
            }
            _mm_storeu_si128(reinterpret_cast<__m128i *>(sums + i), lo);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(sums + i + 8), hi);
        }
        for (; i < ext_bytes; ++i) {
            uint32_t s = 0;
            for (int32_t k = 0; k < h; ++k)
                s += top[ptrdiff_t(k) * ext_bytes + i];
            sums[i] = uint16_t(s);
        }
        unsigned char *o = out + ptrdiff_t(r) * out_bytes;
        int32_t j = 0;
        for (; j + 16 <= out_bytes; j += 16) {
            __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(sums + j));
            __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(sums + j + 8));
            for (int32_t k = 1; k < w; ++k) {
                a = _mm_add_epi16(a, _mm_loadu_si128(reinterpret_cast<const __m128i *>(sums + j + k * bpp)));
                b = _mm_add_epi16(b, _mm_loadu_si128(reinterpret_cast<const __m128i *>(sums + j + 8 + k * bpp)));
            }
            a = _mm_srl_epi16(_mm_mulhi_epu16(a, m), count);
            b = _mm_srl_epi16(_mm_mulhi_epu16(b, m), count);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(o + j), _mm_packus_epi16(a, b));
        }
        for (; j < out_bytes; ++j) {
            uint32_t s = 0;
            for (int32_t k = 0; k < w; ++k)
                s += sums[j + k * bpp];
            o[j] = uint8_t((s * uint32_t(multiplier)) >> total_shift);
        }
    }
}
#endif

} // namespace

void AVERAGE_EFFECT::_applyToBlock(const unsigned char *ext, unsigned char *out, const BBOX &out_box)
{
    const int32_t cols = out_box.right - out_box.left + 1;
    const int32_t rows = out_box.bottom - out_box.top + 1;
    const ptrdiff_t ext_row_bytes = ptrdiff_t(cols + windowWidth - 1) * bytesPerPixel;
    const ptrdiff_t hot = ptrdiff_t(hotspot.y) * ext_row_bytes + ptrdiff_t(hotspot.x) * bytesPerPixel;
#if defined(__SSE2__)
    if (directFits && useVectorPaths() &&
        noTransparentPixel(ext, size_t(cols + windowWidth - 1) * size_t(rows + windowHeight - 1), bytesPerPixel)) {
        if (windowWidth == 3 && windowHeight == 3)
            averageBlockDirect<3>(ext, out, cols, rows, 3, 3, bytesPerPixel, directMultiplier, directShift);
        else
            averageBlockDirect<0>(ext, out, cols, rows, windowWidth, windowHeight, bytesPerPixel, directMultiplier,
                                  directShift);
        return;
    }
#endif
    switch (bytesPerPixel) {
    case 1: averageBlock<1>(ext, out, cols, rows, windowWidth, windowHeight, hot); break;
    case 2: averageBlock<2>(ext, out, cols, rows, windowWidth, windowHeight, hot); break;
    case 4:
#if defined(__SSE2__)
        if (useVectorPaths()) {
            averageBlockFour(ext, out, cols, rows, windowWidth, windowHeight, hot);
            break;
        }
#endif
        averageBlock<4>(ext, out, cols, rows, windowWidth, windowHeight, hot);
        break;
    case 5: averageBlock<5>(ext, out, cols, rows, windowWidth, windowHeight, hot); break;
    default: break;
    }
}

AVERAGE_OP::AVERAGE_OP() : EFFECT_OP_OF(1, newArgs())
{
    if (AVERAGE_EFFECT *effect = viewOwnEffect())
        effect->setWindowSize(3);
}

void AVERAGE_OP::setWindowSize(int32_t size)
{
    if (AVERAGE_EFFECT *effect = viewOwnEffect())
        effect->setWindowSize(size);
}

void AVERAGE_OP::viewAttributes(GEOM_INTERP **interp_ptr, int32_t *size_ptr) const
{
    *interp_ptr = viewInterp();
    AVERAGE_EFFECT *effect = viewOwnEffect();
    *size_ptr = effect != nullptr ? effect->viewWindowSize() : 0;
}

void AVERAGE_OP::scale(float x_factor, float y_factor, const FLOAT_POINT &anchor)
{
    CALL_GUARD guard;
    EFFECT_OP_OF::scale(x_factor, y_factor, anchor);
    AVERAGE_EFFECT *effect = viewOwnEffect();
    if (errorPending() || effect == nullptr)
        return;
    const double size = double(effect->viewWindowSize()) * double(windowScaleFactor(x_factor, y_factor)) + 0.5;
    effect->setWindowSize(int32_t(std::clamp(size, 0.0, double(NEIGHBOR_WINDOW_LIMIT))));
}
