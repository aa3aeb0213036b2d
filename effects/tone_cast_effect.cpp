/*
 * Maps colour levels through four tables of 256 entries, built from five curves: a master, and one
 * curve for each table whose deviation from the straight line is added to the master. The curves
 * are kept in the object's body and the tables beside it, so new curves do not reach the pixels
 * until initEffect builds the tables again. The two pixel methods read the tables and not the
 * curves. A failed build leaves the former tables in place and an error pending.
 */
#include "effects/tone_cast_effect.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"

using namespace tone_cast_offsets;

namespace {

const char W_TONE_CAST_MAP[] = "TONE_CAST_EFFECT::_setMapArray( int *map_array, const ChannelSpec chan_spec)";
const char W_TONE_CAST_CHANNEL[] = "TONE_CAST_EFFECT::_setChannelArray( int *map_array, const ChannelSpec chan_spec)";

PERS_TYPE_REGISTRAR toneCastEffectRegistrar(TONE_CAST_EFFECT_TYPE, buildPersObject<TONE_CAST_EFFECT>);

// Walks the straight segments between consecutive rendered points: for
// each level i from trunc(x0 x 255) to trunc(x1 x 255) inside the table,
// `put` (i, trunc(y0 x 255) + (i - a) x slope as a float).  False with
// -38001 when x does not rise.
template <class PUT>
bool walkSegments(const ToneCastCurve &curve, const char *where, PUT put)
{
    for (int32_t k = 0; k + 1 < curve.count; ++k) {
        const float x0 = curve.x[k], y0 = curve.y[k], x1 = curve.x[k + 1], y1 = curve.y[k + 1];
        // Written as a negated test so that a NaN is refused along with equal or falling x; equal
        // x would make the slope divide by zero. Levels of earlier segments have already been put
        // by then.
        if (!(x1 > x0)) {
            reportError(ERR_TONE_CAST_TABLE, "Input value not correct", where);
            return false;
        }
        const float slope = (y1 - y0) / (x1 - x0);
        const int32_t a = truncatedLevel(x0 * 255.0f);
        const int32_t b = truncatedLevel(x1 * 255.0f);
        const float h = float(truncatedLevel(y0 * 255.0f));
        // Points (0, 0) and (0.5, 1) give a = 0, b = trunc(127.5) = 127, slope 2 and h = 0, so
        // level 100 receives 200. The limits keep i inside the table when a point lies outside 0
        // to 1.
        for (int32_t i = std::max(a, 0); i <= std::min(b, 255); ++i)
            put(i, float(i - a) * slope + h);
    }
    return true;
}

// The master curve into a table.
bool setMapArray(int32_t table[256], const ToneCastChannelSpec &channel_curve)
{
    ToneCastCurve curve;
    TY_UTILITIES().handleToneCurve(channel_curve, curve);
    if (errorPending())
        return false;
    // With 256 rendered points there is one for each level, so y is read by index and x is not
    // looked at.
    if (channel_curve.curveType != 0 && curve.count == 256) {
        for (int32_t k = 0; k < 256; ++k)
            table[k] = truncatedLevel(curve.y[k] * 255.0f);
        return true;
    }
    // A segment needs two points. A count of 256 gets this far only with curveType 0, and is
    // refused.
    if (curve.count < 2 || curve.count > 255) {
        reportError(ERR_TONE_CAST_TABLE, "dst_cur.num_pts out of range", W_TONE_CAST_MAP);
        return false;
    }
    return walkSegments(curve, W_TONE_CAST_MAP, [table](int32_t i, float v) { table[i] = truncatedLevel(v); });
}

// A colour channel's deviation from the identity added to its table; every
// entry then held to 0 to 255.
bool setChannelArray(int32_t table[256], const ToneCastChannelSpec &channel_curve)
{
    ToneCastCurve curve;
    TY_UTILITIES().handleToneCurve(channel_curve, curve);
    if (errorPending())
        return false;
    if (channel_curve.curveType != 0 && curve.count == 256) {
        // With the master at 120 for level 100 and this curve at 110 there, the entry becomes 120
        // + 110 - 100 = 130. A straight curve adds 0.
        for (int32_t k = 0; k < 256; ++k)
            table[k] += truncatedLevel(curve.y[k] * 255.0f) - k;
    } else {
        if (curve.count < 2) {
            reportError(ERR_TONE_CAST_TABLE, "Input value not correct", W_TONE_CAST_CHANNEL);
            return false;
        }
        if (!walkSegments(curve, W_TONE_CAST_CHANNEL,
                          [table](int32_t i, float v) { table[i] = truncatedLevel(float(table[i]) + v - float(i)); }))
            return false;
    }
    // buildTables narrows the entries to uint8_t. A sum of 250 + 20 = 270 would wrap to 14 there;
    // held here, it becomes 255.
    for (int32_t k = 0; k < 256; ++k)
        table[k] = std::clamp(table[k], 0, 255);
    return true;
}

// Where a rendered curve stands at x: linear between the rendered points
// around it, the end values beyond them.
float renderedAt(const ToneCastCurve &curve, float x)
{
    if (curve.count <= 0)
        return x;
    if (x <= curve.x[0])
        return curve.y[0];
    // Takes the first segment whose right end reaches x. Between (0, 0) and (1, 0.5), x = 0.5
    // gives 0 + 0.5 x 0.5 / 1 = 0.25.
    for (int32_t k = 0; k + 1 < curve.count; ++k)
        if (x <= curve.x[k + 1]) {
            const float dx = curve.x[k + 1] - curve.x[k];
            return dx > 0.0f ? curve.y[k] + (curve.y[k + 1] - curve.y[k]) * (x - curve.x[k]) / dx : curve.y[k + 1];
        }
    return curve.y[curve.count - 1];
}

} // namespace

