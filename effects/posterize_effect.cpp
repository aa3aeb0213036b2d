// POSTERIZE_EFFECT on both roads: each run (a row of the rectangle, or the
// vector's run read in the effect's type) is copied and taken to full
// strength, converted into the model's type, posterised pixel by pixel and
// converted back (from RGB after HSB).  Types without a conversion to the
// model and back pass unchanged.
#include "effects/posterize_effect.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "effects/point_runs.h"
#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "kernels/hsb.h"
#include "kernels/otype.h"
#include "pixels/pix_vec.h"

using namespace posterize_offsets;

namespace {

const char W_POSTERIZE_INIT[] = "POSTERIZE_EFFECT::initEffect( PIX_STORE *, Otype )";
const char W_POSTERIZE_VIEW[] = "POSTERIZE_EFFECT::viewColorLevels( int *mdl_type_ptr, \t\t\t\t\t\t"
                                "long *, long *, long *)";
// initEffect and viewColorLevels report the same error, ERR_COLOR_MODEL_NOT_SET, with this text;
// only the name of the reporting method differs.
const char MSG_COLOR_MODEL_NOT_SET[] = "Color Model not set";

PERS_TYPE_REGISTRAR posterizeEffectRegistrar(POSTERIZE_EFFECT_TYPE, buildPersObject<POSTERIZE_EFFECT>);
PERS_TYPE_REGISTRAR posterizeOpRegistrar(POSTERIZE_OP_TYPE, buildPersObject<POSTERIZE_OP>);

bool isPosterizeModel(int32_t model) { return model == OTYPE_RGBA || model == OTYPE_CMYKA || model == OTYPE_HSBA; }

// The range of each component's levels in a model.
int32_t componentRange(int32_t model, int32_t k)
{
    // The range counts values, so the largest level is one less: bytes run 0 to 255, degrees 0 to
    // 359, percent 0 to 100.
    if (model != OTYPE_HSBA)
        return 256;
    return k == 0 ? 360 : 101;
}

// A component through its table: the bucket of x, held to the table.
int32_t bucket(const std::vector<int32_t> &table, float step, int32_t x)
{
    const int32_t i = int32_t(float(x) / step);
    return table[size_t(std::clamp(i, 0, int32_t(table.size()) - 1))];
}

} // namespace

// The last entry can fall one short of range - 1, because the step is rounded to single precision
// before it is summed: seven steps of 255 / 7 come to just under 255 and truncate to 254.
std::vector<int32_t> posterizeLevels(int32_t n, int32_t range)
{
    std::vector<int32_t> levels(size_t(std::max(n, 1)), 0);
    // A single level is just 0; returning here also avoids dividing by n - 1 = 0 below.
    if (n < 2)
        return levels;
    const float step = float(range - 1) / float(n - 1);
    double sum = 0.0;
    for (int32_t k = 1; k < n; ++k) {
        sum += double(step);
        levels[size_t(k)] = int32_t(sum);
    }
    return levels;
}

POSTERIZE_EFFECT::POSTERIZE_EFFECT(const ImplConstr &args) : POINT_EFFECT_OF(args)
{
    // Only a new effect gets the defaults; one read from a file keeps its stored settings. The
    // body must exist, since setColorLevels writes straight into it.
    if (!errorPending() && body != nullptr && isNew())
        setColorLevels(OTYPE_RGBA, 4, 4, 4);
}

int32_t POSTERIZE_EFFECT::field(int32_t offset) const { return getInt32(body, size_t(offset)); }

// Only the stored record changes. The tables keep the levels they were built from until initEffect
// runs again.
void POSTERIZE_EFFECT::setColorLevels(int32_t model, int32_t levels_1, int32_t levels_2, int32_t levels_3)
{
    putInt32(body, MODEL, model);
    putInt32(body, LEVELS_1, levels_1);
    putInt32(body, LEVELS_2, levels_2);
    putInt32(body, LEVELS_3, levels_3);
}

void POSTERIZE_EFFECT::viewColorLevels(int32_t *model_ptr, int32_t *levels_1_ptr, int32_t *levels_2_ptr,
                                       int32_t *levels_3_ptr) const
{
    CALL_GUARD guard;
    if (!isPosterizeModel(field(MODEL))) {
        reportError(ERR_COLOR_MODEL_NOT_SET, MSG_COLOR_MODEL_NOT_SET, W_POSTERIZE_VIEW);
        return;
    }
    *model_ptr = field(MODEL);
    *levels_1_ptr = field(LEVELS_1);
    *levels_2_ptr = field(LEVELS_2);
    *levels_3_ptr = field(LEVELS_3);
}

