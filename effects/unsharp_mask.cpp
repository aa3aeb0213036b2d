/*
 * Sharpens pixels by comparing a Gaussian blur of them with their source and adding a tabulated
 * share of the difference to the source. The settings live in the object's stored body; setParams
 * writes them and passes the radius on to the blur, and initEffect turns threshold and sharpness
 * into the table that the pixel loops read, so it has to run after the settings are in place. From
 * there pixels go through either _finishSpeedBox, for a box already blurred, or loadPixelData, for
 * lists of runs, and both end in sharpenPixels. USM_OP carries such an effect and forwards
 * settings and scaling to it.
 */
#include "effects/unsharp_mask.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>

#include "effects/point_runs.h"
#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "pixels/pix_store.h"
#include "pixels/pix_vec.h"
#include "pixels/pix_vec_list.h"

namespace {

const char W_USM_CONSTRUCT[] = "USM_EFFECT::USM_EFFECT( ImplConstr )";
const char W_USM_INIT[] = "USM_EFFECT::initEffect( PIX_STORE *, Otype )";
const char W_USM_LOAD[] = "USM_EFFECT::loadPixelData( PIX_VEC_LIST *pix_vec_list_ptr )";

constexpr int32_t USM_THRESHOLD = 12;
constexpr int32_t USM_SHARPNESS = 16;
constexpr int32_t USM_RADIUS = 20;

PERS_TYPE_REGISTRAR usmEffectRegistrar(USM_EFFECT_TYPE, buildPersObject<USM_EFFECT>);
PERS_TYPE_REGISTRAR usmOpRegistrar(USM_OP_TYPE, buildPersObject<USM_OP>);

bool within(float v, float low, float high) { return std::isfinite(v) && v >= low && v <= high; }

} // namespace

USM_EFFECT::USM_EFFECT(const ImplConstr &args) : GAUSSIAN_BLUR_EFFECT(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    upgradeLevel(USM_EFFECT_TYPE, USM_EFFECT_BODY_END, 0);
    if (errorPending())
        return;
    // A new object has no file and takes the defaults; one read from a file keeps its stored
    // settings, which must first pass the range test, since viewParams hands them on unchecked.
    if (file == nullptr) {
        setDefaults();
        return;
    }
    float threshold = 0.0f, sharpness = 0.0f, radius = 0.0f;
    viewParams(&threshold, &sharpness, &radius);
    if (!within(threshold, 0.0f, 255.0f) || !within(sharpness, 0.0f, 1024.0f) ||
        !within(radius, 0.0f, GAUSSIAN_RADIUS_LIMIT))
        reportError(ERR_DAMAGED_OBJECT, "An unsharp mask's settings are out of range", W_USM_CONSTRUCT);
}

void USM_EFFECT::setDefaults() { setParams(25.0f, 100.0f, 1.5f); }

void USM_EFFECT::setParams(float threshold, float sharpness, float radius)
{
    putFloat(body, USM_THRESHOLD, threshold);
    putFloat(body, USM_SHARPNESS, sharpness);
    putFloat(body, USM_RADIUS, radius);
    // The radius is held twice, in this record and in the blur beneath; writing one without the
    // other would make them disagree.
    setRadius(radius);
}

void USM_EFFECT::viewParams(float *threshold, float *sharpness, float *radius) const
{
    *threshold = getFloat(body, USM_THRESHOLD);
    *sharpness = getFloat(body, USM_SHARPNESS);
    *radius = getFloat(body, USM_RADIUS);
}

void USM_EFFECT::buildSharpenTable()
{
    float threshold = 0.0f, sharpness = 0.0f, radius = 0.0f;
    viewParams(&threshold, &sharpness, &radius);
    const float c = sharpness * 0.01f;
    // With threshold 25 and sharpness 100, c is 1 and g about 0.798: a difference of 25 gives 0
    // and 26 gives 21. The table is odd about index 255, which stands for no difference.
    const float g = c * float(std::pow(10.0, double(-threshold * 0.003921569f)));
    sharpenTable.assign(511, 0);
    for (int32_t i = 0; i < 256; ++i) {
        const int32_t t = float(i) * c > threshold ? int32_t(float(i) * g + 0.5f) : 0;
        sharpenTable[size_t(255 + i)] = t;
        sharpenTable[size_t(255 - i)] = -t;
    }
}

