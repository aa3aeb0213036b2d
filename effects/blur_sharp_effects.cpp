/*
 * Blurs and sharpens blocks of pixels through a 3 x 3 window, and holds the kernels of the 3 x 3
 * and 5 x 5 effects. For a blur, initEffect prepares integer tables that fit the scale, and
 * _convolveBlock then sends each block to the blur or the sharpen. Four-byte pixels go through
 * vector row functions that take four pixels a step, and a plain walk finishes the row; both roads
 * must give the same bytes, so a change of arithmetic belongs in both. The tables also carry
 * state: an empty centreTable means no blur is ready, an empty cornerTable means level 1.
 */
#include "effects/blur_sharp_effects.h"

#include <algorithm>
#include <cstddef>
#include <cmath>
#include <new>

#include <emmintrin.h>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "kernels/vector_paths.h"

namespace {

const char W_BLUR3_INIT[] = "BLUR_3X3_EFFECT::initEffect( PIX_STORE *, Otype )";

// Each registrar ties a stored type number to the builder of its class.
PERS_TYPE_REGISTRAR blur3Registrar(BLUR_3X3_EFFECT_TYPE, buildPersObject<BLUR_3X3_EFFECT>);
PERS_TYPE_REGISTRAR blur5Registrar(BLUR_5X5_EFFECT_TYPE, buildPersObject<BLUR_5X5_EFFECT>);
PERS_TYPE_REGISTRAR sharp3Registrar(SHARP_3X3_EFFECT_TYPE, buildPersObject<SHARP_3X3_EFFECT>);
PERS_TYPE_REGISTRAR sharp5Registrar(SHARP_5X5_EFFECT_TYPE, buildPersObject<SHARP_5X5_EFFECT>);

const LONG_POINT CENTRE_3X3(1, 1);

// The nine window pixels of a 3 x 3 window, from its top-left.
struct WINDOW_3X3 {
    // p is the window's top-left byte, not its centre; b is the step to the next pixel and l the
    // step to the next row, both in bytes. With b = 4 and l = 40 the centre starts at p[44] and
    // the bottom right at p[88].
    const unsigned char *p;
    ptrdiff_t b;
    ptrdiff_t l;
    // In all nine accessors k is the byte within the pixel, 0 being alpha. They answer int32_t so
    // that sums and negative sharpen results do not wrap in a byte.
    int32_t tl(int32_t k) const { return p[k]; }
    int32_t t(int32_t k) const { return p[b + k]; }
    int32_t tr(int32_t k) const { return p[2 * b + k]; }
    int32_t le(int32_t k) const { return p[l + k]; }
    int32_t c(int32_t k) const { return p[l + b + k]; }
    int32_t r(int32_t k) const { return p[l + 2 * b + k]; }
    int32_t bl(int32_t k) const { return p[2 * l + k]; }
    int32_t bo(int32_t k) const { return p[2 * l + b + k]; }
    int32_t br(int32_t k) const { return p[2 * l + 2 * b + k]; }
};

// Walks every output pixel of a box with its window's top-left.
template <class PIXEL_STEP>
void eachOutputPixel(const unsigned char *ext, int32_t ext_row_bytes, unsigned char *out, const BBOX &box,
                     int32_t bpp, PIXEL_STEP step)
{
    // The box includes its right and bottom edges, hence the + 1.
    const int32_t rows = box.bottom - box.top + 1;
    const int32_t cols = box.right - box.left + 1;
    for (int32_t y = 0; y < rows; ++y) {
        // The window of output pixel (x, y) starts at source pixel (x, y), so its centre lies one
        // pixel further right and down. The source must therefore hold two more columns and two
        // more rows than the box, while output rows are packed at cols x bpp bytes.
        const unsigned char *row = ext + ptrdiff_t(y) * ext_row_bytes;
        unsigned char *o = out + ptrdiff_t(y) * cols * bpp;
        for (int32_t x = 0; x < cols; ++x)
            step(row + ptrdiff_t(x) * bpp, o + ptrdiff_t(x) * bpp);
    }
}

// Eight of the 16 bytes at p in 16-bit lanes: the low eight or the high.
inline __m128i lanes(const unsigned char *p, bool high)
{
    // Loads all 16 bytes whichever half is asked for, so all of them must be readable.
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    return high ? _mm_unpackhi_epi8(v, _mm_setzero_si128()) : _mm_unpacklo_epi8(v, _mm_setzero_si128());
}

// The sharpen of four-byte pixels, 16 bytes (four pixels) at a time in
// 16-bit lanes: 2c - edges / 4 (level 1) or 3c - (edges + corners) / 4,
// held to 0..255 by the saturating pack (which is the step's own rule: below
// 1 gives 0, above 254 gives 255), then each colour held to its alpha.
// Answers how many bytes of the row it wrote.
int32_t sharpenFourByteRow(const unsigned char *top, ptrdiff_t ext_row_bytes, unsigned char *o, int32_t bytes,
                           bool level1)
{
    const unsigned char *mid = top + ext_row_bytes;
    const unsigned char *low = mid + ext_row_bytes;
    int32_t i = 0;
    // The furthest load, at i + 8, ends at most 8 bytes past `bytes`, which is just the two extra
    // pixels of a source row. A remainder under 16 bytes is left to the caller.
    for (; i + 16 <= bytes; i += 16) {
        __m128i half[2];
        for (int32_t h = 0; h < 2; ++h) {
            const bool high = h == 1;
            // Offset 4 is one pixel to the right: with the window's left column at i, the centre
            // column is at i + 4 and the right one at i + 8.
            const __m128i c = lanes(mid + i + 4, high);
            __m128i around = _mm_add_epi16(_mm_add_epi16(lanes(top + i + 4, high), lanes(mid + i, high)),
                                           _mm_add_epi16(lanes(mid + i + 8, high), lanes(low + i + 4, high)));
            __m128i v;
            if (level1) {
                // The lanes hold signed values here: level 1 runs from -255 to 510, level 2 from
                // -510 to 765. The neighbours' sum is never negative, so the logical shift equals
                // the plain walk's >> 2.
                v = _mm_sub_epi16(_mm_add_epi16(c, c), _mm_srli_epi16(around, 2));
            } else {
                around = _mm_add_epi16(around, _mm_add_epi16(_mm_add_epi16(lanes(top + i, high), lanes(top + i + 8, high)),
                                                             _mm_add_epi16(lanes(low + i, high), lanes(low + i + 8, high))));
                v = _mm_sub_epi16(_mm_add_epi16(_mm_add_epi16(c, c), c), _mm_srli_epi16(around, 2));
            }
            half[h] = v;
        }
        // The pack reads its lanes as signed, so a negative result becomes 0 instead of wrapping
        // to a bright value.
        const __m128i v = _mm_packus_epi16(half[0], half[1]);
        // Each pixel's alpha (its first byte) over its four bytes.
        __m128i alpha = _mm_and_si128(v, _mm_set1_epi32(0xff));
        // Two doublings copy the alpha over its pixel: 0x00000080 becomes 0x00008080, then
        // 0x80808080.
        alpha = _mm_or_si128(alpha, _mm_slli_epi32(alpha, 8));
        alpha = _mm_or_si128(alpha, _mm_slli_epi32(alpha, 16));
        // The alpha used is the sharpened one, as in the plain walk. The alpha byte is compared
        // with itself and stays unchanged.
        _mm_storeu_si128(reinterpret_cast<__m128i *>(o + i), _mm_min_epu8(v, alpha));
    }
    // A multiple of 16, so the caller can divide it by 4 to get whole pixels.
    return i;
}

// The level-1 blur of four-byte pixels, 16 bytes (four pixels) at a time
// in 16-bit lanes: (c M + edges) >> shift, M = 2^shift - 4, which is the
// centre table's entry plus the edges, at most 255 x 2^shift and so within
// the lanes for a shift up to 8 (the caller keeps larger shifts off this
// road).  Answers how many bytes of the row it wrote.
int32_t blurFourByteRow(const unsigned char *top, ptrdiff_t ext_row_bytes, unsigned char *o, int32_t bytes,
                        int32_t shift)
{
    // A shift of 3 gives a centre weight of 4, a shift of 8 one of 252. Centre and four edges
    // together weigh 2^shift, so a flat area keeps its level.
    const __m128i centre_weight = _mm_set1_epi16(int16_t((1 << shift) - 4));
    const __m128i count = _mm_cvtsi32_si128(shift);
    const unsigned char *mid = top + ext_row_bytes;
    const unsigned char *low = mid + ext_row_bytes;
    int32_t i = 0;
    for (; i + 16 <= bytes; i += 16) {
        __m128i half[2];
        for (int32_t h = 0; h < 2; ++h) {
            const bool high = h == 1;
            const __m128i around = _mm_add_epi16(_mm_add_epi16(lanes(top + i + 4, high), lanes(mid + i, high)),
                                                 _mm_add_epi16(lanes(mid + i + 8, high), lanes(low + i + 4, high)));
            // The sum can reach 65280 and so set a lane's top bit; the shift must be the logical
            // one, as an arithmetic shift would take such a sum for a negative number.
            half[h] = _mm_srl_epi16(_mm_add_epi16(_mm_mullo_epi16(lanes(mid + i + 4, high), centre_weight), around),
                                    count);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i *>(o + i), _mm_packus_epi16(half[0], half[1]));
    }
    return i;
}

#if defined(__x86_64__)
// Compiled for AVX2 whatever the rest of the build targets, like the other functions with this
// attribute, so it may run only after useAvx2() has said yes.
__attribute__((target("avx2"))) inline __m256i sixteenWords(const unsigned char *p)
{
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)));
}

