/*
 * Manages the opacities that a freehand stroke carries beside its vertices, and numbers its path
 * while it is drawn. The constructors pass through setUp, which clears or checks the opacity slot
 * that setOpacityArray and the destructor later own. For painting, firstPathOrdinal tells where
 * the newest segment's numbers start, and loadPointPath pairs path points with opacities by a walk
 * that initForDisplay rewinds.
 */
#include "geometry/freehand_str.h"

#include <cstring>

#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "geometry/float_point_array.h"
#include "geometry/opacity_array.h"
#include "geometry/point_array.h"
#include "geometry/strline.h"

namespace {

const char W_LOAD[] = "FREEHAND_STR::FREEHAND_STR( ImplConstr )";
constexpr int32_t OPACITY_SLOT = 4;
constexpr int16_t FULL_OPACITY = 255;

PERS_TYPE_REGISTRAR freehandRegistrar(FREEHAND_STR_TYPE, buildPersObject<FREEHAND_STR>);

float distanceSquared(const LONG_POINT &p, const FLOAT_POINT &k)
{
    // The square is enough, since distances are just compared with each other.
    const float dx = float(p.x) - k.x, dy = float(p.y) - k.y;
    return dx * dx + dy * dy;
}

} // namespace

void FREEHAND_STR::setUp()
{
    if (errorPending())
        return;
    // Comes before the first access to byte 72 or slot 4, which a shorter body or reference table
    // would not have.
    if (viewBodyBytes() < FREEHAND_STR_BODY_BYTES || refCount < OPACITY_SLOT) {
        reportError(ERR_DAMAGED_OBJECT, "The stored freehand stroke is damaged", W_LOAD);
        return;
    }
    if (file == nullptr) {
        std::memset(body + HAS_OPACITIES, 0, FREEHAND_STR_BODY_BYTES - HAS_OPACITIES);
        setRef(OPACITY_SLOT, nullptr);
        return;
    }
    PERS_OBJECT *slot = viewRef(OPACITY_SLOT);
    if (isPersObjectRef(slot) && dynamic_cast<OPACITY_ARRAY *>(slot) == nullptr)
        reportError(ERR_DAMAGED_OBJECT, "A freehand stroke's opacities are not an opacity array", W_LOAD);
}

FREEHAND_STR::FREEHAND_STR(Boolean closed) : POLYSTR(newArgs())
{
    CALL_GUARD guard;
    setUp();
    if (!errorPending())
        body[analytic_body::CLOSED] = closed ? 1 : 0;
}

FREEHAND_STR::FREEHAND_STR(const ImplConstr &args) : POLYSTR(args)
{
    CALL_GUARD guard;
    if (errorPending())
        return;
    // The upgrade must precede setUp, which refuses a body or slot count below the present size.
    // 20 reference bytes / 4 - 1 gives the 4 slots.
    if (file != nullptr)
        upgradeLevel(FREEHAND_STR_TYPE, FREEHAND_STR_BODY_BYTES, FREEHAND_STR_REF_BYTES / 4 - 1);
    setUp();
}

FREEHAND_STR::FREEHAND_STR(Boolean closed, const FLOAT_POINT *points, int32_t count, const ImplConstr &args)
    : POLYSTR(closed, points, count, args)
{
    CALL_GUARD guard;
    setUp();
}

FREEHAND_STR::~FREEHAND_STR()
{
    delete finalVertices;
    finalVertices = nullptr;
    delete finalOpacities;
    finalOpacities = nullptr;
    if (isUnloading() || refCount < OPACITY_SLOT)
        return;
    OPACITY_ARRAY *opacities = viewOpacityArray();
    // The slot is emptied before the delete, so it does not point at a destroyed array.
    setRef(OPACITY_SLOT, nullptr);
    delete opacities;
}

OPACITY_ARRAY *FREEHAND_STR::viewOpacityArray() const
{
    if (refCount < OPACITY_SLOT)
        return nullptr;
    PERS_OBJECT *slot = viewRef(OPACITY_SLOT);
    return isPersObjectRef(slot) ? dynamic_cast<OPACITY_ARRAY *>(slot) : nullptr;
}

