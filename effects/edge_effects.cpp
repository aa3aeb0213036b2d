/*
 * Finds and strengthens edges from 3 x 3 pixel windows. The block road reads stored bytes through
 * bytesAt and the vector road reads the collected window through valuesAt; both yield the same
 * cell order, so formulas need not know where a pixel came from. The gradient shares one formula
 * between its roads, while JX_EDGE_EFFECT computes differently on each: _advanceWindow needs the
 * tables and _computePixel the settings snapshot that initEffect prepares. The fixed-kernel
 * effects only supply coefficients to their base class.
 */
#include "effects/edge_effects.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <new>

#include "effects/rank_effects.h"
#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "kernels/otype.h"

namespace {

const char W_GRADIENT_CONSTRUCT[] = "GRADIENT_EFFECT::GRADIENT_EFFECT( ImplConstr )";
const char W_JX_EDGE_CONSTRUCT[] = "JX_EDGE_EFFECT::JX_EDGE_EFFECT( ImplConstr )";
const char W_JX_EDGE_INIT[] = "JX_EDGE_EFFECT::initEffect( PIX_STORE *, Otype )";

PERS_TYPE_REGISTRAR gradientEffectRegistrar(GRADIENT_EFFECT_TYPE, buildPersObject<GRADIENT_EFFECT>);
PERS_TYPE_REGISTRAR jxEdgeEffectRegistrar(JX_EDGE_EFFECT_TYPE, buildPersObject<JX_EDGE_EFFECT>);
PERS_TYPE_REGISTRAR edgeEffectRegistrar(EDGE_EFFECT_TYPE, buildPersObject<EDGE_EFFECT>);
PERS_TYPE_REGISTRAR enhanceEdgeEffectRegistrar(ENHANCE_EDGE_EFFECT_TYPE, buildPersObject<ENHANCE_EDGE_EFFECT>);
PERS_TYPE_REGISTRAR edgeOpRegistrar(EDGE_OP_TYPE, buildPersObject<EDGE_OP>);
PERS_TYPE_REGISTRAR enhanceEdgeOpRegistrar(ENHANCE_EDGE_OP_TYPE, buildPersObject<ENHANCE_EDGE_OP>);


// The nine values of one channel of a 3 x 3 window, row by row: TL, T,
// TR, L, P, R, BL, B, BR.
struct CELLS_3X3 {
    int32_t v[9];
    int32_t tl() const { return v[0]; }
    int32_t t() const { return v[1]; }
    int32_t tr() const { return v[2]; }
    int32_t l() const { return v[3]; }
    int32_t p() const { return v[4]; }
    int32_t r() const { return v[5]; }
    int32_t bl() const { return v[6]; }
    int32_t b() const { return v[7]; }
    int32_t br() const { return v[8]; }
};

// Channel c of a window of stored bytes from its top-left.
CELLS_3X3 bytesAt(const unsigned char *top_left, ptrdiff_t row_bytes, int32_t bpp, int32_t c)
{
    // i / 3 is the row and i % 3 the column, so i = 5 reads row 1, column 2, the cell R. Nothing
    // is bounds-checked: three rows of three pixels must be readable from top_left.
    CELLS_3X3 w{};
    for (int32_t i = 0; i < 9; ++i)
        w.v[i] = top_left[(i / 3) * row_bytes + (i % 3) * bpp + c];
    return w;
}

// Channel c of the vector road's window, which lists its pixels column by
// column.
CELLS_3X3 valuesAt(const std::vector<int32_t> &window, int32_t bpp, int32_t c)
{
    // Transposes the window: i = 1, the cell T, reads pixel 1 * 3 + 0 = 3. The hotspot is pixel 4
    // in either order, which is why other code can use 4 * bpp directly.
    CELLS_3X3 w{};
    for (int32_t i = 0; i < 9; ++i)
        w.v[i] = window[size_t(((i % 3) * 3 + i / 3) * bpp + c)];
    return w;
}

// The gradient's strength: |V| + |H| of the outer rows and columns.
int32_t gradientStrength(const CELLS_3X3 &w)
{
    // Opposite sides are subtracted, so a flat window gives 0. With the right column at 100 and
    // the rest at 0, v is 100 - 100 = 0 and h is 300; the strength can thus exceed a byte and must
    // be limited by the caller.
    const int32_t v = (w.bl() + w.b() + w.br()) - (w.tl() + w.t() + w.tr());
    const int32_t h = (w.tr() + w.r() + w.br()) - (w.tl() + w.l() + w.bl());
    return std::abs(v) + std::abs(h);
}

// Zero matches neither sign, so a flat difference counts as disagreement.
bool sameSign(int64_t x, int64_t m) { return (x > 0 && m > 0) || (x < 0 && m < 0); }

} // namespace

