/*
 * Holds a list of selective colour corrections in the effect's body and passes pixels through
 * unchanged. setParams and viewParams move whole lists between the body and SCC_PARAMS, one entry
 * at a time through putCorrection and readCorrection. Before a run, initEffect reads the list
 * back, checks it and spreads it into tables by colour range and plate. Copying and comparing
 * effects also go through viewParams, so they see only the entries within the count.
 */
#include "effects/scc_effect.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "kernels/hsb.h"

using namespace scc_offsets;

namespace {

PERS_TYPE_REGISTRAR sccEffectRegistrar(SCC_EFFECT_TYPE, buildPersObject<SCC_EFFECT>);

constexpr size_t correctionAt(int32_t i) { return size_t(SCC_FIRST_CORRECTION + SCC_CORRECTION_BYTES * i); }

bool countInRange(int32_t count) { return count >= 0 && count <= SCC_MAX_CORRECTIONS; }

} // namespace

SCC_EFFECT::SCC_EFFECT(const ImplConstr &args) : POINT_EFFECT_OF(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    if (isNew()) {
        setToDefault();
    } else if (!countInRange(getInt16(body, SCC_COUNT))) {
        // A damaged count stops the load here, before the table is allocated.
        reportError(ERR_DAMAGED_OBJECT, "A selective colour effect holds a count outside 0 to 40", W_LOAD);
        return;
    }
    computePercentTable();
}

void SCC_EFFECT::computePercentTable()
{
    if (percentTable != nullptr)
        return;
    // The non-throwing form turns a failed allocation into a reported error; the trailing
    // parentheses zero the entries.
    percentTable.reset(new (std::nothrow) uint8_t[65536]());
    if (percentTable == nullptr)
        reportError(1, "The process has run out of virtual memory", W_PERCENT);
}

void SCC_EFFECT::readCorrection(int32_t i, SCC_CORRECTION *c) const
{
    // An entry's fields lie at fixed offsets from its start: the colour at 0, three floats from 4,
    // the tolerance at 20, the plate at 24, its flag at 28 and its percentage at 30. putCorrection
    // uses the same offsets, so the two must change together.
    const size_t at = correctionAt(i);
    c->color2correct = getInt32(body, at);
    for (int32_t k = 0; k < 3; ++k)
        c->customColor[k] = getFloat(body, at + 4 + 4 * size_t(k));
    c->reserved = getU32(body, at + 16);
    c->tolerance = getInt16(body, at + 20);
    c->toleranceReserved = getU16(body, at + 22);
    c->plate2change = getInt32(body, at + 24);
    c->plateFlag = body[at + 28];
    c->flagReserved = body[at + 29];
    c->platePercent = getInt16(body, at + 30);
}

// The byte at 29 is not the correction's: it is left as it was.
void SCC_EFFECT::putCorrection(int32_t i, const SCC_CORRECTION &c)
{
    const size_t at = correctionAt(i);
    putInt32(body, at, c.color2correct);
    for (int32_t k = 0; k < 3; ++k)
        putFloat(body, at + 4 + 4 * size_t(k), c.customColor[k]);
    putU32(body, at + 16, c.reserved);
    putInt16(body, at + 20, c.tolerance);
    putU16(body, at + 22, c.toleranceReserved);
    putInt32(body, at + 24, c.plate2change);
    body[at + 28] = c.plateFlag;
    putInt16(body, at + 30, c.platePercent);
}

void SCC_EFFECT::setToDefault()
{
    // The clearing comes first because putCorrection skips byte 29 of an entry, which would
    // otherwise keep whatever it held.
    std::memset(body + SCC_PARAMS_AT, 0, size_t(SCC_EFFECT_BODY_BYTES - SCC_PARAMS_AT));
    for (int32_t i = 0; i < SCC_MAX_CORRECTIONS; ++i)
        putCorrection(i, SCC_CORRECTION());
}

// Stops at the first fault, naming the entry's index in the message. Only the count, colour and
// plate are checked, the values initEffect uses as a loop bound and as table indexes; tolerances
// and percentages pass as given.
bool SCC_EFFECT::checkSCCParams(const SCC_PARAMS &params)
{
    if (!countInRange(params.count)) {
        reportError(ERR_SCC_PARAMS, "params->count out of range", W_CHECK);
        return false;
    }
    for (int32_t i = 0; i < params.count; ++i) {
        const SCC_CORRECTION &c = params.corrections[i];
        char message[64];
        if (c.color2correct < 0 || c.color2correct > SCC_CUSTOM_COLOR) {
            std::snprintf(message, sizeof message, "params->corrections[%d].color2correct out of range", int(i));
            reportError(ERR_SCC_PARAMS, message, W_CHECK);
            return false;
        }
        if (c.plate2change < 0 || c.plate2change > 3) {
            std::snprintf(message, sizeof message, "params->corrections[%d].plate2change out of range", int(i));
            reportError(ERR_SCC_PARAMS, message, W_CHECK);
            return false;
        }
    }
    return true;
}

// Checks the count but not the entries; a colour or plate out of range is stored and then refused
// by initEffect. Entries beyond the new count keep their old bytes: going from 5 corrections to 2
// leaves the last three in the body, though viewParams no longer returns them.
void SCC_EFFECT::setParams(const SCC_PARAMS &params)
{
    if (!countInRange(params.count)) {
        reportError(ERR_SCC_PARAMS, "params->count out of range", W_SET);
        return;
    }
    putInt16(body, SCC_COUNT, params.count);
    for (int32_t i = 0; i < params.count; ++i)
        putCorrection(i, params.corrections[i]);
}

