/*
 * Rewrites alternate rows of a pixel area from the rows between them. The two settings live as
 * flag bytes in the body, and copying, comparing and performing read them through viewParams.
 * setAttributes has to run before _perform, because it turns the region into lineBox, the area
 * that _perform clips to the store and walks row by row. The operation holds no settings of its
 * own and passes them on to its effect.
 */
#include "effects/de_interlace_effect.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "effects/stored_box.h"
#include "effects/stylise_base.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "pixels/pix_store.h"
#include "transforms/area_effect.h"

namespace {

PERS_TYPE_REGISTRAR deInterlaceEffectRegistrar(DE_INTERLACE_EFFECT_TYPE, buildPersObject<DE_INTERLACE_EFFECT>);
PERS_TYPE_REGISTRAR deInterlaceOpRegistrar(DE_INTERLACE_OP_TYPE, buildPersObject<DE_INTERLACE_OP>);

const char W_DE_INTERLACE_PERFORM[] = "DE_INTERLACE_EFFECT::_perform( )";

} // namespace

DE_INTERLACE_EFFECT::DE_INTERLACE_EFFECT(const ImplConstr &args) : EFFECT(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    upgradeLevel(DE_INTERLACE_EFFECT_TYPE, DE_INTERLACE_EFFECT_BODY_BYTES, 0);
}

void DE_INTERLACE_EFFECT::setParams(Boolean eliminate_odd, Boolean interpolate_lines)
{
    // Stores exactly 0 or 1, whatever nonzero value the caller passes as true.
    body[DE_INTERLACE_ODD_AT] = eliminate_odd ? 1 : 0;
    body[DE_INTERLACE_INTERPOLATE_AT] = interpolate_lines ? 1 : 0;
}

void DE_INTERLACE_EFFECT::viewParams(Boolean *eliminate_odd, Boolean *interpolate_lines) const
{
    *eliminate_odd = body[DE_INTERLACE_ODD_AT] != 0 ? TRUE : FALSE;
    *interpolate_lines = body[DE_INTERLACE_INTERPOLATE_AT] != 0 ? TRUE : FALSE;
}

void DE_INTERLACE_EFFECT::setAttributes(const BBOX &region, const BBOX &, Boolean, Boolean)
{
    // lineBox is in stored pixels, so _perform multiplies back by the scale before it talks to the
    // store.
    lineBox = storedPixelBox(region, scaleFactor);
}

void DE_INTERLACE_EFFECT::duplicate(EFFECT **dup_effect_ptr_ptr)
{
    duplicateInto<DE_INTERLACE_EFFECT>(this, dup_effect_ptr_ptr,
                                       "DE_INTERLACE_EFFECT::duplicate( EFFECT **dup_effect_ptr_ptr )");
}

Boolean DE_INTERLACE_EFFECT::isEquivalent(const EFFECT *other_effect_ptr)
{
    // The cast gives null for a null pointer and for another class, so both compare as different.
    const auto *other = dynamic_cast<const DE_INTERLACE_EFFECT *>(other_effect_ptr);
    if (other == nullptr)
        return FALSE;
    Boolean a_odd = FALSE, a_interp = FALSE, b_odd = FALSE, b_interp = FALSE;
    viewParams(&a_odd, &a_interp);
    other->viewParams(&b_odd, &b_interp);
    return a_odd == b_odd && a_interp == b_interp ? TRUE : FALSE;
}

void DE_INTERLACE_EFFECT::_copyTo(EFFECT *other_effect_ptr)
{
    auto *other = dynamic_cast<DE_INTERLACE_EFFECT *>(other_effect_ptr);
    if (other == nullptr || other->viewType() != DE_INTERLACE_EFFECT_TYPE)
        return;
    Boolean odd = FALSE, interp = FALSE;
    viewParams(&odd, &interp);
    other->setParams(odd, interp);
    EFFECT::_copyTo(other_effect_ptr);
}

