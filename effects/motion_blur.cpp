/*
 * Smears pixels along a line by a weighted convolution. The settings live in the stored body; at
 * binding they become a one-dimensional pattern, which is laid into a small matrix at the wanted
 * angle and then turned into one 256-entry product table per non-zero cell. The block and run
 * routes both add up those tables, so no multiplication by a weight is left per pixel.
 * initEffect() must run before either route, and endEffect() gives the tables back. An empty cell
 * list means that there is nothing to smear.
 */
#include "effects/motion_blur.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "kernels/vector_paths.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

const char W_MOTION_INIT[] = "MOTION_BLUR_EFFECT::initEffect( )";
const char W_MOTION_LOAD[] = "MOTION_BLUR_EFFECT::loadPixelData( PIX_VEC_LIST *pix_vec_list_ptr )";

// Byte offsets in the body: the angle takes four bytes, 4 to 7, and the other three settings one
// byte each after it.
constexpr int32_t MOTION_ANGLE = 4;
constexpr int32_t MOTION_DISTANCE = 8;
constexpr int32_t MOTION_BLEND = 9;
constexpr int32_t MOTION_CENTRED = 10;

PERS_TYPE_REGISTRAR motionEffectRegistrar(MOTION_BLUR_EFFECT_TYPE, buildPersObject<MOTION_BLUR_EFFECT>);
PERS_TYPE_REGISTRAR motionOpRegistrar(MOTION_BLUR_OP_TYPE, buildPersObject<MOTION_BLUR_OP>);

// The remainder of a negative number is negative, hence the added turn: -90 becomes 270, and -450
// does too.
int32_t reducedAngle(int32_t angle) { return int32_t(((int64_t(angle) % 360) + 360) % 360); }

} // namespace

MOTION_BLUR_EFFECT::MOTION_BLUR_EFFECT(const ImplConstr &args) : CONVOLUTION(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    upgradeLevel(MOTION_BLUR_EFFECT_TYPE, MOTION_BLUR_EFFECT_BODY_END, 0);
    // Only a newly made effect gets these starting values: distance 11, angle 0, decreasing blend,
    // centred. One read from a file keeps its stored settings.
    if (!errorPending() && file == nullptr)
        setMotionParams(11, 0, 0, 1);
}

void MOTION_BLUR_EFFECT::setMotionParams(int32_t distance, int32_t angle, int32_t blend, int32_t centred)
{
    // The angle is stored whole and reduced only when the matrix is made. The other three keep
    // just their low eight bits, so a distance of 300 would be stored as 44; callers hold it to 0
    // to 255 first, as scale() does.
    putInt32(body, MOTION_ANGLE, angle);
    body[MOTION_DISTANCE] = uint8_t(distance);
    body[MOTION_BLEND] = uint8_t(blend);
    body[MOTION_CENTRED] = uint8_t(centred);
}

MOTION_PARAMS MOTION_BLUR_EFFECT::viewMotionParams() const
{
    MOTION_PARAMS p;
    p.angle = getInt32(body, MOTION_ANGLE);
    p.distance = body[MOTION_DISTANCE];
    p.blend = body[MOTION_BLEND];
    p.centred = body[MOTION_CENTRED];
    return p;
}

// A slanted matrix measures at most distance + 1 cells either way, so this margin suffices
// wherever the hotspot lies. It uses the unscaled distance, which is never less than the scaled
// one.
void MOTION_BLUR_EFFECT::viewMargin(int16_t *margin_ptr) { *margin_ptr = int16_t(viewMotionParams().distance + 1); }

