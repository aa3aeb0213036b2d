// CONVERT_TO_BW_EFFECT on both roads: the pixels converted into grey with
// alpha (the run converter, else pixel by pixel), thresholded, and
// converted back into the store's type (block road) or by the edit vector
// (vector road).  Types without a conversion to grey pass unchanged.
#include "effects/convert_to_bw_effect.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "effects/point_runs.h"
#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "geometry/geom_interp.h"
#include "kernels/otype.h"
#include "effects/selection_shapes.h"
#include "paint/graphist_gi_op.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/region.h"
#include "picture/picture/picture.h"
#include "picture/render_layers/region_layer.h"
#include "geometry/rectangle.h"
#include "pixels/pix_vec.h"

using namespace convert_to_bw_offsets;

namespace {

// These static objects pair each type number with its builder during static initialisation, so no
// other code here has to call for it.
PERS_TYPE_REGISTRAR convertToBwEffectRegistrar(CONVERT_TO_BW_EFFECT_TYPE, buildPersObject<CONVERT_TO_BW_EFFECT>);
PERS_TYPE_REGISTRAR convertToBwOpRegistrar(CONVERT_TO_BW_OP_TYPE, buildPersObject<CONVERT_TO_BW_OP>);

void thresholdGrayRun(unsigned char *pixels, int32_t count, int32_t threshold)
{
    for (int32_t i = 0; i < count; ++i)
        thresholdGrayPixel(pixels + ptrdiff_t(i) * 2, threshold);
}

} // namespace

// Works on an alpha byte followed by a grey byte already multiplied by alpha, so white at alpha a
// is stored as a, not 255. Alpha itself is not changed.
void thresholdGrayPixel(unsigned char *pixel, int32_t threshold)
{
    const int32_t a = pixel[0];
    // A fully transparent pixel has no grey to recover, and the division below needs a non-zero
    // alpha.
    if (a == 0)
        return;
    // Undoes the alpha before comparing: alpha 128 with grey 64 gives 64 x 255 / 128 = 127, so
    // threshold 127 turns it black and threshold 126 turns it white, stored as 128.
    const int32_t g = int32_t(pixel[1]) * 255 / a;
    pixel[1] = g <= threshold ? 0 : uint8_t(a);
}

CONVERT_TO_BW_EFFECT::CONVERT_TO_BW_EFFECT(const ImplConstr &args) : POINT_EFFECT_OF(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    // A new effect writes its threshold and histogram into the body; a loaded one keeps its stored
    // threshold and reads the histogram member from the record.
    if (isNew()) {
        setThreshold(CONVERT_TO_BW_DEFAULT_THRESHOLD);
        storeHistogram();
    } else if (!histogram.readRecord(body + HISTOGRAM_RECORD)) {
        reportError(ERR_DAMAGED_OBJECT, "A threshold effect's histogram holds a negative count", W_LOAD);
    }
}

// The level is stored without a range check. A negative one turns every pixel that is not fully
// transparent white, since the recovered grey is at least 0.
void CONVERT_TO_BW_EFFECT::setThreshold(int32_t level) { putInt32(body, THRESHOLD, level); }
void CONVERT_TO_BW_EFFECT::viewThreshold(int32_t *level_ptr) const { *level_ptr = getInt32(body, THRESHOLD); }

void CONVERT_TO_BW_EFFECT::storeHistogram() { histogram.storeRecord(body + HISTOGRAM_RECORD); }

void CONVERT_TO_BW_EFFECT::clearHistogram()
{
    // Member and stored record are cleared together, because a later load reads only the record.
    histogram.reset();
    storeHistogram();
}

void CONVERT_TO_BW_EFFECT::viewHistogram(HISTOGRAM_ARRAY **histogram_ptr) { *histogram_ptr = &histogram; }

void CONVERT_TO_BW_EFFECT::buildHistogram(HISTOGRAM_ARRAY **histogram_ptr, GEOM_INTERP *interpreter)
{
    CALL_GUARD guard;
    // The type and store are passed by address, so the count can set them for this effect;
    // addToHistogram then uses the values it finds there.
    histogram.buildHistogramArr(interpreter, TRUE, TRUE, &effectType, &store);
    // Stored even when the count failed, so record and member stay in step; only the caller's
    // pointer depends on success.
    storeHistogram();
    if (!errorPending())
        *histogram_ptr = &histogram;
}

void CONVERT_TO_BW_EFFECT::addToHistogram(HISTOGRAM_ARRAY **histogram_ptr, GEOM_INTERP *interpreter)
{
    CALL_GUARD guard;
    // Adds one more shape to the existing counts, so buildHistogram has to run for the first
    // shape.
    histogram.updateHistogramArrForGeom(interpreter, effectType, store, TRUE);
    storeHistogram();
    if (!errorPending())
        *histogram_ptr = &histogram;
}

void CONVERT_TO_BW_EFFECT::_copyTo(EFFECT *other_effect_ptr)
{
    auto *other = dynamic_cast<CONVERT_TO_BW_EFFECT *>(other_effect_ptr);
    // The type number is tested besides the cast, so a derived class with another type number is
    // left alone.
    if (other == nullptr || other->viewType() != CONVERT_TO_BW_EFFECT_TYPE)
        return;
    int32_t level = 0;
    viewThreshold(&level);
    other->setThreshold(level);
    other->histogram = histogram;
    other->storeHistogram();
    POINT_EFFECT::_copyTo(other);
}