// The extern declarations in the header give these const arrays external linkage; without them
// they would be local to one translation unit.
const float EDGE_KERNEL[9] = {-2.0f, 1.0f, -2.0f, 1.0f, 4.0f, 1.0f, -2.0f, 1.0f, -2.0f};
const float ENHANCE_EDGE_KERNEL[9] = {-1.0f, -1.0f, -1.0f, -1.0f, 9.0f, -1.0f, -1.0f, -1.0f, -1.0f};

// ---- The gradient

GRADIENT_EFFECT::GRADIENT_EFFECT(const ImplConstr &args) : NEIGHBOR_EFFECT(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    scaleWindow = FALSE;
    blockAtOnce = TRUE;
    separateTiles = TRUE;
    upgradeLevel(GRADIENT_EFFECT_TYPE, GRADIENT_EFFECT_BODY_END, 0);
    if (errorPending())
        return;
    // Only an effect not read from a file gets the default level; a stored one keeps the level in
    // its record.
    if (file == nullptr) {
        setWindowSize(3);
        setGradientLevel(50);
    } else if (checkNeighborRecord(W_GRADIENT_CONSTRUCT)) {
        // The size is forced to 3 whatever the record says, because the window readers index
        // exactly nine pixels.
        setWindowSize(3);
    }
}

int32_t GRADIENT_EFFECT::viewGradientLevel() const { return getInt32(body, GRADIENT_LEVEL); }
void GRADIENT_EFFECT::setGradientLevel(int32_t level) { putInt32(body, GRADIENT_LEVEL, level); }

void GRADIENT_EFFECT::duplicate(EFFECT **dup_effect_ptr_ptr)
{
    // Works on a local pointer, so the caller's pointer is left alone when no copy was made.
    CALL_GUARD guard;
    EFFECT *copy = nullptr;
    duplicateInto<GRADIENT_EFFECT>(this, &copy, "GRADIENT_EFFECT::duplicate( EFFECT **effect_ptr_ptr )");
    if (copy == nullptr)
        return;
    // The level is carried over by hand, as this class has no _copyTo of its own to do it.
    static_cast<GRADIENT_EFFECT *>(copy)->setGradientLevel(viewGradientLevel());
    *dup_effect_ptr_ptr = copy;
}

Boolean GRADIENT_EFFECT::isEquivalent(const EFFECT *other_effect_ptr)
{
    auto *other = dynamic_cast<const GRADIENT_EFFECT *>(other_effect_ptr);
    return other != nullptr && other->viewType() == GRADIENT_EFFECT_TYPE &&
                   other->viewGradientLevel() == viewGradientLevel() && NEIGHBOR_EFFECT::isEquivalent(other)
               ? TRUE
               : FALSE;
}

int32_t GRADIENT_EFFECT::shown(int32_t strength, int32_t alpha) const
{
    // Dark edges on a light ground; ink on an empty ground in CMYK.
    const int32_t u = storeType == OTYPE_CMYKA ? strength : channelMax - strength;
    // With a channel maximum of 255, strength 300 gives -45 and shows as 0; strength 55 gives 200,
    // which alpha 128 cuts to 128.
    return u < 0 ? 0 : std::min(u, alpha);
}

void GRADIENT_EFFECT::_applyToBlock(const unsigned char *ext, unsigned char *out, const BBOX &out_box)
{
    const int32_t bpp = bytesPerPixel;
    const int32_t rows = out_box.bottom - out_box.top + 1;
    const int32_t cols = out_box.right - out_box.left + 1;
    const ptrdiff_t step = extendedStepBytes;
    for (int32_t y = 0; y < rows; ++y)
        for (int32_t x = 0; x < cols; ++x) {
            // ext begins one row and one pixel before out_box, so p is the top-left of the window
            // and the hotspot lies at p + step + bpp. The extended block must therefore reach one
            // pixel beyond the output on every side.
            const unsigned char *p = ext + ptrdiff_t(y) * step + ptrdiff_t(x) * bpp;
            unsigned char *o = out + ptrdiff_t(y) * outputRowBytes + ptrdiff_t(x) * bpp;
            const int32_t a = p[step + bpp];
            // Alpha passes through unchanged. Where it is 0, the cap in shown forces the colours
            // to 0 as well, so no separate branch is needed.
            o[0] = uint8_t(a);
            for (int32_t c = 1; c < bpp; ++c)
                o[c] = uint8_t(shown(gradientStrength(bytesAt(p, step, bpp, c)), a));
        }
}