TONE_CAST_EFFECT::TONE_CAST_EFFECT(const ImplConstr &args) : POINT_EFFECT_OF(args)
{
    CALL_GUARD guard;
    // Done before the early returns, so levels map to themselves if construction stops here or
    // initEffect has not run yet.
    tables.setIdentity();
    if (errorPending() || body == nullptr)
        return;
    if (isNew()) {
        setChannelSpecs(TONE_CAST_CURVES());
        return;
    }
    const char *problem = nullptr;
    const int32_t current = getInt32(body, CURRENT_CHANNEL);
    if (current < 0 || current > 4)
        problem = "A tone cast's current channel is not one of its curves";
    for (int32_t c = 0; c < 5 && problem == nullptr; ++c) {
        const ToneCastChannelSpec channel_curve = viewCurve(c);
        // Setting problem also keeps the loop below from running, which matters because a count
        // over the limit would take it past the points a curve can hold.
        if (channel_curve.numPts > uint32_t(TONE_CURVE_MAX_POINTS))
            problem = "A tone-cast curve holds more points than a curve can";
        for (uint32_t i = 0; i < channel_curve.numPts && problem == nullptr; ++i)
            if (!std::isfinite(channel_curve.x[i]) || !std::isfinite(channel_curve.y[i]))
                problem = "A tone-cast curve holds a point that is not a number";
    }
    if (problem != nullptr)
        reportError(ERR_DAMAGED_OBJECT, problem, W_LOAD);
}

ToneCastChannelSpec TONE_CAST_EFFECT::viewCurve(int32_t channel) const
{
    ToneCastChannelSpec channel_curve;
    // The struct's layout in memory is the stored layout, so a change to ToneCastChannelSpec
    // changes the record. The channel is not checked and must be 0 to 4.
    std::memcpy(&channel_curve, body + FIRST_CURVE + CURVE_BYTES * channel, sizeof channel_curve);
    return channel_curve;
}

void TONE_CAST_EFFECT::setCurve(int32_t channel, const ToneCastChannelSpec &channel_curve)
{
    std::memcpy(body + FIRST_CURVE + CURVE_BYTES * channel, &channel_curve, sizeof channel_curve);
}

void TONE_CAST_EFFECT::setChannelSpecs(const TONE_CAST_CURVES &curves)
{
    putInt32(body, CURRENT_CHANNEL, curves.currentChannel);
    for (int32_t c = 0; c < 5; ++c) {
        const ToneCastChannelSpec &from = curves.channel[c];
        // A curve with no points or too many is passed over and the stored one stays. An accepted
        // curve overwrites the first numPts stored points; those beyond keep their old values.
        if (from.numPts < 1 || from.numPts > uint32_t(TONE_CURVE_MAX_POINTS))
            continue;
        ToneCastChannelSpec to = viewCurve(c);
        to.curveType = from.curveType;
        to.numPts = from.numPts;
        std::copy(from.x, from.x + from.numPts, to.x);
        std::copy(from.y, from.y + from.numPts, to.y);
        setCurve(c, to);
    }
}

void TONE_CAST_EFFECT::viewChannelSpecs(TONE_CAST_CURVES *curves) const
{
    curves->currentChannel = getInt32(body, CURRENT_CHANNEL);
    for (int32_t c = 0; c < 5; ++c)
        curves->channel[c] = viewCurve(c);
}

bool TONE_CAST_EFFECT::buildTables(const TONE_CAST_CURVES &curves, LEVEL_TABLES *out)
{
    // Each table starts as the master, curve 0, and table c then takes curve c + 1. The work is
    // done in local integers because sums can leave the byte range, and out is written after both
    // passes have succeeded.
    int32_t table[4][256];
    for (int32_t c = 0; c < 4; ++c)
        if (!setMapArray(table[c], curves.channel[0]))
            return false;
    for (int32_t c = 0; c < 4; ++c)
        if (!setChannelArray(table[c], curves.channel[c + 1]))
            return false;
    for (int32_t c = 0; c < 4; ++c)
        for (int32_t k = 0; k < 256; ++k)
            out->level[c][k] = uint8_t(table[c][k]);
    return true;
}