// Eight table entries i x weight x 2^20, truncated, as the tables are
// built: the product in double precision is exact (a float weight times a
// sum of at most 1020), and so is the scaling by 2^20.
__attribute__((target("avx2"))) inline __m256i weightedEntries(__m128i sums, __m256d weight)
{
    // Doubles fit only four to a vector, so the eight sums are widened and then weighted in two
    // halves.
    const __m256i wide = _mm256_cvtepu16_epi32(sums);
    const __m256d scale = _mm256_set1_pd(1048576.0);
    // Truncates towards zero, as the int32_t cast in buildBlurTables does; a rounding conversion
    // would give entries that differ from the tables.
    const __m128i low = _mm256_cvttpd_epi32(
        _mm256_mul_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(wide)), weight), scale));
    const __m128i high = _mm256_cvttpd_epi32(
        _mm256_mul_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(wide, 1)), weight), scale));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

// The tables' sum of eight bytes: corner, centre and edge entries of the
// bytes' sums and their centres, shifted by 20.
__attribute__((target("avx2"))) inline __m256i levelTwoEight(__m256d corner, int32_t centre, __m256d edge,
                                                           __m128i corners, __m128i c, __m128i edges)
{
    // The centre needs no floating point: its table entry is the byte times a whole factor, so an
    // integer multiply gives the same number.
    const __m256i sum = _mm256_add_epi32(
        _mm256_add_epi32(weightedEntries(corners, corner),
                         _mm256_mullo_epi32(_mm256_cvtepu16_epi32(c), _mm256_set1_epi32(centre))),
        weightedEntries(edges, edge));
    return _mm256_srli_epi32(sum, 20);
}

