// BRIGHTEN_EFFECT: the brightness mapping on both roads of a point effect.
//
// Block road: the rectangle's pixels in the store's type, row by row; with
// automatic zones each run (a row of the rectangle) starts its smoothing
// afresh, otherwise one fixed offset, looked up in a table of every alpha
// and colour built once before the tiles are mapped.
// Vector road: the run is converted into the effect's type in the work
// buffer (grown for a long run, so the run is mapped whole), mapped in
// place and converted into the edit vector; where no converter exists for
// the pair of types, each pixel goes through the per-pixel routine and
// takes the fixed offset added straight, held to 0 and its alpha.
#include "effects/brighten_effect.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <new>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "kernels/block_conversions.h"
#include "kernels/otype.h"
#include "kernels/routine_matrices.h"
#include "kernels/vector_paths.h"
#include "pixels/pix_vec.h"

using namespace brighten_offsets;

namespace {

const char W_BRIGHTEN_DUPLICATE[] = "BRIGHTEN_EFFECT::duplicate( EFFECT **dup_effect_ptr_ptr )";
const char W_BRIGHTEN_LOAD[] = "BRIGHTEN_EFFECT::BRIGHTEN_EFFECT( )";
const char W_BRIGHTEN_APPLY[] = "BRIGHTEN_EFFECT::_applyEffect( )";

PERS_TYPE_REGISTRAR brightenEffectRegistrar(BRIGHTEN_EFFECT_TYPE, buildPersObject<BRIGHTEN_EFFECT>);

// The single-precision value nearest 1/255 (bits 3B808081).
constexpr float BRIGHTEN_RECIPROCAL_255 = 0.003921569f;
static_assert(std::bit_cast<uint32_t>(BRIGHTEN_RECIPROCAL_255) == 0x3B808081u);

constexpr int16_t NO_LEVEL = -1;

// A value from floating point as a 16-bit setting, truncated; NaN and
// values beyond the range stop at 0 and the range's ends.
int16_t truncatedSetting(float value)
{
    if (!(value == value))
        return 0;
    return int16_t(std::clamp(value, -32768.0f, 32767.0f));
}

#if defined(__x86_64__)
// The step below on eight pixels at a time; answers how many it mapped.
__attribute__((target("avx2"))) uint32_t mapOpaqueRgbAvx2(unsigned char *pixels, const unsigned char *source,
                                                          uint32_t count, int32_t h)
{
    const uint8_t step = uint8_t(std::min(std::abs(h), 255));
    const __m256i offset = _mm256_set1_epi32(int32_t(uint32_t(step) * 0x01010100u));
    const __m256i alpha = _mm256_set1_epi32(0xFF);
    uint32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(source + size_t(i) * 4));
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(p, alpha), alpha)) != -1)
            break;
        const __m256i q = h >= 0 ? _mm256_adds_epu8(p, offset) : _mm256_subs_epu8(p, offset);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(pixels + size_t(i) * 4), q);
    }
    return i;
}
#endif

// Opaque alpha-first RGB pixels with a fixed offset: for alpha 255 the
// channel formula is exactly c + h held to 0..255 (K x 255 is just above
// 1, so the truncation lands on the integer), a saturating add or
// subtract on the three colour bytes.  Maps pixels from the start while
// groups of four are all opaque; answers how many it mapped.
uint32_t mapOpaqueRgb(unsigned char *pixels, const unsigned char *source, uint32_t count, int32_t h)
{
    uint32_t i = 0;
#if defined(__SSE2__)
    if (!useVectorPaths())
        return 0;
#if defined(__x86_64__)
    if (useAvx2())
        i = mapOpaqueRgbAvx2(pixels, source, count, h);
#endif
    const uint8_t step = uint8_t(std::min(std::abs(h), 255));
    // The offset on the colour bytes, 0 on the alpha bytes (bytes 0, 4, 8, 12).
    const __m128i offset = _mm_set1_epi32(int32_t(uint32_t(step) * 0x01010100u));
    const __m128i alpha = _mm_set1_epi32(0xFF);
    for (; i + 4 <= count; i += 4) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i *>(source + size_t(i) * 4));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(p, alpha), alpha)) != 0xFFFF)
            break;
        const __m128i q = h >= 0 ? _mm_adds_epu8(p, offset) : _mm_subs_epu8(p, offset);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(pixels + size_t(i) * 4), q);
    }