std::vector<float> MOTION_BLUR_EFFECT::buildPattern(int32_t n) const
{
    const MOTION_PARAMS p = viewMotionParams();
    std::vector<float> pattern(size_t(std::max(n, 0)), 1.0f);
    // Only blend 0 decreases; every other blend is uniform.
    if (p.blend != 0 || n <= 0)
        return pattern;
    // A directional smear is heaviest at entry 0 and falls evenly: n = 5 gives 5, 4, 3, 2, 1. The
    // matrix is normalised later, so only the proportions matter here.
    if (p.centred == 0) {
        for (int32_t k = 0; k < n; ++k)
            pattern[size_t(k)] = float(n - k);
        return pattern;
    }
    // A centred smear rises to the middle: the first loop fills the rising half, middle included,
    // and the second mirrors it. For n = 5 that is 1.5, 3.5, 5.5, 3.5, 1.5; for n = 4 it is 1.5,
    // 3.5, 3.5, 1.5.
    for (int32_t k = 0; 2 * k + 1 <= n; ++k)
        pattern[size_t(k)] = float(2 * k + 1) + 0.5f;
    for (int32_t k = 0; k < n / 2; ++k)
        pattern[size_t(n - 1 - k)] = pattern[size_t(k)];
    return pattern;
}

// Lays the pattern out as a line from the top-left corner, as if the angle lay in a single
// quadrant, and then mirrors the matrix into the real one. The hotspot is chosen to match the
// mirroring, so the two must change together. The weights finally sum to one, which keeps flat
// areas at their value.
void MOTION_BLUR_EFFECT::_createMatrix(const std::vector<float> &pattern, std::vector<float> *matrix, int32_t *width,
                                       int32_t *height, LONG_POINT *spot) const
{
    const MOTION_PARAMS p = viewMotionParams();
    const int32_t n = int32_t(pattern.size());
    const int32_t angle = reducedAngle(p.angle);
    const bool centred = p.centred != 0;
    int32_t w = n, h = 1;
    // The four right angles are handled apart: they need a single row or column, and rounding in
    // the sine or cosine cannot spill weight into a second one.
    const bool axis = angle % 90 == 0;
    if (angle == 90 || angle == 270) {
        w = 1;
        h = n;
    }
    const float rad = float(double(angle) * 0.017453292519943295);
    const float c = std::fabs(std::cos(rad)), s = std::fabs(std::sin(rad));
    if (!axis) {
        // The extra cell leaves room for the share that a fractional position gives to its right
        // or lower neighbour. At 45 degrees and n = 3, ceil(2.12) + 1 makes a matrix of 4 by 4.
        w = int32_t(std::ceil(float(n) * c)) + 1;
        h = int32_t(std::ceil(float(n) * s)) + 1;
    }
    matrix->assign(size_t(w) * size_t(h), 0.0f);
    float *m = matrix->data();
    if (axis) {
        // Entry 0 goes to the right end at angle 0 and to the bottom at 270, where the uncentred
        // hotspot is set below.
        const bool reversed = angle == 0 || angle == 270;
        for (int32_t k = 0; k < n; ++k)
            m[k] = pattern[size_t(reversed ? n - 1 - k : k)];
    } else {
        for (int32_t k = 0; k < n; ++k) {
            const float x = float(k) * c, y = float(k) * s;
            const int32_t ix = int32_t(x), iy = int32_t(y);
            // Each entry is shared among the four cells around its point by nearness. At 45
            // degrees entry 1 falls at (0.707, 0.707): about 0.086 of it goes to cell (0, 0),
            // 0.207 to each of the two side cells and 0.5 to cell (1, 1).
            const float dx = x - float(ix), dy = y - float(iy);
            const float v = pattern[size_t(k)];
            m[iy * w + ix] += (1.0f - dx) * (1.0f - dy) * v;
            if (dx != 0.0f && ix + 1 < w)
                m[iy * w + ix + 1] += (1.0f - dy) * dx * v;
            if (dy != 0.0f && iy + 1 < h)
                m[(iy + 1) * w + ix] += (1.0f - dx) * dy * v;
            if (dx != 0.0f && dy != 0.0f && ix + 1 < w && iy + 1 < h)
                m[(iy + 1) * w + ix + 1] += dx * dy * v;
        }
        // Despite its name, the first flag reverses the cells within each row, left to right, and
        // the second swaps whole rows, top to bottom. Above 270 degrees both apply, so entry 0
        // ends at the bottom right.
        const bool mirror_rows = (angle > 0 && angle < 90) || angle > 270;
        const bool mirror_columns = angle > 180;
        if (mirror_rows)
            for (int32_t r = 0; r < h; ++r)
                std::reverse(m + r * w, m + (r + 1) * w);
        if (mirror_columns)
            for (int32_t r = 0; r < h / 2; ++r)
                std::swap_ranges(m + r * w, m + (r + 1) * w, m + (h - 1 - r) * w);
    }
    // The hotspot holds pattern entry 0 of a directional smear.
    if (angle == 0)
        *spot = centred ? LONG_POINT(n / 2, 0) : LONG_POINT(n - 1, 0);
    else if (angle == 180)
        *spot = centred ? LONG_POINT(n / 2, 0) : LONG_POINT(0, 0);
    else if (angle == 90)
        *spot = centred ? LONG_POINT(0, n / 2) : LONG_POINT(0, 0);
    else if (angle == 270)
        *spot = centred ? LONG_POINT(0, n / 2) : LONG_POINT(0, n - 1);
    else if (centred)
        *spot = LONG_POINT(w / 2, h / 2);
    else if (angle < 90)
        *spot = LONG_POINT(w - 1, 0);
    else if (angle < 180)
        *spot = LONG_POINT(0, 0);
    else if (angle < 270)
        *spot = LONG_POINT(0, h - 1);
    else
        *spot = LONG_POINT(w - 1, h - 1);
    long double sum = 0.0L;
    for (float v : *matrix)
        sum += v;
    // The test keeps an all-zero matrix from being divided by zero.
    if (sum > 0.0L)
        for (float &v : *matrix)
            v = float((long double)v / sum);
    *width = w;
    *height = h;
}

