/*
 * Maps each destination pixel back to the source pixel it shows, for three distortions fitted to
 * the box of a shape. Preparation comes first: setInterpreter takes the shape and passes its box
 * to prepareForBox, which sets the centre, axis, width or radius that _mapPixel then reads for
 * every pixel. These members are in effect coordinates, the picture's divided by scaleFactor, so a
 * changed scale or shape needs a new preparation. The magnify operation first gives its effect the
 * outline of the picture's single region, then performs over the area.
 */
#include "effects/radial_distortions.h"

#include <algorithm>
#include <cmath>

#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/region.h"
#include "picture/picture/picture.h"
#include "picture/render_layers/region_layer.h"
#include "transforms/area_effect.h"

namespace {

PERS_TYPE_REGISTRAR cylinderEffectRegistrar(CYLINDER_EFFECT_TYPE, buildPersObject<CYLINDER_EFFECT>);
PERS_TYPE_REGISTRAR sphereEffectRegistrar(SPHERE_EFFECT_TYPE, buildPersObject<SPHERE_EFFECT>);
PERS_TYPE_REGISTRAR magnifyEffectRegistrar(MAGNIFY_EFFECT_TYPE, buildPersObject<MAGNIFY_EFFECT>);
PERS_TYPE_REGISTRAR cylinderOpRegistrar(CYLINDER_OP_TYPE, buildPersObject<CYLINDER_OP>);
PERS_TYPE_REGISTRAR sphereOpRegistrar(SPHERE_OP_TYPE, buildPersObject<SPHERE_OP>);
PERS_TYPE_REGISTRAR magnifyOpRegistrar(MAGNIFY_OP_TYPE, buildPersObject<MAGNIFY_OP>);

const char W_MAGNIFY_LOAD[] = "MAGNIFY_EFFECT::MAGNIFY_EFFECT( )";
const char W_MAGNIFY_PERFORM[] = "MAGNIFY_OP::_perform(  )";

// Applied by MAGNIFY_OP::setFactor alone; MAGNIFY_EFFECT::_mapPixel accepts larger factors.
constexpr int32_t MAGNIFY_MOST = 16;

// 2 / pi, as the mappings have always used it.
constexpr double TWO_OVER_PI = 2.0 * 0.3183098861837907;

} // namespace

SHAPED_DISTORTION::SHAPED_DISTORTION(int32_t own_type, const ImplConstr &args) : FACTOR_EFFECT(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    upgradeLevel(own_type, FACTOR_EFFECT_BODY_END, 0);
}

Boolean SHAPED_DISTORTION::isEquivalent(const EFFECT *other_effect_ptr)
{
    // The type is compared first, so two different distortions with equal factors are not
    // equivalent.
    return other_effect_ptr != nullptr && other_effect_ptr->viewType() == type &&
                   FACTOR_EFFECT::isEquivalent(other_effect_ptr)
               ? TRUE
               : FALSE;
}

void SHAPED_DISTORTION::_copyTo(EFFECT *other_effect_ptr)
{
    if (other_effect_ptr != nullptr && other_effect_ptr->viewType() == type)
        FACTOR_EFFECT::_copyTo(other_effect_ptr);
}

void SHAPED_DISTORTION::setInterpreter(GEOM_INTERP *interpreter)
{
    BBOX box;
    // When no shape is taken, the geometry of the last preparation stays.
    if (takeInterpreterShape(interpreter, &box))
        prepareForBox(box);
}

void SHAPED_DISTORTION::centreOnBox(const BBOX &box)
{
    const BBOX b = effectBox(box);
    centreX = (b.left + b.right) / 2;
    centreY = (b.top + b.bottom) / 2;
}

BBOX SHAPED_DISTORTION::effectBox(const BBOX &box) const
{
    // An empty box is returned unscaled, so that it is still empty for the caller.
    if (box.isEmpty())
        return box;
    const float f = 1.0f / float(std::max(scaleFactor, 1));
    // The arguments go top, left, right, bottom. At scale 2 a left edge of 11 becomes 5.
    return BBOX(int32_t(float(box.top) * f), int32_t(float(box.left) * f), int32_t(float(box.right) * f),
                int32_t(float(box.bottom) * f));
}

void CYLINDER_EFFECT::duplicate(EFFECT **dup_effect_ptr_ptr)
{
    duplicateInto<CYLINDER_EFFECT>(this, dup_effect_ptr_ptr,
                                   "CYLINDER_EFFECT::duplicate( EFFECT **dup_effect_ptr_ptr )");
}

void CYLINDER_EFFECT::prepareForBox(const BBOX &box)
{
    const int32_t s = std::max(scaleFactor, 1);
    // The + 1 counts the right column's full width: columns 0 to 99 give axis 50 and, below, width
    // 100. Summing in double avoids integer overflow.
    axis = float(double(box.left) + double(box.right) + 1.0) * 0.5f / float(s);
    width = box.isEmpty() ? 0 : (box.right - box.left + 1) / s;
}

void CYLINDER_EFFECT::_mapPixel(int32_t x, int32_t y, float *src_x, float *src_y)
{
    *src_x = float(x);
    *src_y = float(y);
    const float half = float(width) * 0.5f;
    // With axis 50 and width 100, x = 75 gives t = 0.5, and 50 + 50 x (2/pi) x asin(0.5) = 66.67,
    // so column 66 is shown.
    const float t = (float(x) - axis) / half;
    // Written as a negation so that the NaN or infinity from a zero width also leaves the pixel
    // where it is.
    if (!(std::fabs(t) < 1.0f) || t == 0.0f)
        return;
    *src_x = float(int32_t(double(axis) + double(half) * TWO_OVER_PI * std::asin(double(t))));
}

