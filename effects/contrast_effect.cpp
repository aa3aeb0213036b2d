// CONTRAST_EFFECT on both roads: the block road maps the rectangle in the
// store's type through a table of every alpha and colour built before the
// tiles are mapped; the vector road converts the run into the effect's
// type, maps it through the same table and converts it into the edit
// vector.
#include "effects/contrast_effect.h"

#include <algorithm>
#include <cmath>

#include "effects/opaque_lookup.h"
#include "effects/point_runs.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "kernels/otype.h"
#include "pixels/pix_vec.h"

namespace {

PERS_TYPE_REGISTRAR contrastEffectRegistrar(CONTRAST_EFFECT_TYPE, buildPersObject<CONTRAST_EFFECT>);
PERS_TYPE_REGISTRAR contrastOpRegistrar(CONTRAST_OP_TYPE, buildPersObject<CONTRAST_OP>);

} // namespace

long double contrastFactor(float amount)
{
    // Amounts of opposite sign give reciprocal factors: 0.5 gives 128 / 64.5, about 1.98, and -0.5
    // gives 64.5 / 128, about 0.504. Zero gives 1, and the ends are held at 128 and 1/128.
    const long double x = amount;
    // NaN and both infinities count as no change.
    if (!std::isfinite(x))
        return 1.0L;
    if (x >= 1.0L)
        return 128.0L;
    if (x >= 0.0L)
        return 128.0L / (128.0L - 127.0L * x);
    if (x > -1.0L)
        return (128.0L - 127.0L * -x) * 0.0078125L;
    return 0.0078125L;
}

int32_t contrastChannel(int32_t c, int32_t a, long double factor)
{
    if (a <= 0)
        return 0;
    // The pivot is half the alpha, since the colours are scaled by it. With alpha 100 and factor
    // 2, a colour of 60 becomes 50 + 10 x 2 = 70, while 90 would reach 130 and is held at 100.
    const int32_t mid = a / 2;
    const long double v = (long double)mid + (long double)(c - mid) * factor;
    return int32_t(std::clamp(v, 0.0L, (long double)a));
}


CONTRAST_EFFECT::CONTRAST_EFFECT(const ImplConstr &args) : POINT_EFFECT_OF(args)
{
    // Weight 0 means factor 1, so a new effect changes nothing; a loaded one keeps its stored
    // amount.
    if (!errorPending() && body != nullptr && isNew())
        setPointWeight(0.0f);
}

Boolean CONTRAST_EFFECT::interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction)
{
    CALL_GUARD guard;
    EFFECT *a = nullptr;
    EFFECT *b = nullptr;
    if (!viewKeyframeCopies(from, to, fraction, &a, &b))
        return FALSE;
    const float x0 = static_cast<POINT_EFFECT *>(a)->viewPointWeight();
    const float x1 = static_cast<POINT_EFFECT *>(b)->viewPointWeight();
    // The amount is interpolated, not the factor: from 0.2 to 0.6 at fraction 0.25 gives 0.3.
    setPointWeight(x0 + (x1 - x0) * fraction);
    return TRUE;
}

void CONTRAST_EFFECT::prepareBlockRun()
{
    const float amount = viewPointWeight();
    // The table is kept until the amount changes. NaN is unequal to itself, so without the second
    // test such an amount would rebuild the table on every run.
    if (!table.empty() && (tableAmount == amount || (std::isnan(amount) && std::isnan(tableAmount))))
        return;
    try {
        table.resize(256 * 256);
    } catch (const std::bad_alloc &) {
        // The mapping works without the table, only slower.
        table.clear();
        return;
    }
    const long double f = contrastFactor(amount);
    for (int32_t a = 0; a < 256; ++a)
        for (int32_t c = 0; c < 256; ++c)
            table[size_t(a * 256 + c)] = uint8_t(contrastChannel(c, a, f));
    // Recorded only after the table is full, as mapRun takes this value as proof that the entries
    // match.
    tableAmount = amount;
}

