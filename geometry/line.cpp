/*
 * Appends copies of points to an array, numbering each in its tag from a running counter or a
 * given slot.
 */
#include "geometry/line.h"

#include "geometry/point_array.h"
#include "kernels/float_guard.h"

Boolean appendNumbered(POINT_ARRAY *array, const LONG_POINT &point, int16_t &tag)
{
    LONG_POINT numbered = point;
    numbered.tag = tag;
    Boolean ok = FALSE;
    array->append(numbered, ok);
    if (ok)
        tag = int16_t(tag + 1);
    return ok;
}

Boolean appendAtSlot(POINT_ARRAY *array, const LONG_POINT &point, uint32_t slot)
{
    LONG_POINT numbered = point;
    // Slot 65537 keeps only its low 16 bits and becomes 1.
    numbered.tag = int16_t(uint16_t(slot));
    Boolean ok = FALSE;
    array->append(numbered, ok);
    return ok;
}