void MOTION_BLUR_EFFECT::initEffect(PIX_STORE *bound, Otype type)
{
    CALL_GUARD guard;
    // Emptied first, so that a failure further down leaves no cells from an earlier binding.
    kernelTables.clear();
    kernelCells.clear();
    // The scale comes with the binding: the base's binding first.
    EFFECT::initEffect(bound, type);
    if (errorPending())
        return;
    // At a reduced scale the smear shrinks with the picture: distance 11 at factor 4 gives n = 2.
    // A distance below the factor gives 0, and then the matrix stays one cell and no tables are
    // made.
    const int32_t n = viewMotionParams().distance / std::max(scaleFactor, 1);
    std::vector<float> matrix;
    int32_t w = 1, h = 1;
    LONG_POINT spot(0, 0);
    try {
        if (n > 0)
            _createMatrix(buildPattern(n), &matrix, &w, &h, &spot);
    } catch (const std::bad_alloc &) {
        reportOutOfMemory(W_MOTION_INIT);
        return;
    }
    // The order is fixed: the first binding gives the scale, the scale gives the matrix its size,
    // and the size and hotspot are set before the convolution base binds.
    setPixelMatrix(spot, w, h);
    CONVOLUTION::initEffect(bound, type);
    if (errorPending())
        return;
    try {
        for (int32_t i = 0; i < h && n > 0; ++i)
            for (int32_t j = 0; j < w; ++j) {
                const float weight = matrix[size_t(i * w + j)];
                // A zero cell gets neither a table nor a list entry. The two lists run in step:
                // cell number i owns the 256 entries from 256 x i on.
                if (weight == 0.0f)
                    continue;
                // The product is kept in 16.16 fixed point, truncated: value 255 at weight 0.5 is
                // stored as 127.5 x 65536 = 8355840.
                for (int32_t v = 0; v < 256; ++v)
                    kernelTables.push_back(int32_t(double(v) * double(weight) * 65536.0));
                kernelCells.push_back({i, j});
            }
    } catch (const std::bad_alloc &) {
        // Memory may run out between a table and its cell, so both lists are dropped rather than
        // left out of step.
        kernelTables.clear();
        kernelCells.clear();
        reportOutOfMemory(W_MOTION_INIT);
    }
}