// The level-2 blur of four-byte pixels, 16 bytes (four pixels) a step: the
// same table entries as the plain walk, computed as the tables are; the
// entries are at most 2^29 together, so the sums stay within 32-bit lanes,
// and the packs hold them to 255.  Answers how many bytes of the row it
// wrote.
__attribute__((target("avx2"))) int32_t blurTwoFourByteRow(const unsigned char *top, ptrdiff_t ext_row_bytes,
                                                           unsigned char *o, int32_t bytes, double corner_weight,
                                                           int32_t centre_factor, double edge_weight)
{
    const __m256d corner = _mm256_set1_pd(corner_weight), edge = _mm256_set1_pd(edge_weight);
    const int32_t centre = centre_factor;
    const unsigned char *mid = top + ext_row_bytes;
    const unsigned char *low = mid + ext_row_bytes;
    int32_t i = 0;
    // Each step makes 16 output bytes from 16-bit sums of four neighbours, at most 1020 each, then
    // weighs them eight at a time.
    for (; i + 16 <= bytes; i += 16) {
        const __m256i edges = _mm256_add_epi16(_mm256_add_epi16(sixteenWords(top + i + 4), sixteenWords(mid + i)),
                                               _mm256_add_epi16(sixteenWords(mid + i + 8), sixteenWords(low + i + 4)));
        const __m256i corners = _mm256_add_epi16(_mm256_add_epi16(sixteenWords(top + i), sixteenWords(top + i + 8)),
                                                 _mm256_add_epi16(sixteenWords(low + i), sixteenWords(low + i + 8)));
        const __m256i c = sixteenWords(mid + i + 4);
        const __m256i first = levelTwoEight(corner, centre, edge, _mm256_castsi256_si128(corners),
                                            _mm256_castsi256_si128(c), _mm256_castsi256_si128(edges));
        const __m256i second = levelTwoEight(corner, centre, edge, _mm256_extracti128_si256(corners, 1),
                                             _mm256_extracti128_si256(c, 1), _mm256_extracti128_si256(edges, 1));
        // Packing works within 128-bit halves: put the quarters in order.
        const __m256i words = _mm256_permute4x64_epi64(_mm256_packus_epi32(first, second), 0xD8);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(o + i),
                         _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1)));
    }
    return i;
}
#endif

} // namespace