// Checks the stored settings, then builds the tables the pixel methods read. Whatever makes it
// return early, tableModel stays 0, and mapRunConverted then copies pixels unchanged instead of
// reading incomplete tables.
void POSTERIZE_EFFECT::initEffect(PIX_STORE *bound, Otype type)
{
    CALL_GUARD guard;
    // Swapping with an empty vector gives the memory back, which clear() need not do.
    for (auto &t : tables)
        std::vector<int32_t>().swap(t);
    tableModel = 0;
    const int32_t model = field(MODEL);
    if (!isPosterizeModel(model)) {
        reportError(ERR_COLOR_MODEL_NOT_SET, MSG_COLOR_MODEL_NOT_SET, W_POSTERIZE_INIT);
        return;
    }
    const int32_t counts[3] = {field(LEVELS_1), field(LEVELS_2), field(LEVELS_3)};
    for (int32_t k = 0; k < 3; ++k) {
        const int32_t range = componentRange(model, k);
        // All three counts are checked before the base class is initialised or a table built, so a
        // refusal leaves no component half prepared.
        if (counts[k] < 2 || counts[k] > range) {
            reportError(ERR_POSTERIZE_LEVELS, "Posterize level count out of range", W_POSTERIZE_INIT);
            return;
        }
    }
    POINT_EFFECT::initEffect(bound, type);
    if (errorPending())
        return;
    try {
        for (int32_t k = 0; k < 3; ++k) {
            const int32_t range = componentRange(model, k);
            if (model == OTYPE_HSBA) {
                tables[k] = posterizeLevels(counts[k], range);
                // The top input needs an entry of its own, because the bucket step divides the
                // full 360 or 100 by n. With 5 saturation levels the table is 0, 25, 50, 75, 100
                // and the step 20: 60 percent takes entry 3 (75), while 100 percent takes index 5,
                // this extra entry.
                tables[k].push_back(range == 360 ? 360 : 100);
                steps[k] = float(range == 360 ? 360 : 100) / float(counts[k]);
            } else {
                tables[k] = posterizeLevels(counts[k], range);
                // Dividing 256 rather than 255 keeps the largest byte inside the last bucket, so
                // no extra entry is needed: with 4 levels, 255 / 64 truncates to 3.
                steps[k] = 256.0f / float(counts[k]);
            }
        }
    } catch (const std::bad_alloc &) {
        // Tables built before the failure are dropped as well, and tableModel is still 0.
        reportOutOfMemory(W_POSTERIZE_INIT);
        for (auto &t : tables)
            std::vector<int32_t>().swap(t);
        return;
    }
    // Set only once every table and step is ready: a nonzero tableModel tells the pixel methods
    // that they may use them.
    tableModel = model;
    // For other models the bytes here may be left from an earlier call; that is harmless, as
    // mapRun reads them only while tableModel is OTYPE_RGBA.
    if (model == OTYPE_RGBA)
        for (int32_t k = 0; k < 3; ++k)
            for (int32_t c = 0; c < 256; ++c)
                opaqueLevels[k][c] = uint8_t(bucket(tables[k], steps[k], c));
}

// Copies the stored settings, not the tables built from them. A target of another type is left
// untouched, including its base part.
void POSTERIZE_EFFECT::_copyTo(EFFECT *other_effect_ptr)
{
    auto *other = dynamic_cast<POSTERIZE_EFFECT *>(other_effect_ptr);
    if (other == nullptr || other->viewType() != POSTERIZE_EFFECT_TYPE)
        return;
    other->setColorLevels(field(MODEL), field(LEVELS_1), field(LEVELS_2), field(LEVELS_3));
    POINT_EFFECT::_copyTo(other);
}

Boolean POSTERIZE_EFFECT::isEquivalent(const EFFECT *other_effect_ptr)
{
    auto *other = dynamic_cast<const POSTERIZE_EFFECT *>(other_effect_ptr);
    if (other == nullptr || other->viewType() != POSTERIZE_EFFECT_TYPE)
        return FALSE;
    // Only stored settings are compared here, so whether either effect has had its tables built
    // makes no difference to this loop.
    for (int32_t offset : {MODEL, LEVELS_1, LEVELS_2, LEVELS_3})
        if (field(offset) != other->field(offset))
            return FALSE;
    return POINT_EFFECT::isEquivalent(other);
}