void MOTION_BLUR_EFFECT::endEffect()
{
    // Swapping with an empty vector frees the memory, whereas clear() would keep the capacity.
    std::vector<int32_t>().swap(kernelTables);
    std::vector<CELL>().swap(kernelCells);
    CONVOLUTION::endEffect();
}

// Computes one output pixel. `window` points at the source pixel under the matrix's top-left cell,
// not under its hotspot. Every byte of the pixel, alpha included, gets the same weights, so
// premultiplied colours stay in proportion to their alpha up to rounding.
void MOTION_BLUR_EFFECT::convolveOne(const unsigned char *window, int32_t ext_row_bytes, unsigned char *out) const
{
    const int32_t bpp = bytesPerPixel;
    int32_t sums[8] = {};
    const int32_t *table = kernelTables.data();
    for (const CELL &cell : kernelCells) {
        const unsigned char *p = window + ptrdiff_t(cell.row) * ext_row_bytes + ptrdiff_t(cell.column) * bpp;
        for (int32_t b = 0; b < bpp; ++b)
            sums[b] += table[p[b]];
        // Moves on to the next cell's table, relying on the tables lying in the order of the
        // cells.
        table += 256;
    }
    // Rounded: the truncated products of a flat area fall a little short
    // of its value, and an opaque picture would come out partly
    // transparent.
    for (int32_t b = 0; b < bpp; ++b)
        out[b] = uint8_t(std::min((sums[b] + 32768) >> 16, 255));
}

#if defined(__x86_64__)
namespace {

// A row of four-byte pixels, four pixels (16 bytes) a step: every cell's
// table entries gathered by the bytes under it and summed in 32-bit lanes
// (the entries of a cell are at most 255 x 65536 times its weight, the
// weights summing to one), then rounded from 16.16 and held to 255 by the
// packs: the plain walk's bytes.  Answers how many pixels it did.
__attribute__((target("avx2"))) int32_t motionFourByteRow(const unsigned char *top, int32_t ext_row_bytes,
                                                          unsigned char *out, int32_t cols, const int32_t *tables,
                                                          const int32_t *offsets, size_t cells)
{
    const __m256i half = _mm256_set1_epi32(32768);
    int32_t x = 0;
    // Only whole groups of four are done. For 10 columns the answer is 8, and the caller finishes
    // the last two pixels.
    for (; x + 4 <= cols; x += 4) {
        const unsigned char *at = top + ptrdiff_t(x) * 4;
        __m256i first = _mm256_setzero_si256(), second = first;
        const int32_t *table = tables;
        for (size_t c = 0; c < cells; ++c, table += 256) {
            const unsigned char *p = at + offsets[c];
            // Eight source bytes, two pixels, are widened to eight table indices, so each 32-bit
            // lane follows one byte of one pixel. `second` does the same for the next two pixels.
            first = _mm256_add_epi32(
                first, _mm256_i32gather_epi32(table, _mm256_cvtepu8_epi32(_mm_loadl_epi64(
                                                             reinterpret_cast<const __m128i *>(p))), 4));
            second = _mm256_add_epi32(
                second, _mm256_i32gather_epi32(table, _mm256_cvtepu8_epi32(_mm_loadl_epi64(
                                                              reinterpret_cast<const __m128i *>(p + 8))), 4));
        }
        first = _mm256_srai_epi32(_mm256_add_epi32(first, half), 16);
        // The first pack leaves the quarters as first-low, second-low, first-high, second-high;
        // 0xD8 picks them as 0, 2, 1, 3, which restores the pixel order.
        second = _mm256_srai_epi32(_mm256_add_epi32(second, half), 16);
        // Packing works within 128-bit halves: put the quarters in order.
        const __m256i words = _mm256_permute4x64_epi64(_mm256_packus_epi32(first, second), 0xD8);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + ptrdiff_t(x) * 4),
                         _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1)));
    }
    return x;
}

} // namespace
#endif

