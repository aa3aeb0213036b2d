/*
 * Scales the channels of each pixel in a chosen colour model (RGB, CMYK or HSB), with the first
 * HSB amount shifting the hue instead. Settings live in the persistent body; `initEffect` turns
 * them into `factor`, which the pixel code reads, so a changed setting takes hold at the next
 * `initEffect`. Both pixel entry points go through `mapRun`, which converts a run to the model,
 * maps it and converts it back. The operation's methods at the end forward to its own effect.
 */
#include "effects/color_brush_effect.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "kernels/hsb.h"
#include "pixels/pix_vec.h"

namespace {

PERS_TYPE_REGISTRAR colorBrushEffectRegistrar(COLOR_BRUSH_EFFECT_TYPE, buildPersObject<COLOR_BRUSH_EFFECT>);
PERS_TYPE_REGISTRAR colorBrushOpRegistrar(COLOR_BRUSH_OP_TYPE, buildPersObject<COLOR_BRUSH_OP>);

// The amounts are four 16-bit values at bytes 16, 18, 20 and 22; the on flags are four single
// bytes at 24 to 27. These positions are the stored format.
constexpr size_t CB_MODEL = 12;
constexpr size_t CB_MODE_WORD = 14;
constexpr size_t CB_AMOUNTS = 16;
constexpr size_t CB_ON_FLAGS = 24;

bool isBrushModel(int32_t model) { return model == OTYPE_RGBA || model == OTYPE_CMYKA || model == OTYPE_HSBA; }

// Packed pixels of one type into another, a plain copy within one type.
bool convertBrushRun(Otype from, Otype to, const unsigned char *src, unsigned char *dst, int32_t count)
{
    // `memcpy` needs separate buffers. `mapRun` meets this because one side is always its own work
    // vector, even when its caller passes the same run as source and target.
    if (from == to) {
        std::memcpy(dst, src, size_t(count) * size_t(pixBytesPerPixel[from]));
        return true;
    }
    return convertPackedRun(from, to, src, dst, count);
}

// The HSB converters write the colour alone: alpha from the source.
void copyAlphas(const unsigned char *src, int32_t src_bpp, unsigned char *dst, int32_t dst_bpp, int32_t count)
{
    // Alpha is byte 0 of a pixel in every type handled here, so only the strides differ.
    for (int32_t i = 0; i < count; ++i)
        dst[ptrdiff_t(i) * dst_bpp] = src[ptrdiff_t(i) * src_bpp];
}

} // namespace

COLOR_BRUSH_EFFECT::COLOR_BRUSH_EFFECT(const ImplConstr &args) : POINT_EFFECT_OF(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    // A new effect starts in RGB with the first channel on at 50 and the other three off at 0. A
    // loaded one may carry model 0, which passes the check but makes `mapRun` decline.
    if (isNew()) {
        putInt16(body, CB_MODEL, OTYPE_RGBA);
        putInt16(body, CB_MODE_WORD, 1);
        for (int32_t k = 0; k < 4; ++k) {
            putInt16(body, CB_AMOUNTS + size_t(2 * k), k == 0 ? 50 : 0);
            body[CB_ON_FLAGS + size_t(k)] = k == 0 ? 1 : 0;
        }
    } else {
        const int32_t model = getInt16(body, CB_MODEL);
        if (model != 0 && !isBrushModel(model)) {
            reportError(ERR_DAMAGED_OBJECT, "A colour brush names an unknown colour model", W_LOAD);
            return;
        }
    }
    // Provisional multipliers that ignore the on flags and the hue case; `computeFactors` replaces
    // them before a run.
    for (int32_t k = 0; k < 4; ++k)
        factor[k] = 1.0f + float(getInt16(body, CB_AMOUNTS + size_t(2 * k))) * 0.01f;
}

void COLOR_BRUSH_EFFECT::setColorModel(int16_t model) { putInt16(body, CB_MODEL, model); }
void COLOR_BRUSH_EFFECT::setModeWord(int16_t mode_word) { putInt16(body, CB_MODE_WORD, mode_word); }

