/*
 * Prepares the persistent arguments for an array of slots and checks a stored body's two counts
 * against its header.
 */
#include "geometry/point_slots.h"

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"

bool isPointSlotCount(int32_t count)
{
    // The limit is divided instead of the count being multiplied, so a huge count cannot overflow
    // int32 before it is refused.
    return count >= 0 && count <= (MAX_PERS_BODY_BYTES - POINT_SLOTS_FIXED_BODY) / POINT_SLOT_BYTES;
}

ImplConstr pointSlotsArgs(int32_t count, const ImplConstr &args)
{
    ImplConstr out = args;
    out.reservedSize = count;
    out.tag = int16_t(POINT_SLOT_BYTES);
    if (isPointSlotCount(count))
        out.bodyBytes = args.bodyBytes + POINT_SLOT_BYTES * count;
    return out;
}

bool checkStoredPointSlots(const unsigned char *body, int32_t count, const char *where)
{
    int32_t used = getInt32(body, POINT_SLOTS_USED_OFFSET);
    int32_t members = getInt32(body, POINT_SLOTS_COUNT_OFFSET);
    if (members != count || used < 0 || used > members) {
        reportError(ERR_DAMAGED_OBJECT, "The stored point array is damaged", where);
        return false;
    }
    return true;
}
