/*
 * Builds a blur kernel from a stored radius and hands it to the convolution that does the
 * filtering. Setting the radius only writes the body; the weights, the kernel length and the
 * window follow when the effect is next bound to a store, since they depend on its scale. The
 * operation at the end forwards settings to its effect and rescales the radius.
 */
#include "effects/gaussian_blur.h"

#include <cmath>
#include <cstddef>
#include <new>
#include <vector>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"

using namespace gaussian_offsets;

namespace {

const char W_GAUSS_UPDATE[] = "GAUSSIAN_BLUR_EFFECT::_updateArray1( )";
const char W_GAUSS_CONSTRUCT[] = "GAUSSIAN_BLUR_EFFECT::GAUSSIAN_BLUR_EFFECT( ImplConstr )";
const char W_GAUSS_DUPLICATE[] = "GAUSSIAN_BLUR_EFFECT::duplicate( EFFECT **dup_effect_ptr_ptr )";

PERS_TYPE_REGISTRAR gaussianEffectRegistrar(GAUSSIAN_BLUR_EFFECT_TYPE, buildPersObject<GAUSSIAN_BLUR_EFFECT>);
PERS_TYPE_REGISTRAR gaussianOpRegistrar(GAUSSIAN_BLUR_OP_TYPE, buildPersObject<GAUSSIAN_BLUR_OP>);

// A quarter of one 8-bit step: weights below it are dropped.
constexpr long double GAUSSIAN_CUT = 0.0009803922L;

// The finite test comes first in the rule shared by loading and kernel building: not-a-number and
// infinity fail, 0 and the limit itself pass.
bool soundRadius(float r) { return std::isfinite(r) && r >= 0.0f && r <= GAUSSIAN_RADIUS_LIMIT; }

} // namespace

GAUSSIAN_BLUR_EFFECT::GAUSSIAN_BLUR_EFFECT(const ImplConstr &args) : CONVOLUTION(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    fastPath = TRUE;
    upgradeLevel(GAUSSIAN_BLUR_EFFECT_TYPE, GAUSSIAN_BLUR_EFFECT_BODY_END, 0);
    if (errorPending())
        return;
    // Without a file the effect is new and gets its defaults; otherwise the radius came from
    // stored data and has to be checked before use.
    if (file == nullptr) {
        setRadius(1.0f);
        putKernelLength(0);
    } else if (!soundRadius(getFloat(body, RADIUS))) {
        reportError(ERR_DAMAGED_OBJECT, "A Gaussian blur's radius is out of range", W_GAUSS_CONSTRUCT);
    }
}

void GAUSSIAN_BLUR_EFFECT::viewRadius(float *radius_ptr) const { *radius_ptr = getFloat(body, RADIUS); }
void GAUSSIAN_BLUR_EFFECT::setRadius(float radius) { putFloat(body, RADIUS, radius); }
int32_t GAUSSIAN_BLUR_EFFECT::viewKernelLength() const { return getInt32(body, KERNEL_LENGTH); }
void GAUSSIAN_BLUR_EFFECT::putKernelLength(int32_t length) { putInt32(body, KERNEL_LENGTH, length); }

void GAUSSIAN_BLUR_EFFECT::initEffect(PIX_STORE *bound, Otype type)
{
    CALL_GUARD guard;
    CONVOLUTION::initEffect(bound, type);
    if (errorPending())
        return;
    float radius = 0.0f;
    viewRadius(&radius);
    _updateArray1(radius);
}

void GAUSSIAN_BLUR_EFFECT::_updateArray1(float radius)
{
    CALL_GUARD guard;
    if (!soundRadius(radius)) {
        reportInvalidInvocation(W_GAUSS_UPDATE);
        return;
    }
    const double s = double(std::max(scaleFactor, 1));
    // A reduced store needs a narrower kernel: radius 5 gives sigma 5 at scale 1, but about 2.87
    // at scale 2.
    const float sigma = float(double(radius) / std::pow(s, 0.8));
    int32_t j = 1;
    std::vector<float> w;
    try {
        if (sigma > 0.0f) {
            // The count includes the centre weight. Sigma 5 gives trunc(16.9999) = 16 weights, for
            // distances 0 to 15.
            const int32_t count = int32_t(3.0 * double(sigma) + 1.0 + 0.9999);
            w.assign(size_t(count), 0.0f);
            const float f = 1.0f / (sigma * std::sqrt(6.2831852f));
            w[0] = f;
            long double side = 0.0L;
            for (int32_t i = 1; i < count; ++i) {
                const long double x = (long double)i / (long double)sigma;
                w[size_t(i)] = float((long double)f * std::exp(-0.5L * x * x));
                side += w[size_t(i)];
            }
            // Only one side is held, so its sum counts twice and the centre once.
            const float total = float((long double)f + 2.0L * side);
            long double kept = 0.0L;
            j = count;
            for (int32_t i = 1; i < count; ++i) {
                w[size_t(i)] = w[size_t(i)] / total;
                // The weights fall with distance, so the first one under the cut ends the side.
                // With sigma 5 the weight at distance 15 is about 0.00089, so j becomes 15 and the
                // kernel length 29.
                if ((long double)w[size_t(i)] < GAUSSIAN_CUT) {
                    j = i;
                    break;
                }
                kept += w[size_t(i)];
            }
            w[0] = w[0] / total;
            const float total2 = float((long double)w[0] + 2.0L * kept);
            // Dropping the tail left the sum below 1, which would darken the picture. When nothing
            // was cut, the first division was enough.
            if (j < count)
                for (int32_t i = 0; i < j; ++i)
                    w[size_t(i)] = w[size_t(i)] / total2;
        } else {
            // No spread at all: one tap, which changes nothing.
            w.assign(1, 1.0f);
        }
    } catch (const std::bad_alloc &) {
        reportOutOfMemory(W_GAUSS_UPDATE);
        return;
    }
    // j counts the centre and one side, so the full length is 2j - 1 and always odd.
    putKernelLength(2 * j - 1);
    // Passes the reach on either side of the centre, not the number of weights. The vector w dies
    // with this call, so its pointer must not be kept.
    _setupSpeedLuts(w.data(), j - 1);
    if (!errorPending())
        balanceSpeedCentres();
    setPixelMatrix(LONG_POINT(j - 1, j - 1), 2 * j - 1, 2 * j - 1);
}