// Channels count from 1, and a number outside 1 to 4 is ignored. Only the body changes here, not
// `factor`.
void COLOR_BRUSH_EFFECT::setChannel(int32_t channel, int16_t amount, Boolean on)
{
    if (channel < 1 || channel > 4)
        return;
    putInt16(body, CB_AMOUNTS + size_t(2 * (channel - 1)), amount);
    body[CB_ON_FLAGS + size_t(channel - 1)] = on != 0 ? 1 : 0;
}

COLOR_BRUSH_SETTINGS COLOR_BRUSH_EFFECT::viewSettings() const
{
    COLOR_BRUSH_SETTINGS s;
    s.model = getInt16(body, CB_MODEL);
    s.modeWord = getInt16(body, CB_MODE_WORD);
    for (int32_t k = 0; k < 4; ++k) {
        s.amount[k] = getInt16(body, CB_AMOUNTS + size_t(2 * k));
        s.on[k] = body[CB_ON_FLAGS + size_t(k)];
    }
    return s;
}

void COLOR_BRUSH_EFFECT::viewAttributes(int16_t *model, int16_t *mode_word, int16_t *a1, int16_t *a2, int16_t *a3,
                                        int16_t *a4, Boolean *on1, Boolean *on2, Boolean *on3, Boolean *on4) const
{
    const COLOR_BRUSH_SETTINGS s = viewSettings();
    *model = s.model;
    *mode_word = s.modeWord;
    *a1 = s.amount[0];
    *a2 = s.amount[1];
    *a3 = s.amount[2];
    *a4 = s.amount[3];
    *on1 = s.on[0];
    *on2 = s.on[1];
    *on3 = s.on[2];
    *on4 = s.on[3];
}

// Amounts are percentages added to 1: 50 gives 1.5, -100 gives 0, and a channel that is off gives
// 1, which leaves it as it is.
void COLOR_BRUSH_EFFECT::computeFactors()
{
    const COLOR_BRUSH_SETTINGS s = viewSettings();
    for (int32_t k = 0; k < 4; ++k)
        factor[k] = s.on[k] != 0 ? 1.0f + float(s.amount[k]) * 0.01f : 1.0f;
    // Under HSB the first factor is the hue shift in degrees, 0 for none.
    if (s.model == OTYPE_HSBA)
        factor[0] = s.on[0] != 0 ? float(s.amount[0]) : 0.0f;
}

void COLOR_BRUSH_EFFECT::initEffect(PIX_STORE *bound, Otype type)
{
    computeFactors();
    POINT_EFFECT::initEffect(bound, type);
}

// The comparison runs from the model to the end of the body, so it includes the mode word and the
// amounts of channels that are off. Two effects that map pixels alike can still compare unequal.
Boolean COLOR_BRUSH_EFFECT::isEquivalent(const EFFECT *other_effect_ptr)
{
    if (!POINT_EFFECT_OF::isEquivalent(other_effect_ptr))
        return FALSE;
    const auto *other = static_cast<const COLOR_BRUSH_EFFECT *>(other_effect_ptr);
    return std::memcmp(body + CB_MODEL, other->body + CB_MODEL, COLOR_BRUSH_EFFECT_BODY_BYTES - CB_MODEL) == 0
               ? TRUE
               : FALSE;
}

// `factor` is not copied here; the target works out its own in `initEffect`.
void COLOR_BRUSH_EFFECT::_copyTo(EFFECT *other_effect_ptr)
{
    if (other_effect_ptr == nullptr || other_effect_ptr->viewType() != COLOR_BRUSH_EFFECT_TYPE)
        return;
    auto *other = static_cast<COLOR_BRUSH_EFFECT *>(other_effect_ptr);
    std::memcpy(other->body + CB_MODEL, body + CB_MODEL, COLOR_BRUSH_EFFECT_BODY_BYTES - CB_MODEL);
    POINT_EFFECT_OF::_copyTo(other_effect_ptr);
}