void GRADIENT_EFFECT::_computePixel()
{
    const int32_t bpp = bytesPerPixel;
    // Clearing first makes the early return for a transparent hotspot give all zeros, matching the
    // block road.
    std::fill(pixelOut.begin(), pixelOut.end(), 0);
    const int32_t a = window[size_t(4 * bpp)];
    if (a == 0)
        return;
    pixelOut[0] = a;
    for (int32_t c = 1; c < bpp; ++c)
        pixelOut[size_t(c)] = shown(gradientStrength(valuesAt(window, bpp, c)), a);
    storeStraightPixel(pixelOut);
}

// ---- Enhance edges

JX_EDGE_EFFECT::JX_EDGE_EFFECT(const ImplConstr &args) : NEIGHBOR_EFFECT(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    kernelOption2 = FALSE;
    scaleWindow = FALSE;
    separateTiles = TRUE;
    upgradeLevel(JX_EDGE_EFFECT_TYPE, JX_EDGE_EFFECT_BODY_END, 0);
    if (errorPending())
        return;
    if (file == nullptr) {
        setWindowSize(3);
        setParams(JX_EDGE_PARAMS());
    } else if (checkNeighborRecord(W_JX_EDGE_CONSTRUCT)) {
        setWindowSize(3);
    }
}

JX_EDGE_PARAMS JX_EDGE_EFFECT::viewParams() const
{
    JX_EDGE_PARAMS p;
    // These offsets are repeated in setParams and the two lists must agree. The last field starts
    // at 32 and ends at 36, the end of the body.
    p.edgeFill = getInt32(body, 8);
    p.startFill = getInt32(body, 12);
    p.mode = getInt32(body, 16);
    p.gradientThreshold = getInt32(body, 20);
    p.minimumBoost = getInt32(body, 24);
    p.maximumBoost = getInt32(body, 28);
    p.verticalWeight = getInt32(body, 32);
    return p;
}

void JX_EDGE_EFFECT::setParams(const JX_EDGE_PARAMS &p)
{
    putInt32(body, 8, p.edgeFill);
    putInt32(body, 12, p.startFill);
    putInt32(body, 16, p.mode);
    putInt32(body, 20, p.gradientThreshold);
    putInt32(body, 24, p.minimumBoost);
    putInt32(body, 28, p.maximumBoost);
    putInt32(body, 32, p.verticalWeight);
}

void JX_EDGE_EFFECT::initEffect(PIX_STORE *bound, Otype type)
{
    CALL_GUARD guard;
    NEIGHBOR_EFFECT::initEffect(bound, type);
    if (errorPending())
        return;
    // The vector road reads this snapshot, so a later setParams has no effect on it until the next
    // initEffect.
    run = viewParams();
    const float root_half = float(1.0 / std::sqrt(2.0));
    try {
        diagonalTable.assign(256, 0.0f);
        centreTable.assign(256, 0.0f);
    } catch (const std::bad_alloc &) {
        // Undoes the base set-up and frees whichever table was allocated. The qualified name keeps
        // the call on this class's version.
        JX_EDGE_EFFECT::endEffect();
        reportOutOfMemory(W_JX_EDGE_INIT);
        return;
    }
    for (int32_t v = 0; v < 256; ++v) {
        diagonalTable[size_t(v)] = float(v) * root_half;
        // The centre weight (0.7071 + 1) * 4 equals the sum of the neighbour weights, four of 1
        // and four of 0.7071. A flat window of 100 thus gives 682.8 - 400 - 282.8 = 0.
        centreTable[size_t(v)] = float(v) * (root_half + 1.0f) * 4.0f;
    }
}

void JX_EDGE_EFFECT::endEffect()
{
    // Swapping with a temporary releases the memory, which clear() need not do. The empty
    // centreTable also makes _advanceWindow leave pixels alone.
    std::vector<float>().swap(diagonalTable);
    std::vector<float>().swap(centreTable);
    NEIGHBOR_EFFECT::endEffect();
}

void JX_EDGE_EFFECT::duplicate(EFFECT **dup_effect_ptr_ptr)
{
    duplicateInto<JX_EDGE_EFFECT>(this, dup_effect_ptr_ptr, "JX_EDGE_EFFECT::duplicate( EFFECT **dup_effect_ptr_ptr )");
}