// Row 0 is level 1 and row 1 level 2. The weights of each row sum to 1, as 0.5 + 4 x 0.125 does,
// so flat areas keep their level; edited weights should keep that sum.
const float BLUR_3X3_KERNELS[2][9] = {{0.0f, 0.125f, 0.0f, 0.125f, 0.5f, 0.125f, 0.0f, 0.125f, 0.0f},
                                      {0.08f, 0.13f, 0.08f, 0.13f, 0.16f, 0.13f, 0.08f, 0.13f, 0.08f}};
// These sum to 1 as well: 2 - 4 x 0.25 and 3 - 8 x 0.25. The block code has the same weights
// written out as shifts, so a change here does not reach it.
const float SHARP_3X3_KERNELS[2][9] = {{0.0f, -0.25f, 0.0f, -0.25f, 2.0f, -0.25f, 0.0f, -0.25f, 0.0f},
                                       {-0.25f, -0.25f, -0.25f, -0.25f, 3.0f, -0.25f, -0.25f, -0.25f, -0.25f}};
// The outer ring of 16 weighs 0.4, the inner ring of 8 another 0.4 and the centre 0.2, together 1.
const float BLUR_5X5_KERNEL[25] = {0.025f, 0.025f, 0.025f, 0.025f, 0.025f, 0.025f, 0.05f, 0.05f, 0.05f,
                                   0.025f, 0.025f, 0.05f,  0.2f,   0.05f,  0.025f, 0.025f, 0.05f, 0.05f,
                                   0.05f,  0.025f, 0.025f, 0.025f, 0.025f, 0.025f, 0.025f};
// The rings take away 0.8 each and the centre gives 2.6, which leaves 1.
const float SHARP_5X5_KERNEL[25] = {-0.05f, -0.05f, -0.05f, -0.05f, -0.05f, -0.05f, -0.1f, -0.1f, -0.1f,
                                    -0.05f, -0.05f, -0.1f,  2.6f,   -0.1f,  -0.05f, -0.05f, -0.1f, -0.1f,
                                    -0.1f,  -0.05f, -0.05f, -0.05f, -0.05f, -0.05f, -0.05f};

// ---- 3 x 3

KERNEL_3X3_EFFECT::KERNEL_3X3_EFFECT(const ImplConstr &args, int32_t own_type, bool sharpening)
    : CONVOLUTION(args), ownType(own_type), sharpen(sharpening)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    setPixelMatrix(CENTRE_3X3, 3, 3);
    upgradeLevel(own_type, LEVEL_EFFECT_BODY_END, 0);
    // Only an object not built from a file gets level 1; a rebuilt one keeps the level in its
    // body.
    if (file == nullptr)
        setParam(1);
    if (sharpen)
        kernelOption2 = FALSE;
}

// Takes any value unchecked; viewEffectiveLevel maps it to a level that exists.
void KERNEL_3X3_EFFECT::setParam(int32_t value) { putInt32(body, EFFECT_PARAM_OFFSET, value); }
void KERNEL_3X3_EFFECT::viewParam(int32_t *value_ptr) const { *value_ptr = getInt32(body, EFFECT_PARAM_OFFSET); }
int32_t KERNEL_3X3_EFFECT::viewEffectiveLevel() const
{
    // Any value but 1 counts as level 2, which keeps `level - 1` a valid row of the two-row kernel
    // arrays even for a stored 0 or 7.
    return getInt32(body, EFFECT_PARAM_OFFSET) == 1 ? 1 : 2;
}

