#include "effects/rank_effects.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#include <emmintrin.h>

#include "effects/rank_kernels.h"
#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "kernels/otype.h"

namespace {

const char W_EXTREME_CONSTRUCT[] = "EXTREME_EFFECT::EXTREME_EFFECT( ImplConstr )";
const char W_MEDIAN_CONSTRUCT[] = "MEDIAN_EFFECT::MEDIAN_EFFECT( ImplConstr )";
const char W_DESPECKLE_CONSTRUCT[] = "DESPECKLE_EFFECT::DESPECKLE_EFFECT( ImplConstr )";

PERS_TYPE_REGISTRAR maximumEffectRegistrar(MAXIMUM_EFFECT_TYPE, buildPersObject<MAXIMUM_EFFECT>);
PERS_TYPE_REGISTRAR minimumEffectRegistrar(MINIMUM_EFFECT_TYPE, buildPersObject<MINIMUM_EFFECT>);
PERS_TYPE_REGISTRAR medianEffectRegistrar(MEDIAN_EFFECT_TYPE, buildPersObject<MEDIAN_EFFECT>);
PERS_TYPE_REGISTRAR despeckleEffectRegistrar(DESPECKLE_EFFECT_TYPE, buildPersObject<DESPECKLE_EFFECT>);
PERS_TYPE_REGISTRAR maximumOpRegistrar(MAXIMUM_OP_TYPE, buildPersObject<MAXIMUM_OP>);
PERS_TYPE_REGISTRAR minimumOpRegistrar(MINIMUM_OP_TYPE, buildPersObject<MINIMUM_OP>);
PERS_TYPE_REGISTRAR medianOpRegistrar(MEDIAN_OP_TYPE, buildPersObject<MEDIAN_OP>);
PERS_TYPE_REGISTRAR despeckleOpRegistrar(DESPECKLE_OP_TYPE, buildPersObject<DESPECKLE_OP>);

// The value a median rule picks: the smallest whose running count reaches
// half the total (at least one); nothing counted gives 0.
int32_t medianOf(const int32_t *counts, int32_t total)
{
    if (total <= 0)
        return 0;
    const int32_t target = std::max(total / 2, 1);
    int32_t running = 0;
    for (int32_t v = 0; v < 256; ++v) {
        running += counts[v];
        if (running >= target)
            return v;
    }
    return 255;
}

// The despeckle step over a 3 x 3 window whose pixels `at(i)` gives (the
// fifth the hotspot), `bpp` values each; writes the colours of `out`.
template <class AT, class OUT>
void despeckleWindow(AT at, int32_t bpp, int32_t threshold, OUT out)
{
    const int32_t tested = std::min(bpp - 1, 3);
    for (int32_t c = 1; c <= tested; ++c) {
        int32_t d = 0;
        for (int32_t i = 0; i < 9; ++i)
            d += std::abs(at(4, c) - at(i, c));
        if (d >= threshold)
            return;
    }
    for (int32_t c = 1; c < bpp; ++c) {
        int32_t sum = 0;
        for (int32_t i = 0; i < 9; ++i)
            sum += at(i, c);
        out(c, sum / 9);
    }
}

// A tile of the block road in straight colours when the overlay asks for
// them: straightened, computed, multiplied by alpha again.  Each extended
// row is sorted by its alpha first (`compute` gets the ROW_ bits of every
// row): an opaque row is the same straight, and an output row whose window
// rows are all opaque is opaque (every rule takes its alpha from the
// window's), so neither pass needs to look at those.
template <class COMPUTE>
void runStraightTile(bool overlay, int32_t bpp, int32_t window_height, unsigned char *ext, int32_t ext_row_bytes,
                     unsigned char *out, const BBOX &out_box, COMPUTE compute)
{
    const int32_t rows = out_box.bottom - out_box.top + 1;
    const int32_t cols = out_box.right - out_box.left + 1;
    const int32_t ext_rows = rows + window_height - 1;
    const int32_t ext_cols = ext_row_bytes / bpp;
    thread_local std::vector<uint8_t> kinds;
    kinds.resize(size_t(std::max(ext_rows, 0)));
    alphaKindsOfRows(ext, ext_row_bytes, ext_rows, ext_cols, bpp, kinds.data());
    for (int32_t r = 0; overlay && r < ext_rows; ++r)
        if ((kinds[size_t(r)] & ROW_TRANSLUCENT) != 0)
            straightenPixels(ext + ptrdiff_t(r) * ext_row_bytes, size_t(ext_cols), bpp);
    compute(ext, ext_row_bytes, out, out_box, kinds.data());
    if (!overlay)
        return;
    // The extended rows below 255 somewhere among the current window's.
    int32_t translucent = 0;
    const auto counted = [&](int32_t r) { return (kinds[size_t(r)] & ROW_TRANSLUCENT) != 0 ? 1 : 0; };
    for (int32_t r = 0; r < window_height - 1; ++r)
        translucent += counted(r);
    for (int32_t y = 0; y < rows; ++y) {
        translucent += counted(y + window_height - 1);
        if (translucent > 0)
            premultiplyPixels(out + ptrdiff_t(y) * cols * bpp, size_t(cols), bpp);
        translucent -= counted(y);
    }
}

} // namespace

