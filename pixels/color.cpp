/*
 * Keeps a solid colour as floats in the object's body and derives from them one opaque pixel, held
 * in cachedPixel for the pixel type in cachedType. Each setter writes the floats and then
 * refreshes that pixel, so viewValue and loadPixelData recompute it just when the requested type
 * changes. A get or set in a foreign model runs through toPixel or fromPixel and
 * convertModelPixel, at 8-bit precision. The derived constructors set the model and size the body
 * before their first refresh, since both are needed to compute the pixel.
 */
#include "pixels/color.h"

#include <cmath>
#include <cstring>
#include <new>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "foundation/pers_object_file.h"
#include "kernels/cmyk_to_rgb.h"
#include "kernels/color_models.h"
#include "kernels/color_utilities.h"
#include "kernels/hsb.h"
#include "kernels/otype.h"
#include "kernels/routine_matrices.h"
#include "pixels/pix_vec.h"
#include "pixels/pix_vec_list.h"

namespace {

// Built during static initialisation, these tie each colour's persistent type number to the
// function that constructs its class.
PERS_TYPE_REGISTRAR rgbRegistrar(RGB_COLOR_TYPE, buildPersObject<RGB_COLOR>);
PERS_TYPE_REGISTRAR cmykRegistrar(CMYK_COLOR_TYPE, buildPersObject<CMYK_COLOR>);
PERS_TYPE_REGISTRAR grayRegistrar(GRAY_COLOR_TYPE, buildPersObject<GRAY_COLOR>);

// A fraction as a channel byte: the integer part of value x 255 + 0.5,
// taken modulo 256 the way the byte conversion does; NaN gives 0.
uint8_t fractionToByte(float value)
{
    // The added half rounds to the nearest byte: 0.5 gives 128 and 1.0 gives 255. Nothing is
    // clamped, so 1.2 becomes 306 and wraps to 50.
    const double scaled = double(value) * 255.0 + 0.5;
    // Written as a negated range test so that NaN, which fails both comparisons, is caught along
    // with values whose cast to int32_t would be undefined.
    if (!(scaled > -2147483648.0 && scaled < 2147483648.0)) return 0;
    return uint8_t(int32_t(scaled) & 0xff);
}

// A fraction as the byte a conversion between models starts from: the
// integer part of value x 255, modulo 256; NaN gives 0.
uint8_t truncatedByte(float value)
{
    // Without the half, 0.5 gives 127 here but 128 in fractionToByte. The two must stay apart:
    // this one feeds the conversions of toPixel and the setters, the other the cached pixel.
    const double scaled = double(value) * 255.0;
    if (!(scaled > -2147483648.0 && scaled < 2147483648.0)) return 0;
    return uint8_t(int32_t(scaled) & 0xff);
}

// A byte as a fraction.
constexpr float BYTE_FRACTION = 0.003921569f;

// One opaque pixel of model `from` (1, 12, 13, 14) as one of model `to`.
void convertModelPixel(Otype from, const uint8_t *in, Otype to, uint8_t *out)
{
    // `out` needs room for five bytes, the size of the largest model pixel (alpha and four inks),
    // as the same-model copy below moves five whatever the model.
    uint8_t rgb[8] = {255, 0, 0, 0, 0, 0, 0, 0};
    if (from == to) {
        std::memcpy(out, in, 5);
        return;
    }
    // Every route but the direct ones passes an RGB pixel.
    switch (from) {
    case OTYPE_RGBA: std::memcpy(rgb, in, 4); break;
    case OTYPE_CMYKA:
        // Grey is computed straight from the inks, not from an RGB pixel. The kernel is handed the
        // address of the grey byte, so the alpha is written separately.
        if (to == OTYPE_GRAYA) {
            out[0] = 255;
            cmykToGray(in, &out[1]);
            return;
        }
        cmykPixelToArgb(in, rgb);
        break;
    case OTYPE_GRAYA:
        if (to == OTYPE_HSBA) {
            grayToHsb(in, out);
            return;
        }
        rgb[1] = rgb[2] = rgb[3] = in[1];
        break;
    case OTYPE_HSBA:
        if (to == OTYPE_GRAYA) {
            out[0] = 255;
            hsbToGray(in, &out[1]);
            return;
        }
        hsbToRgb(in, rgb);
        break;
    // An unknown source model leaves `out` as the caller prepared it, which is why the callers
    // preset their buffers.
    default: return;
    }
    // The RGB source brings its own alpha along; it is overwritten here so that the second half
    // starts from an opaque pixel on every route.
    rgb[0] = 255;
    switch (to) {
    case OTYPE_RGBA: std::memcpy(out, rgb, 4); break;
    case OTYPE_CMYKA: rgbToCmyk(rgb, out); break;
    case OTYPE_GRAYA:
        out[0] = 255;
        argbToGray(rgb, &out[1]);
        break;
    case OTYPE_HSBA: rgbToHsb(rgb, out); break;
    default: break;
    }
}

}  // namespace