// Blends the four amounts linearly between two keyframes. The model comes from the first keyframe,
// and a channel is on if either keyframe has it on.
Boolean COLOR_BRUSH_EFFECT::interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction)
{
    CALL_GUARD guard;
    EFFECT *a_effect = nullptr;
    EFFECT *b_effect = nullptr;
    if (!viewKeyframeCopies(from, to, fraction, &a_effect, &b_effect))
        return FALSE;
    const COLOR_BRUSH_SETTINGS a = static_cast<COLOR_BRUSH_EFFECT *>(a_effect)->viewSettings();
    const COLOR_BRUSH_SETTINGS b = static_cast<COLOR_BRUSH_EFFECT *>(b_effect)->viewSettings();
    setColorModel(a.model);
    for (int32_t k = 0; k < 4; ++k) {
        // The cast below truncates, so the added 0.5 rounds amounts above zero: 10 and 21 at
        // fraction 0.5 give 15.5, stored as 16.
        const double v = double(a.amount[k]) + (double(b.amount[k]) - double(a.amount[k])) * double(fraction) + 0.5;
        setChannel(k + 1, int16_t(std::clamp(v, -32768.0, 32767.0)), a.on[k] != 0 || b.on[k] != 0 ? TRUE : FALSE);
    }
    return TRUE;
}

// Maps one pixel in place, in the layout of the model. Byte 0 is alpha and stays unchanged; byte k
// uses `factor[k - 1]`.
void COLOR_BRUSH_EFFECT::mapModelPixel(unsigned char *p) const
{
    const int32_t model = getInt16(body, CB_MODEL);
    const int32_t n = pixBytesPerPixel[model];
    const int32_t a = p[0];
    // Colours are stored multiplied by alpha, so none may exceed it. With alpha 200 and factor
    // 1.5, 150 gives 225 and is held to 200, while 101 gives 151.5 and is cut to 151.
    const auto scaled = [a](float f, int32_t c) {
        const float v = f * float(c);
        return uint8_t(v < 0.0f ? 0 : v > float(a) ? a : int32_t(v));
    };
    if (model == OTYPE_HSBA) {
        // A zero shift must skip the conversion, which loses precision: byte 128 becomes 180
        // degrees and would come back as 127.
        if (factor[0] != 0.0f) {
            const int32_t h = p[1] * 359 / 255;
            // Byte 128 is 180 degrees; a shift of 30 gives 210, stored as 148.
            int32_t d = h + int32_t(factor[0]);
            // Stored shifts are not range-tested: turn as often as needed.
            while (d > 360)
                d -= 360;
            while (d < 0)
                d += 360;
            // The loops leave 0 to 360, so the result fits a byte, with 360 becoming 255.
            p[1] = uint8_t(d * 255 / 360);
        }
    } else {
        p[1] = scaled(factor[0], p[1]);
    }
    for (int32_t k = 2; k < n; ++k)
        p[k] = scaled(factor[k - 1], p[k]);
}

// Maps a packed run and returns false if the model, type or a conversion is unsuitable; the caller
// then decides what happens to the pixels. `src` and `dst` may be the same buffer, since the
// mapping is done in `work`.
bool COLOR_BRUSH_EFFECT::mapRun(const unsigned char *src, unsigned char *dst, int32_t count, Otype type,
                                bool skip_clear) const
{
    const int32_t model = getInt16(body, CB_MODEL);
    if (count <= 0 || !isBrushModel(model) || type <= 0 || type >= OTYPE_COUNT)
        return false;
    // HSB is worked out from RGB pixel by pixel, each keeping its alpha.
    const Otype via = model == OTYPE_HSBA ? OTYPE_RGBA : Otype(model);
    // Both directions are checked before any work, as a run that cannot be converted back is of no
    // use.
    if (type != via && (!canConvertPacked(type, via) || !canConvertPacked(via, type)))
        return false;
    const int32_t bt = pixBytesPerPixel[type];
    const int32_t bv = pixBytesPerPixel[via];
    std::vector<unsigned char> work(size_t(count) * size_t(bv), 0);
    if (!convertBrushRun(type, via, src, work.data(), count))
        return false;
    copyAlphas(src, bt, work.data(), bv, count);
    for (int32_t i = 0; i < count; ++i) {
        unsigned char *p = work.data() + ptrdiff_t(i) * bv;
        // With `skip_clear`, fully transparent pixels keep their converted colour bytes; without
        // it, RGB and CMYK scaling holds them to alpha 0.
        if (skip_clear && p[0] == 0)
            continue;
        if (model == OTYPE_HSBA) {
            // HSB takes the place of RGB in the same work pixel, so the two calls must stay paired
            // around the mapping.
            rgbToHsb(p, p);
            mapModelPixel(p);
            hsbToRgb(p, p);
        } else {
            mapModelPixel(p);
        }
    }
    return convertBrushRun(via, type, work.data(), dst, count);
}

