#include "pixels/color.h"

#include <cstring>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "kernels/otype.h"
#include "kernels/routine_matrices.h"
#include "pixels/pix_vec.h"
#include "pixels/pix_vec_list.h"

namespace {

PERS_TYPE_REGISTRAR rgbRegistrar(RGB_COLOR_TYPE, buildPersObject<RGB_COLOR>);
PERS_TYPE_REGISTRAR cmykRegistrar(CMYK_COLOR_TYPE, buildPersObject<CMYK_COLOR>);
PERS_TYPE_REGISTRAR grayRegistrar(GRAY_COLOR_TYPE, buildPersObject<GRAY_COLOR>);

// A fraction as a channel byte: the integer part of value x 255 + 0.5,
// taken modulo 256 the way the byte conversion does; NaN gives 0.
uint8_t fractionToByte(float value)
{
    const double scaled = double(value) * 255.0 + 0.5;
    if (!(scaled > -2147483648.0 && scaled < 2147483648.0)) return 0;
    return uint8_t(int32_t(scaled) & 0xff);
}

}  // namespace

COLOR::COLOR(const ImplConstr &args) : SOURCE(args)
{
    CALL_GUARD guard;
    putInt32(cachedPixel, 0, -1);
    cachedPixel[4] = 255;
    if (errorPending()) return;
    upgradeLevel(COLOR_LEVEL_TYPE, 4, 0);
}

COLOR::~COLOR() = default;

void COLOR::viewValue(Otype type, char **pixel)
{
    CALL_GUARD guard;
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
    if (type != cachedType) {
        cachedType = type;
        refreshCachedPixel();
    }
    PIX_VEC *vec = nullptr;
    Boolean found = FALSE;
    list->viewFirstVec(&vec, &found);
    while (found && !errorPending()) {
        if (convertingLoad)
            vec->convertFrom(type, cachedPixel, 0, 0);
        else
            vec->fillWithColor(type, cachedPixel);
        list->viewNextVec(&vec, &found);
    }
}

void COLOR::setColor(COLOR *) { reportInvalidInvocation("COLOR::setColor( COLOR *color_ptr )"); }

void COLOR::setRGB(float red, float green, float blue)
{
    CALL_GUARD guard;
    if (model != OTYPE_RGBA) return;
    putFloat(body, size_t(valuesOffset), red);
    putFloat(body, size_t(valuesOffset) + 4, green);
    putFloat(body, size_t(valuesOffset) + 8, blue);
    refreshCachedPixel();
}

void COLOR::viewRGB(float *red, float *green, float *blue)
{
    if (model != OTYPE_RGBA) return;
    *red = getFloat(body, size_t(valuesOffset));
    *green = getFloat(body, size_t(valuesOffset) + 4);
    *blue = getFloat(body, size_t(valuesOffset) + 8);
}

int32_t COLOR::valueCount() const
{
    switch (model) {
    case OTYPE_RGBA: return 3;
    case OTYPE_CMYKA: return 4;
    case OTYPE_GRAYA: return 1;
    default: return 0;
    }
}

void COLOR::refreshCachedPixel()
{
    cachedPixel[0] = 255;
    const int32_t count = valueCount();
    if (count == 0 || body == nullptr) return;
    // The model's own pixel, opaque.
    uint8_t modelPixel[MAX_PIXEL_BYTES] = {255, 0, 0, 0, 0};
    for (int32_t i = 0; i < count; ++i)
        modelPixel[1 + i] = fractionToByte(getFloat(body, size_t(valuesOffset) + 4 * size_t(i)));
    if (cachedType == model) {
        std::memcpy(cachedPixel, modelPixel, size_t(count + 1));
        return;
    }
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
    model = OTYPE_RGBA;
    upgradeLevel(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, 0);
    if (errorPending()) return;
    refreshCachedPixel();
}

RGB_COLOR::~RGB_COLOR() = default;

void RGB_COLOR::setColor(COLOR *other)
{
    CALL_GUARD guard;
    if (other == nullptr) return;
    float red = 0, green = 0, blue = 0;
    other->viewRGB(&red, &green, &blue);
    if (errorPending()) return;
    setRGB(red, green, blue);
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

void CMYK_COLOR::setCMYK(float cyan, float magenta, float yellow, float black)
{
    const float values[4] = {cyan, magenta, yellow, black};
    for (size_t i = 0; i < 4; ++i) putFloat(body, size_t(valuesOffset) + 4 * i, values[i]);
    refreshCachedPixel();
}

void CMYK_COLOR::viewCMYK(float *cyan, float *magenta, float *yellow, float *black)
{
    float *values[4] = {cyan, magenta, yellow, black};
    for (size_t i = 0; i < 4; ++i) *values[i] = getFloat(body, size_t(valuesOffset) + 4 * i);
}

void CMYK_COLOR::setColor(COLOR *other)
{
    CALL_GUARD guard;
    CMYK_COLOR *cmyk = dynamic_cast<CMYK_COLOR *>(other);
    if (cmyk == nullptr) {
        reportInvalidInvocation("CMYK_COLOR::setColor( COLOR *color_ptr )");
        return;
    }
    float c = 0, m = 0, y = 0, k = 0;
    cmyk->viewCMYK(&c, &m, &y, &k);
    setCMYK(c, m, y, k);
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

void GRAY_COLOR::setGray(float level)
{
    putFloat(body, size_t(valuesOffset), level);
    refreshCachedPixel();
}

float GRAY_COLOR::viewGray() { return getFloat(body, size_t(valuesOffset)); }

void GRAY_COLOR::setColor(COLOR *other)
{
    CALL_GUARD guard;
    GRAY_COLOR *gray = dynamic_cast<GRAY_COLOR *>(other);
    if (gray == nullptr) {
        reportInvalidInvocation("GRAY_COLOR::setColor( COLOR *color_ptr )");
        return;
    }
    setGray(gray->viewGray());
}
