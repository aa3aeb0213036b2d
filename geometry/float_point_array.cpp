/*
 * Fills, checks and copies arrays of float points kept as slots in a persistent object's body. The
 * constructors size the body in the base call, then let setUp decide whether points may be copied
 * in; the setPoints forms ask fitsCount instead. Both ways end in copyIn or setPoint, which check
 * nothing themselves. A stored array is verified by setUp rather than filled, and duplicate
 * refreshes an earlier copy or builds a new one.
 */
#include "geometry/float_point_array.h"

#include <cmath>
#include <new>

#include "foundation/byte_fields.h"
#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "geometry/point_array.h"
#include "geometry/point_list.h"

namespace {

const char WHERE_CONSTRUCTOR[] = "FLOAT_POINT_ARRAY::FLOAT_POINT_ARRAY( ImplConstr )";
const char WHERE_DUPLICATE[] = "FLOAT_POINT_ARRAY::duplicate( FLOAT_POINT_ARRAY **pda_ptr_ptr )";

PERS_OBJECT *buildFloatPointArray(const ImplConstr &args)
{
    return new (std::nothrow) FLOAT_POINT_ARRAY(args.reservedSize, args);
}

PERS_TYPE_REGISTRAR floatPointArrayRegistrar(FLOAT_POINT_ARRAY_TYPE, buildFloatPointArray);

int32_t listCount(POINT_LIST *list)
{
    uint32_t n = list != nullptr ? list->viewCount() : 0;
    // A count too large for int32_t becomes -1, so that fitsCount refuses it instead of seeing a
    // wrapped number.
    return n > uint32_t(INT32_MAX) ? -1 : int32_t(n);
}

} // namespace

FLOAT_POINT_ARRAY::FLOAT_POINT_ARRAY(int32_t member_count, const ImplConstr &args)
    : PERS_OBJECT(pointSlotsArgs(member_count, args))
{
    CALL_GUARD guard;
    setUp(member_count);
}

FLOAT_POINT_ARRAY::FLOAT_POINT_ARRAY(POINT_LIST *list, const ImplConstr &args)
    : PERS_OBJECT(pointSlotsArgs(listCount(list), args))
{
    CALL_GUARD guard;
    if (setUp(listCount(list)))
        copyIn(list);
}

// The source is read before the base is built, so it must not be null. Its used count is not
// copied.
FLOAT_POINT_ARRAY::FLOAT_POINT_ARRAY(const FLOAT_POINT_ARRAY *other, const ImplConstr &args)
    : PERS_OBJECT(pointSlotsArgs(other->memberCount, args))
{
    CALL_GUARD guard;
    if (setUp(other->memberCount))
        copyIn(other);
}

FLOAT_POINT_ARRAY::FLOAT_POINT_ARRAY(const LONG_POINT *points, int32_t count, const ImplConstr &args)
    : PERS_OBJECT(pointSlotsArgs(count, args))
{
    CALL_GUARD guard;
    if (setUp(count))
        copyIn(points, count);
}

FLOAT_POINT_ARRAY::FLOAT_POINT_ARRAY(const FLOAT_POINT *points, int32_t count, const ImplConstr &args)
    : PERS_OBJECT(pointSlotsArgs(count, args))
{
    CALL_GUARD guard;
    if (setUp(count))
        copyIn(points, count);
}

FLOAT_POINT_ARRAY::FLOAT_POINT_ARRAY(FLOAT_POINT **points, int32_t count, const ImplConstr &args)
    : PERS_OBJECT(pointSlotsArgs(count, args))
{
    CALL_GUARD guard;
    if (!setUp(count))
        return;
    for (int32_t i = 0; i < count; ++i)
        setPoint(i, *points[i]);
}

// Returns true just for a new array whose count was accepted. False means "leave the slots alone"
// and covers both an error and a stored array that loaded well, so errorPending tells the two
// apart, not this result.
bool FLOAT_POINT_ARRAY::setUp(int32_t member_count)
{
    if (errorPending())
        return false;
    bool stored = file != nullptr && objectId >= 0;
    if (!isPointSlotCount(member_count)) {
        if (stored)
            reportError(ERR_DAMAGED_OBJECT, "The stored point array is damaged", WHERE_CONSTRUCTOR);
        else
            reportError(ERR_POINT_ARRAY_COUNT, "Member Count is < 0", WHERE_CONSTRUCTOR);
        return false;
    }
    memberCount = member_count;
    if (stored) {
        // A stored array is read, never filled.
        upgradeLevel(FLOAT_POINT_ARRAY_TYPE, POINT_SLOTS_FIXED_BODY, 0);
        // The vertices are read last, because the walk over them relies on the upgraded layout and
        // on counts that have been found to agree.
        if (!errorPending() && checkStoredPointSlots(body, memberCount, WHERE_CONSTRUCTOR))
            checkStoredVertices();
        return false;
    }
    putInt32(body, POINT_SLOTS_COUNT_OFFSET, memberCount);
    return true;
}

// No shape makes a vertex that is not a number or infinite, and every
// shape that reads one would answer nonsense boxes, endless walks or
// out-of-range pixel coordinates: such a vertex is damage, in any slot.
void FLOAT_POINT_ARRAY::checkStoredVertices()
{
    for (int32_t i = 0; i < memberCount; ++i) {
        const FLOAT_POINT p = viewPoint(i);
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
            reportError(ERR_DAMAGED_OBJECT, "The stored point array is damaged", WHERE_CONSTRUCTOR);
            return;
        }
    }
}

int32_t FLOAT_POINT_ARRAY::viewUsedCount() const
{
    return getInt32(body, POINT_SLOTS_USED_OFFSET);
}