void storeStraightPixel(std::vector<int32_t> &pixel)
{
    uint8_t bytes[8] = {};
    const size_t n = std::min<size_t>(pixel.size(), 8);
    for (size_t c = 0; c < n; ++c)
        bytes[c] = uint8_t(std::clamp(pixel[c], 0, 255));
    premultiplyPixels(bytes, 1, int32_t(n));
    for (size_t c = 0; c < n; ++c)
        pixel[c] = bytes[c];
}

// ---- Maximum and minimum

EXTREME_EFFECT::EXTREME_EFFECT(const ImplConstr &args, int32_t own_type) : NEIGHBOR_EFFECT(args), ownType(own_type)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    upgradeLevel(own_type, NEIGHBOR_EFFECT_BODY_END, 0);
    if (!errorPending() && file != nullptr)
        checkNeighborRecord(W_EXTREME_CONSTRUCT);
}

bool EXTREME_EFFECT::takesLargest() const { return largest; }

bool EXTREME_EFFECT::upFor(int32_t c) const
{
    // The alpha is coverage, not ink: it always spreads outwards.
    return c == 0 ? ownType == MAXIMUM_EFFECT_TYPE : takesLargest();
}

namespace {

// Whether the window of output pixel x holds a transparent pixel: the
// smallest alpha of its nine is 0.
bool anyTransparentAlpha(const uint8_t *lowest, int32_t cols, int32_t bpp)
{
    if (bpp == 4) {
        const __m128i zero = _mm_setzero_si128();
        int32_t x = 0;
        for (; x + 4 <= cols; x += 4) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(lowest + ptrdiff_t(x) * 4));
            if ((_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)) & 0x1111) != 0)
                return true;
        }
        for (; x < cols; ++x)
            if (lowest[ptrdiff_t(x) * 4] == 0)
                return true;
        return false;
    }
    for (int32_t x = 0; x < cols; ++x)
        if (lowest[ptrdiff_t(x) * bpp] == 0)
            return true;
    return false;
}

// The colours of the pixels of one output row whose n x n window holds a
// transparent pixel (`lowest`, each byte's smallest of the window, has 0
// for the alpha): the median rule over the opaque pixels only.
void opaqueMedians(const unsigned char *top, int32_t ext_row_bytes, unsigned char *o, const uint8_t *lowest,
                   int32_t cols, int32_t bpp, int32_t n)
{
    if (!anyTransparentAlpha(lowest, cols, bpp))
        return;
    for (int32_t x = 0; x < cols; ++x) {
        if (lowest[ptrdiff_t(x) * bpp] != 0)
            continue;
        const unsigned char *w = top + ptrdiff_t(x) * bpp;
        for (int32_t c = 1; c < bpp; ++c) {
            int32_t counts[256] = {};
            int32_t total = 0;
            for (int32_t r = 0; r < n; ++r)
                for (int32_t s = 0; s < n; ++s) {
                    const unsigned char *p = w + ptrdiff_t(r) * ext_row_bytes + ptrdiff_t(s) * bpp;
                    if (p[0] != 0) {
                        ++counts[p[c]];
                        ++total;
                    }
                }
            o[ptrdiff_t(x) * bpp + c] = uint8_t(medianOf(counts, total));
        }
    }
}