COLOR::COLOR(const ImplConstr &args) : SOURCE(args)
{
    CALL_GUARD guard;
    // Minus one sets four bytes to 255 at once, and the next line sets the fifth, so the pixel is
    // defined before a derived class computes the real one.
    putInt32(cachedPixel, 0, -1);
    cachedPixel[4] = 255;
    if (errorPending()) return;
    // This level owns the first four body bytes; the values start right after them, at
    // valuesOffset 4. Three floats make the RGB body 16 bytes, four make the CMYK body 20, one
    // makes the grey body 8.
    upgradeLevel(COLOR_LEVEL_TYPE, 4, 0);
}

COLOR::~COLOR() = default;

void COLOR::viewValue(Otype type, char **pixel)
{
    CALL_GUARD guard;
    // An unchanged type needs no work because the setters have already refreshed the pixel. The
    // pointer handed out leads into this object, so a later call for another type rewrites the
    // bytes it shows.
    if (type != cachedType) {
        cachedType = type;
        refreshCachedPixel();
    }
    *pixel = reinterpret_cast<char *>(cachedPixel);
}

void COLOR::duplicate(SOURCE **)
{
    reportInvalidInvocation("COLOR::duplicate( SOURCE **source_ptr_ptr )");
}

void COLOR::loadPixelData(PIX_VEC_LIST *list)
{
    CALL_GUARD guard;
    if (list == nullptr) {
        reportInvalidInvocation("COLOR::loadPixelData( PIX_VEC_LIST *pix_vec_list_ptr )");
        return;
    }
    const Otype type = list->viewPixelType();
    // This shares the cache with viewValue: filling a list of another pixel type also changes the
    // bytes behind a pointer viewValue gave out earlier.
    if (type != cachedType) {
        cachedType = type;
        refreshCachedPixel();
    }
    PIX_VEC *vec = nullptr;
    Boolean found = FALSE;
    list->viewFirstVec(&vec, &found);
    // `found` starts FALSE, so a failed first lookup skips the loop, and an error raised while
    // filling one run stops before the next.
    while (found && !errorPending()) {
        if (convertingLoad)
            vec->convertFrom(type, cachedPixel, 0, 0);
        else
            vec->fillWithColor(type, cachedPixel);
        list->viewNextVec(&vec, &found);
    }
}

void COLOR::setColor(COLOR *) { reportInvalidInvocation("COLOR::setColor( COLOR *color_ptr )"); }

void COLOR::duplicate(COLOR **)
{
    reportInvalidInvocation("COLOR::duplicate( COLOR **color_ptr_ptr )");
}

Boolean COLOR::isEquivalent(COLOR *other) { return other != nullptr; }

void COLOR::copyTo(COLOR *target)
{
    CALL_GUARD guard;
    if (target != nullptr && target != this) target->setColor(this);
}