void FLOAT_POINT_ARRAY::setUsedCount(int32_t used)
{
    putInt32(body, POINT_SLOTS_USED_OFFSET, used);
}

// Shares its layout with viewPoint, so the two must change together: from the slot's start the tag
// is at 0, two filler bytes at 2, x at 4 and y at 8. Zeroing the filler keeps leftover bytes out
// of the body.
void FLOAT_POINT_ARRAY::setPoint(int32_t index, const FLOAT_POINT &point)
{
    size_t at = pointSlotOffset(index);
    putInt16(body, at, point.tag);
    putU16(body, at + 2, 0);
    putFloat(body, at + 4, point.x);
    putFloat(body, at + 8, point.y);
}

// ---------------------------------------------------------------------------
// Copying in

bool FLOAT_POINT_ARRAY::fitsCount(int32_t count, const char *where)
{
    // As many points as slots is still allowed: an array of 12 takes 12 points and refuses 13. A
    // negative count gets the same error code.
    if (count < 0 || count > memberCount) {
        reportError(ERR_POINT_ARRAY_OVERFLOW, "More points than the array has slots", where);
        return false;
    }
    return true;
}

// Loops over the source's length without checking its own, so the caller must have made sure that
// it fits: by sizing this array from the source, by fitsCount, or by comparing lengths as
// duplicate does.
void FLOAT_POINT_ARRAY::copyIn(const FLOAT_POINT_ARRAY *other)
{
    for (int32_t i = 0; i < other->memberCount; ++i)
        setPoint(i, other->viewPoint(i));
}

void FLOAT_POINT_ARRAY::copyIn(POINT_LIST *list)
{
    LL_Member member;
    Boolean found;
    int32_t i = 0;
    list->viewFirst(&member, &found);
    // The bound on i keeps the writes inside the body whatever the list yields. Members are
    // untyped and are taken to be FLOAT_POINT.
    while (found && i < memberCount) {
        setPoint(i++, *static_cast<const FLOAT_POINT *>(member));
        list->viewNext(&member, &found);
    }
}

void FLOAT_POINT_ARRAY::copyIn(const LONG_POINT *points, int32_t count)
{
    // A float holds whole numbers exactly just up to 16777216, so a coordinate of 16777217 becomes
    // 16777216.
    for (int32_t i = 0; i < count; ++i)
        setPoint(i, FLOAT_POINT(points[i]));
}

void FLOAT_POINT_ARRAY::copyIn(const FLOAT_POINT *points, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        setPoint(i, points[i]);
}

void FLOAT_POINT_ARRAY::setPoints(POINT_LIST *list)
{
    CALL_GUARD guard;
    if (fitsCount(listCount(list), "FLOAT_POINT_ARRAY::setPoints( POINT_LIST * )"))
        copyIn(list);
}

void FLOAT_POINT_ARRAY::setPoints(const FLOAT_POINT_ARRAY *other)
{
    CALL_GUARD guard;
    if (fitsCount(other->memberCount, "FLOAT_POINT_ARRAY::setPoints( const FLOAT_POINT_ARRAY * )"))
        copyIn(other);
}

void FLOAT_POINT_ARRAY::setPoints(const FLOAT_POINT *points, int32_t count)
{
    CALL_GUARD guard;
    if (fitsCount(count, "FLOAT_POINT_ARRAY::setPoints( const FLOAT_POINT *, long count )"))
        copyIn(points, count);
}

void FLOAT_POINT_ARRAY::setPoints(const LONG_POINT *points, int32_t count)
{
    CALL_GUARD guard;
    if (fitsCount(count, "FLOAT_POINT_ARRAY::setPoints( const LONG_POINT *, long count )"))
        copyIn(points, count);
}

// ---------------------------------------------------------------------------
// Duplication

void FLOAT_POINT_ARRAY::duplicate(FLOAT_POINT_ARRAY **pda_ptr_ptr, OP_RASTER_MGR *op_raster_mgr, Boolean *is_new)
{
    CALL_GUARD guard;
    PERS_OBJECT *earlier = nullptr;
    if (viewEarlierCopy(objectId, op_raster_mgr, &earlier, WHERE_DUPLICATE)) {
        FLOAT_POINT_ARRAY *copy = dynamic_cast<FLOAT_POINT_ARRAY *>(earlier);
        // The capacity of an array is fixed: an earlier copy of another
        // length is not a copy of this array.
        if (copy == nullptr || copy->memberCount != memberCount) {
            reportError(ERR_DAMAGED_OBJECT, "The stored object is damaged", WHERE_DUPLICATE);
            // On this and the later error returns the caller's pointer and *is_new keep the values
            // they had.
            return;
        }
        copy->setOwnOpRasterMgr(op_raster_mgr);
        // copyIn writes slots alone, so the used count is carried over separately.
        copy->setUsedCount(viewUsedCount());
        copy->copyIn(this);
        *is_new = FALSE;
        *pda_ptr_ptr = copy;
        return;
    }
    // No earlier copy and a failed lookup both arrive here, and a new copy may be made in the
    // first case alone.
    if (errorPending())
        return;

    FLOAT_POINT_ARRAY *copy = checkedNew<FLOAT_POINT_ARRAY>(WHERE_DUPLICATE, this, newArgs());
    if (copy == nullptr)
        return;
    copy->setOwnOpRasterMgr(op_raster_mgr);
    // The copy is entered under this array's objectId, which lets a later duplicate in the same
    // pass find it.
    if (!addNewCopyToEntityTable(objectId, copy))
        return;
    *is_new = TRUE;
    *pda_ptr_ptr = copy;
}