Boolean POSTERIZE_EFFECT::interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction)
{
    CALL_GUARD guard;
    EFFECT *a_effect = nullptr;
    EFFECT *b_effect = nullptr;
    if (!viewKeyframeCopies(from, to, fraction, &a_effect, &b_effect))
        return FALSE;
    int32_t a[4] = {}, b[4] = {};
    static_cast<POSTERIZE_EFFECT *>(a_effect)->viewColorLevels(&a[0], &a[1], &a[2], &a[3]);
    static_cast<POSTERIZE_EFFECT *>(b_effect)->viewColorLevels(&b[0], &b[1], &b[2], &b[3]);
    // viewColorLevels reports an error if either keyframe has an unknown model; this effect's own
    // settings are then left as they were.
    if (errorPending())
        return FALSE;
    int32_t levels[3];
    for (int32_t k = 0; k < 3; ++k) {
        // Adding 0.5 before the truncation rounds positive counts to nearest: 4 to 9 at fraction
        // 0.5 gives 6.5 + 0.5 = 7. The clamp comes before the cast because converting an
        // out-of-range double to int32_t is undefined.
        const double v = double(a[k + 1]) + (double(b[k + 1]) - double(a[k + 1])) * double(fraction) + 0.5;
        levels[k] = int32_t(std::clamp(v, double(INT32_MIN), double(INT32_MAX)));
    }
    // The model is not blended: the first keyframe's is kept even if the second has another.
    setColorLevels(a[0], levels[0], levels[1], levels[2]);
    return TRUE;
}

// ---- Pixels

void POSTERIZE_EFFECT::mapPixel(unsigned char *p) const
{
    const int32_t a = p[0];
    if (tableModel == OTYPE_HSBA) {
        // A hue byte of 128 becomes 180 degrees; with 4 levels the step is 90, so entry 2 (239) is
        // taken and goes back as 239 x 255 / 360 = 169.
        const int32_t h = bucket(tables[0], steps[0], p[1] * 360 / 255);
        const int32_t s = bucket(tables[1], steps[1], p[2] * 100 / 255);
        const int32_t b = bucket(tables[2], steps[2], p[3] * 100 / 255);
        p[1] = uint8_t(h * 255 / 360);
        p[2] = uint8_t(s * 255 / 100);
        p[3] = uint8_t(b * 255 / 100);
        // From here on the pixel is RGB, so the alpha steps below work on RGB colours and not on
        // hue or saturation.
        hsbToRgb(p, p);
    } else {
        for (int32_t k = 0; k < 3; ++k)
            p[k + 1] = uint8_t(bucket(tables[k], steps[k], p[k + 1]));
    }
    // CMYK black skips the tables but was also taken to full strength, so it has to be multiplied
    // by alpha again.
    const int32_t colours = tableModel == OTYPE_CMYKA ? 4 : 3;
    if (a != 255)
        for (int32_t k = 1; k <= colours; ++k)
            p[k] = uint8_t(premultiplied(p[k], a));
    // A colour multiplied by alpha may not exceed that alpha.
    for (int32_t k = 1; k <= 3; ++k)
        p[k] = uint8_t(std::min<int32_t>(p[k], a));
}

void POSTERIZE_EFFECT::mapRun(const unsigned char *src, unsigned char *dst, int32_t count, Otype type,
                              unsigned char *scratch_1, unsigned char *scratch_2) const
{
    // The short path holds only when pixels and model are both RGB; all else goes through the
    // conversions.
    if (tableModel != OTYPE_RGBA || type != OTYPE_RGBA) {
        mapRunConverted(src, dst, count, type, scratch_1, scratch_2);
        return;
    }
    for (int32_t i = 0; i < count; ++i, src += 4, dst += 4) {
        // A pixel that is not opaque goes alone through the full path, reusing the start of both
        // scratch buffers.
        if (src[0] != 255) {
            mapRunConverted(src, dst, 1, type, scratch_1, scratch_2);
            continue;
        }
        dst[0] = 255;
        dst[1] = opaqueLevels[0][src[1]];
        dst[2] = opaqueLevels[1][src[2]];
        dst[3] = opaqueLevels[2][src[3]];
    }
}