void SPHERE_EFFECT::duplicate(EFFECT **dup_effect_ptr_ptr)
{
    duplicateInto<SPHERE_EFFECT>(this, dup_effect_ptr_ptr, "SPHERE_EFFECT::duplicate( EFFECT **dup_effect_ptr_ptr )");
}

void SPHERE_EFFECT::prepareForBox(const BBOX &box)
{
    const BBOX b = effectBox(box);
    centreX = (b.left + b.right) / 2;
    centreY = (b.top + b.bottom) / 2;
    const int32_t w = b.isEmpty() ? 0 : b.right - b.left + 1;
    const int32_t h = b.isEmpty() ? 0 : b.bottom - b.top + 1;
    // The shorter side decides, so the circle fits the box: 100 by 61 gives min(50, 30) = 30.
    radius = float(std::min(w / 2, h / 2));
}

void SPHERE_EFFECT::_mapPixel(int32_t x, int32_t y, float *src_x, float *src_y)
{
    *src_x = float(x);
    *src_y = float(y);
    const double dx = double(x) - double(centreX);
    const double dy = double(y) - double(centreY);
    // A radius of 0 makes t infinite or NaN; the test below fails for both and the pixel maps to
    // itself.
    const float t = float(std::sqrt(dx * dx + dy * dy) / double(radius));
    // The rim itself (t = 1) is mapped and lands on itself; rounding can
    // leave a point a hair beyond it, which stays where it is.
    if (!(t <= 1.0f) || t == 0.0f)
        return;
    // One ratio for both axes keeps the direction from the centre. With radius 40, centre 50 and
    // dx = 20, t is 0.5 and m 0.667, so column 63 is shown. The centre itself has already
    // returned, which avoids dividing by t = 0.
    const double m = TWO_OVER_PI * std::asin(double(t)) / double(t);
    *src_x = float(int32_t(dx * m + double(centreX)));
    *src_y = float(int32_t(dy * m + double(centreY)));
}

MAGNIFY_EFFECT::MAGNIFY_EFFECT(const ImplConstr &args) : SHAPED_DISTORTION(MAGNIFY_EFFECT_TYPE, args)
{
    CALL_GUARD guard;
    // Only a record read from a file is checked; file is null for an effect built otherwise.
    if (!errorPending() && file != nullptr && viewFactor() < 0)
        reportError(ERR_DAMAGED_OBJECT, "A magnify effect's factor is negative", W_MAGNIFY_LOAD);
}

void MAGNIFY_EFFECT::duplicate(EFFECT **dup_effect_ptr_ptr)
{
    duplicateInto<MAGNIFY_EFFECT>(this, dup_effect_ptr_ptr, "MAGNIFY_EFFECT::duplicate( )");
}

void MAGNIFY_EFFECT::prepareForBox(const BBOX &box) { centreOnBox(box); }

void MAGNIFY_EFFECT::_mapPixel(int32_t x, int32_t y, float *src_x, float *src_y)
{
    // At least 1, so a stored 0 cannot divide by zero. The 64-bit type keeps x - centre from
    // overflowing. With f = 4 and centre 50, x = 57 shows 51 and x = 43 shows 49; columns 47 to 53
    // all show 50.
    const int64_t f = std::max(viewFactor(), 1);
    *src_x = float(centreX + int32_t((int64_t(x) - centreX) / f));
    *src_y = float(centreY + int32_t((int64_t(y) - centreY) / f));
}

void MAGNIFY_OP::setFactor(int32_t factor)
{
    if (MAGNIFY_EFFECT *effect = viewOwnEffect())
        effect->setFactor(std::clamp(factor, 1, MAGNIFY_MOST));
}

int32_t MAGNIFY_OP::viewFactor() const
{
    const MAGNIFY_EFFECT *effect = viewOwnEffect();
    // 0 means there is no effect, as setFactor stores at least 1.
    return effect != nullptr ? effect->viewFactor() : 0;
}

bool giveOneRegionOutline(PICTURE *picture, FACTOR_EFFECT *effect, const char *where)
{
    CALL_GUARD guard;
    REGION_LAYER *layer = picture != nullptr ? picture->viewRegionLayer() : nullptr;
    // Without an effect or a region layer there is nothing to hand over: the effect keeps its
    // present shape, and the result is true unless an error is pending.
    if (effect == nullptr || layer == nullptr)
        return !errorPending();
    if (layer->viewRegionCount() > 1) {
        reportError(ERR_TWO_REGIONS, "Two regions in region layer.", where);
        return false;
    }
    REGION *region = nullptr;
    Boolean found = FALSE;
    if (REGION_LIST *regions = layer->viewRegionList())
        regions->viewFirst(&region, &found);
    if (errorPending())
        return false;
    // Passing null when no region was found replaces an outline left from an earlier run.
    effect->setRegionShape(found && region != nullptr ? region->viewShape() : nullptr);
    return true;
}

void MAGNIFY_OP::_perform()
{
    CALL_GUARD guard;
    // The outline must be set before the area is performed; on failure nothing is performed and
    // the error stays pending.
    if (giveOneRegionOutline(viewWorkPicture(), viewOwnEffect(), W_MAGNIFY_PERFORM))
        performAreaBody();
}