void USM_EFFECT::initEffect(PIX_STORE *bound, Otype type)
{
    CALL_GUARD guard;
    try {
        buildSharpenTable();
    } catch (const std::bad_alloc &) {
        reportOutOfMemory(W_USM_INIT);
        return;
    }
    GAUSSIAN_BLUR_EFFECT::initEffect(bound, type);
}

void USM_EFFECT::sharpenPixels(unsigned char *blurred, const unsigned char *source, size_t count) const
{
    const int32_t bpp = bytesPerPixel;
    // Pointing at the middle entry allows indices from -255 to 255, the full span of a difference
    // of two bytes.
    const int32_t *t = sharpenTable.data() + 255;
    for (size_t i = 0; i < count; ++i) {
        unsigned char *b = blurred + i * size_t(bpp);
        const unsigned char *o = source + i * size_t(bpp);
        for (int32_t k = 0; k < bpp; ++k) {
            const int32_t h = o[k] + t[int32_t(o[k]) - int32_t(b[k])];
            // Component 0 goes first, capped by its own blurred value, and its result then caps
            // the others, so the order of k matters. With the default settings, a later component
            // of 200 over a blur of 170 becomes 224, if b[0] is at least that.
            b[k] = h <= 0 ? 0 : uint8_t(std::min(h, int32_t(b[0])));
        }
    }
}

void USM_EFFECT::_finishSpeedBox(const unsigned char *ext, int32_t ext_row_bytes, unsigned char *out,
                                 const BBOX &out_box) const
{
    if (sharpenTable.size() != 511)
        return;
    const int32_t width = out_box.right - out_box.left + 1;
    // The output rows are packed without padding, while the source has its own row length and is
    // entered at the hotspot, where the output's first pixel lies.
    const ptrdiff_t out_row_bytes = ptrdiff_t(width) * bytesPerPixel;
    for (int32_t y = 0; y <= out_box.bottom - out_box.top; ++y)
        sharpenPixels(out + y * out_row_bytes,
                      ext + ptrdiff_t(y + hotspot.y) * ext_row_bytes + ptrdiff_t(hotspot.x) * bytesPerPixel,
                      size_t(width));
}

void USM_EFFECT::loadPixelData(PIX_VEC_LIST *list)
{
    CALL_GUARD guard;
    GAUSSIAN_BLUR_EFFECT::loadPixelData(list);
    if (errorPending() || list == nullptr || store == nullptr || sharpenTable.size() != 511)
        return;
    // The runs hold the blur: each is sharpened against its source.
    const int32_t s = std::max(scaleFactor, 1);
    const size_t bpp = size_t(bytesPerPixel);
    std::vector<unsigned char> blurred, source;
    PIX_VEC *vec = nullptr;
    Boolean found = FALSE;
    for (list->viewFirstVec(&vec, &found); found && !errorPending(); list->viewNextVec(&vec, &found)) {
        const int32_t count = vec->viewCount();
        if (count <= 0)
            continue;
        const bool column = vec->viewKind() >= PIX_VEC::COLUMN;
        // Run positions are divided by the scale factor to reach store pixels, but the count is
        // not: a row of 4 at x = 20 with s = 2 covers 10 to 13.
        const int32_t x = vec->viewX() / s, y = vec->viewY() / s;
        const BBOX run = column ? BBOX(y, x, x, y + count - 1) : BBOX(y, x, x + count - 1, y);
        try {
            blurred.assign(size_t(count) * bpp, 0);
            source.assign(size_t(count) * bpp, 0);
        } catch (const std::bad_alloc &) {
            reportOutOfMemory(W_USM_LOAD);
            return;
        }
        // A run that cannot be read, or whose source cannot be fetched, keeps its plain blur.
        if (!readRunAs(vec, effectType, blurred.data(), count) || !fillExtended(run, source.data()))
            continue;
        sharpenPixels(blurred.data(), source.data(), size_t(count));
        for (int32_t k = 0; k < count; ++k)
            vec->convertPixelFrom(k, effectType, blurred.data() + size_t(k) * bpp);
    }
}

void USM_EFFECT::duplicate(EFFECT **dup_effect_ptr_ptr)
{
    duplicateInto<USM_EFFECT>(this, dup_effect_ptr_ptr, "USM_EFFECT::duplicate( EFFECT **effect_ptr_ptr )");
}