void DE_INTERLACE_EFFECT::_perform()
{
    CALL_GUARD guard;
    if (store == nullptr || lineBox.isEmpty())
        return;
    // Only the part of the area inside the store has rows to read.
    BBOX whole;
    store->viewBBox(whole);
    const int32_t s = std::max(scaleFactor, 1);
    // The store's box is in full pixels and its edges are inclusive: at scale 4 a right edge of
    // 1023 becomes stored column 255.
    const BBOX area(std::max(lineBox.top, 0), std::max(lineBox.left, 0), std::min(lineBox.right, whole.right / s),
                    std::min(lineBox.bottom, whole.bottom / s));
    // A single row has no neighbour to copy. Past this test, each row has at least one neighbour
    // inside the area.
    if (area.isEmpty() || area.bottom == area.top)
        return;
    Boolean odd = FALSE, interpolate_lines = FALSE;
    viewParams(&odd, &interpolate_lines);
    // The edges are inclusive, hence the + 1: columns 10 to 19 at 4 bytes per pixel need 40 bytes.
    const size_t row_bytes = size_t(area.right - area.left + 1) * size_t(bytesPerPixel);
    std::vector<unsigned char> above, below, result;
    try {
        above.resize(row_bytes);
        below.resize(row_bytes);
        result.resize(row_bytes);
    } catch (const std::bad_alloc &) {
        reportOutOfMemory(W_DE_INTERLACE_PERFORM);
        return;
    }
    const auto rowBox = [&](int32_t r) { return fullPixelBox(BBOX(r, area.left, area.right, r), s); };
    const auto readRow = [&](int32_t r, std::vector<unsigned char> &into) {
        store->fillPixelBuffer(effectType, rowBox(r), reinterpret_cast<char *>(into.data()), FALSE);
        return !errorPending();
    };
    // Parity counts from the top of the clipped area, not from row 0 of the store.
    const int32_t first = area.top + (odd ? 1 : 0);
    // Rows 0 to 9 with the odd field give first = 1 and (9 - 1) / 2 + 1 = 5 rows to replace.
    const int64_t total = first > area.bottom ? 0 : (area.bottom - first) / 2 + 1;
    STYLISE_PROGRESS progress;
    int64_t done = 0;
    // The step of 2 keeps r - 1 and r + 1 in the field that this loop never writes, so no replaced
    // row feeds a later one.
    for (int32_t r = first; r <= area.bottom; r += 2, ++done) {
        // A false report stops the loop here; nothing in this method restores rows already
        // written.
        if (!progress.report(done, total))
            return;
        const bool has_above = r > area.top;
        const bool has_below = r < area.bottom;
        if (interpolate_lines && has_above && has_below) {
            if (!readRow(r - 1, above) || !readRow(r + 1, below))
                return;
            for (size_t k = 0; k < row_bytes; ++k)
                result[k] = uint8_t((int32_t(above[k]) + int32_t(below[k])) / 2);
        } else {
            // The partner row: the one below an even row, above an odd row;
            // the one neighbour there is when the partner lies outside.
            const bool from_below = interpolate_lines ? has_below : ((r - area.top) % 2 == 0 ? has_below : !has_above);
            // With rows 0 to 4 and the even field, row 4 has nothing below it and copies row 3,
            // while rows 0 and 2 copy rows 1 and 3 when duplicating.
            if (!readRow(from_below ? r + 1 : r - 1, result))
                return;
        }
        _writePixels(reinterpret_cast<char *>(result.data()), rowBox(r), PIX_STORE_REPLACE_PIXELS);
        if (errorPending())
            return;
    }
}

void DE_INTERLACE_OP::setParams(Boolean eliminate_odd, Boolean interpolate_lines)
{
    // Without an effect the settings are dropped silently.
    if (DE_INTERLACE_EFFECT *effect = viewOwnEffect())
        effect->setParams(eliminate_odd, interpolate_lines);
}

void DE_INTERLACE_OP::viewParams(Boolean *eliminate_odd, Boolean *interpolate_lines) const
{
    *eliminate_odd = FALSE;
    *interpolate_lines = FALSE;
    // The outputs were set to FALSE first, so the caller gets defined values even when there is no
    // effect.
    if (const DE_INTERLACE_EFFECT *effect = viewOwnEffect())
        effect->viewParams(eliminate_odd, interpolate_lines);
}