void CONTRAST_EFFECT::mapRun(unsigned char *pixels, const unsigned char *source, int32_t count, Otype type) const
{
    const int32_t bpp = pixBytesPerPixel[type];
    const int32_t channels = pixChannelCount[type];
    const float amount = viewPointWeight();
    // A table built for another amount is passed over, and the formula gives the same results more
    // slowly.
    const bool tabled = !table.empty() && tableAmount == amount;
    if (tabled && bpp == 4 && channels == 4) {
        // The table's row for the pixel's alpha, three lookups a pixel;
        // opaque pixels all take the last row.
        const uint8_t *opaque = table.data() + 255 * 256;
        const uint8_t *const rows[3] = {opaque, opaque, opaque};
        // A negative count becomes 0 here; cast directly, it would turn into a huge unsigned
        // length.
        lookUpRun(rows, pixels, source, uint32_t(std::max(count, 0)),
                  [this](unsigned char *pixel, const unsigned char *from) {
                      const int32_t a = from[0];
                      const uint8_t *row = table.data() + a * 256;
                      // All three colours are read before anything is written, because pixels and
                      // source may be the same run.
                      const uint8_t r = row[from[1]], g = row[from[2]], b = row[from[3]];
                      pixel[0] = uint8_t(a);
                      pixel[1] = r;
                      pixel[2] = g;
                      pixel[3] = b;
                  });
        return;
    }
    const long double f = contrastFactor(amount);
    // Serves the other pixel layouts and runs without a table. Alpha is held in a local, so
    // mapping in place works here too.
    for (int32_t i = 0; i < count; ++i, pixels += bpp, source += bpp) {
        const int32_t a = source[0];
        pixels[0] = uint8_t(a);
        for (int32_t k = 1; k < channels; ++k)
            pixels[k] = tabled ? table[size_t(a * 256 + source[k])] : uint8_t(contrastChannel(source[k], a, f));
    }
}

void CONTRAST_EFFECT::_updatePixels(const unsigned char *src, unsigned char *dst, uint32_t src_row_bytes, BBOX box)
{
    if (box.isEmpty())
        return;
    // The box edges are inclusive: left 0 and right 9 make 10 columns.
    const int32_t cols = box.right - box.left + 1;
    const int32_t bpp = pixBytesPerPixel[storeType];
    // No pixel depends on its row: rows that follow one another are one run.
    if (src_row_bytes == uint32_t(cols * bpp)) {
        mapRun(dst, src, cols * (box.bottom - box.top + 1), storeType);
        return;
    }
    // The destination rows are packed while the source keeps its own stride: 10 columns of 4 bytes
    // advance dst by 40 even if src advances by 64.
    for (int32_t y = box.top; y <= box.bottom; ++y, src += src_row_bytes, dst += ptrdiff_t(cols) * bpp)
        mapRun(dst, src, cols, storeType);
}

void CONTRAST_EFFECT::_applyEffect(PIX_VEC *scan, PIX_VEC *edit, int32_t count)
{
    // Called for each run, but cheap while the amount stays the same.
    prepareBlockRun();
    mapVectorRun(scan, edit, count, pointType, [&](unsigned char *work) { mapRun(work, work, count, pointType); });
}

void CONTRAST_OP::setAmount(float amount)
{
    // The table is not rebuilt here; the next prepareBlockRun notices the new amount.
    if (CONTRAST_EFFECT *effect = viewOwnEffect())
        effect->setPointWeight(amount);
}

void CONTRAST_OP::viewAttributes(GEOM_INTERP **interp_ptr, float *amount_ptr) const
{
    *interp_ptr = viewInterp();
    // Without an effect the amount reads as 0, the neutral setting.
    CONTRAST_EFFECT *effect = viewOwnEffect();
    *amount_ptr = effect != nullptr ? effect->viewPointWeight() : 0.0f;
}