// For a length of 2j - 1 this is j, one pixel more than the kernel's reach of j - 1.
void GAUSSIAN_BLUR_EFFECT::viewMargin(int16_t *margin_ptr) { *margin_ptr = int16_t((viewKernelLength() + 1) / 2); }

void GAUSSIAN_BLUR_EFFECT::duplicate(EFFECT **dup_effect_ptr_ptr)
{
    duplicateInto<GAUSSIAN_BLUR_EFFECT>(this, dup_effect_ptr_ptr, W_GAUSS_DUPLICATE);
}

Boolean GAUSSIAN_BLUR_EFFECT::isEquivalent(const EFFECT *other_effect_ptr)
{
    auto *other = dynamic_cast<const GAUSSIAN_BLUR_EFFECT *>(other_effect_ptr);
    // Compares the type number as well as the class, so a derived effect with another type is
    // never equal to a plain blur.
    if (other == nullptr || other->viewType() != GAUSSIAN_BLUR_EFFECT_TYPE)
        return FALSE;
    float mine = 0.0f, theirs = 0.0f;
    viewRadius(&mine);
    other->viewRadius(&theirs);
    return mine == theirs ? CONVOLUTION::isEquivalent(other_effect_ptr) : FALSE;
}

void GAUSSIAN_BLUR_EFFECT::_copyTo(EFFECT *other_effect_ptr)
{
    auto *other = dynamic_cast<GAUSSIAN_BLUR_EFFECT *>(other_effect_ptr);
    if (other == nullptr || other->viewType() != GAUSSIAN_BLUR_EFFECT_TYPE)
        return;
    float radius = 0.0f;
    viewRadius(&radius);
    other->setRadius(radius);
    // The length goes along with the radius, so the copy reports the same margin even before it is
    // bound.
    other->putKernelLength(viewKernelLength());
    CONVOLUTION::_copyTo(other_effect_ptr);
}

Boolean GAUSSIAN_BLUR_EFFECT::interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction)
{
    EFFECT *a = nullptr;
    EFFECT *b = nullptr;
    if (!viewKeyframeCopies(from, to, fraction, &a, &b))
        return FALSE;
    float ra = 0.0f, rb = 0.0f;
    static_cast<GAUSSIAN_BLUR_EFFECT *>(a)->viewRadius(&ra);
    static_cast<GAUSSIAN_BLUR_EFFECT *>(b)->viewRadius(&rb);
    // Linear between the keys: radii 2 and 6 at fraction 0.25 give 3. The kernel length stays as
    // it was until the next binding.
    setRadius(ra + (rb - ra) * fraction);
    return TRUE;
}

void GAUSSIAN_BLUR_OP::setRadius(float radius)
{
    if (GAUSSIAN_BLUR_EFFECT *effect = viewOwnEffect())
        effect->setRadius(radius);
}

void GAUSSIAN_BLUR_OP::viewAttributes(GEOM_INTERP **interp_ptr, float *radius_ptr) const
{
    *interp_ptr = viewInterp();
    *radius_ptr = 0.0f;
    if (GAUSSIAN_BLUR_EFFECT *effect = viewOwnEffect())
        effect->viewRadius(radius_ptr);
}

void GAUSSIAN_BLUR_OP::scale(float x_factor, float y_factor, const FLOAT_POINT &anchor)
{
    CALL_GUARD guard;
    EFFECT_OP_OF::scale(x_factor, y_factor, anchor);
    GAUSSIAN_BLUR_EFFECT *effect = viewOwnEffect();
    if (errorPending() || effect == nullptr)
        return;
    float radius = 0.0f;
    effect->viewRadius(&radius);
    // The cap keeps an enlarged radius within what the kernel builder and loading accept: 3000 at
    // a factor of 2 becomes 4000, not 6000.
    effect->setRadius(std::min(radius * windowScaleFactor(x_factor, y_factor), GAUSSIAN_RADIUS_LIMIT));
}
