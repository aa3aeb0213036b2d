/*
 * Scales a byte mask by one opacity that holds for the whole area, and ties this spread into
 * loading and copying. The registrar links the type number to a build function, which leads a
 * stored object to the loading constructor, where the extent of its part of the body is set up.
 * For a copy, duplicate hands a factory and its where text to the base class. The mask pass needs
 * only value 0, the area and the step.
 */
#include "picture/spreads/uniform_spread.h"

#include <new>

#include "foundation/error_slots.h"
#include "foundation/pers_types.h"

namespace {

PERS_TYPE_REGISTRAR uniformSpreadRegistrar(UNIFORM_SPREAD_TYPE, buildPersObject<UNIFORM_SPREAD>);

const char W_UNIFORM_LOAD[] = "UNIFORM_SPREAD::UNIFORM_SPREAD( ImplConstr )";
const char W_UNIFORM_DUPLICATE[] = "UNIFORM_SPREAD::duplicate( SPREAD **dup_spread_ptr_ptr )";

SPREAD *makeUniformSpread(int16_t source)
{
    // The nothrow form gives null when memory runs out, so the failure can be reported through the
    // error slots and not as an exception.
    return new (std::nothrow) UNIFORM_SPREAD(source, UNIFORM_SPREAD::newArgs());
}

} // namespace

UNIFORM_SPREAD::UNIFORM_SPREAD(int16_t type_of_source, const ImplConstr &args) : SPREAD(type_of_source, args) {}

UNIFORM_SPREAD::UNIFORM_SPREAD(const ImplConstr &args) : SPREAD(args)
{
    CALL_GUARD guard;
    setUpKind(UNIFORM_SPREAD_TYPE, UNIFORM_SPREAD_BODY, 0, W_UNIFORM_LOAD);
}

// v = trunc(opacity x 255), held to 0..255; each non-zero byte m becomes
// v x m / 255.
void UNIFORM_SPREAD::applySpreadOnMask(void *, unsigned char *mask, const BBOX &area, const int32_t *step_ptr)
{
    pixelStep = step_ptr != nullptr && *step_ptr > 0 ? *step_ptr : 1;
    if (mask == nullptr || area.right < area.left || area.bottom < area.top) return;
    // The edges are inclusive and a part step at the end still counts: left 0, right 9 and step 4
    // give (9 + 4) / 4 = 3 columns, at 0, 4 and 8. The widening to 64 bits comes before the
    // subtraction, so extreme edges do not overflow.
    const int64_t columns = (int64_t(area.right) - area.left + pixelStep) / pixelStep;
    const int64_t rows = (int64_t(area.bottom) - area.top + pixelStep) / pixelStep;
    const float v255 = viewValue(0, 0) * 255.0f;
    // Written as !(v255 > 0) so that a NaN opacity also gives 0 and never reaches the cast.
    // Opacity 0.5 gives 127.5, so v is 127, and a mask byte of 200 becomes 25400 / 255 = 99.
    const int32_t v = !(v255 > 0) ? 0 : v255 >= 255 ? 255 : int32_t(v255);
    // The mask is taken as packed, one byte per sampled pixel with no padding between rows, so one
    // index runs through all of it.
    for (int64_t i = 0; i < rows * columns; ++i)
        if (mask[i] != 0) mask[i] = uint8_t(v * mask[i] / 255);
}

void UNIFORM_SPREAD::duplicate(SPREAD **dup_spread_ptr_ptr, OP_RASTER_MGR *mgr, Boolean *is_new_ptr)
{
    duplicateWith(makeUniformSpread, dup_spread_ptr_ptr, mgr, is_new_ptr, W_UNIFORM_DUPLICATE);
}