void POSTERIZE_EFFECT::mapRunConverted(const unsigned char *src, unsigned char *dst, int32_t count, Otype type,
                                       unsigned char *scratch_1, unsigned char *scratch_2) const
{
    const int32_t bt = pixBytesPerPixel[type];
    // mapPixel turns HSB into RGB within the same bytes, so the way back starts from RGB while the
    // stride stays that of the model.
    const Otype back = tableModel == OTYPE_HSBA ? OTYPE_RGBA : Otype(tableModel);
    const int32_t bm = tableModel != 0 ? pixBytesPerPixel[tableModel] : 0;
    // Tables not built, a type with no colour beside its alpha, or a missing conversion either
    // way: the run is passed on as it is.
    if (tableModel == 0 || pixChannelCount[type] < 2 || !canConvertPacked(type, Otype(tableModel)) ||
        !canConvertPacked(back, type)) {
        // memmove, because _applyEffect passes the same buffer as source and destination.
        std::memmove(dst, src, size_t(count) * size_t(bt));
        return;
    }
    // Full-strength colours are worked out in a copy, so the caller's source is not altered.
    std::memcpy(scratch_1, src, size_t(count) * size_t(bt));
    for (int32_t i = 0; i < count; ++i) {
        unsigned char *p = scratch_1 + ptrdiff_t(i) * bt;
        const int32_t a = p[0];
        // Alpha 0 would divide by zero and alpha 255 needs no change. A colour above its alpha
        // would pass 255 and is held there.
        if (a != 0 && a != 255)
            for (int32_t k = 1; k < bt; ++k)
                p[k] = uint8_t(std::min(unpremultiplied(p[k], a), 255));
    }
    std::memset(scratch_2, 0, size_t(count) * size_t(bm));
    convertPackedRun(type, Otype(tableModel), scratch_1, scratch_2, count);
    for (int32_t i = 0; i < count; ++i) {
        unsigned char *p = scratch_2 + ptrdiff_t(i) * bm;
        // The HSB converters write the colour alone.
        p[0] = scratch_1[ptrdiff_t(i) * bt];
        // The alpha must be back in place by now, since mapPixel multiplies the colours by it.
        mapPixel(p);
    }
    convertPackedRun(back, type, scratch_2, dst, count);
}

void POSTERIZE_EFFECT::_updatePixels(const unsigned char *src, unsigned char *dst, uint32_t src_row_bytes, BBOX box)
{
    if (box.isEmpty())
        return;
    // The box includes its right and bottom edges, hence the + 1.
    const int32_t cols = box.right - box.left + 1;
    // Destination rows are packed without padding, while source rows advance by the caller's
    // src_row_bytes.
    const size_t row_bytes = size_t(cols) * size_t(pixBytesPerPixel[storeType]);
    // Scratch of this thread: tiles are mapped on several threads at once,
    // a row at a time.
    thread_local std::vector<unsigned char> scratch;
    // Two halves, each wide enough for a row of the largest pixel type, since store and model
    // types can differ in size.
    scratch.resize(size_t(cols) * MAX_PIXEL_BYTES * 2);
    for (int32_t y = box.top; y <= box.bottom; ++y, src += src_row_bytes, dst += row_bytes)
        mapRun(src, dst, cols, storeType, scratch.data(), scratch.data() + size_t(cols) * MAX_PIXEL_BYTES);
}

void POSTERIZE_EFFECT::_applyEffect(PIX_VEC *scan, PIX_VEC *edit, int32_t count)
{
    // A negative count would turn into a huge size_t; it is held to 0.
    std::vector<unsigned char> scratch(size_t(std::max(count, 0)) * MAX_PIXEL_BYTES * 2);
    mapVectorRun(scan, edit, count, pointType, [&](unsigned char *work) {
        // The run is mapped in place, work being both source and destination.
        mapRun(work, work, count, pointType, scratch.data(), scratch.data() + size_t(count) * MAX_PIXEL_BYTES);
    });
}

void POSTERIZE_OP::setColorLevels(int32_t model, int32_t levels_1, int32_t levels_2, int32_t levels_3)
{
    if (POSTERIZE_EFFECT *effect = viewOwnEffect())
        effect->setColorLevels(model, levels_1, levels_2, levels_3);
}

void POSTERIZE_OP::viewColorLevels(GEOM_INTERP **interp_ptr, int32_t *model_ptr, int32_t *levels_1_ptr,
                                   int32_t *levels_2_ptr, int32_t *levels_3_ptr) const
{
    CALL_GUARD guard;
    POSTERIZE_EFFECT *effect = viewOwnEffect();
    if (effect == nullptr)
        return;
    effect->viewColorLevels(model_ptr, levels_1_ptr, levels_2_ptr, levels_3_ptr);
    // The interpreter is handed out only after the effect's values were, so a refused model leaves
    // interp_ptr untouched too.
    if (!errorPending())
        *interp_ptr = viewInterp();
}