Boolean COLOR::interpolate(PERS_OBJECT_FILE *, PERS_OBJECT_FILE *, float) { return FALSE; }

bool COLOR::toPixel(Otype type, uint8_t pixel[8])
{
    // A colour without a model reads as black.
    const int32_t count = valueCount();
    // Just a missing body gives false, with `pixel` untouched. A colour without a model returns
    // true, having converted the black RGB pixel below.
    if (body == nullptr) return false;
    uint8_t own[8] = {255, 0, 0, 0, 0, 0, 0, 0};
    // Values sit four bytes apart from valuesOffset, so the third is at 4 + 4 x 2 = 12. Channel
    // bytes start at 1, after the alpha.
    for (int32_t i = 0; i < count; ++i)
        own[1 + i] = truncatedByte(getFloat(body, size_t(valuesOffset) + 4 * size_t(i)));
    convertModelPixel(count == 0 ? OTYPE_RGBA : model, own, type, pixel);
    return true;
}

void COLOR::fromPixel(Otype type, const uint8_t pixel[8])
{
    const int32_t count = valueCount();
    // Without a model or a body there is nowhere to store the values, so the set is dropped
    // without an error.
    if (count == 0 || body == nullptr) return;
    uint8_t own[8] = {255, 0, 0, 0, 0, 0, 0, 0};
    convertModelPixel(type, pixel, model, own);
    // BYTE_FRACTION as a float lies slightly above 1/255, so a stored byte truncates back to
    // itself: 100 is kept as about 0.392157, and times 255 that is just over 100. Repeated trips
    // through bytes in one model therefore do not drift downwards.
    for (int32_t i = 0; i < count; ++i)
        putFloat(body, size_t(valuesOffset) + 4 * size_t(i), float(own[1 + i]) * BYTE_FRACTION);
    refreshCachedPixel();
}

void COLOR::setRGB(float red, float green, float blue)
{
    CALL_GUARD guard;
    // In the colour's own model the floats are stored unclamped and at full precision. A component
    // of 1.2 reads back as 1.2, although its byte in the cached pixel wraps.
    if (model == OTYPE_RGBA) {
        putFloat(body, size_t(valuesOffset), red);
        putFloat(body, size_t(valuesOffset) + 4, green);
        putFloat(body, size_t(valuesOffset) + 8, blue);
        refreshCachedPixel();
        return;
    }
    const uint8_t rgb[8] = {255, truncatedByte(red), truncatedByte(green), truncatedByte(blue), 0, 0, 0, 0};
    fromPixel(OTYPE_RGBA, rgb);
}

void COLOR::viewRGB(float *red, float *green, float *blue)
{
    if (model == OTYPE_RGBA) {
        *red = getFloat(body, size_t(valuesOffset));
        *green = getFloat(body, size_t(valuesOffset) + 4);
        *blue = getFloat(body, size_t(valuesOffset) + 8);
        return;
    }
    // Preset to opaque black because toPixel may return without writing, and the three outputs are
    // assigned in either case.
    uint8_t rgb[8] = {255, 0, 0, 0, 0, 0, 0, 0};
    toPixel(OTYPE_RGBA, rgb);
    *red = float(rgb[1]) * BYTE_FRACTION;
    *green = float(rgb[2]) * BYTE_FRACTION;
    *blue = float(rgb[3]) * BYTE_FRACTION;
}

void COLOR::setCMYK(float cyan, float magenta, float yellow, float black)
{
    CALL_GUARD guard;
    const float values[4] = {cyan, magenta, yellow, black};
    if (model == OTYPE_CMYKA) {
        // The inks land at body offsets 4, 8, 12 and 16, the order viewCMYK reads them in.
        for (size_t i = 0; i < 4; ++i) putFloat(body, size_t(valuesOffset) + 4 * i, values[i]);
        refreshCachedPixel();
        return;
    }
    uint8_t cmyk[8] = {255, 0, 0, 0, 0, 0, 0, 0};
    for (size_t i = 0; i < 4; ++i) cmyk[1 + i] = truncatedByte(values[i]);
    fromPixel(OTYPE_CMYKA, cmyk);
}

