/*
 * Keeps points and their used count directly in the object's body bytes, so filling the array also
 * updates what is stored. The constructor fixes the capacity and either checks a loaded body or
 * writes the count into a new one; append then fills slots in order until it refuses, and empty
 * rewinds for the next batch.
 */
#include "geometry/point_array.h"

#include <new>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"

namespace {

const char WHERE_POINT_ARRAY_CONSTRUCTOR[] = "POINT_ARRAY::POINT_ARRAY( long member_count, ImplConstr )";

PERS_OBJECT *buildPointArray(const ImplConstr &args)
{
    return new (std::nothrow) POINT_ARRAY(args.reservedSize, args);
}

PERS_TYPE_REGISTRAR pointArrayRegistrar(POINT_ARRAY_TYPE, buildPointArray);

} // namespace

POINT_ARRAY::POINT_ARRAY(int32_t member_count, const ImplConstr &args)
    : PERS_OBJECT(pointSlotsArgs(member_count, args))
{
    CALL_GUARD guard;
    if (errorPending())
        return;
    bool stored = file != nullptr && objectId >= 0;
    if (member_count < 1 || !isPointSlotCount(member_count)) {
        if (stored)
            reportError(ERR_DAMAGED_OBJECT, "The stored point array is damaged", WHERE_POINT_ARRAY_CONSTRUCTOR);
        else
            reportError(ERR_POINT_ARRAY_COUNT, "Member Count is < 1", WHERE_POINT_ARRAY_CONSTRUCTOR);
        return;
    }
    memberCount = member_count;
    if (stored) {
        upgradeLevel(POINT_ARRAY_TYPE, POINT_SLOTS_FIXED_BODY, 0);
        checkStoredPointSlots(body, memberCount, WHERE_POINT_ARRAY_CONSTRUCTOR);
        return;
    }
    putInt32(body, POINT_SLOTS_COUNT_OFFSET, memberCount);
}

int32_t POINT_ARRAY::viewUsedCount() const
{
    return getInt32(body, POINT_SLOTS_USED_OFFSET);
}

int32_t POINT_ARRAY::append(const LONG_POINT &point, Boolean &ok)
{
    int32_t used = viewUsedCount();
    // A negative used count is refused like a full array. With 4 slots and 3 used, the point goes
    // to slot 3 and the count becomes 4; the next call returns -1.
    if (used < 0 || used >= memberCount) {
        ok = FALSE;
        return -1;
    }
    setPoint(used, point);
    putInt32(body, POINT_SLOTS_USED_OFFSET, used + 1);
    ok = TRUE;
    return used;
}

void POINT_ARRAY::empty()
{
    // The old points stay in their slots until they are overwritten.
    putInt32(body, POINT_SLOTS_USED_OFFSET, 0);
    counter = 0;
}

LONG_POINT POINT_ARRAY::viewPoint(int32_t index) const
{
    size_t at = pointSlotOffset(index);
    LONG_POINT p(getInt32(body, at + 4), getInt32(body, at + 8));
    p.tag = getInt16(body, at);
    return p;
}

// Does not touch the used count. The two bytes between the 16-bit tag and x are zeroed so that
// they hold no leftovers.
void POINT_ARRAY::setPoint(int32_t index, const LONG_POINT &point)
{
    size_t at = pointSlotOffset(index);
    putInt16(body, at, point.tag);
    putU16(body, at + 2, 0);
    putInt32(body, at + 4, point.x);
    putInt32(body, at + 8, point.y);
}
