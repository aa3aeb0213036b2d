/*
 * Maps colour channels through four 256-entry tables built from five level curves kept in the
 * object's stored body. Settings enter the body through setParams, setToDefault or interpolate,
 * and initEffect turns them into tables, so a change of settings reaches no pixel until initEffect
 * runs again. _updatePixels (blocks) and _applyEffect (vectors) both read these tables. The
 * histogram exists twice, as a member and as a record in the body, so code that changes the member
 * calls storeHistogram afterwards.
 */
#include "effects/contrast_map_effect.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"

using namespace contrast_map_offsets;

namespace {

PERS_TYPE_REGISTRAR contrastMapEffectRegistrar(CONTRAST_MAP_EFFECT_TYPE, buildPersObject<CONTRAST_MAP_EFFECT>);

// Set 4 starts at 16 + 20 x 4 = 96 and ends at 116, exactly where the histogram record begins, so
// a sixth set or a wider one would run into it.
constexpr size_t setOffset(int32_t s) { return size_t(CONTRAST_FIRST_SET + CONTRAST_SET_BYTES * s); }

// A level from a fraction-times-255 value worked in double precision:
// truncated towards zero, NaN as 0, held where no table sum overflows.
int32_t truncatedMapLevel(double value)
{
    // Only NaN is unequal to itself. It has to leave here, because clamp would pass it on to an
    // integer conversion with no defined result.
    if (!(value == value))
        return 0;
    return int32_t(std::clamp(value, -1.0e6, 1.0e6));
}

bool inUnitRange(float v) { return v >= 0.0f && v <= 1.0f; }

// The curve of a set, level by level: `put` (x, value) for every level 0
// to 255, the value unrounded on the sloped parts.
template <class PUT>
void walkContrastCurve(const CONTRAST_MAP_SET &set, PUT put)
{
    const double a = set.inputLow, b = set.inputHigh, c = set.midtone, d = set.outputLow, e = set.outputHigh;
    const int32_t lo = truncatedMapLevel(255.0 * a), hi = truncatedMapLevel(255.0 * b);
    const double d0 = truncatedMapLevel(255.0 * d), e0 = truncatedMapLevel(255.0 * e);
    if (d == e) {
        for (int32_t x = 0; x < 256; ++x)
            put(x, d0);
        return;
    }
    // Returns before the divisions by b - a: equal inputs give equal levels, so past this point a
    // and b differ. Inputs 0.5 and 0.501 both truncate to 127 and give a step there.
    if (lo == hi) {
        for (int32_t x = 0; x < 256; ++x)
            put(x, x < lo ? d0 : e0);
        return;
    }
    // The slopes are rounded to float although the sums run in double; that rounding can decide
    // which whole level a value close to a boundary truncates to.
    const double s = float((e - d) / (b - a));
    // The knee: the level k, its output M0 and the slopes on either side
    // (the straight line when the midtone is within 0.01 of 1).
    double s1 = s, s2 = s, m0 = 0.0;
    int32_t k = hi;
    // With the default ranges and midtone 2 the knee goes in at 1/12 and out at 0.236, so k = 21,
    // M0 = 60 and the slopes are 2.833 and 0.833. Level 21 gives 59.5, level 22 gives 60.83 and
    // level 255 gives 255.
    if (std::fabs(c - 1.0) >= 0.01) {
        const double q = 1.0f / 12.0f;
        const double knee_in = c > 1.0 ? a + (b - a) * q : a + 0.9 * (b - a);
        const double line = d + (knee_in - a) * s;
        // Midtone 0.5 on the default ranges gives a knee of 0.9 in and 0.45 out: k = 229, M0 =
        // 114, slopes 0.5 and 5.5. Level 255 then yields 26 x 5.5 + 114 = 257, which the clamp in
        // buildContrastMapTables brings back to 255.
        const double knee_out = c > 1.0 ? float(line + (e - line) * c * q) : float(line - (line - d) * (1.0 - c));
        k = truncatedMapLevel(255.0 * knee_in);
        s1 = float((knee_out - d) / (knee_in - a));
        s2 = float((e - knee_out) / (b - knee_in));
        m0 = truncatedMapLevel(255.0 * knee_out);
    }
    // Each part overwrites the levels of the one before, in order, so
    // input points in the wrong order still fill every level once more.
    double value[256];
    for (int32_t x = 0; x < 256; ++x)
        value[x] = x <= lo ? d0 : e0;
    // The bounds keep the writes inside the array, since initEffect passes sets whose range was
    // not checked. When lo lies above hi the loop does not run and a plain step after lo remains.
    for (int32_t x = std::max(lo + 1, 0); x <= std::min(hi, 255); ++x)
        value[x] = x <= k ? double(x - lo) * s1 + d0 : double(x - k) * s2 + m0;
    for (int32_t x = 0; x < 256; ++x)
        put(x, value[x]);
}

} // namespace

bool CONTRAST_MAP_SET::isValid() const
{
    // NaN fails these comparisons and so counts as invalid. The order of low and high is not
    // tested.
    return inUnitRange(inputLow) && inUnitRange(inputHigh) && inUnitRange(outputLow) && inUnitRange(outputHigh) &&
           midtone >= 0.0f && midtone <= CONTRAST_MAP_MIDTONE_MAX;
}