// The median rule over a square window of n pixels a side (n at most
// RANK_NETWORK_MOST) through a sorting network, row after row: the
// smallest value whose running count reaches half of n^2 is the window's
// (max(n^2 / 2, 1) - 1)-th smallest from 0 (the fourth of nine, the
// twelfth of 25), which is the rule for the alpha and for colours whose
// window holds no transparent pixel.  A pixel whose window holds one gets
// its colours from the general rule, over the opaque pixels only; `kinds`
// (each extended row's ROW_ bits, null when not known) spares the rows
// whose windows hold none the search.  The window of 3 takes two rows at
// a time straight from the neighbourhood's rows (fourthOfNineRows); that
// of 5 sorts each column once for the windows that share it.  `stream`:
// the 3 x 3 rows may bypass the caches.  `line` is scratch.
void mediansByRows(const unsigned char *ext, int32_t ext_row_bytes, unsigned char *out, int32_t rows, int32_t cols,
                   int32_t bpp, int32_t n, const uint8_t *kinds, bool stream, std::vector<uint8_t> &line)
{
    const int32_t out_bytes = cols * bpp;
    const int32_t ext_bytes = (cols + n - 1) * bpp;
    const auto holed = [kinds](int32_t r) { return (kinds[r] & ROW_TRANSPARENT) != 0 ? 1 : 0; };
    if (n == 3) {
        // Two rows at a time; `lowest` holds both rows' smallest bytes.
        line.resize(2 * size_t(out_bytes));
        uint8_t *lowest = line.data();
        for (int32_t y = 0; y < rows; y += 2) {
            const int32_t count = std::min(rows - y, 2);
            bool search[2] = {false, false};
            for (int32_t r = 0; r < count; ++r)
                search[r] = kinds == nullptr || holed(y + r) + holed(y + r + 1) + holed(y + r + 2) > 0;
            const unsigned char *top = ext + ptrdiff_t(y) * ext_row_bytes;
            unsigned char *o = out + ptrdiff_t(y) * out_bytes;
            fourthOfNineRows(top, ext_row_bytes, o, search[0] || search[1] ? lowest : nullptr, count, cols, bpp,
                             stream);
            for (int32_t r = 0; r < count; ++r)
                if (search[r])
                    opaqueMedians(top + ptrdiff_t(r) * ext_row_bytes, ext_row_bytes, o + ptrdiff_t(r) * out_bytes,
                                  lowest + ptrdiff_t(r) * out_bytes, cols, bpp, n);
        }
        finishStreamedRows();
        return;
    }
    const int32_t scratch_rows = n == 5 ? 15 : 0;
    line.resize(size_t(out_bytes) + size_t(scratch_rows) * size_t(ext_bytes));
    uint8_t *lowest = line.data();
    uint8_t *scratch = lowest + out_bytes;
    const int32_t k = std::max(n * n / 2, 1) - 1;
    // The extended rows with a transparent pixel among the current window's.
    int32_t holes = 0;
    for (int32_t r = 0; kinds != nullptr && r < n - 1; ++r)
        holes += holed(r);
    for (int32_t y = 0; y < rows; ++y) {
        const unsigned char *top = ext + ptrdiff_t(y) * ext_row_bytes;
        unsigned char *o = out + ptrdiff_t(y) * out_bytes;
        if (kinds != nullptr)
            holes += holed(y + n - 1);
        const bool search = kinds == nullptr || holes > 0;
        if (n == 5)
            medianOf25Row(top, ext_row_bytes, o, lowest, cols, bpp, scratch);
        else
            rankOfWindowRow(top, ext_row_bytes, n, k, o, lowest, cols, bpp);
        if (search)
            opaqueMedians(top, ext_row_bytes, o, lowest, cols, bpp, n);
        if (kinds != nullptr)
            holes -= holed(y);
    }
    finishStreamedRows();
}

} // namespace

void EXTREME_EFFECT::extremeTile(const unsigned char *ext, int32_t ext_row_bytes, unsigned char *out,
                                 const BBOX &out_box, bool stream) const
{
    const int32_t bpp = bytesPerPixel;
    const int32_t rows = out_box.bottom - out_box.top + 1;
    const int32_t cols = out_box.right - out_box.left + 1;
    bool oneSense = true;
    for (int32_t c = 1; c < bpp; ++c)
        oneSense = oneSense && upFor(c) == upFor(0);
    if (windowWidth == 3 && windowHeight == 3 && oneSense) {
        extremeOfNine(ext, ext_row_bytes, out, rows, cols, bpp, upFor(0), stream);
        return;
    }
    bool smallest[8] = {};
    for (int32_t c = 0; c < bpp && c < 8; ++c)
        smallest[c] = !upFor(c);
    thread_local std::vector<uint8_t> scratch;
    extremeOfWindow(ext, ext_row_bytes, out, rows, cols, bpp, windowWidth, windowHeight, smallest, scratch);
}