void COLOR::viewCMYK(float *cyan, float *magenta, float *yellow, float *black)
{
    float *values[4] = {cyan, magenta, yellow, black};
    if (model == OTYPE_CMYKA) {
        for (size_t i = 0; i < 4; ++i) *values[i] = getFloat(body, size_t(valuesOffset) + 4 * i);
        return;
    }
    uint8_t cmyk[8] = {255, 0, 0, 0, 0, 0, 0, 0};
    // Its result can be ignored: if nothing is written, the preset zero inks are reported.
    toPixel(OTYPE_CMYKA, cmyk);
    for (size_t i = 0; i < 4; ++i) *values[i] = float(cmyk[1 + i]) * BYTE_FRACTION;
}

void COLOR::setGray(float level)
{
    CALL_GUARD guard;
    if (model == OTYPE_GRAYA) {
        putFloat(body, size_t(valuesOffset), level);
        refreshCachedPixel();
        return;
    }
    // In an RGB or CMYK colour the level is cut to a byte first, so 0.5 arrives as 127, about
    // 0.498.
    const uint8_t gray[8] = {255, truncatedByte(level), 0, 0, 0, 0, 0, 0};
    fromPixel(OTYPE_GRAYA, gray);
}

void COLOR::viewGray(float *level)
{
    if (model == OTYPE_GRAYA) {
        *level = getFloat(body, size_t(valuesOffset));
        return;
    }
    uint8_t gray[8] = {255, 0, 0, 0, 0, 0, 0, 0};
    toPixel(OTYPE_GRAYA, gray);
    *level = float(gray[1]) * BYTE_FRACTION;
}

float COLOR::viewGray()
{
    float level = 0.0f;
    viewGray(&level);
    return level;
}

void COLOR::setHSB(int32_t hue, float saturation, float brightness)
{
    CALL_GUARD guard;
    // Dividing by 360 makes a full turn 1.0, so 180 degrees gives 0.5 and byte 128. These bytes
    // are rounded, while the other setters truncate. A hue beyond the turn wraps modulo 256: 540
    // gives 383, hence byte 127.
    const float hue_fraction = float(double(hue) * 0.002777777777777778);
    const uint8_t hsb[8] = {255, fractionToByte(hue_fraction), fractionToByte(saturation), fractionToByte(brightness),
                            0, 0, 0, 0};
    fromPixel(OTYPE_HSBA, hsb);
}

void COLOR::viewHSB(int32_t *hue, float *saturation, float *brightness)
{
    uint8_t hsb[8] = {255, 0, 0, 0, 0, 0, 0, 0};
    // The hue comes back in steps of 360/255 degrees with the fraction dropped: byte 128 reads as
    // 180 (from 180.7), and byte 255 reads as 360, not 0.
    toPixel(OTYPE_HSBA, hsb);
    *hue = int32_t(float(hsb[1]) * BYTE_FRACTION * 360.0f);
    *saturation = float(hsb[2]) * BYTE_FRACTION;
    *brightness = float(hsb[3]) * BYTE_FRACTION;
}

void COLOR::copyValuesTo(COLOR *target) const
{
    // The target must have the same model: length and offset are taken from this colour alone, and
    // a smaller body would be overrun. Callers compare viewType first or pass a copy they have
    // just built.
    std::memcpy(target->body + valuesOffset, body + valuesOffset, size_t(valueCount()) * 4);
    // Type and pixel travel together, as a pixel under the wrong cachedType would be handed out
    // unchecked by viewValue.
    target->cachedType = cachedType;
    std::memcpy(target->cachedPixel, cachedPixel, sizeof cachedPixel);
}