void SCC_EFFECT::viewParams(SCC_PARAMS *params) const
{
    const int16_t count = getInt16(body, SCC_COUNT);
    // The count is handed over as stored, even when too large, so that checkSCCParams can refuse
    // it; the loop's second bound keeps the reading within the entries there are.
    params->count = count;
    for (int32_t i = 0; i < count && i < SCC_MAX_CORRECTIONS; ++i) {
        // readCorrection overwrites the whole entry, so the caller's own value of this byte is put
        // aside and restored.
        const uint8_t kept = params->corrections[i].flagReserved;
        readCorrection(i, &params->corrections[i]);
        params->corrections[i].flagReserved = kept;
    }
}

void SCC_EFFECT::initEffect(PIX_STORE *store_ptr, Otype type)
{
    CALL_GUARD guard;
    POINT_EFFECT::initEffect(store_ptr, type);
    if (errorPending())
        return;
    SCC_PARAMS params;
    viewParams(&params);
    if (!checkSCCParams(params))
        return;
    // The tables are cleared only after the list has passed, so a refused list leaves them as they
    // were. A plate without a correction ends up with amount 0 and flag 1.
    std::memset(rangeActive, 0, sizeof rangeActive);
    std::memset(rangeAmount, 0, sizeof rangeAmount);
    std::memset(plateAmount, 0, sizeof plateAmount);
    std::memset(plateFlag, 1, sizeof plateFlag);
    hasCorrections = params.count > 0;
    for (int32_t i = 0; i < params.count; ++i) {
        const SCC_CORRECTION &c = params.corrections[i];
        // Four plates to a colour: colour 2 with plate 3 is entry 11.
        const int32_t j = c.color2correct, entry = 4 * j + c.plate2change;
        if (j == SCC_CUSTOM_COLOR) {
            uint8_t rgb[4] = {255, 0, 0, 0}, hsb[4] = {};
            for (int32_t k = 0; k < 3; ++k) {
                const float f = c.customColor[k];
                // The components fill bytes 1 to 3, and 0.5 becomes 127. A value that is not a
                // number fails both comparisons and gives 0.
                rgb[k + 1] = f >= 1.0f ? 255 : f > 0.0f ? uint8_t(255.0f * f) : 0;
            }
            rgbToHsb(rgb, hsb);
            std::memcpy(customHsb, hsb + 1, 3);
        }
        rangeActive[j] = 1;
        // Tolerance 0 gives 255, 25 gives 191 and 100 gives 0. Corrections of one colour for
        // different plates share this slot, so the last in the list decides it.
        rangeAmount[j] = int16_t((100 - c.tolerance) * 255 / 100);
        if (entry < 4 * 10) {
            // The division truncates toward zero: 50 percent gives 127 and -50 gives -127.
            plateAmount[entry] = int16_t(c.platePercent * 255 / 100);
            plateFlag[entry] = c.plateFlag;
        }
    }
}

// ---- Settings between effects

void SCC_EFFECT::_copyTo(EFFECT *other_effect_ptr)
{
    auto *other = dynamic_cast<SCC_EFFECT *>(other_effect_ptr);
    if (other == nullptr || other->viewType() != SCC_EFFECT_TYPE)
        return;
    SCC_PARAMS params;
    viewParams(&params);
    other->setParams(params);
    POINT_EFFECT::_copyTo(other);
}

Boolean SCC_EFFECT::isEquivalent(const EFFECT *other_effect_ptr)
{
    auto *other = dynamic_cast<const SCC_EFFECT *>(other_effect_ptr);
    if (other == nullptr || other->viewType() != SCC_EFFECT_TYPE || !POINT_EFFECT::isEquivalent(other))
        return FALSE;
    SCC_PARAMS a, b;
    viewParams(&a);
    other->viewParams(&b);
    if (a.count != b.count)
        return FALSE;
    // Entries are compared by position, so the same corrections in another order count as
    // different. The reserved fields are left out, and the custom colour is compared by its bytes
    // whether or not the entry uses it.
    for (int32_t i = 0; i < a.count; ++i) {
        const SCC_CORRECTION &x = a.corrections[i], &y = b.corrections[i];
        if (x.color2correct != y.color2correct || x.tolerance != y.tolerance || x.plate2change != y.plate2change ||
            x.plateFlag != y.plateFlag || x.platePercent != y.platePercent ||
            std::memcmp(x.customColor, y.customColor, sizeof x.customColor) != 0)
            return FALSE;
    }
    return TRUE;
}

// ---- Pixels: the amounts change no colour, so the pixels pass as they are.

void SCC_EFFECT::_updatePixels(const unsigned char *src, unsigned char *dst, uint32_t src_row_bytes, BBOX box)
{
    if (box.isEmpty())
        return;
    // The box includes both its ends: 10 to 19 is ten pixels. `src` already points at the box's
    // first pixel and steps by its own row length, while `dst` is packed without gaps.
    const size_t row_bytes = size_t(box.right - box.left + 1) * size_t(pixBytesPerPixel[storeType]);
    for (int32_t y = box.top; y <= box.bottom; ++y) {
        std::memcpy(dst, src, row_bytes);
        src += src_row_bytes;
        dst += row_bytes;
    }
}

void SCC_EFFECT::_applyEffect(PIX_VEC *scan, PIX_VEC *edit, int32_t count)
{
    // The per-pixel step is empty to match the plain copy in _updatePixels; a change of colour
    // would have to go into both.
    mapVectorRun(scan, edit, count, pointType, [](unsigned char *) {});
}