void EXTREME_EFFECT::_perform()
{
    CALL_GUARD guard;
    // A tile is written straight into its page, where its rows may bypass
    // the caches (streamed).
    walkAreaTiles(true,
                  [this](unsigned char *ext, int32_t ext_row_bytes, unsigned char *out, const BBOX &out_box) {
                      runStraightTile(overlayMode != FALSE, bytesPerPixel, windowHeight, ext, ext_row_bytes, out, out_box,
                                      [this](const unsigned char *e, int32_t row_bytes, unsigned char *o,
                                                     const BBOX &box, const uint8_t *) {
                                          extremeTile(e, row_bytes, o, box, true);
                                      });
                      return true;
                  },
                  "EXTREME_EFFECT::_perform( )");
}

void EXTREME_EFFECT::initEffect(PIX_STORE *bound, Otype type)
{
    CALL_GUARD guard;
    NEIGHBOR_EFFECT::initEffect(bound, type);
    if (errorPending())
        return;
    // More CMYK is more ink: the maximum spreads the light, so it takes
    // the least ink there.
    largest = (ownType == MAXIMUM_EFFECT_TYPE) != (storeType == OTYPE_CMYKA);
}

void EXTREME_EFFECT::duplicate(EFFECT **dup_effect_ptr_ptr)
{
    if (ownType == MAXIMUM_EFFECT_TYPE)
        duplicateInto<MAXIMUM_EFFECT>(this, dup_effect_ptr_ptr, "MAXIMUM_EFFECT::duplicate( EFFECT **effect_ptr_ptr )");
    else
        duplicateInto<MINIMUM_EFFECT>(this, dup_effect_ptr_ptr, "MINIMUM_EFFECT::duplicate( EFFECT **effect_ptr_ptr )");
}

Boolean EXTREME_EFFECT::isEquivalent(const EFFECT *other_effect_ptr)
{
    return other_effect_ptr != nullptr && other_effect_ptr->viewType() == viewType() &&
                   NEIGHBOR_EFFECT::isEquivalent(other_effect_ptr)
               ? TRUE
               : FALSE;
}

void EXTREME_EFFECT::_computePixel()
{
    const int32_t bpp = bytesPerPixel;
    std::fill(pixelOut.begin(), pixelOut.end(), 0);
    const int32_t a = window[size_t((hotspot.x * windowHeight + hotspot.y) * bpp)];
    if (a == 0)
        return;
    pixelOut[0] = a;
    const bool up = takesLargest();
    for (int32_t c = 1; c < bpp; ++c) {
        int32_t e = up ? 0 : 255;
        for (int32_t i = 0; i < windowCount; ++i) {
            const int32_t *p = window.data() + ptrdiff_t(i) * bpp;
            if (p[0] != 0)
                e = up ? std::max(e, p[c]) : std::min(e, p[c]);
        }
        pixelOut[size_t(c)] = e;
    }
    storeStraightPixel(pixelOut);
}

// ---- Median

MEDIAN_EFFECT::MEDIAN_EFFECT(const ImplConstr &args) : NEIGHBOR_EFFECT(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    blockAtOnce = TRUE;
    upgradeLevel(MEDIAN_EFFECT_TYPE, NEIGHBOR_EFFECT_BODY_END, 0);
    if (!errorPending() && file != nullptr)
        checkNeighborRecord(W_MEDIAN_CONSTRUCT);
}

void MEDIAN_EFFECT::duplicate(EFFECT **dup_effect_ptr_ptr)
{
    duplicateInto<MEDIAN_EFFECT>(this, dup_effect_ptr_ptr, "MEDIAN_EFFECT::duplicate( EFFECT **effect_ptr_ptr )");
}