// Fills a dense output block. `ext` is the window's top-left for the first output pixel, so
// stepping the window and the output together needs no hotspot arithmetic here. With no cells it
// answers false and leaves the output unwritten.
bool MOTION_BLUR_EFFECT::_convolveBlock(const unsigned char *ext, int32_t ext_row_bytes, unsigned char *out,
                                        const BBOX &out_box)
{
    if (kernelCells.empty())
        return false;
    const int32_t bpp = bytesPerPixel;
    // The box includes its last row and column: top 0 and bottom 63 make 64 rows.
    const int32_t rows = out_box.bottom - out_box.top + 1;
    const int32_t cols = out_box.right - out_box.left + 1;
#if defined(__x86_64__)
    if (bpp == 4 && useAvx2()) {
        // Each cell's place in the window, in bytes from its top-left.
        std::vector<int32_t> offsets;
        bool placed = false;
        try {
            // The offsets depend on the row length of this block's source, so they are worked out
            // per call. With rows of 400 bytes, the cell at row 2, column 3 lies at 812.
            for (const CELL &cell : kernelCells)
                offsets.push_back(cell.row * ext_row_bytes + cell.column * 4);
            placed = true;
        } catch (const std::bad_alloc &) {
            // The plain walk below needs no memory.
        }
        // A list cut short by a failed allocation is not used, as cells would be missing from the
        // sums.
        if (placed) {
            for (int32_t y = 0; y < rows; ++y) {
                const unsigned char *top = ext + ptrdiff_t(y) * ext_row_bytes;
                unsigned char *o = out + ptrdiff_t(y) * cols * 4;
                const int32_t done =
                    motionFourByteRow(top, ext_row_bytes, o, cols, kernelTables.data(), offsets.data(), offsets.size());
                // Up to three pixels at the end of a row go through the plain routine, which
                // rounds the same way, so no seam shows.
                for (int32_t x = done; x < cols; ++x)
                    convolveOne(top + ptrdiff_t(x) * 4, ext_row_bytes, o + ptrdiff_t(x) * 4);
            }
            return true;
        }
    }
#endif
    for (int32_t y = 0; y < rows; ++y)
        for (int32_t x = 0; x < cols; ++x)
            convolveOne(ext + ptrdiff_t(y) * ext_row_bytes + ptrdiff_t(x) * bpp, ext_row_bytes,
                        out + (ptrdiff_t(y) * cols + x) * bpp);
    return true;
}

void MOTION_BLUR_EFFECT::loadPixelData(PIX_VEC_LIST *list)
{
    CALL_GUARD guard;
    const int32_t bpp = bytesPerPixel;
    walkRuns(list,
             [this, bpp](const unsigned char *top_left, int32_t ext_row_bytes, unsigned char *out) {
                 // Without cells the matrix is one cell with its hotspot at (0, 0), so the
                 // window's top-left is the pixel itself and is copied unchanged.
                 if (kernelCells.empty())
                     std::memcpy(out, top_left, size_t(bpp));
                 else
                     convolveOne(top_left, ext_row_bytes, out);
             },
             W_MOTION_LOAD);
}

void MOTION_BLUR_EFFECT::duplicate(EFFECT **dup_effect_ptr_ptr)
{
    duplicateInto<MOTION_BLUR_EFFECT>(this, dup_effect_ptr_ptr, "MOTION_BLUR_EFFECT::duplicate( EFFECT **effect_ptr_ptr )");
}

Boolean MOTION_BLUR_EFFECT::isEquivalent(const EFFECT *other_effect_ptr)
{
    auto *other = dynamic_cast<const MOTION_BLUR_EFFECT *>(other_effect_ptr);
    if (other == nullptr || other->viewType() != MOTION_BLUR_EFFECT_TYPE)
        return FALSE;
    // The angles are compared as stored: 0 and 360 smear alike but do not count as equivalent.
    const MOTION_PARAMS a = viewMotionParams(), b = other->viewMotionParams();
    return a.distance == b.distance && a.angle == b.angle && a.blend == b.blend && a.centred == b.centred
               ? CONVOLUTION::isEquivalent(other_effect_ptr)
               : FALSE;
}