void COLOR_BRUSH_EFFECT::_updatePixels(const unsigned char *src, unsigned char *dst, uint32_t src_row_bytes, BBOX box)
{
    if (box.isEmpty() || storeType <= 0 || storeType >= OTYPE_COUNT)
        return;
    // The box includes its right and bottom edges: left 2 and right 5 make 4 columns. Target rows
    // are packed, while source rows advance by their own stride.
    const int32_t cols = box.right - box.left + 1;
    const size_t row_bytes = size_t(cols) * size_t(pixBytesPerPixel[storeType]);
    for (int32_t y = box.top; y <= box.bottom; ++y, src += src_row_bytes, dst += row_bytes)
        if (!mapRun(src, dst, cols, storeType, true))
            std::memcpy(dst, src, row_bytes);
}

void COLOR_BRUSH_EFFECT::_applyEffect(PIX_VEC *scan, PIX_VEC *edit, int32_t count)
{
    CALL_GUARD guard;
    if (count <= 0 || pointType <= 0 || pointType >= OTYPE_COUNT)
        return;
    const int32_t bpp = pixBytesPerPixel[pointType];
    std::vector<unsigned char> run(size_t(count) * size_t(bpp), 0);
    if (!readRunAs(scan, pointType, run.data(), count))
        return;
    // The run is mapped in place and written to `edit` only on success; otherwise `edit` is left
    // alone.
    if (mapRun(run.data(), run.data(), count, pointType, false))
        edit->convertFrom(pointType, run.data(), bpp, 0);
}

void COLOR_BRUSH_OP::copyTo(BRED_OP *other)
{
    if (other != nullptr && other->viewType() == COLOR_BRUSH_OP_TYPE)
        _copyEffectTo(other);
}

void COLOR_BRUSH_OP::setAttribute(int16_t model)
{
    if (COLOR_BRUSH_EFFECT *effect = viewOwnEffect())
        effect->setColorModel(model);
}

void COLOR_BRUSH_OP::setModeWord(int16_t mode_word)
{
    if (COLOR_BRUSH_EFFECT *effect = viewOwnEffect())
        effect->setModeWord(mode_word);
}

void COLOR_BRUSH_OP::setChannel1(int16_t amount, Boolean on)
{
    if (COLOR_BRUSH_EFFECT *effect = viewOwnEffect())
        effect->setChannel1(amount, on);
}

void COLOR_BRUSH_OP::setChannel2(int16_t amount, Boolean on)
{
    if (COLOR_BRUSH_EFFECT *effect = viewOwnEffect())
        effect->setChannel2(amount, on);
}

void COLOR_BRUSH_OP::setChannel3(int16_t amount, Boolean on)
{
    if (COLOR_BRUSH_EFFECT *effect = viewOwnEffect())
        effect->setChannel3(amount, on);
}

void COLOR_BRUSH_OP::setChannel4(int16_t amount, Boolean on)
{
    if (COLOR_BRUSH_EFFECT *effect = viewOwnEffect())
        effect->setChannel4(amount, on);
}

void COLOR_BRUSH_OP::viewAttributes(GEOM_INTERP **interpreter, int16_t *model, int16_t *mode_word, int16_t *a1,
                                    int16_t *a2, int16_t *a3, int16_t *a4, Boolean *on1, Boolean *on2, Boolean *on3,
                                    Boolean *on4) const
{
    *interpreter = viewInterp();
    // Without an effect only the interpreter is written, and the other outputs keep the caller's
    // values.
    if (COLOR_BRUSH_EFFECT *effect = viewOwnEffect())
        effect->viewAttributes(model, mode_word, a1, a2, a3, a4, on1, on2, on3, on4);
}