Boolean MEDIAN_EFFECT::isEquivalent(const EFFECT *other_effect_ptr)
{
    return other_effect_ptr != nullptr && other_effect_ptr->viewType() == MEDIAN_EFFECT_TYPE &&
                   NEIGHBOR_EFFECT::isEquivalent(other_effect_ptr)
               ? TRUE
               : FALSE;
}

namespace {

// The histograms of a tile's median windows, kept so that a window's cost
// does not grow with its size: every column of the extended tile keeps a
// histogram of the window's height (moved one row down per output row:
// one pixel leaves, one enters), and the window's histogram moves one
// column right by adding and removing whole column histograms.  Each byte
// has 16 coarse bins (always kept current) and 256 fine levels; a coarse
// bin's 16 fine levels are brought up to date only when the median falls
// in that bin, from the columns that entered and left since it was last
// current (or from the window's columns afresh when that is cheaper).
// A transparent pixel counts only in the alpha's histogram, as 0.
class MEDIAN_COLUMNS {
public:
    MEDIAN_COLUMNS(int32_t bpp, int32_t columns, int32_t window_width)
        : bytes(bpp), columnCount(columns), width(window_width),
          fine(size_t(columns) * size_t(bpp) * 256, 0), coarse(size_t(columns) * size_t(bpp) * 16, 0),
          opaque(size_t(columns), 0), windowFine(size_t(bpp) * 256, 0), windowCoarse(size_t(bpp) * 16, 0),
          current(size_t(bpp) * 16, 0)
    {
    }

    // Adds (step 1) or removes (step -1) one row of the extended tile.
    void countRow(const unsigned char *row, int32_t step)
    {
        for (int32_t j = 0; j < columnCount; ++j) {
            const unsigned char *p = row + ptrdiff_t(j) * bytes;
            if (p[0] == 0) {
                add(j, 0, 0, step);
                continue;
            }
            opaque[size_t(j)] = uint16_t(opaque[size_t(j)] + step);
            for (int32_t c = 0; c < bytes; ++c)
                add(j, c, p[c], step);
        }
    }

    // The window whose first column is 0, fine levels all stale.
    void startRow()
    {
        std::fill(windowCoarse.begin(), windowCoarse.end(), 0);
        std::fill(current.begin(), current.end(), int32_t(-1));
        windowOpaque = 0;
        for (int32_t j = 0; j < width; ++j) {
            addCoarse(j, 1);
            windowOpaque += opaque[size_t(j)];
        }
        left = 0;
    }

    // The window one column to the right.
    void advance()
    {
        addCoarse(left + width, 1);
        addCoarse(left, -1);
        windowOpaque += opaque[size_t(left + width)] - opaque[size_t(left)];
        ++left;
    }

    int32_t opaqueCount() const { return windowOpaque; }

    // The median rule of byte c over `total` values: the smallest level
    // whose running count reaches half the total (at least one).
    int32_t median(int32_t c, int32_t total)
    {
        if (total <= 0)
            return 0;
        const int32_t target = std::max(total / 2, 1);
        const int32_t *bins = windowCoarse.data() + ptrdiff_t(c) * 16;
        int32_t running = 0, bin = 0;
        while (bin < 15 && running + bins[bin] < target)
            running += bins[bin++];
        const int32_t *levels = fineOf(c, bin);
        for (int32_t v = 0; v < 16; ++v) {
            running += levels[v];
            if (running >= target)
                return bin * 16 + v;
        }
        return 255;
    }

private:
    void add(int32_t j, int32_t c, int32_t v, int32_t step)
    {
        const size_t at = size_t(j) * size_t(bytes) + size_t(c);
        fine[at * 256 + size_t(v)] = uint16_t(fine[at * 256 + size_t(v)] + step);
        coarse[at * 16 + size_t(v >> 4)] = uint16_t(coarse[at * 16 + size_t(v >> 4)] + step);
    }

    void addCoarse(int32_t j, int32_t sign)
    {
        for (int32_t c = 0; c < bytes; ++c) {
            const uint16_t *from = coarse.data() + (size_t(j) * size_t(bytes) + size_t(c)) * 16;
            int32_t *to = windowCoarse.data() + ptrdiff_t(c) * 16;
            for (int32_t b = 0; b < 16; ++b)
                to[b] += sign * int32_t(from[b]);
        }
    }