Boolean USM_EFFECT::isEquivalent(const EFFECT *other_effect_ptr)
{
    auto *other = dynamic_cast<const USM_EFFECT *>(other_effect_ptr);
    if (other == nullptr || other->viewType() != USM_EFFECT_TYPE)
        return FALSE;
    float a[3] = {}, b[3] = {};
    viewParams(&a[0], &a[1], &a[2]);
    other->viewParams(&b[0], &b[1], &b[2]);
    // Bit for bit.
    return std::memcmp(a, b, sizeof a) == 0 ? TRUE
               : FALSE;
}

void USM_EFFECT::_copyTo(EFFECT *other_effect_ptr)
{
    auto *other = dynamic_cast<USM_EFFECT *>(other_effect_ptr);
    if (other == nullptr || other->viewType() != USM_EFFECT_TYPE)
        return;
    float threshold = 0.0f, sharpness = 0.0f, radius = 0.0f;
    viewParams(&threshold, &sharpness, &radius);
    // The lower limits are tighter than those the constructor accepts, so a loaded sharpness of 0
    // is not copied and the target keeps its own three settings; the blur radius below is copied
    // regardless.
    if (within(threshold, 0.0f, 255.0f) && within(sharpness, 1.0f, 1024.0f) && within(radius, 0.1f, 250.0f)) {
        putFloat(other->viewBody(), USM_THRESHOLD, threshold);
        putFloat(other->viewBody(), USM_SHARPNESS, sharpness);
        putFloat(other->viewBody(), USM_RADIUS, radius);
    }
    float blur = 0.0f;
    viewRadius(&blur);
    other->setRadius(blur);
    putInt32(other->viewBody(), gaussian_offsets::KERNEL_LENGTH, viewKernelLength());
    // GAUSSIAN_BLUR_EFFECT's own _copyTo is passed over, so the radius and kernel length have to
    // be carried across by hand above.
    CONVOLUTION::_copyTo(other_effect_ptr);
}

Boolean USM_EFFECT::interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction)
{
    EFFECT *a = nullptr;
    EFFECT *b = nullptr;
    if (!viewKeyframeCopies(from, to, fraction, &a, &b))
        return FALSE;
    float va[3] = {}, vb[3] = {};
    static_cast<USM_EFFECT *>(a)->viewParams(&va[0], &va[1], &va[2]);
    static_cast<USM_EFFECT *>(b)->viewParams(&vb[0], &vb[1], &vb[2]);
    setParams(va[0] + (vb[0] - va[0]) * fraction, va[1] + (vb[1] - va[1]) * fraction,
              va[2] + (vb[2] - va[2]) * fraction);
    return TRUE;
}

USM_OP::USM_OP() : EFFECT_OP_OF(1, newArgs())
{
    if (USM_EFFECT *effect = viewOwnEffect())
        effect->setDefaults();
}

void USM_OP::setParams(float threshold, float sharpness, float radius)
{
    if (USM_EFFECT *effect = viewOwnEffect())
        effect->setParams(threshold, sharpness, radius);
}

void USM_OP::viewAttributes(GEOM_INTERP **interp_ptr, float *threshold, float *sharpness, float *radius) const
{
    *interp_ptr = viewInterp();
    *threshold = *sharpness = *radius = 0.0f;
    if (USM_EFFECT *effect = viewOwnEffect())
        effect->viewParams(threshold, sharpness, radius);
}

void USM_OP::scale(float x_factor, float y_factor, const FLOAT_POINT &anchor)
{
    CALL_GUARD guard;
    EFFECT_OP_OF::scale(x_factor, y_factor, anchor);
    USM_EFFECT *effect = viewOwnEffect();
    if (errorPending() || effect == nullptr)
        return;
    float threshold = 0.0f, sharpness = 0.0f, radius = 0.0f;
    effect->viewParams(&threshold, &sharpness, &radius);
    // Threshold and sharpness do not depend on size and stay; the radius follows the window's
    // scale and is capped at the highest value the constructor accepts on loading.
    effect->setParams(threshold, sharpness,
                      std::min(radius * windowScaleFactor(x_factor, y_factor), GAUSSIAN_RADIUS_LIMIT));
}