void KERNEL_3X3_EFFECT::initEffect(PIX_STORE *bound, Otype type)
{
    CALL_GUARD guard;
    const int32_t level = viewEffectiveLevel();
    // With setupFlag clear, the kernel for the level is loaded before the base class binds, and no
    // blur tables are built on this path.
    if (!setupFlag) {
        const float *kernel = sharpen ? SHARP_3X3_KERNELS[level - 1] : BLUR_3X3_KERNELS[level - 1];
        setKernel(3, 3, CENTRE_3X3, kernel);
        setPixelMatrix(CENTRE_3X3, 3, 3);
        if (!errorPending())
            CONVOLUTION::initEffect(bound, type);
        return;
    }
    // With setupFlag set, the kernel is not loaded here. The blur tables are built once the base
    // class has bound without an error; the sharpen needs none.
    CONVOLUTION::initEffect(bound, type);
    if (!errorPending() && !sharpen)
        buildBlurTables();
}

void KERNEL_3X3_EFFECT::buildBlurTables()
{
    // A scale factor below 1 counts as 1, so that neither logarithm goes negative or is taken of
    // 0.
    const double s = double(std::max(scaleFactor, 1));
    try {
        // Swapping with an empty vector gives the memory back. It also clears the marks the block
        // code reads: without it, corner entries left from a level-2 run would make a level-1 run
        // pass for level 2.
        std::vector<int32_t>().swap(centreTable);
        std::vector<int32_t>().swap(cornerTable);
        std::vector<int32_t>().swap(edgeTable);
        if (viewEffectiveLevel() == 1) {
            // Scale 1 gives a shift of 3, scale 2 gives 4 and scale 4 gives 5. Each extra bit
            // halves the neighbours' weight, so a larger scale blurs less; from scale 64 on the
            // shift passes 8 and the plain walk takes over.
            blurShift = int32_t(std::log2(s) + 3.0);
            centreTable.resize(256);
            for (int32_t i = 0; i < 256; ++i)
                centreTable[size_t(i)] = i * ((1 << blurShift) - 4);
            return;
        }
        // At scale 1 the divisor is 1 and the weights are those of the level-2 kernel; larger
        // scales shrink the neighbours' share.
        const double d = std::log(s) + 1.0;
        const float fc = float(0.08 / d);
        const float fe = float(0.13 / d);
        // Indexed by the sum of four bytes, at most 4 x 255 = 1020, so 1024 entries cover every
        // index.
        cornerTable.resize(1024);
        edgeTable.resize(1024);
        for (int32_t i = 0; i < 1024; ++i) {
            cornerTable[size_t(i)] = int32_t(double(i) * double(fc) * 1048576.0);
            edgeTable[size_t(i)] = int32_t(double(i) * double(fe) * 1048576.0);
        }
        // Keeps the float-rounded weights, not 0.08 / d and 0.13 / d themselves, so that the AVX2
        // row computes the very entries stored here.
        cornerWeight = double(fc);
        edgeWeight = double(fe);
        // The centre takes what the eight neighbours leave of 2^20 (262144 is a quarter of it). At
        // scale 1 the unit entries are 83886 and 136314, so the factor is 4 x 41944 = 167776,
        // about 0.16.
        centreFactor = 4 * (262144 - cornerTable[1] - edgeTable[1]);
        centreTable.resize(256);
        for (int32_t j = 0; j < 256; ++j)
            centreTable[size_t(j)] = j * centreFactor;
    } catch (const std::bad_alloc &) {
        // Drops the tables already built, so that no half-made set is used: with centreTable
        // empty, _convolveBlock turns the blur down.
        KERNEL_3X3_EFFECT::endEffect();
        reportOutOfMemory(W_BLUR3_INIT);
    }
}

void KERNEL_3X3_EFFECT::endEffect()
{
    std::vector<int32_t>().swap(centreTable);
    std::vector<int32_t>().swap(cornerTable);
    std::vector<int32_t>().swap(edgeTable);
    CONVOLUTION::endEffect();
}

bool KERNEL_3X3_EFFECT::_convolveBlock(const unsigned char *ext, int32_t ext_row_bytes, unsigned char *out,
                                       const BBOX &out_box)
{
    // Answers false, with nothing written to `out`, when a blur has no tables. The sharpen works
    // from the level alone and needs no such test.
    if (sharpen)
        sharpenBlock(ext, ext_row_bytes, out, out_box);
    else if (!centreTable.empty())
        blurBlock(ext, ext_row_bytes, out, out_box);
    else
        return false;
    return true;
}