    const uint16_t *columnFine(int32_t j, int32_t c, int32_t bin) const
    {
        return fine.data() + (size_t(j) * size_t(bytes) + size_t(c)) * 256 + size_t(bin) * 16;
    }

    // The window's fine levels of one coarse bin, brought up to date.
    const int32_t *fineOf(int32_t c, int32_t bin)
    {
        int32_t *levels = windowFine.data() + ptrdiff_t(c) * 256 + bin * 16;
        int32_t &since = current[size_t(c) * 16 + size_t(bin)];
        if (since < 0 || 2 * (left - since) >= width) {
            std::fill(levels, levels + 16, 0);
            for (int32_t j = left; j < left + width; ++j) {
                const uint16_t *from = columnFine(j, c, bin);
                for (int32_t v = 0; v < 16; ++v)
                    levels[v] += from[v];
            }
        } else {
            for (int32_t k = since; k < left; ++k) {
                const uint16_t *in = columnFine(k + width, c, bin);
                const uint16_t *out = columnFine(k, c, bin);
                for (int32_t v = 0; v < 16; ++v)
                    levels[v] += int32_t(in[v]) - int32_t(out[v]);
            }
        }
        since = left;
        return levels;
    }

    int32_t bytes;
    int32_t columnCount;
    int32_t width;
    // Per column, per byte: 256 fine levels and 16 coarse bins (a column
    // holds at most the window's height, below 2^16).
    std::vector<uint16_t> fine;
    std::vector<uint16_t> coarse;
    std::vector<uint16_t> opaque;
    // The window's histograms (up to the window's whole count).
    std::vector<int32_t> windowFine;
    std::vector<int32_t> windowCoarse;
    // Per byte and coarse bin: the window's first column when its fine
    // levels were last brought up to date, -1 when never in this row.
    std::vector<int32_t> current;
    int32_t windowOpaque = 0;
    int32_t left = 0;
};

} // namespace

void MEDIAN_EFFECT::medianTile(const unsigned char *ext, int32_t ext_row_bytes, unsigned char *out,
                               const BBOX &out_box, const uint8_t *kinds, bool stream) const
{
    const int32_t bpp = bytesPerPixel;
    const int32_t rows = out_box.bottom - out_box.top + 1;
    const int32_t cols = out_box.right - out_box.left + 1;
    if (rows <= 0 || cols <= 0)
        return;
    const bool network = windowWidth == windowHeight && windowWidth <= RANK_NETWORK_MOST &&
                         (networkWalk || windowWidth == 3);
    if (network) {
        thread_local std::vector<uint8_t> line;
        mediansByRows(ext, ext_row_bytes, out, rows, cols, bpp, windowWidth, kinds, stream, line);
        return;
    }
    MEDIAN_COLUMNS hist(bpp, cols + windowWidth - 1, windowWidth);
    for (int32_t k = 0; k < windowHeight; ++k)
        hist.countRow(ext + ptrdiff_t(k) * ext_row_bytes, 1);
    for (int32_t r = 0; r < rows; ++r) {
        if (r > 0) {
            hist.countRow(ext + ptrdiff_t(r - 1) * ext_row_bytes, -1);
            hist.countRow(ext + ptrdiff_t(r + windowHeight - 1) * ext_row_bytes, 1);
        }
        unsigned char *o = out + ptrdiff_t(r) * cols * bpp;
        hist.startRow();
        for (int32_t x = 0; x < cols; ++x) {
            if (x > 0)
                hist.advance();
            for (int32_t c = 0; c < bpp; ++c)
                o[ptrdiff_t(x) * bpp + c] = uint8_t(hist.median(c, c == 0 ? windowCount : hist.opaqueCount()));
        }
    }
}

void MEDIAN_EFFECT::_applyToBlock(const unsigned char *ext, unsigned char *out, const BBOX &out_box)
{
    medianTile(ext, extendedStepBytes, out, out_box, nullptr, false);
}

void MEDIAN_EFFECT::_perform()
{
    CALL_GUARD guard;
    // Each tile keeps its own histograms: the tiles run side by side.  A
    // tile is written straight into its page, where its rows may bypass
    // the caches (streamed).
    walkAreaTiles(true,
                  [this](unsigned char *ext, int32_t ext_row_bytes, unsigned char *out, const BBOX &out_box) {
                      runStraightTile(overlayMode != FALSE, bytesPerPixel, windowHeight, ext, ext_row_bytes, out, out_box,
                                      [this](const unsigned char *e, int32_t row_bytes, unsigned char *o,
                                                     const BBOX &box, const uint8_t *kinds) {
                                          medianTile(e, row_bytes, o, box, kinds, true);
                                      });
                      return true;
                  },
                  "MEDIAN_EFFECT::_perform( )");
}