bool CONTRAST_MAP_SET::operator==(const CONTRAST_MAP_SET &other) const
{
    // Compares bits, so 0.0 and -0.0 differ.
    return std::memcmp(this, &other, sizeof(*this)) == 0;
}

void buildContrastMapTables(const CONTRAST_MAP_SET sets[CONTRAST_MAP_SETS], LEVEL_TABLES *tables)
{
    for (int32_t k = 1; k < CONTRAST_MAP_SETS; ++k) {
        int32_t table[256];
        // The master is walked afresh for each k because the next pass overwrites it in place.
        walkContrastCurve(sets[0], [&table](int32_t x, double v) { table[x] = truncatedMapLevel(v); });
        // At level 90 a master value of 100 and a set value of 95.7 give 100 + 95.7 - 90 = 105.7,
        // kept as 105. The sum is not held to 0 to 255 yet, so a set can pull an overshooting
        // master back into range.
        walkContrastCurve(sets[k], [&table](int32_t x, double v) {
            table[x] = truncatedMapLevel(double(table[x]) + v - double(x));
        });
        for (int32_t x = 0; x < 256; ++x)
            tables->level[k - 1][x] = uint8_t(std::clamp(table[x], 0, 255));
    }
}

CONTRAST_MAP_EFFECT::CONTRAST_MAP_EFFECT(const ImplConstr &args) : POINT_EFFECT_OF(args)
{
    CALL_GUARD guard;
    // Done before the early returns, so an effect that fails to load still has defined tables.
    tables.setIdentity();
    if (errorPending() || body == nullptr)
        return;
    if (isNew()) {
        setToDefault();
        storeHistogram();
        return;
    }
    const int32_t channel = getInt32(body, CONTRAST_CHANNEL);
    if (channel < 0 || channel >= CONTRAST_MAP_SETS) {
        reportError(ERR_DAMAGED_OBJECT, "A contrast-map effect names a channel outside 0 to 4", W_LOAD);
        return;
    }
    // Steps through the 25 floats of the five sets, bytes 16 to 115. A finite value outside its
    // range still loads; viewParams then skips that set.
    for (int32_t offset = CONTRAST_FIRST_SET; offset < CONTRAST_HISTOGRAM; offset += 4)
        if (!std::isfinite(getFloat(body, size_t(offset)))) {
            reportError(ERR_DAMAGED_OBJECT, "A contrast-map effect holds a value that is not a number", W_LOAD);
            return;
        }
    if (!histogram.readRecord(body + CONTRAST_HISTOGRAM))
        reportError(ERR_DAMAGED_OBJECT, "A contrast-map effect's histogram holds a negative count", W_LOAD);
}

CONTRAST_MAP_SET CONTRAST_MAP_EFFECT::viewSet(int32_t s) const
{
    const size_t at = setOffset(s);
    CONTRAST_MAP_SET set;
    set.inputLow = getFloat(body, at);
    set.inputHigh = getFloat(body, at + 4);
    set.midtone = getFloat(body, at + 8);
    set.outputLow = getFloat(body, at + 12);
    set.outputHigh = getFloat(body, at + 16);
    return set;
}

void CONTRAST_MAP_EFFECT::putSet(int32_t s, const CONTRAST_MAP_SET &set)
{
    const size_t at = setOffset(s);
    putFloat(body, at, set.inputLow);
    putFloat(body, at + 4, set.inputHigh);
    putFloat(body, at + 8, set.midtone);
    putFloat(body, at + 12, set.outputLow);
    putFloat(body, at + 16, set.outputHigh);
}

void CONTRAST_MAP_EFFECT::storeHistogram() { histogram.storeRecord(body + CONTRAST_HISTOGRAM); }

void CONTRAST_MAP_EFFECT::setToDefault()
{
    putInt32(body, CONTRAST_CHANNEL, 0);
    for (int32_t s = 0; s < CONTRAST_MAP_SETS; ++s)
        putSet(s, CONTRAST_MAP_SET());
}

void CONTRAST_MAP_EFFECT::setParams(const CONTRAST_MAP_PARAMS &params)
{
    // The channel indexes the sets on key frames: one outside them stays.
    if (params.channel >= 0 && params.channel < CONTRAST_MAP_SETS)
        putInt32(body, CONTRAST_CHANNEL, params.channel);
    histogram = params.histogram;
    storeHistogram();
    for (int32_t s = 0; s < CONTRAST_MAP_SETS; ++s)
        if (params.sets[s].isValid())
            putSet(s, params.sets[s]);
}

void CONTRAST_MAP_EFFECT::viewParams(CONTRAST_MAP_PARAMS *params) const
{
    params->channel = getInt32(body, CONTRAST_CHANNEL);
    params->histogram = histogram;
    for (int32_t s = 0; s < CONTRAST_MAP_SETS; ++s) {
        // An invalid stored set leaves the caller's entry as it was.
        const CONTRAST_MAP_SET set = viewSet(s);
        if (set.isValid())
            params->sets[s] = set;
    }
}

