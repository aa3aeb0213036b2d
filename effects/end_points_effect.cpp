/*
 * Maps each channel through a 256-entry table that stretches the levels between a black and a
 * white point onto an output range. The settings are floats in the stored body; initEffect turns
 * them into the tables, and _updatePixels and _applyEffect only look pixels up. A change of
 * settings therefore reaches the pixels only after initEffect has run again. Copying, comparing
 * and interpolating work on the body's settings and leave the tables alone.
 */
#include "effects/end_points_effect.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"

using namespace end_points_offsets;

namespace {

PERS_TYPE_REGISTRAR
endPointsEffectRegistrar(END_POINTS_EFFECT_TYPE, buildPersObject<END_POINTS_EFFECT>);

// Offsets of channel k's two points (k from 0).
constexpr size_t blackOffset(int32_t k) { return size_t(FIRST_CHANNEL + 8 * k); }
// A channel takes 8 bytes, black point first, so channel 2 has its white point at FIRST_CHANNEL +
// 20.
constexpr size_t whiteOffset(int32_t k) { return size_t(FIRST_CHANNEL + 8 * k + 4); }

// Clamps before narrowing, as a bare cast would wrap 256 round to 0.
uint8_t heldLevel(int32_t value) { return uint8_t(std::clamp(value, 0, 255)); }

} // namespace

// Fills one channel's table. With output 0 to 1, black 0.2 and white 0.4, e is 51, f is 102 and
// the slope is 255 / 51 = 5, so entry 61 becomes 50 and entries from 102 on are 255. An outputLow
// above outputHigh gives a falling slope and so inverts the channel.
void buildEndPointsTable(const END_POINTS_PARAMS &params, int32_t channel, uint8_t table[256])
{
    const float low = params.outputLow, high = params.outputHigh;
    const int32_t lo = truncatedLevel(low * 255.0f);
    const int32_t hi = truncatedLevel(high * 255.0f);
    if (high == low) {
        std::fill(table, table + 256, heldLevel(lo));
        return;
    }
    const int32_t e = truncatedLevel(params.blackPoint[channel] * 255.0f);
    const int32_t f = truncatedLevel(params.whitePoint[channel] * 255.0f);
    // Entries up to `last_low` are lo, entries from `first_high` are hi;
    // those between rise along the slope.  Only 0 to 255 is written.
    int32_t last_low = e, first_high = f + 1;
    // Equal points make a hard step and avoid dividing by zero: with both at 128, entries to 127
    // are lo and 128 onwards hi. With black above white the step comes just after e, and the white
    // point has no further effect.
    if (e == f) {
        last_low = e - 1;
        first_high = e;
    } else if (e > f) {
        first_high = e + 1;
    }
    const float slope = e < f ? float(truncatedLevel((high - low) * 255.0f)) / float(f - e) : 0.0f;
    for (int32_t i = 0; i < 256; ++i) {
        if (i <= last_low)
            table[i] = heldLevel(lo);
        else if (i >= first_high)
            table[i] = heldLevel(hi);
        else
            table[i] = heldLevel(truncatedLevel(float(lo) + slope * float(i - e)));
    }
}

END_POINTS_EFFECT::END_POINTS_EFFECT(const ImplConstr &args) : POINT_EFFECT_OF(args)
{
    CALL_GUARD guard;
    // Gives the tables defined contents before any early return; until initEffect runs they leave
    // levels unchanged.
    tables.setIdentity();
    if (errorPending() || body == nullptr)
        return;
    if (isNew()) {
        setDefaults();
        return;
    }
    // Checks the loaded floats, as an infinity or NaN would spoil the table arithmetic. The picked
    // flag is skipped because it is an integer: a stored -1 has the bits of a NaN.
    for (int32_t offset = OUTPUT_LOW; offset < OUTPUT_LOW + SETTINGS_BYTES; offset += 4)
        if (offset != WHITE_POINT_PICKED && !std::isfinite(getFloat(body, size_t(offset)))) {
            reportError(ERR_DAMAGED_OBJECT, "An end-points effect holds a level that is not a number", W_LOAD);
            return;
        }
}

void END_POINTS_EFFECT::setDefaults() { setParams(END_POINTS_PARAMS()); }

// Writes the body only, so the tables keep their old levels until the next initEffect.
void END_POINTS_EFFECT::setParams(const END_POINTS_PARAMS &params)
{
    putFloat(body, OUTPUT_LOW, params.outputLow);
    putFloat(body, OUTPUT_HIGH, params.outputHigh);
    putInt32(body, WHITE_POINT_PICKED, params.whitePointPicked);
    for (int32_t k = 0; k < 4; ++k) {
        putFloat(body, blackOffset(k), params.blackPoint[k]);
        putFloat(body, whiteOffset(k), params.whitePoint[k]);
    }
}