void MEDIAN_EFFECT::_computePixel()
{
    const int32_t bpp = bytesPerPixel;
    int32_t counts[256];
    for (int32_t c = 0; c < bpp; ++c) {
        std::fill(counts, counts + 256, 0);
        int32_t total = 0;
        for (int32_t i = 0; i < windowCount; ++i) {
            const int32_t *p = window.data() + ptrdiff_t(i) * bpp;
            if (c == 0 || p[0] != 0) {
                ++counts[std::clamp(p[c], 0, 255)];
                ++total;
            }
        }
        pixelOut[size_t(c)] = medianOf(counts, total);
    }
    storeStraightPixel(pixelOut);
}

// ---- Despeckle

DESPECKLE_EFFECT::DESPECKLE_EFFECT(const ImplConstr &args) : NEIGHBOR_EFFECT(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    scaleWindow = FALSE;
    // Each tile from its own neighbourhood: the tiles run side by side.
    blockAtOnce = TRUE;
    separateTiles = TRUE;
    upgradeLevel(DESPECKLE_EFFECT_TYPE, DESPECKLE_EFFECT_BODY_END, 0);
    if (errorPending())
        return;
    if (file == nullptr) {
        setWindowSize(3);
        setThreshold(50);
    } else {
        checkNeighborRecord(W_DESPECKLE_CONSTRUCT);
    }
}

int32_t DESPECKLE_EFFECT::viewThreshold() const { return getInt32(body, DESPECKLE_THRESHOLD); }
void DESPECKLE_EFFECT::setThreshold(int32_t threshold) { putInt32(body, DESPECKLE_THRESHOLD, threshold); }

void DESPECKLE_EFFECT::initEffect(PIX_STORE *bound, Otype type)
{
    CALL_GUARD guard;
    // The step compares a pixel with its eight neighbours: the window is
    // 3 x 3 whatever size the record holds.
    const int32_t stored = viewWindowSize();
    setWindowSize(3);
    NEIGHBOR_EFFECT::initEffect(bound, type);
    setWindowSize(stored);
}

void DESPECKLE_EFFECT::duplicate(EFFECT **dup_effect_ptr_ptr)
{
    duplicateInto<DESPECKLE_EFFECT>(this, dup_effect_ptr_ptr, "DESPECKLE_EFFECT::duplicate( EFFECT **effect_ptr_ptr )");
}

Boolean DESPECKLE_EFFECT::isEquivalent(const EFFECT *other_effect_ptr)
{
    auto *other = dynamic_cast<const DESPECKLE_EFFECT *>(other_effect_ptr);
    return other != nullptr && other->viewType() == DESPECKLE_EFFECT_TYPE &&
                   other->viewThreshold() == viewThreshold() && NEIGHBOR_EFFECT::isEquivalent(other_effect_ptr)
               ? TRUE
               : FALSE;
}

void DESPECKLE_EFFECT::_copyTo(EFFECT *other_effect_ptr)
{
    if (auto *other = dynamic_cast<DESPECKLE_EFFECT *>(other_effect_ptr))
        other->setThreshold(viewThreshold());
    NEIGHBOR_EFFECT::_copyTo(other_effect_ptr);
}

Boolean DESPECKLE_EFFECT::interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction)
{
    EFFECT *a = nullptr;
    EFFECT *b = nullptr;
    if (!viewKeyframeCopies(from, to, fraction, &a, &b))
        return FALSE;
    const double ta = static_cast<DESPECKLE_EFFECT *>(a)->viewThreshold();
    const double tb = static_cast<DESPECKLE_EFFECT *>(b)->viewThreshold();
    setThreshold(int32_t(std::clamp(ta + (tb - ta) * double(fraction), -2147483647.0, 2147483647.0)));
    return TRUE;
}