Boolean COLOR::sameValueBytes(const COLOR *other) const
{
    // Comparing bytes makes 0.0 and -0.0 differ, while NaNs with identical bits match. The callers
    // check the model first, so both sides hold the same number of values.
    return std::memcmp(body + valuesOffset, other->body + other->valuesOffset, size_t(valueCount()) * 4) == 0;
}

template <typename KIND>
KIND *COLOR::makeCopy(int32_t copy_type, int32_t body_bytes, const char *where)
{
    CALL_GUARD guard;
    KIND *copy = new (std::nothrow) KIND(newPersArgs(copy_type, body_bytes, COLOR_REF_BYTES));
    if (copy == nullptr) {
        reportOutOfMemory(where);
        return nullptr;
    }
    // A constructor cannot return a failure, so a pending error is the sign of a half-built copy,
    // which is deleted before its values are touched.
    if (errorPending()) {
        delete copy;
        return nullptr;
    }
    copyValuesTo(copy);
    return copy;
}

int32_t COLOR::valueCount() const
{
    switch (model) {
    case OTYPE_RGBA: return 3;
    case OTYPE_CMYKA: return 4;
    case OTYPE_GRAYA: return 1;
    // Zero doubles as the test for "no model": it covers the initial model 0, which holds until a
    // derived constructor sets its own.
    default: return 0;
    }
}

void COLOR::refreshCachedPixel()
{
    cachedPixel[0] = 255;
    const int32_t count = valueCount();
    // Without a model or body the alpha alone is renewed and the channel bytes keep what they
    // held.
    if (count == 0 || body == nullptr) return;
    // The model's own pixel, opaque.
    uint8_t modelPixel[MAX_PIXEL_BYTES] = {255, 0, 0, 0, 0};
    // Rounding makes 0.5 appear as 128 in the cached pixel, whereas a view in another model starts
    // from 127.
    for (int32_t i = 0; i < count; ++i)
        modelPixel[1 + i] = fractionToByte(getFloat(body, size_t(valuesOffset) + 4 * size_t(i)));
    if (cachedType == model) {
        // The count plus the alpha: four bytes for RGB, five for CMYK, two for grey.
        std::memcpy(cachedPixel, modelPixel, size_t(count + 1));
        return;
    }
    // cachedType comes from the caller and indexes the tables below, so it is bounded first. Here,
    // and when the pair has no routine, the earlier channel bytes stay.
    if (cachedType <= OTYPE_NONE || cachedType >= OTYPE_COUNT) return;
    // Into the cached type through the kernels' conversion of the pair: the
    // mask takes the replace cell (its brightness), the others convert.
    const int operation = cachedType == OTYPE_MASK ? OP_REPLACE : OP_CONVERT;
    PixelRoutine convert = pixelRoutines[model][cachedType][operation];
    if (convert == nullptr) return;
    uint8_t converted[8] = {255, 0, 0, 0, 0, 0, 0, 0};
    convert(modelPixel, converted, 255, modelPixel);
    std::memcpy(cachedPixel, converted, size_t(pixBytesPerPixel[cachedType]));
}

RGB_COLOR::RGB_COLOR(const ImplConstr &args) : COLOR(args)
{
    CALL_GUARD guard;
    if (errorPending()) return;
    // Has to precede refreshCachedPixel, which stops early while the model is still 0.
    model = OTYPE_RGBA;
    upgradeLevel(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, 0);
    if (errorPending()) return;
    refreshCachedPixel();
}

RGB_COLOR::~RGB_COLOR() = default;

void RGB_COLOR::duplicate(SOURCE **source_ptr)
{
    RGB_COLOR *copy = makeCopy<RGB_COLOR>(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES,
                                          "RGB_COLOR::duplicate( SOURCE **source_ptr_ptr )");
    // The caller's pointer is written on success alone; both overloads build the same copy and
    // differ in the pointer type they fill.
    if (copy != nullptr) *source_ptr = copy;
}