Boolean JX_EDGE_EFFECT::isEquivalent(const EFFECT *other_effect_ptr)
{
    auto *other = dynamic_cast<const JX_EDGE_EFFECT *>(other_effect_ptr);
    if (other == nullptr || other->viewType() != JX_EDGE_EFFECT_TYPE)
        return FALSE;
    const JX_EDGE_PARAMS a = viewParams(), b = other->viewParams();
    // Compares the stored settings, not the snapshot, so it works whether or not initEffect has
    // run.
    return other->viewWindowSize() == viewWindowSize() && a.edgeFill == b.edgeFill && a.startFill == b.startFill &&
                   a.mode == b.mode && a.gradientThreshold == b.gradientThreshold &&
                   a.minimumBoost == b.minimumBoost && a.maximumBoost == b.maximumBoost &&
                   a.verticalWeight == b.verticalWeight
               ? TRUE
               : FALSE;
}

void JX_EDGE_EFFECT::_copyTo(EFFECT *other_effect_ptr)
{
    auto *other = dynamic_cast<JX_EDGE_EFFECT *>(other_effect_ptr);
    if (other == nullptr || other->viewType() != JX_EDGE_EFFECT_TYPE)
        return;
    JX_EDGE_PARAMS p = viewParams();
    // Only the local copy is raised; the source keeps its 0.
    if (p.gradientThreshold == 0)
        p.gradientThreshold = 1;
    other->setParams(p);
    NEIGHBOR_EFFECT::_copyTo(other_effect_ptr);
}

void JX_EDGE_EFFECT::_advanceWindow(const unsigned char *entering_row, unsigned char *out_pixel)
{
    const int32_t bpp = bytesPerPixel;
    const ptrdiff_t step = extendedStepBytes;
    // entering_row is the bottom row of the window, so its top lies two rows higher and the
    // hotspot one row below that.
    const unsigned char *top = entering_row - 2 * step;
    // A transparent hotspot has no colour to enhance; the output already
    // holds its pixel.
    if (top[step + bpp] == 0 || centreTable.empty())
        return;
    float d[4] = {};
    float s = 0.0f;
    // d has four slots, so further channels are left as they are.
    const int32_t colours = std::min(bpp - 1, 4);
    for (int32_t c = 1; c <= colours; ++c) {
        const CELLS_3X3 w = bytesAt(top, step, bpp, c);
        d[c - 1] = centreTable[size_t(w.p())] - float(w.t() + w.l() + w.r() + w.b()) -
                   diagonalTable[size_t(w.tl())] - diagonalTable[size_t(w.tr())] - diagonalTable[size_t(w.bl())] -
                   diagonalTable[size_t(w.br())];
        // Absolute values keep colours that change in opposite directions from cancelling. A
        // hotspot of 120 among 100s gives about 136.6 per colour, or 410 over three, and stays;
        // one of 130 gives about 615 and is changed.
        s += std::fabs(d[c - 1]);
    }
    if (s <= 500.0f)
        return;
    for (int32_t c = 1; c <= colours; ++c) {
        const int32_t p = top[step + bpp + c];
        // The divisor shrinks as p grows, so bright values are pushed harder, and the + 1 keeps it
        // above 0 at the maximum. For p = 130 and d = 204.9 it is 12.6, which adds 16 and gives
        // 146.
        const int32_t v = p + int32_t(d[c - 1] / (float(channelMax - p + 1) * 0.1f));
        // Straight colours: the overlay holds them to the alpha again.
        out_pixel[c] = uint8_t(std::clamp(v, 0, channelMax));
    }
}

void JX_EDGE_EFFECT::_startColumn(const unsigned char *column_top, unsigned char *out_pixel)
{
    // No running sums are kept between rows, so the first window of a column is computed like any
    // other, once the pointer is moved to its bottom row.
    _advanceWindow(column_top + 2 * ptrdiff_t(extendedStepBytes), out_pixel);
}

