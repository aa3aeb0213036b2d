/*
 * Darkens paint where it is laid over picture colour of a similar hue, rewriting the edit pixels
 * in place and only reading the scan pixels. `initEffect` sets the working divisor and drops the
 * buffers, so it has to run before `_applyEffect`, which picks one of two routes by pixel type.
 * The usual route converts both runs to HSB, combines them with `buildUpPixel` and writes the
 * whole result back at once. The other reads, combines and writes one pixel at a time. Errors are
 * left pending rather than returned, so steps test for them before going on.
 */
#include "paint/build_up_effect.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "kernels/block_conversions.h"
#include "kernels/color_models.h"
#include "kernels/conversion_tables.h"
#include "kernels/hsb.h"
#include "kernels/otype.h"
#include "pixels/pix_vec.h"

namespace {

const char W_BUILD_UP_LOAD[] = "BUILD_UP_EFFECT::BUILD_UP_EFFECT( )";
const char W_BUILD_UP_DUPLICATE[] = "BUILD_UP_EFFECT::duplicate( EFFECT **dup_effect_ptr_ptr )";
const char W_BUILD_UP_APPLY[] = "BUILD_UP_EFFECT::_applyEffect( PIX_VEC *scan_pix_vec_ptr,\t\t\t\t\t "
                                "PIX_VEC *edit_pix_vec_ptr,\t\t\t\t\t long pix_count )";

PERS_TYPE_REGISTRAR buildUpEffectRegistrar(BUILD_UP_EFFECT_TYPE, buildPersObject<BUILD_UP_EFFECT>);

int32_t clampByte(int32_t v) { return std::clamp(v, 0, 255); }

// trunc(a x b / divisor) in double precision, held to what an int takes.
int32_t truncRatio(int32_t a, int32_t b, float divisor)
{
    const double v = double(a) * double(b) / double(divisor);
    // The negated test also catches NaN, so a zero divisor gives 0, meaning no darkening, instead
    // of an undefined conversion to int.
    if (!(v > -2147483648.0 && v < 2147483648.0)) return 0;
    return int32_t(v);
}

// An HSB result as a pixel of `type` at alpha 255; the colour bytes stay 0
// for a type the rule does not write.
void hsbToType(const uint8_t hsb[4], Otype type, uint8_t *out)
{
    uint8_t rgb[4] = {255, 0, 0, 0};
    hsbToRgb(hsb, rgb);
    out[0] = 255;
    switch (type) {
    case OTYPE_RGBA: std::memcpy(out + 1, rgb + 1, 3); break;
    case OTYPE_CMYKA: rgbToCmyk(rgb, out); break;
    case OTYPE_GRAYA: out[1] = uint8_t(argbLuminance(rgb)); break;
    default: break;
    }
}

}  // namespace

void buildUpPixel(const uint8_t scan[4], const uint8_t edit[4], float divisor, uint8_t out[4])
{
    out[0] = out[1] = out[2] = out[3] = 0;
    if (edit[0] == 0) return;
    out[0] = 255;
    // With no picture colour to build on, the paint's bytes are taken as they are, not rescaled by
    // the paint's alpha.
    if (scan[0] == 0) {
        std::memcpy(out + 1, edit + 1, 3);
        return;
    }
    // This may exceed 255 when brightness is above alpha: 100 at alpha 50 gives 510. The clamped
    // `edit_level` in the final minimum still keeps the result within a byte.
    int32_t scan_level = scan[3] * 255 / scan[0];
    const int32_t edit_level = clampByte(edit[3] * 255 / edit[0]);
    // With both levels at 200 and divisor 7650, 40000 / 7650 truncates to 5, so the picture drops
    // to 195 and the minimum stores 195, darker than either.
    if (std::abs(int32_t(scan[1]) - int32_t(edit[1])) < 50)
        scan_level = clampByte(scan_level - truncRatio(edit_level, scan_level, divisor));
    out[1] = edit[1];
    out[2] = std::max(scan[2], edit[2]);
    out[3] = uint8_t(std::min(scan_level, edit_level));
}