void END_POINTS_EFFECT::viewParams(END_POINTS_PARAMS *params) const
{
    params->outputLow = getFloat(body, OUTPUT_LOW);
    params->outputHigh = getFloat(body, OUTPUT_HIGH);
    params->whitePointPicked = getInt32(body, WHITE_POINT_PICKED);
    for (int32_t k = 0; k < 4; ++k) {
        params->blackPoint[k] = getFloat(body, blackOffset(k));
        params->whitePoint[k] = getFloat(body, whiteOffset(k));
    }
}

void END_POINTS_EFFECT::initEffect(PIX_STORE *store, Otype type)
{
    CALL_GUARD guard;
    POINT_EFFECT::initEffect(store, type);
    if (errorPending())
        return;
    END_POINTS_PARAMS params;
    viewParams(&params);
    // Builds all four tables whatever the pixel type; they share the output range and differ in
    // their black and white points.
    for (int32_t k = 0; k < 4; ++k)
        buildEndPointsTable(params, k, tables.level[k]);
}

// ---- Settings between effects

void END_POINTS_EFFECT::_copyTo(EFFECT *other_effect_ptr)
{
    auto *other = dynamic_cast<END_POINTS_EFFECT *>(other_effect_ptr);
    if (other == nullptr || other->viewType() != END_POINTS_EFFECT_TYPE)
        return;
    std::memcpy(other->body + OUTPUT_LOW, body + OUTPUT_LOW, SETTINGS_BYTES);
    POINT_EFFECT::_copyTo(other);
}

Boolean END_POINTS_EFFECT::isEquivalent(const EFFECT *other_effect_ptr)
{
    auto *other = dynamic_cast<const END_POINTS_EFFECT *>(other_effect_ptr);
    if (other == nullptr || other->viewType() != END_POINTS_EFFECT_TYPE || !POINT_EFFECT::isEquivalent(other))
        return FALSE;
    // Compares bytes, not numbers, so 0.0 and -0.0 count as different settings.
    return std::memcmp(body + OUTPUT_LOW, other->body + OUTPUT_LOW, SETTINGS_BYTES) == 0 ? TRUE : FALSE;
}

Boolean END_POINTS_EFFECT::interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction)
{
    CALL_GUARD guard;
    EFFECT *a_effect = nullptr;
    EFFECT *b_effect = nullptr;
    if (!viewKeyframeCopies(from, to, fraction, &a_effect, &b_effect))
        return FALSE;
    END_POINTS_PARAMS a, b;
    static_cast<END_POINTS_EFFECT *>(a_effect)->viewParams(&a);
    static_cast<END_POINTS_EFFECT *>(b_effect)->viewParams(&b);
    auto blend = [fraction](float x0, float x1) { return x0 + (x1 - x0) * fraction; };
    // Starting from a copy of the first key frame carries over its whitePointPicked, which is not
    // blended. The levels stay floats and are not rounded here.
    END_POINTS_PARAMS result = a;
    result.outputLow = blend(a.outputLow, b.outputLow);
    result.outputHigh = blend(a.outputHigh, b.outputHigh);
    for (int32_t k = 0; k < 4; ++k) {
        result.blackPoint[k] = blend(a.blackPoint[k], b.blackPoint[k]);
        result.whitePoint[k] = blend(a.whitePoint[k], b.whitePoint[k]);
    }
    setParams(result);
    return TRUE;
}

// ---- Pixels

void END_POINTS_EFFECT::_updatePixels(const unsigned char *src, unsigned char *dst, uint32_t src_row_bytes, BBOX box)
{
    // The box includes its right and bottom edges, so left 10 and right 19 make 10 columns. An
    // empty box has to leave first, since a negative extent would turn into a huge unsigned count.
    if (box.isEmpty())
        return;
    tables.mapRows(src, dst, src_row_bytes, uint32_t(box.right - box.left + 1), uint32_t(box.bottom - box.top + 1),
                   storeType);
}

void END_POINTS_EFFECT::_applyEffect(PIX_VEC *scan, PIX_VEC *edit, int32_t count)
{
    // The lookup runs in place on the work run that mapVectorRun supplies, in pointType, whereas
    // _updatePixels reads pixels in storeType.
    mapVectorRun(scan, edit, count, pointType,
                 [this, count](unsigned char *work) { tables.mapRun(work, work, uint32_t(count), pointType); });
}