void JX_EDGE_EFFECT::_computePixel()
{
    const int32_t bpp = bytesPerPixel;
    const int32_t cm = channelMax;
    const int32_t *hot = window.data() + 4 * bpp;
    for (int32_t c = 0; c < bpp; ++c)
        pixelOut[size_t(c)] = hot[c];
    if (run.mode != 3) {
        // The directional detectors are not built: the source stands.
        storeStraightPixel(pixelOut);
        return;
    }
    bool changed = false;
    for (int32_t j = 0; j < bpp; ++j) {
        const CELLS_3X3 w = valuesAt(window, bpp, j);
        // startFill replaces only the value that the boost is applied to; the direction of the
        // boost still comes from the source pixel.
        int64_t out = w.p();
        if (run.startFill == 1)
            out = 127;
        else if (run.startFill == 2)
            out = 0;
        else if (run.startFill == 3)
            out = 255;
        int64_t h = 0, v = 0;
        const int64_t m = int64_t(w.tl() + w.l() + w.bl()) - (w.tr() + w.r() + w.br());
        // With a threshold of 0 or more, passing this test means m is not 0, so the division by m
        // * m is defined.
        if (std::llabs(m) > run.gradientThreshold) {
            // h stays 0 unless all three rows fall the same way as m. With 100 on the left and 40
            // on the right in every row, the differences are 60 and m is 180, so h = 216000 * 6 /
            // 32400 = 40.
            int64_t x = sameSign(w.tl() - w.tr(), m) ? w.tl() - w.tr() : 0;
            x *= w.l() - w.r();
            x = std::max<int64_t>(x, 0) * (w.bl() - w.br());
            x = sameSign(x, m) ? x : 0;
            h = std::llabs(x * 6 / (m * m));
        }
        const int64_t r = int64_t(w.tl() + w.t() + w.tr()) - (w.bl() + w.b() + w.br());
        if (std::llabs(r) > run.gradientThreshold) {
            // The same test turned by 90 degrees: all three columns must change in the direction
            // of r. The factor comes from the settings here, where the horizontal part has a fixed
            // 6.
            const int64_t side = sameSign(w.tr() - w.br(), r) ? w.tr() - w.br() : 0;
            int64_t y = int64_t(w.tl() - w.bl()) * side;
            y = int64_t(w.t() - w.b()) * std::max<int64_t>(y, 0);
            y = sameSign(y, r) ? y : 0;
            v = std::llabs(y * run.verticalWeight / (r * r));
        }
        int64_t o = h + v;
        // A sum below the minimum leaves the start value as it is; a larger one is capped at the
        // maximum.
        if (o >= run.minimumBoost) {
            o = std::min<int64_t>(o, run.maximumBoost);
            const int64_t neighbours = int64_t(w.tl() + w.t() + w.tr() + w.l() + w.r() + w.bl() + w.b() + w.br());
            // Moves the pixel away from the mean of its neighbours. With neighbours summing to
            // 560, a hotspot of 60 gives 480 and is darkened, while one of 70 ties at 560 and is
            // brightened.
            out = 8 * int64_t(w.p()) < neighbours ? out - o : out + o;
            out = std::clamp<int64_t>(out, 0, cm);
            changed = true;
        }
        // Channel 0 is handled first, so pixelOut[0] is already the corrected alpha here. A colour
        // of 110 under alpha 128 becomes 110 * 128 / 255 = 55.
        if (j >= 1)
            out = out * pixelOut[0] / 255;
        pixelOut[size_t(j)] = int32_t(out);
    }
    // One boosted channel is enough to flood the whole pixel, alpha included. Any nonzero edgeFill
    // other than 1 and 3 fills with 0.
    if (run.edgeFill != 0 && changed) {
        const int32_t fill = run.edgeFill == 1 ? 127 : run.edgeFill == 3 ? 255 : 0;
        std::fill(pixelOut.begin(), pixelOut.end(), fill);
    }
}

// ---- The fixed kernels

EDGE_EFFECT::EDGE_EFFECT(const ImplConstr &args) : FIXED_KERNEL_EFFECT(args, EDGE_EFFECT_TYPE, EDGE_KERNEL, 3)
{
    kernelOption1 = FALSE;
}

void EDGE_EFFECT::duplicate(EFFECT **dup_effect_ptr_ptr)
{
    duplicateInto<EDGE_EFFECT>(this, dup_effect_ptr_ptr, "EDGE_EFFECT::duplicate( EFFECT **effect_ptr_ptr )");
}

void ENHANCE_EDGE_EFFECT::duplicate(EFFECT **dup_effect_ptr_ptr)
{
    duplicateInto<ENHANCE_EDGE_EFFECT>(this, dup_effect_ptr_ptr,
                                       "ENHANCE_EDGE_EFFECT::duplicate( EFFECT **effect_ptr_ptr )");
}

// ---- The operations

EDGE_OP::EDGE_OP(const ImplConstr &args) : EFFECT_OP_OF(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    upgradeLevel(TYPE, EDGE_OP_BODY_END, EFFECT_OP_REF_SLOTS);
    // Only a new operation gets edge type 1; one read from a file keeps the stored value.
    if (!errorPending() && file == nullptr)
        putInt32(body, EDGE_OP_EDGE_TYPE, 1);
}

// The requested edge type is deliberately unnamed and ignored, so asking for 5 on a new operation
// still stores 1.
EDGE_OP::EDGE_OP(int32_t, const ImplConstr &args) : EDGE_OP(args) {}

int32_t EDGE_OP::viewEdgeType() const { return getInt32(body, EDGE_OP_EDGE_TYPE); }