void RGB_COLOR::duplicate(COLOR **color_ptr)
{
    RGB_COLOR *copy = makeCopy<RGB_COLOR>(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES,
                                          "RGB_COLOR::duplicate( COLOR **color_ptr_ptr )");
    if (copy != nullptr) *color_ptr = copy;
}

void RGB_COLOR::setColor(COLOR *other)
{
    CALL_GUARD guard;
    if (other == nullptr) return;
    float red = 0, green = 0, blue = 0;
    // Another RGB colour hands over its exact floats; any other model is converted through bytes.
    // The values are fetched completely before setRGB, so an error in between leaves this colour
    // unchanged.
    other->viewRGB(&red, &green, &blue);
    if (errorPending()) return;
    setRGB(red, green, blue);
}

Boolean RGB_COLOR::isEquivalent(COLOR *other)
{
    return other != nullptr && other->viewModel() == OTYPE_RGBA && sameValueBytes(other);
}

void RGB_COLOR::copyTo(COLOR *target)
{
    CALL_GUARD guard;
    if (target == nullptr || target == this) return;
    // The exact class is compared, since copyValuesTo relies on an identical body layout.
    if (target->viewType() == RGB_COLOR_TYPE)
        copyValuesTo(target);
    else
        target->setColor(this);
}

Boolean RGB_COLOR::interpolate(PERS_OBJECT_FILE *first, PERS_OBJECT_FILE *second, float fraction)
{
    CALL_GUARD guard;
    // The object id is the key looked up in both key frames, so an object without one cannot
    // interpolate. A NaN or infinite fraction would spread into all three components.
    if (first == nullptr || second == nullptr || objectId < 0 || !std::isfinite(fraction)) return FALSE;
    if (!first->isObjectPresent(objectId) || !second->isObjectPresent(objectId)) return FALSE;
    PERS_OBJECT *a_object = nullptr;
    PERS_OBJECT *b_object = nullptr;
    // If a key frame is this object's own file, the object itself supplies the values, in their
    // current state, instead of being looked up.
    if (first == file)
        a_object = this;
    else
        first->viewObject(objectId, &a_object);
    if (!errorPending()) {
        if (second == file)
            b_object = this;
        else
            second->viewObject(objectId, &b_object);
    }
    if (errorPending()) return FALSE;
    auto *a = dynamic_cast<COLOR *>(a_object);
    auto *b = dynamic_cast<COLOR *>(b_object);
    // The cast also yields null for a null object, so an empty lookup ends here too. A colour of
    // another model passes and is read through viewRGB.
    if (a == nullptr || b == nullptr) {
        reportError(ERR_DAMAGED_OBJECT, "A key frame holds another kind of object", "RGB_COLOR::interpolate( )");
        return FALSE;
    }
    float ar = 0, ag = 0, ab = 0, br = 0, bg = 0, bb = 0;
    // Both ends are read before setRGB writes, because either may be this object. From 0.2 to 0.6
    // at fraction 0.25 the result is 0.3; the fraction is not clamped, so 1.5 extrapolates to 0.8.
    a->viewRGB(&ar, &ag, &ab);
    b->viewRGB(&br, &bg, &bb);
    setRGB(ar + (br - ar) * fraction, ag + (bg - ag) * fraction, ab + (bb - ab) * fraction);
    return TRUE;
}

CMYK_COLOR::CMYK_COLOR(const ImplConstr &args) : COLOR(args)
{
    CALL_GUARD guard;
    if (errorPending()) return;
    model = OTYPE_CMYKA;
    upgradeLevel(CMYK_COLOR_TYPE, CMYK_COLOR_BODY_BYTES, 0);
    if (errorPending()) return;
    refreshCachedPixel();
}

CMYK_COLOR::~CMYK_COLOR() = default;