Boolean CONVERT_TO_BW_EFFECT::isEquivalent(const EFFECT *other_effect_ptr)
{
    auto *other = dynamic_cast<const CONVERT_TO_BW_EFFECT *>(other_effect_ptr);
    if (other == nullptr || other->viewType() != CONVERT_TO_BW_EFFECT_TYPE)
        return FALSE;
    int32_t mine = 0, theirs = 0;
    viewThreshold(&mine);
    other->viewThreshold(&theirs);
    // Only the threshold decides; the histograms are not compared.
    return mine == theirs ? TRUE : FALSE;
}

Boolean CONVERT_TO_BW_EFFECT::interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction)
{
    CALL_GUARD guard;
    EFFECT *a = nullptr;
    EFFECT *b = nullptr;
    if (!viewKeyframeCopies(from, to, fraction, &a, &b))
        return FALSE;
    int32_t t1 = 0, t2 = 0;
    static_cast<CONVERT_TO_BW_EFFECT *>(a)->viewThreshold(&t1);
    static_cast<CONVERT_TO_BW_EFFECT *>(b)->viewThreshold(&t2);
    // Worked in double because the difference of two int32 levels can overflow. From 100 to 151 at
    // fraction 0.5 this gives 125.5, stored as 125.
    const double t = double(t1) + (double(t2) - double(t1)) * double(fraction);
    // A fraction outside 0 to 1 can carry the result past the int32 range, where the conversion
    // would be undefined. The histogram of this effect stays as it was.
    setThreshold(int32_t(std::clamp(t, double(INT32_MIN), double(INT32_MAX))));
    return TRUE;
}

void CONVERT_TO_BW_EFFECT::_applyEffect(PIX_VEC *scan, PIX_VEC *edit, int32_t count)
{
    int32_t level = 0;
    viewThreshold(&level);
    // The run is requested as grey with alpha whatever the vectors hold, since thresholdGrayRun
    // steps two bytes a pixel.
    mapVectorRun(scan, edit, count, OTYPE_GRAYA, [&](unsigned char *work) { thresholdGrayRun(work, count, level); });
}

void CONVERT_TO_BW_EFFECT::_updatePixels(const unsigned char *src, unsigned char *dst, uint32_t src_row_bytes,
                                         BBOX box)
{
    if (box.isEmpty())
        return;
    const int32_t cols = box.right - box.left + 1;
    const int32_t bpp = pixBytesPerPixel[storeType];
    const size_t row_bytes = size_t(cols) * size_t(bpp);
    // Both directions are needed, since the result has to return to the store's own type.
    const bool converts = canConvertPacked(storeType, OTYPE_GRAYA) && canConvertPacked(OTYPE_GRAYA, storeType);
    int32_t level = 0;
    viewThreshold(&level);
    // Scratch of this call: tiles are mapped on several threads at once.
    std::vector<unsigned char> grey(size_t(cols) * 2);
    // Source rows are src_row_bytes apart, but the output is packed: dst moves on by just the
    // box's width in bytes.
    for (int32_t y = box.top; y <= box.bottom; ++y, src += src_row_bytes, dst += row_bytes) {
        if (!converts) {
            // The row is still copied, because dst has to be filled even when nothing is
            // thresholded.
            std::memcpy(dst, src, row_bytes);
            continue;
        }
        // Cleared for each row, so no grey value is carried over from the row before.
        std::fill(grey.begin(), grey.end(), 0);
        convertPackedRun(storeType, OTYPE_GRAYA, src, grey.data(), cols);
        thresholdGrayRun(grey.data(), cols, level);
        convertPackedRun(OTYPE_GRAYA, storeType, grey.data(), dst, cols);
    }
}

// ---- The operation

void CONVERT_TO_BW_OP::setThreshold(int32_t level)
{
    if (CONVERT_TO_BW_EFFECT *effect = viewOwnEffect())
        effect->setThreshold(level);
}

void CONVERT_TO_BW_OP::viewAttributes(GEOM_INTERP **interp_ptr, int32_t *level_ptr) const
{
    *interp_ptr = viewInterp();
    *level_ptr = 0;
    // Without an effect the level stays at the 0 set above.
    if (CONVERT_TO_BW_EFFECT *effect = viewOwnEffect())
        effect->viewThreshold(level_ptr);
}

void CONVERT_TO_BW_OP::clearHistogram()
{
    if (CONVERT_TO_BW_EFFECT *effect = viewOwnEffect())
        effect->clearHistogram();
}

void CONVERT_TO_BW_OP::viewHistogram(Boolean rebuild)
{
    CALL_GUARD guard;
    CONVERT_TO_BW_EFFECT *effect = viewOwnEffect();
    if (effect == nullptr)
        return;
    if (!rebuild) {
        // histogramPtr then points at the effect's own member, so it is good only as long as that
        // effect lives.
        effect->viewHistogram(&histogramPtr);
        return;
    }
    GRAPHIST_GI_OP_HOST *host = GRAPHIST_GI_OP_HOST::current();
    PICTURE *picture = host != nullptr ? host->viewCurrentPicture() : nullptr;
    GEOM_INTERP *interpreter = host != nullptr ? host->viewFillInterp() : nullptr;
    // Leaves histogramPtr as it was, with no error raised here.
    if (picture == nullptr || interpreter == nullptr)
        return;
    // Several shapes are allowed: the first starts a new count and each later one adds to it, so
    // the histogram covers the selection as a whole.
    visitSelectionShapes(picture, interpreter, false, [&](bool first) {
        if (first)
            effect->buildHistogram(&histogramPtr, interpreter);
        else
            effect->addToHistogram(&histogramPtr, interpreter);
    });
}