BUILD_UP_EFFECT::BUILD_UP_EFFECT(const ImplConstr &args) : POINT_EFFECT(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr) return;
    upgradeLevel(BUILD_UP_EFFECT_TYPE, BUILD_UP_EFFECT_BODY_BYTES, 0);
    if (errorPending()) return;
    // Without a file the effect is new and takes its starting divisor; with one, the loaded record
    // is checked instead.
    if (file == nullptr) {
        setPointWeight(BUILD_UP_NEW_DIVISOR);
        return;
    }
    checkPointRecord(W_BUILD_UP_LOAD);
}

BUILD_UP_EFFECT::~BUILD_UP_EFFECT() = default;

void BUILD_UP_EFFECT::initEffect(PIX_STORE *bound, Otype type)
{
    CALL_GUARD guard;
    POINT_EFFECT::initEffect(bound, type);
    if (errorPending()) return;
    // Replaces the stored divisor, so new and loaded effects paint alike. Left at 1020, the
    // darkening would be 7.5 times as strong.
    setPointWeight(BUILD_UP_DIVISOR);
    // Swapping with an empty vector gives the memory back, which `clear` would not do.
    std::vector<unsigned char>().swap(output);
    std::vector<unsigned char>().swap(editHsb);
}

void BUILD_UP_EFFECT::duplicate(EFFECT **dup_effect_ptr_ptr)
{
    CALL_GUARD guard;
    auto *copy = new (std::nothrow) BUILD_UP_EFFECT(newArgs());
    if (copy == nullptr) {
        reportOutOfMemory(W_BUILD_UP_DUPLICATE);
        return;
    }
    // The constructor can fail with only a pending error to show for it, so this is tested before
    // copying and again after. On failure the caller's pointer is left untouched.
    if (!errorPending()) _copyTo(copy);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete copy;
        return;
    }
    *dup_effect_ptr_ptr = copy;
}

Boolean BUILD_UP_EFFECT::isEquivalent(const EFFECT *other_effect_ptr)
{
    // The cast also yields null for a null argument, which therefore compares as different.
    const auto *other = dynamic_cast<const BUILD_UP_EFFECT *>(other_effect_ptr);
    if (other == nullptr || other->viewType() != BUILD_UP_EFFECT_TYPE) return FALSE;
    return other->viewPointWeight() == viewPointWeight() && other->viewPointMode() == viewPointMode();
}

// The first `bytes` bytes come back zeroed even when the buffer is reused. `applyThroughHsb`
// relies on this, since it skips transparent pixels and would otherwise leave the previous run's
// colours there.
bool BUILD_UP_EFFECT::holdBytes(std::vector<unsigned char> &buffer, size_t bytes)
{
    try {
        if (buffer.size() < bytes)
            buffer.assign(bytes, 0);
        else
            std::fill(buffer.begin(), buffer.begin() + ptrdiff_t(bytes), 0);
    } catch (const std::bad_alloc &) {
        reportOutOfMemory(W_BUILD_UP_APPLY);
        return false;
    }
    return true;
}

void BUILD_UP_EFFECT::_applyEffect(PIX_VEC *scan, PIX_VEC *edit, int32_t count)
{
    CALL_GUARD guard;
    if (scan == nullptr || edit == nullptr || count <= 0) return;
    const Otype scan_type = scan->viewPixelType();
    // Both types index the conversion tables below, so they must be in range first.
    if (scan_type <= OTYPE_NONE || scan_type >= OTYPE_COUNT || pointType <= OTYPE_NONE || pointType >= OTYPE_COUNT)
        return;
    // If any of the three types lacks a run conversion to HSB, the per-pixel rule applies, and
    // only when scan and effect types match; otherwise the edit pixels stay unchanged.
    if (runPixelTable[scan_type][OTYPE_HSBA] != nullptr && runPixelTable[pointType][OTYPE_HSBA] != nullptr &&
        runPixelTable[edit->viewPixelType()][OTYPE_HSBA] != nullptr)
        applyThroughHsb(scan, edit, count);
    else if (scan_type == pointType)
        applyByChannels(scan, edit, count);
}