void KERNEL_3X3_EFFECT::blurBlock(const unsigned char *ext, int32_t ext_row_bytes, unsigned char *out,
                                  const BBOX &out_box) const
{
    const int32_t bpp = bytesPerPixel;
    // The level comes from the tables, not from the stored parameter, so a setParam after
    // initEffect cannot pair one level's tables with the other's formula.
    const bool level1 = cornerTable.empty();
    // A shift below 2 would make the centre weight negative, and one above 8 would overflow the
    // 16-bit lanes.
    const bool level1Road = level1 && blurShift >= 2 && blurShift <= 8 && useVectorPaths();
    bool level2Road = false;
#if defined(__x86_64__)
    level2Road = !level1 && useAvx2();
#endif
    // Both row functions step by four-byte pixels; other pixel sizes take the plain walk.
    if (bpp == 4 && (level1Road || level2Road)) {
        const int32_t rows = out_box.bottom - out_box.top + 1;
        const int32_t cols = out_box.right - out_box.left + 1;
        for (int32_t y = 0; y < rows; ++y) {
            const unsigned char *top = ext + ptrdiff_t(y) * ext_row_bytes;
            unsigned char *o = out + ptrdiff_t(y) * cols * 4;
            // Counts bytes, not pixels. For 10 columns the row function writes 32 of 40 bytes, and
            // the last two pixels go to the plain walk as a box one row high starting at left + 8.
            int32_t done = 0;
#if defined(__x86_64__)
            if (level2Road)
                done = blurTwoFourByteRow(top, ext_row_bytes, o, cols * 4, cornerWeight, centreFactor, edgeWeight);
            else
#endif
                done = blurFourByteRow(top, ext_row_bytes, o, cols * 4, blurShift);
            // The pixels left over, one at a time.
            if (done < cols * 4)
                blurBlockPlain(top + done, ext_row_bytes, o + done,
                               BBOX(out_box.top + y, out_box.left + done / 4, out_box.right, out_box.top + y));
        }
        return;
    }
    blurBlockPlain(ext, ext_row_bytes, out, out_box);
}

void KERNEL_3X3_EFFECT::blurBlockPlain(const unsigned char *ext, int32_t ext_row_bytes, unsigned char *out,
                                       const BBOX &out_box) const
{
    const int32_t bpp = bytesPerPixel;
    const bool level1 = cornerTable.empty();
    eachOutputPixel(ext, ext_row_bytes, out, out_box, bpp, [&](const unsigned char *p, unsigned char *o) {
        const WINDOW_3X3 w{p, bpp, ext_row_bytes};
        // Alpha is blurred like the colours. As no weight is negative, colours that lie within
        // their alpha across the window stay within it, so the blur needs no hold to alpha as the
        // sharpen does.
        for (int32_t k = 0; k < bpp; ++k) {
            const int32_t edges = w.t(k) + w.le(k) + w.r(k) + w.bo(k);
            if (level1) {
                // With a shift of 3, a centre of 100 and four edges of 60 give (400 + 240) >> 3 =
                // 80.
                o[k] = uint8_t((centreTable[size_t(w.c(k))] + edges) >> blurShift);
            } else {
                const int32_t corners = w.tl(k) + w.tr(k) + w.bl(k) + w.br(k);
                // The weights sum to at most one and the tables truncate, so
                // the plain shift stays within a byte (and keeps every flat
                // level); the bound only guards the byte.
                const int64_t sum = int64_t(cornerTable[size_t(corners)]) + centreTable[size_t(w.c(k))] +
                                    edgeTable[size_t(edges)];
                o[k] = uint8_t(std::min<int64_t>(sum >> 20, 255));
            }
        }
    });
}

void KERNEL_3X3_EFFECT::sharpenBlock(const unsigned char *ext, int32_t ext_row_bytes, unsigned char *out,
                                     const BBOX &out_box) const
{
    const int32_t bpp = bytesPerPixel;
    // Read from the parameter at each call, unlike the blur's level, which is fixed when its
    // tables are built.
    const bool level1 = viewEffectiveLevel() == 1;
    if (bpp == 4 && useVectorPaths()) {
        const int32_t rows = out_box.bottom - out_box.top + 1;
        const int32_t cols = out_box.right - out_box.left + 1;
        for (int32_t y = 0; y < rows; ++y) {
            const unsigned char *top = ext + ptrdiff_t(y) * ext_row_bytes;
            unsigned char *o = out + ptrdiff_t(y) * cols * 4;
            const int32_t done = sharpenFourByteRow(top, ext_row_bytes, o, cols * 4, level1);
            // The pixels left over, one at a time.
            const BBOX rest(out_box.top + y, out_box.left + done / 4, out_box.right, out_box.top + y);
            if (done < cols * 4)
                sharpenBlockPlain(top + done, ext_row_bytes, o + done, rest, level1);
        }
        return;
    }
    sharpenBlockPlain(ext, ext_row_bytes, out, out_box, level1);
}