void CONTRAST_MAP_EFFECT::viewHistogram(HISTOGRAM *histogram_ptr, GEOM_INTERP *interpreter, Boolean rebuild)
{
    CALL_GUARD guard;
    if (rebuild) {
        histogram.buildHistogramArr(interpreter, TRUE, TRUE, &effectType, &store);
        // Stored before the error test, so the body matches the member even after a failed count.
        storeHistogram();
        if (errorPending())
            return;
    }
    *histogram_ptr = &histogram;
}

void CONTRAST_MAP_EFFECT::initEffect(PIX_STORE *store_ptr, Otype type)
{
    CALL_GUARD guard;
    POINT_EFFECT::initEffect(store_ptr, type);
    if (errorPending())
        return;
    CONTRAST_MAP_SET sets[CONTRAST_MAP_SETS];
    for (int32_t s = 0; s < CONTRAST_MAP_SETS; ++s)
        sets[s] = viewSet(s);
    buildContrastMapTables(sets, &tables);
}

// ---- Settings between effects

void CONTRAST_MAP_EFFECT::_copyTo(EFFECT *other_effect_ptr)
{
    auto *other = dynamic_cast<CONTRAST_MAP_EFFECT *>(other_effect_ptr);
    if (other == nullptr || other->viewType() != CONTRAST_MAP_EFFECT_TYPE)
        return;
    CONTRAST_MAP_PARAMS params;
    other->viewParams(&params);
    params.channel = getInt32(body, CONTRAST_CHANNEL);
    params.histogram = histogram;
    for (int32_t s = 0; s < CONTRAST_MAP_SETS; ++s)
        params.sets[s] = viewSet(s);
    // Going through setParams means an invalid set here leaves the target's own set in place.
    other->setParams(params);
    POINT_EFFECT::_copyTo(other);
}

Boolean CONTRAST_MAP_EFFECT::isEquivalent(const EFFECT *other_effect_ptr)
{
    auto *other = dynamic_cast<const CONTRAST_MAP_EFFECT *>(other_effect_ptr);
    if (other == nullptr || other->viewType() != CONTRAST_MAP_EFFECT_TYPE || !POINT_EFFECT::isEquivalent(other))
        return FALSE;
    // Covers 104 bytes, the channel and the five sets, so two effects that differ only in the
    // edited channel are not equivalent.
    const size_t settings = size_t(CONTRAST_HISTOGRAM - CONTRAST_CHANNEL);
    return std::memcmp(body + CONTRAST_CHANNEL, other->body + CONTRAST_CHANNEL, settings) == 0 &&
                   histogram == other->histogram
               ? TRUE
               : FALSE;
}

Boolean CONTRAST_MAP_EFFECT::interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction)
{
    CALL_GUARD guard;
    EFFECT *a_effect = nullptr;
    EFFECT *b_effect = nullptr;
    if (!viewKeyframeCopies(from, to, fraction, &a_effect, &b_effect))
        return FALSE;
    // Both start at the defaults, so an invalid set in a key frame is blended as the identity.
    CONTRAST_MAP_PARAMS a, b;
    static_cast<CONTRAST_MAP_EFFECT *>(a_effect)->viewParams(&a);
    static_cast<CONTRAST_MAP_EFFECT *>(b_effect)->viewParams(&b);
    const int32_t s = a.channel;
    // From 0.2 to 0.6 at fraction 0.25 this gives 0.3.
    auto blend = [fraction](float x0, float x1) { return x0 + (x1 - x0) * fraction; };
    CONTRAST_MAP_SET set;
    set.inputLow = blend(a.sets[s].inputLow, b.sets[s].inputLow);
    set.inputHigh = blend(a.sets[s].inputHigh, b.sets[s].inputHigh);
    set.midtone = blend(a.sets[s].midtone, b.sets[s].midtone);
    set.outputLow = blend(a.sets[s].outputLow, b.sets[s].outputLow);
    set.outputHigh = blend(a.sets[s].outputHigh, b.sets[s].outputHigh);
    putInt32(body, CONTRAST_CHANNEL, s);
    histogram = a.histogram;
    storeHistogram();
    putSet(s, set);
    return TRUE;
}

// ---- Pixels

void CONTRAST_MAP_EFFECT::_updatePixels(const unsigned char *src, unsigned char *dst, uint32_t src_row_bytes,
                                        BBOX box)
{
    if (box.isEmpty())
        return;
    // The box includes its right and bottom edges, hence the + 1: left 10 and right 19 are 10
    // columns.
    tables.mapRows(src, dst, src_row_bytes, uint32_t(box.right - box.left + 1), uint32_t(box.bottom - box.top + 1),
                   storeType);
}

void CONTRAST_MAP_EFFECT::_applyEffect(PIX_VEC *scan, PIX_VEC *edit, int32_t count)
{
    mapVectorRun(scan, edit, count, pointType,
                 [this, count](unsigned char *work) { tables.mapRun(work, work, uint32_t(count), pointType); });
}