void TONE_CAST_EFFECT::initEffect(PIX_STORE *store, Otype type)
{
    CALL_GUARD guard;
    POINT_EFFECT::initEffect(store, type);
    if (errorPending())
        return;
    TONE_CAST_CURVES curves;
    viewChannelSpecs(&curves);
    buildTables(curves, &tables);
}

// ---- Settings between effects

void TONE_CAST_EFFECT::_copyTo(EFFECT *other_effect_ptr)
{
    auto *other = dynamic_cast<TONE_CAST_EFFECT *>(other_effect_ptr);
    if (other == nullptr || other->viewType() != TONE_CAST_EFFECT_TYPE)
        return;
    // The settings go over as one block. The tables are not copied here; the other effect builds
    // its own in initEffect.
    std::memcpy(other->body + CURRENT_CHANNEL, body + CURRENT_CHANNEL, CURVE_SET_BYTES);
    POINT_EFFECT::_copyTo(other);
}

Boolean TONE_CAST_EFFECT::isEquivalent(const EFFECT *other_effect_ptr)
{
    auto *other = dynamic_cast<const TONE_CAST_EFFECT *>(other_effect_ptr);
    if (other == nullptr || other->viewType() != TONE_CAST_EFFECT_TYPE || !POINT_EFFECT::isEquivalent(other))
        return FALSE;
    // The comparison is by bytes over the whole block, so stored points past a curve's numPts
    // count too.
    return std::memcmp(body + CURRENT_CHANNEL, other->body + CURRENT_CHANNEL, CURVE_SET_BYTES) == 0 ? TRUE : FALSE;
}

Boolean TONE_CAST_EFFECT::interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction)
{
    CALL_GUARD guard;
    EFFECT *a_effect = nullptr;
    EFFECT *b_effect = nullptr;
    if (!viewKeyframeCopies(from, to, fraction, &a_effect, &b_effect))
        return FALSE;
    auto *a = static_cast<TONE_CAST_EFFECT *>(a_effect);
    auto *b = static_cast<TONE_CAST_EFFECT *>(b_effect);
    // The first key's current channel picks the one curve that is mixed; this effect's other
    // curves stay as they are.
    const int32_t channel = getInt32(a->body, CURRENT_CHANNEL);
    if (channel < 0 || channel > 4)
        return FALSE;
    ToneCastChannelSpec sa = a->viewCurve(channel), sb = b->viewCurve(channel);
    if (sa.numPts < 1 || sa.numPts > 16 || sb.numPts < 1 || sb.numPts > 16)
        return FALSE;
    // The key with fewer points, resampled where the other has its points.
    const bool a_fewer = sa.numPts < sb.numPts;
    ToneCastChannelSpec &fewer = a_fewer ? sa : sb;
    const ToneCastChannelSpec &more = a_fewer ? sb : sa;
    // Equal counts are paired by index. Otherwise the shorter curve takes the other's x values and
    // reads y from its own rendering. A key with (0, 0) and (1, 1) gains a point at 0.5 to match
    // (0.5, 0.8); if it renders to 0.5 there, fraction 0.5 gives 0.65.
    if (fewer.numPts != more.numPts) {
        ToneCastCurve rendered;
        TY_UTILITIES().handleToneCurve(fewer, rendered);
        if (errorPending())
            return FALSE;
        fewer.numPts = more.numPts;
        for (uint32_t i = 0; i < more.numPts; ++i) {
            fewer.x[i] = more.x[i];
            fewer.y[i] = renderedAt(rendered, more.x[i]);
        }
    }
    putInt32(body, CURRENT_CHANNEL, channel);
    // Starts from this effect's stored curve, so its curveType is kept and not taken from either
    // key.
    ToneCastChannelSpec result = viewCurve(channel);
    result.numPts = more.numPts;
    for (uint32_t i = 0; i < more.numPts; ++i) {
        result.x[i] = sa.x[i] + (sb.x[i] - sa.x[i]) * fraction;
        result.y[i] = sa.y[i] + (sb.y[i] - sa.y[i]) * fraction;
    }
    setCurve(channel, result);
    return TRUE;
}

// ---- Pixels

void TONE_CAST_EFFECT::_updatePixels(const unsigned char *src, unsigned char *dst, uint32_t src_row_bytes, BBOX box)
{
    // The box edges are inclusive, hence the + 1 below: left 5 and right 140 make 136 pixels. An
    // empty box has to leave first, since a negative width would turn into a huge unsigned one.
    if (box.isEmpty())
        return;
    tables.mapRows(src, dst, src_row_bytes, uint32_t(box.right - box.left + 1), uint32_t(box.bottom - box.top + 1),
                   storeType);
}

void TONE_CAST_EFFECT::_applyEffect(PIX_VEC *scan, PIX_VEC *edit, int32_t count)
{
    // The run is mapped in place, the work buffer being both source and destination, in the layout
    // of pointType.
    mapVectorRun(scan, edit, count, pointType,
                 [this, count](unsigned char *work) { tables.mapRun(work, work, uint32_t(count), pointType); });
}
