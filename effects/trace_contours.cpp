/*
 * Decides for each pixel and colour channel whether it lies on the iso-line of a level, and writes
 * one of two values. The rule sits in traced(), which both roads share: _computePixel feeds it
 * from the collected window, while _startColumn and _advanceWindow feed it straight from rows of
 * pixels. Level and mode live in the stored body and go through setParams and viewParams, which
 * the operation forwards to.
 */
#include "effects/trace_contours.h"

#include <algorithm>
#include <cstddef>

#include "effects/rank_effects.h"
#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "kernels/otype.h"

namespace {

const char W_TRACE_CONSTRUCT[] = "TRACE_CONTOURS_EFFECT::TRACE_CONTOURS_EFFECT( ImplConstr )";
constexpr int32_t TRACE_LEVEL = 8;
constexpr int32_t TRACE_MODE = 12;

PERS_TYPE_REGISTRAR traceEffectRegistrar(TRACE_CONTOURS_EFFECT_TYPE, buildPersObject<TRACE_CONTOURS_EFFECT>);
PERS_TYPE_REGISTRAR traceOpRegistrar(TRACE_CONTOURS_OP_TYPE, buildPersObject<TRACE_CONTOURS_OP>);

} // namespace

TRACE_CONTOURS_EFFECT::TRACE_CONTOURS_EFFECT(const ImplConstr &args) : NEIGHBOR_EFFECT(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    scaleWindow = FALSE;
    separateTiles = TRUE;
    // Comes before the parameters are touched, as they lie in this level's part of the body.
    upgradeLevel(TRACE_CONTOURS_EFFECT_TYPE, TRACE_CONTOURS_EFFECT_BODY_END, 0);
    if (errorPending())
        return;
    if (file == nullptr) {
        setWindowSize(3);
        setParams(30, 1);
    } else if (checkNeighborRecord(W_TRACE_CONSTRUCT)) {
        // A loaded record that passes the check is set to window 3 as well, because the tracing
        // code indexes exactly nine cells.
        setWindowSize(3);
    }
}

void TRACE_CONTOURS_EFFECT::setParams(int32_t level, uint8_t mode)
{
    putInt32(body, TRACE_LEVEL, level);
    body[TRACE_MODE] = mode;
}

void TRACE_CONTOURS_EFFECT::viewParams(int32_t *level_ptr, uint8_t *mode_ptr) const
{
    *level_ptr = getInt32(body, TRACE_LEVEL);
    *mode_ptr = uint8_t(body[TRACE_MODE]);
}

void TRACE_CONTOURS_EFFECT::duplicate(EFFECT **dup_effect_ptr_ptr)
{
    duplicateInto<TRACE_CONTOURS_EFFECT>(this, dup_effect_ptr_ptr,
                                         "TRACE_CONTOURS_EFFECT::duplicate( EFFECT **effect_ptr_ptr )");
}

Boolean TRACE_CONTOURS_EFFECT::isEquivalent(const EFFECT *other_effect_ptr)
{
    auto *other = dynamic_cast<const TRACE_CONTOURS_EFFECT *>(other_effect_ptr);
    // The cast alone would also accept a class derived from this one; the type number narrows it
    // to this very type.
    if (other == nullptr || other->viewType() != TRACE_CONTOURS_EFFECT_TYPE)
        return FALSE;
    int32_t mine = 0, theirs = 0;
    uint8_t my_mode = 0, their_mode = 0;
    viewParams(&mine, &my_mode);
    other->viewParams(&theirs, &their_mode);
    return mine == theirs && my_mode == their_mode && NEIGHBOR_EFFECT::isEquivalent(other) ? TRUE : FALSE;
}

void TRACE_CONTOURS_EFFECT::_copyTo(EFFECT *other_effect_ptr)
{
    auto *other = dynamic_cast<TRACE_CONTOURS_EFFECT *>(other_effect_ptr);
    if (other == nullptr || other->viewType() != TRACE_CONTOURS_EFFECT_TYPE)
        return;
    int32_t level = 0;
    uint8_t mode = 0;
    viewParams(&level, &mode);
    other->setParams(level, mode);
    NEIGHBOR_EFFECT::_copyTo(other_effect_ptr);
}