void DESPECKLE_EFFECT::_computePixel()
{
    const int32_t bpp = bytesPerPixel;
    const int32_t *w = window.data();
    const int32_t *hot = w + ptrdiff_t(hotspot.x * windowHeight + hotspot.y) * bpp;
    std::fill(pixelOut.begin(), pixelOut.end(), 0);
    if (hot[0] == 0)
        return;
    for (int32_t c = 0; c < bpp; ++c)
        pixelOut[size_t(c)] = hot[c];
    // The window lists its pixels column by column: the fifth is the
    // hotspot of a 3 x 3 window, as in the row order the step uses.
    despeckleWindow([&](int32_t i, int32_t c) { return w[ptrdiff_t((i % 3) * 3 + i / 3) * bpp + c]; }, bpp,
                    viewThreshold(), [&](int32_t c, int32_t v) { pixelOut[size_t(c)] = v; });
    storeStraightPixel(pixelOut);
}

void DESPECKLE_EFFECT::_applyToBlock(const unsigned char *ext, unsigned char *out, const BBOX &out_box)
{
    const int32_t bpp = bytesPerPixel;
    const int32_t rows = out_box.bottom - out_box.top + 1;
    const int32_t cols = out_box.right - out_box.left + 1;
    // The neighbourhood's rows are two pixels longer than the output's.
    const ptrdiff_t row = ptrdiff_t(cols + 2) * bpp;
    const int32_t threshold = viewThreshold();
    for (int32_t y = 0; y < rows; ++y)
        for (int32_t x = 0; x < cols; ++x) {
            const unsigned char *top = ext + ptrdiff_t(y) * row + ptrdiff_t(x) * bpp;
            unsigned char *o = out + (ptrdiff_t(y) * cols + x) * bpp;
            std::memcpy(o, top + row + bpp, size_t(bpp));
            despeckleWindow([&](int32_t i, int32_t c) { return int32_t(top[(i / 3) * row + (i % 3) * bpp + c]); },
                            bpp, threshold, [&](int32_t c, int32_t v) { o[c] = uint8_t(v); });
        }
}

// ---- The operations

template <class OP, class FX>
WINDOW_SIZE_OP<OP, FX>::WINDOW_SIZE_OP() : EFFECT_OP_OF<OP, FX>(1, OP::newArgs())
{
    setWindowSize(3);
}

template <class OP, class FX>
void WINDOW_SIZE_OP<OP, FX>::setWindowSize(int32_t size)
{
    if (FX *effect = this->viewOwnEffect())
        effect->setWindowSize(size);
}

template <class OP, class FX>
void WINDOW_SIZE_OP<OP, FX>::viewAttributes(GEOM_INTERP **interp_ptr, int32_t *size_ptr) const
{
    *interp_ptr = this->viewInterp();
    FX *effect = this->viewOwnEffect();
    *size_ptr = effect != nullptr ? effect->viewWindowSize() : 0;
}

template <class OP, class FX>
void WINDOW_SIZE_OP<OP, FX>::scale(float x_factor, float y_factor, const FLOAT_POINT &anchor)
{
    CALL_GUARD guard;
    EFFECT_OP_OF<OP, FX>::scale(x_factor, y_factor, anchor);
    FX *effect = this->viewOwnEffect();
    if (errorPending() || effect == nullptr)
        return;
    const double size = double(effect->viewWindowSize()) * double(windowScaleFactor(x_factor, y_factor)) + 0.5;
    effect->setWindowSize(int32_t(std::clamp(size, 0.0, double(NEIGHBOR_WINDOW_LIMIT))));
}

template class WINDOW_SIZE_OP<MAXIMUM_OP, MAXIMUM_EFFECT>;
template class WINDOW_SIZE_OP<MINIMUM_OP, MINIMUM_EFFECT>;
template class WINDOW_SIZE_OP<MEDIAN_OP, MEDIAN_EFFECT>;

void DESPECKLE_OP::setThreshold(int32_t threshold)
{
    if (DESPECKLE_EFFECT *effect = viewOwnEffect())
        effect->setThreshold(threshold);
}

void DESPECKLE_OP::viewAttributes(GEOM_INTERP **interp_ptr, int32_t *threshold_ptr) const
{
    *interp_ptr = viewInterp();
    DESPECKLE_EFFECT *effect = viewOwnEffect();
    *threshold_ptr = effect != nullptr ? effect->viewThreshold() : 0;
}