#else
    (void)pixels;
    (void)source;
    (void)count;
    (void)h;
#endif
    return i;
}

} // namespace

int32_t brightenChannel(int32_t c, int32_t a, int32_t h)
{
    if (a <= 0)
        return 0;
    const int32_t t = int32_t((long double)c * -255.0L / (long double)a);
    const int32_t v = int32_t((long double)(h - t) * (long double)a * (long double)BRIGHTEN_RECIPROCAL_255);
    return std::clamp(v, 0, a);
}

BRIGHTEN_EFFECT::BRIGHTEN_EFFECT(const ImplConstr &args) : POINT_EFFECT(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    upgradeLevel(BRIGHTEN_EFFECT_TYPE, BRIGHTEN_EFFECT_BODY_BYTES, 0);
    if (errorPending())
        return;
    if (file == nullptr) {
        setField(ZONE, 1);
        setField(LOW_THRESHOLD, 80);
        setField(HIGH_THRESHOLD, 180);
        setField(LEVEL, 120);
        setField(SHADOW_LEVEL, 120);
        setField(MIDTONE_LEVEL, 120);
        setField(HIGHLIGHT_LEVEL, 120);
        body[AUTO_ZONES] = 1;
        body[AUTO_ZONES + 1] = 0;
        return;
    }
    if (!checkPointRecord(W_BRIGHTEN_LOAD))
        return;
    if (storedBodyLength + 4 < BRIGHTEN_EFFECT_BODY_BYTES)
        reportError(ERR_DAMAGED_OBJECT, "A brightness effect is too small for its kind", W_BRIGHTEN_LOAD);
    else if (body[AUTO_ZONES] > 1)
        reportError(ERR_DAMAGED_OBJECT, "A brightness effect's zone switch is neither on nor off", W_BRIGHTEN_LOAD);
}

int16_t BRIGHTEN_EFFECT::field(int32_t offset) const { return getInt16(body, size_t(offset)); }
void BRIGHTEN_EFFECT::setField(int32_t offset, int16_t value) { putInt16(body, size_t(offset), value); }

void BRIGHTEN_EFFECT::setDefaultLevels(int32_t kind)
{
    if (file != nullptr)
        return;
    // The fixed level follows the kind as the zone levels do: a new darken
    // darkens by the amount its dialog shows, whichever road it takes.
    const int16_t level = kind == BRIGHTEN_OP_KIND ? 120 : 80;
    setField(LEVEL, level);
    setField(SHADOW_LEVEL, level);
    setField(MIDTONE_LEVEL, level);
    setField(HIGHLIGHT_LEVEL, level);
}

void BRIGHTEN_EFFECT::setLevel(int16_t level)
{
    setField(LEVEL, level);
    body[AUTO_ZONES] = 0;
}

int16_t BRIGHTEN_EFFECT::viewLevel() const { return field(LEVEL); }

void BRIGHTEN_EFFECT::viewZones(BRIGHTEN_ZONES *zones) const
{
    zones->zone = field(ZONE);
    zones->lowThreshold = field(LOW_THRESHOLD);
    zones->highThreshold = field(HIGH_THRESHOLD);
    zones->shadowLevel = field(SHADOW_LEVEL);
    zones->midtoneLevel = field(MIDTONE_LEVEL);
    zones->highlightLevel = field(HIGHLIGHT_LEVEL);
}

void BRIGHTEN_EFFECT::setZone(int16_t zone) { setField(ZONE, zone); }
void BRIGHTEN_EFFECT::setLowThreshold(int16_t value) { setField(LOW_THRESHOLD, value); }
void BRIGHTEN_EFFECT::setHighThreshold(int16_t value) { setField(HIGH_THRESHOLD, value); }
void BRIGHTEN_EFFECT::setShadowLevel(int16_t value) { setField(SHADOW_LEVEL, value); }
void BRIGHTEN_EFFECT::setMidtoneLevel(int16_t value) { setField(MIDTONE_LEVEL, value); }
void BRIGHTEN_EFFECT::setHighlightLevel(int16_t value) { setField(HIGHLIGHT_LEVEL, value); }
Boolean BRIGHTEN_EFFECT::viewAutoZones() const { return body[AUTO_ZONES] != 0 ? TRUE : FALSE; }
void BRIGHTEN_EFFECT::setAutoZones(Boolean on) { body[AUTO_ZONES] = on ? 1 : 0; }