Boolean TRACE_CONTOURS_EFFECT::interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction)
{
    EFFECT *a = nullptr;
    EFFECT *b = nullptr;
    if (!viewKeyframeCopies(from, to, fraction, &a, &b))
        return FALSE;
    int32_t la = 0, lb = 0;
    uint8_t ma = 0, mb = 0;
    static_cast<TRACE_CONTOURS_EFFECT *>(a)->viewParams(&la, &ma);
    static_cast<TRACE_CONTOURS_EFFECT *>(b)->viewParams(&lb, &mb);
    // Worked in double so that the difference of two far-apart levels cannot overflow: 30 and 45
    // at fraction 0.25 give 33.75, stored as 33. The clamp keeps the cast within int32 even if the
    // fraction overshoots.
    const double level = double(la) + (double(lb) - double(la)) * double(fraction);
    setParams(int32_t(std::clamp(level, -2147483647.0, 2147483647.0)), mb);
    return TRUE;
}

// Both arrays run row by row, so index 4 is the pixel itself. The comparisons are strict on both
// sides: with level 30 in mode 1, a pixel of 40 beside a 20 is contour, beside nothing lower than
// 30 it is background, and a pixel of exactly 30 is background.
int32_t TRACE_CONTOURS_EFFECT::traced(const int32_t cells[9], const bool counted[9]) const
{
    int32_t v = 0;
    uint8_t mode = 0;
    viewParams(&v, &mode);
    const bool cmyk = storeType == OTYPE_CMYKA;
    const int32_t contour = cmyk ? channelMax : 0;
    const int32_t ground = cmyk ? 0 : channelMax;
    const int32_t m = cells[4];
    const bool upper = mode == 1;
    if (upper ? m <= v : m >= v)
        return ground;
    for (int32_t k = 0; k < 9; ++k)
        if (k != 4 && counted[k] && (upper ? cells[k] < v : cells[k] > v))
            return contour;
    return ground;
}

void TRACE_CONTOURS_EFFECT::_advanceWindow(const unsigned char *entering_row, unsigned char *out_pixel)
{
    const int32_t bpp = bytesPerPixel;
    const ptrdiff_t step = extendedStepBytes;
    // The entering row is the lowest of the three, so the window starts two steps above it.
    const unsigned char *top = entering_row - 2 * step;
    // Byte 0 of the output must already hold the pixel's alpha: a transparent pixel is left as it
    // is, and otherwise only the colour bytes are written.
    if (out_pixel[0] == 0)
        return;
    uint8_t mode = 0;
    int32_t level = 0;
    viewParams(&level, &mode);
    bool counted[9];
    for (int32_t k = 0; k < 9; ++k)
        counted[k] = mode != 1 || top[(k / 3) * step + (k % 3) * bpp] != 0;
    int32_t cells[9];
    for (int32_t c = 1; c < bpp; ++c) {
        for (int32_t k = 0; k < 9; ++k)
            cells[k] = top[(k / 3) * step + (k % 3) * bpp + c];
        out_pixel[c] = uint8_t(traced(cells, counted));
    }
}

void TRACE_CONTOURS_EFFECT::_startColumn(const unsigned char *column_top, unsigned char *out_pixel)
{
    // No sums are carried from row to row, so the first window of a column is computed like the
    // others, from its third row.
    _advanceWindow(column_top + 2 * ptrdiff_t(extendedStepBytes), out_pixel);
}

void TRACE_CONTOURS_EFFECT::_computePixel()
{
    const int32_t bpp = bytesPerPixel;
    uint8_t mode = 0;
    int32_t level = 0;
    viewParams(&level, &mode);
    // The window lists its pixels column by column.
    auto at = [&](int32_t k, int32_t c) { return window[size_t(((k % 3) * 3 + k / 3) * bpp + c)]; };
    // The lambda turns the row order of k into the window's column order: k = 1, top row and
    // middle column, comes from window pixel 3.
    bool counted[9];
    for (int32_t k = 0; k < 9; ++k)
        counted[k] = mode != 1 || at(k, 0) != 0;
    pixelOut[0] = at(4, 0);
    int32_t cells[9];
    for (int32_t c = 1; c < bpp; ++c) {
        for (int32_t k = 0; k < 9; ++k)
            cells[k] = at(k, c);
        pixelOut[size_t(c)] = traced(cells, counted);
    }
    storeStraightPixel(pixelOut);
}

void TRACE_CONTOURS_OP::setParams(int32_t level, uint8_t mode)
{
    if (TRACE_CONTOURS_EFFECT *effect = viewOwnEffect())
        effect->setParams(level, mode);
}

void TRACE_CONTOURS_OP::viewAttributes(GEOM_INTERP **interp_ptr, int32_t *level_ptr, uint8_t *mode_ptr) const
{
    *interp_ptr = viewInterp();
    *level_ptr = 0;
    *mode_ptr = 0;
    if (TRACE_CONTOURS_EFFECT *effect = viewOwnEffect())
        effect->viewParams(level_ptr, mode_ptr);
}