void KERNEL_3X3_EFFECT::sharpenBlockPlain(const unsigned char *ext, int32_t ext_row_bytes, unsigned char *out,
                                          const BBOX &out_box, bool level1) const
{
    const int32_t bpp = bytesPerPixel;
    eachOutputPixel(ext, ext_row_bytes, out, out_box, bpp, [&](const unsigned char *p, unsigned char *o) {
        const WINDOW_3X3 w{p, bpp, ext_row_bytes};
        for (int32_t k = 0; k < bpp; ++k) {
            const int32_t edges = w.t(k) + w.le(k) + w.r(k) + w.bo(k);
            // A centre of 100 among neighbours of 60 gives 200 - 60 = 140 at level 1 and 300 - 120
            // = 180 at level 2.
            const int32_t v = level1 ? 2 * w.c(k) - (edges >> 2)
                                     : 3 * w.c(k) - ((edges + w.tl(k) + w.tr(k) + w.bl(k) + w.br(k)) >> 2);
            o[k] = v < 1 ? 0 : v > 254 ? 255 : uint8_t(v);
        }
        // Runs after the loop above, because it needs the finished alpha in o[0]. Sharpening can
        // lift a colour above its alpha, which a premultiplied pixel must not have.
        for (int32_t k = 1; k < bpp; ++k)
            o[k] = std::min(o[k], o[0]);
    });
}

Boolean KERNEL_3X3_EFFECT::isEquivalent(const EFFECT *other_effect_ptr)
{
    auto *other = dynamic_cast<const KERNEL_3X3_EFFECT *>(other_effect_ptr);
    // Blur and sharpen share this class, so the cast alone does not tell them apart; ownType does.
    if (other == nullptr || other->ownType != ownType)
        return FALSE;
    int32_t mine = 0, theirs = 0;
    viewParam(&mine);
    other->viewParam(&theirs);
    // Compares the stored values, not the effective levels: 2 and 3 work alike but do not count as
    // equivalent.
    return mine == theirs ? CONVOLUTION::isEquivalent(other_effect_ptr) : FALSE;
}

void KERNEL_3X3_EFFECT::_copyTo(EFFECT *other_effect_ptr)
{
    auto *other = dynamic_cast<KERNEL_3X3_EFFECT *>(other_effect_ptr);
    if (other == nullptr || other->ownType != ownType)
        return;
    int32_t level = 0;
    viewParam(&level);
    // Passes the raw value on, so a parameter other than 1 or 2 survives the copy. The blur tables
    // are not copied here; initEffect builds them.
    other->setParam(level);
    CONVOLUTION::_copyTo(other_effect_ptr);
}

void BLUR_3X3_EFFECT::duplicate(EFFECT **dup_effect_ptr_ptr)
{
    // Names the concrete class, since the shared base class does not say which of the two a copy
    // should be.
    duplicateInto<BLUR_3X3_EFFECT>(this, dup_effect_ptr_ptr, "BLUR_3X3_EFFECT::duplicate( EFFECT **effect_ptr_ptr )");
}

void SHARP_3X3_EFFECT::duplicate(EFFECT **dup_effect_ptr_ptr)
{
    duplicateInto<SHARP_3X3_EFFECT>(this, dup_effect_ptr_ptr, "SHARP_3X3_EFFECT::duplicate( EFFECT **effect_ptr_ptr )");
}

// ---- 5 x 5

void BLUR_5X5_EFFECT::duplicate(EFFECT **dup_effect_ptr_ptr)
{
    // The 5 x 5 effects likewise each name their own class here.
    duplicateInto<BLUR_5X5_EFFECT>(this, dup_effect_ptr_ptr, "BLUR_5X5_EFFECT::duplicate( EFFECT **effect_ptr_ptr )");
}

void SHARP_5X5_EFFECT::duplicate(EFFECT **dup_effect_ptr_ptr)
{
    duplicateInto<SHARP_5X5_EFFECT>(this, dup_effect_ptr_ptr, "SHARP_5X5_EFFECT::duplicate( EFFECT **effect_ptr_ptr )");
}