// ---- Settings between effects

void BRIGHTEN_EFFECT::duplicate(EFFECT **dup_effect_ptr_ptr)
{
    CALL_GUARD guard;
    auto *copy = new (std::nothrow) BRIGHTEN_EFFECT(newArgs());
    if (copy == nullptr) {
        reportOutOfMemory(W_BRIGHTEN_DUPLICATE);
        return;
    }
    if (!errorPending())
        _copyTo(copy);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete copy;
        return;
    }
    *dup_effect_ptr_ptr = copy;
}

void BRIGHTEN_EFFECT::_copyTo(EFFECT *other_effect_ptr)
{
    auto *other = dynamic_cast<BRIGHTEN_EFFECT *>(other_effect_ptr);
    if (other == nullptr)
        return;
    POINT_EFFECT::_copyTo(other);
    for (int32_t offset = ZONE; offset <= HIGHLIGHT_LEVEL; offset += 2)
        other->setField(offset, field(offset));
    other->body[AUTO_ZONES] = body[AUTO_ZONES];
}

Boolean BRIGHTEN_EFFECT::isEquivalent(const EFFECT *other_effect_ptr)
{
    auto *other = dynamic_cast<const BRIGHTEN_EFFECT *>(other_effect_ptr);
    if (other == nullptr || other->viewType() != BRIGHTEN_EFFECT_TYPE || !POINT_EFFECT::isEquivalent(other))
        return FALSE;
    for (int32_t offset = ZONE; offset <= HIGHLIGHT_LEVEL; offset += 2)
        if (field(offset) != other->field(offset))
            return FALSE;
    return viewAutoZones() == other->viewAutoZones() ? TRUE : FALSE;
}

Boolean BRIGHTEN_EFFECT::interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction)
{
    CALL_GUARD guard;
    EFFECT *a_effect = nullptr;
    EFFECT *b_effect = nullptr;
    if (!viewKeyframeCopies(from, to, fraction, &a_effect, &b_effect))
        return FALSE;
    auto *a = static_cast<BRIGHTEN_EFFECT *>(a_effect);
    auto *b = static_cast<BRIGHTEN_EFFECT *>(b_effect);
    if (viewAutoZones()) {
        if (a->field(ZONE) != b->field(ZONE))
            return FALSE;
        const int32_t offsets[] = {LOW_THRESHOLD, HIGH_THRESHOLD, SHADOW_LEVEL, MIDTONE_LEVEL, HIGHLIGHT_LEVEL};
        int16_t values[5];
        for (int32_t i = 0; i < 5; ++i) {
            const float x0 = float(a->field(offsets[i]));
            const float x1 = float(b->field(offsets[i]));
            values[i] = truncatedSetting(x0 + (x1 - x0) * fraction + 0.5f);
        }
        for (int32_t i = 0; i < 5; ++i)
            setField(offsets[i], values[i]);
        return TRUE;
    }
    const float x0 = float(a->field(LEVEL));
    const float x1 = float(b->field(LEVEL));
    setLevel(truncatedSetting(x0 + (x1 - x0) * fraction));
    return TRUE;
}

// ---- Pixels

int32_t BRIGHTEN_EFFECT::fixedOffset(Otype type) const
{
    const int32_t h = int32_t(field(LEVEL)) - 100;
    return type == OTYPE_CMYKA ? -h : h;
}

void BRIGHTEN_EFFECT::prepareBlockRun()
{
    if (viewAutoZones())
        return;
    const int32_t h = fixedOffset(storeType);
    if (!offsetTable.empty() && tableOffset == h)
        return;
    try {
        offsetTable.resize(256 * 256);
    } catch (const std::bad_alloc &) {
        // The mapping works without the table, only slower.
        offsetTable.clear();
        return;
    }
    for (int32_t a = 0; a < 256; ++a)
        for (int32_t c = 0; c < 256; ++c)
            offsetTable[size_t(a * 256 + c)] = uint8_t(brightenChannel(c, a, h));
    tableOffset = h;
}