void MOTION_BLUR_EFFECT::_copyTo(EFFECT *other_effect_ptr)
{
    auto *other = dynamic_cast<MOTION_BLUR_EFFECT *>(other_effect_ptr);
    if (other == nullptr || other->viewType() != MOTION_BLUR_EFFECT_TYPE)
        return;
    const MOTION_PARAMS p = viewMotionParams();
    other->setMotionParams(p.distance, p.angle, p.blend, p.centred);
    CONVOLUTION::_copyTo(other_effect_ptr);
}

Boolean MOTION_BLUR_EFFECT::interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction)
{
    EFFECT *a = nullptr;
    EFFECT *b = nullptr;
    if (!viewKeyframeCopies(from, to, fraction, &a, &b))
        return FALSE;
    const MOTION_PARAMS pa = static_cast<MOTION_BLUR_EFFECT *>(a)->viewMotionParams();
    const MOTION_PARAMS pb = static_cast<MOTION_BLUR_EFFECT *>(b)->viewMotionParams();
    const double f = fraction;
    // The limits keep the conversion to an integer in range when a fraction outside 0 to 1 carries
    // the value far beyond its ends.
    auto between = [f](int32_t x, int32_t y, double round) {
        return std::clamp(double(x) + (double(y) - double(x)) * f + round, -2147483647.0, 2147483647.0);
    };
    // Distance and angle are truncated: 10 to 15 at 0.5 gives 12. The angle runs straight between
    // the numbers, so 350 to 10 passes through 180 and not through 0. The added 0.5 makes a 0-to-1
    // setting switch halfway: at 0.25 it is still 0, at 0.5 it is 1.
    setMotionParams(int32_t(between(pa.distance, pb.distance, 0.0)), int32_t(between(pa.angle, pb.angle, 0.0)),
                    int32_t(between(pa.blend, pb.blend, 0.5)), int32_t(between(pa.centred, pb.centred, 0.5)));
    return TRUE;
}

void MOTION_BLUR_OP::setMotionParams(int32_t distance, int32_t angle, int32_t blend, int32_t centred)
{
    if (MOTION_BLUR_EFFECT *effect = viewOwnEffect())
        effect->setMotionParams(distance, angle, blend, centred);
}

void MOTION_BLUR_OP::viewAttributes(GEOM_INTERP **interp_ptr, int32_t *distance, int32_t *angle, int32_t *blend,
                                    int32_t *centred) const
{
    *interp_ptr = viewInterp();
    // An operation without an effect of its own answers zeros.
    const MOTION_PARAMS p = viewOwnEffect() != nullptr ? viewOwnEffect()->viewMotionParams() : MOTION_PARAMS{0, 0, 0, 0};
    *distance = p.distance;
    *angle = p.angle;
    *blend = p.blend;
    *centred = p.centred;
}

void MOTION_BLUR_OP::scale(float x_factor, float y_factor, const FLOAT_POINT &anchor)
{
    CALL_GUARD guard;
    EFFECT_OP_OF::scale(x_factor, y_factor, anchor);
    MOTION_BLUR_EFFECT *effect = viewOwnEffect();
    // An error in the base's scaling leaves the distance as it was.
    if (errorPending() || effect == nullptr)
        return;
    const MOTION_PARAMS p = effect->viewMotionParams();
    // The distance is one byte: a long smear saturates.
    const double d = double(p.distance) * double(windowScaleFactor(x_factor, y_factor)) + 0.5;
    // The added 0.5 rounds to the nearest: distance 11 at a factor of 1.5 gives 17, and 200 at a
    // factor of 2 is held at 255. The angle is kept even when the two factors differ.
    effect->setMotionParams(int32_t(std::clamp(d, 0.0, 255.0)), p.angle, p.blend, p.centred);
}