void BUILD_UP_EFFECT::applyThroughHsb(PIX_VEC *scan, PIX_VEC *edit, int32_t count)
{
    const size_t hsb_bytes = size_t(count) * 4;
    const int32_t bpp = pixBytesPerPixel[pointType];
    unsigned char *scan_hsb = viewWorkBuffer(count, 4);
    if (errorPending() || scan_hsb == nullptr) return;
    if (!holdBytes(editHsb, hsb_bytes) || !holdBytes(output, size_t(count) * size_t(bpp))) return;
    std::memset(scan_hsb, 0, hsb_bytes);
    runPixelTable[scan->viewPixelType()][OTYPE_HSBA](scan->viewData(), scan_hsb, count);
    runPixelTable[edit->viewPixelType()][OTYPE_HSBA](edit->viewData(), editHsb.data(), count);
    // A run of one colour converts its result once.
    uint8_t last_hsb[4] = {};
    uint8_t last_pixel[8] = {};
    bool cached = false;
    for (int32_t i = 0; i < count; ++i) {
        uint8_t result[4];
        buildUpPixel(scan_hsb + size_t(i) * 4, editHsb.data() + size_t(i) * 4, viewPointWeight(), result);
        unsigned char *out = output.data() + size_t(i) * size_t(bpp);
        if (result[0] == 0) continue;
        // Alpha is left out of the comparison because it is 255 for every result that gets here.
        // `cached` is needed because the zeroed `last_hsb` would match a first result of 0, 0, 0
        // that has not been converted yet.
        if (!cached || std::memcmp(result + 1, last_hsb + 1, 3) != 0) {
            std::memset(last_pixel, 0, sizeof last_pixel);
            hsbToType(result, pointType, last_pixel);
            std::memcpy(last_hsb, result, 4);
            cached = true;
        }
        std::memcpy(out, last_pixel, size_t(bpp));
    }
    edit->convertFrom(pointType, output.data(), bpp, 0);
}

void BUILD_UP_EFFECT::applyByChannels(PIX_VEC *scan, PIX_VEC *edit, int32_t count)
{
    ValuesToPixelRoutine pack = valuesWithAlphaToPixel[pointType][OTYPE_HSBA];
    if (pack == nullptr) return;
    const float p = viewPointWeight();
    // Pixels are written back as the loop goes, so an error stops it with the earlier ones already
    // changed.
    for (int32_t i = 0; i < count && !errorPending(); ++i) {
        int32_t s[4] = {}, e[4] = {};
        scan->getPixelValues(i, OTYPE_HSBA, s);
        edit->getPixelValues(i, OTYPE_HSBA, e);
        if (errorPending()) return;
        int32_t saturation = e[2];
        int32_t brightness = s[3];
        const int32_t s_saturation = s[2];
        if (std::abs(s[1] - e[1]) < 2) {
            // Here the difference is truncated, not the product: 200 over 200 at divisor 7650
            // gives 194.77, stored as 194, where `buildUpPixel` gives 195. The picture's alpha is
            // the upper limit.
            if (s_saturation > 0)
                brightness = std::clamp(int32_t(double(s[3]) - double(s[3]) * (double(e[3]) / double(p))), 0, s[0]);
            else
                saturation = std::clamp(int32_t(double(s_saturation) + double(s_saturation) * (double(e[2]) / double(p))),
                                        0, s[0]);
        }
        const int32_t values[4] = {s[0], e[1], std::max(saturation, e[2]), std::min(brightness, e[3])};
        uint8_t pixel[8] = {};
        pack(pixel, values);
        edit->convertPixelFrom(i, pointType, pixel);
    }
}