void BRIGHTEN_EFFECT::mapRun(unsigned char *pixels, const unsigned char *source, uint32_t count, Otype type,
                             bool zones) const
{
    const int32_t bpp = pixBytesPerPixel[type];
    const int32_t channels = pixChannelCount[type];
    const int32_t h_fixed = fixedOffset(type);
    const uint8_t *table = !zones && !offsetTable.empty() && tableOffset == h_fixed ? offsetTable.data() : nullptr;
    const int32_t low = field(LOW_THRESHOLD), high = field(HIGH_THRESHOLD);
    const int32_t shadow = field(SHADOW_LEVEL), midtone = field(MIDTONE_LEVEL), highlight = field(HIGHLIGHT_LEVEL);
    int32_t previous = NO_LEVEL;
    for (uint32_t i = 0; i < count; ++i, pixels += bpp, source += bpp) {
        if (table != nullptr && type == OTYPE_RGBA && source[0] == 255) {
            const uint32_t done = mapOpaqueRgb(pixels, source, count - i, h_fixed);
            if (done > 0) {
                i += done - 1;
                pixels += ptrdiff_t(done - 1) * bpp;
                source += ptrdiff_t(done - 1) * bpp;
                continue;
            }
        }
        const int32_t a = source[0];
        pixels[0] = uint8_t(a);
        if (table != nullptr) {
            const uint8_t *row = table + a * 256;
            for (int32_t k = 1; k < channels; ++k)
                pixels[k] = row[source[k]];
            continue;
        }
        int32_t h = h_fixed;
        if (zones) {
            int32_t m = 0;
            for (int32_t k = 1; k < channels; ++k)
                m = std::max<int32_t>(m, source[k]);
            int32_t level = m >= high ? highlight : (m > low ? midtone : shadow);
            if (previous != NO_LEVEL && previous != level)
                level = int32_t(double(previous + level) * 0.5);
            previous = level;
            h = (type == OTYPE_CMYKA ? 200 - level : level) - 100;
        }
        for (int32_t k = 1; k < channels; ++k)
            pixels[k] = uint8_t(brightenChannel(source[k], a, h));
    }
}

void BRIGHTEN_EFFECT::_updatePixels(const unsigned char *src, unsigned char *dst, uint32_t src_row_bytes, BBOX box)
{
    if (box.isEmpty())
        return;
    const uint32_t cols = uint32_t(box.right - box.left + 1);
    const int32_t bpp = pixBytesPerPixel[storeType];
    const bool zones = viewAutoZones() != FALSE;
    // Without zones no pixel depends on where its row starts: rows that
    // follow one another in the source are one run.
    if (!zones && src_row_bytes == cols * uint32_t(bpp)) {
        mapRun(dst, src, cols * uint32_t(box.bottom - box.top + 1), storeType, false);
        return;
    }
    for (int32_t y = box.top; y <= box.bottom; ++y) {
        mapRun(dst, src, cols, storeType, zones);
        src += src_row_bytes;
        dst += ptrdiff_t(cols) * bpp;
    }
}

void BRIGHTEN_EFFECT::_applyEffect(PIX_VEC *scan, PIX_VEC *edit, int32_t count)
{
    CALL_GUARD guard;
    if (count <= 0)
        return;
    const Otype from = scan->viewPixelType();
    const int32_t bpp = pixBytesPerPixel[pointType];
    if (RowConverter convert = runPixelTable[from][pointType]) {
        unsigned char *work = viewWorkBuffer(count, bpp);
        convert(scan->viewData(), work, count);
        mapRun(work, work, uint32_t(count), pointType, viewAutoZones() != FALSE);
        edit->convertFrom(pointType, work, bpp, 0);
        return;
    }
    PixelRoutine one = pixelRoutines[from][pointType][OP_REPLACE];
    if (one == nullptr) {
        reportInvalidInvocation(W_BRIGHTEN_APPLY);
        return;
    }
    const int32_t channels = pixChannelCount[pointType];
    const int32_t h = fixedOffset(pointType);
    unsigned char scratch[MAX_PIXEL_BYTES + 3] = {};
    for (int32_t i = 0; i < count && !errorPending(); ++i) {
        void *pixel = nullptr;
        scan->viewPixelAt(&pixel, i);
        one(static_cast<const uint8_t *>(pixel), scratch, 255, nullptr);
        const int32_t a = scratch[0];
        for (int32_t k = 1; k < channels; ++k)
            scratch[k] = uint8_t(std::clamp(int32_t(scratch[k]) + h, 0, a));
        edit->convertPixelFrom(i, pointType, scratch);
    }
}