void CMYK_COLOR::duplicate(SOURCE **source_ptr)
{
    CMYK_COLOR *copy = makeCopy<CMYK_COLOR>(CMYK_COLOR_TYPE, CMYK_COLOR_BODY_BYTES,
                                            "CMYK_COLOR::duplicate( SOURCE **source_ptr_ptr )");
    if (copy != nullptr) *source_ptr = copy;
}

void CMYK_COLOR::duplicate(COLOR **color_ptr)
{
    CMYK_COLOR *copy = makeCopy<CMYK_COLOR>(CMYK_COLOR_TYPE, CMYK_COLOR_BODY_BYTES,
                                            "CMYK_COLOR::duplicate( COLOR **color_ptr_ptr )");
    if (copy != nullptr) *color_ptr = copy;
}

void CMYK_COLOR::setColor(COLOR *other)
{
    CALL_GUARD guard;
    if (other == nullptr) return;
    float c = 0, m = 0, y = 0, k = 0;
    // A CMYK source passes its four inks on exactly, black included; other models are separated
    // into inks by the byte conversion.
    other->viewCMYK(&c, &m, &y, &k);
    if (errorPending()) return;
    setCMYK(c, m, y, k);
}

Boolean CMYK_COLOR::isEquivalent(COLOR *other)
{
    return other != nullptr && other->viewModel() == OTYPE_CMYKA && sameValueBytes(other);
}

void CMYK_COLOR::copyTo(COLOR *target)
{
    CALL_GUARD guard;
    if (target == nullptr || target == this) return;
    if (target->viewType() == CMYK_COLOR_TYPE)
        copyValuesTo(target);
    else
        target->setColor(this);
}

GRAY_COLOR::GRAY_COLOR(const ImplConstr &args) : COLOR(args)
{
    CALL_GUARD guard;
    if (errorPending()) return;
    model = OTYPE_GRAYA;
    upgradeLevel(GRAY_COLOR_TYPE, GRAY_COLOR_BODY_BYTES, 0);
    if (errorPending()) return;
    refreshCachedPixel();
}

GRAY_COLOR::~GRAY_COLOR() = default;

void GRAY_COLOR::duplicate(SOURCE **source_ptr)
{
    GRAY_COLOR *copy = makeCopy<GRAY_COLOR>(GRAY_COLOR_TYPE, GRAY_COLOR_BODY_BYTES,
                                            "GRAY_COLOR::duplicate( SOURCE **source_ptr_ptr )");
    if (copy != nullptr) *source_ptr = copy;
}

void GRAY_COLOR::duplicate(COLOR **color_ptr)
{
    GRAY_COLOR *copy = makeCopy<GRAY_COLOR>(GRAY_COLOR_TYPE, GRAY_COLOR_BODY_BYTES,
                                            "GRAY_COLOR::duplicate( COLOR **color_ptr_ptr )");
    if (copy != nullptr) *color_ptr = copy;
}

void GRAY_COLOR::setColor(COLOR *other)
{
    CALL_GUARD guard;
    if (other == nullptr) return;
    float level = 0;
    other->viewGray(&level);
    if (errorPending()) return;
    setGray(level);
}

// Equal unless one level is below or above the other: two NaN levels
// count as equal, as the comparison finds neither.
Boolean GRAY_COLOR::isEquivalent(COLOR *other)
{
    if (other == nullptr || other->viewModel() != OTYPE_GRAYA) return FALSE;
    // Both colours are grey here, so the stored floats are compared at full precision, and 0.0
    // equals -0.0, unlike in the byte comparison of the other two classes.
    const float mine = viewGray();
    const float theirs = other->viewGray();
    return !(mine < theirs || mine > theirs);
}

void GRAY_COLOR::copyTo(COLOR *target)
{
    CALL_GUARD guard;
    if (target == nullptr || target == this) return;
    if (target->viewType() == GRAY_COLOR_TYPE)
        copyValuesTo(target);
    else
        target->setColor(this);
}
