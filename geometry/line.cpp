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