void FREEHAND_STR::setOpacityArray(OPACITY_ARRAY *opacities)
{
    if (refCount < OPACITY_SLOT)
        return;
    OPACITY_ARRAY *old = viewOpacityArray();
    // Passing the array that is already in the slot keeps it; a different one replaces and deletes
    // the old.
    if (old != opacities)
        delete old;
    setRef(OPACITY_SLOT, opacities);
    body[HAS_OPACITIES] = opacities != nullptr ? 1 : 0;
}

// The pointer leads into a vector, so it may dangle once another sample is added.
void FREEHAND_STR::viewOpacityListAt(Ordinal ord, int16_t **pressure_ptr_ptr)
{
    *pressure_ptr_ptr = ord < strokeOpacities.size() ? &strokeOpacities[ord] : nullptr;
}

void FREEHAND_STR::initForDisplay()
{
    POLYSTR::initForDisplay();
    // loadPointPath moves this index forward along the vertices, so a new display has to start it
    // at the first vertex again.
    opacityKnot = 0;
}

Boolean FREEHAND_STR::pathBeginsAtFirstKnot()
{
    // The press lays the first point (twice, as the finished stroke's
    // vertices begin); every later segment starts where the last ended.
    const size_t pressed = savedClosed ? 1 : 2;
    return strokeInProgress && strokePoints.size() > pressed ? FALSE : TRUE;
}

uint32_t FREEHAND_STR::firstPathOrdinal(int32_t spacing)
{
    if (pathBeginsAtFirstKnot())
        return 0;
    // The newest segment runs from the last sample but one to the last.
    const size_t before = strokePoints.size() - 2;
    // The sum is kept between calls: with 5 samples it covers the first 3 segments, and a sixth
    // sample adds just the fourth. It starts again from zero when the spacing differs or when
    // samples were taken back past the part already summed.
    if (spacing != slotsSpacing || slotsThrough > before) {
        slotsTaken = 0;
        slotsThrough = 0;
        slotsSpacing = spacing;
    }
    for (; slotsThrough < before; ++slotsThrough)
        slotsTaken += STRLINE::pointSlots(strokePoints[slotsThrough], strokePoints[slotsThrough + 1], spacing);
    return slotsTaken;
}

void FREEHAND_STR::loadPointPath(POINT_ARRAY *points, OPACITY_ARRAY *opacities, Boolean *is_complete_ptr)
{
    CALL_GUARD guard;
    POLYSTR::loadPointPath(points, is_complete_ptr);
    if (errorPending() || opacities == nullptr)
        return;
    OPACITY_ARRAY *stored = hasOpacities() ? viewOpacityArray() : nullptr;
    const int32_t knots = viewKnotCount();
    // The lesser of the two lengths rules: 10 vertices with 8 opacities give 7, and -1 selects
    // full opacity throughout.
    const int32_t last = stored == nullptr ? -1 : std::min(knots, stored->viewCapacity()) - 1;
    for (int32_t i = 0; i < points->viewUsedCount(); ++i) {
        int16_t value = FULL_OPACITY;
        if (last >= 0) {
            // The path runs forward along the vertices: move on while the
            // next vertex lies at least as near as the current one.
            const LONG_POINT p = points->viewPoint(i);
            if (opacityKnot > last)
                opacityKnot = last;
            // Accepting equal distances lets the walk step over coinciding vertices, such as the
            // doubled first point of an open stroke.
            while (opacityKnot < last &&
                   distanceSquared(p, viewKnot(opacityKnot + 1)) <= distanceSquared(p, viewKnot(opacityKnot)))
                ++opacityKnot;
            stored->viewValue(value, opacityKnot);
        }
        Boolean appended = FALSE;
        opacities->appendValue(value, appended);
        // A full opacity array ends the loop, and the remaining points get no entry.
        if (!appended)
            break;
    }
}
