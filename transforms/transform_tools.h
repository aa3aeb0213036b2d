// What the transform tools share: their copies through the raster
// manager, their whole-degree angles, and the start-up step that installs
// their prototype rows and the lens-source target.
#pragma once

#include <cstdint>
#include <functional>
#include <new>

#include "foundation/error_slots.h"
#include "foundation/pers_object.h"
#include "geometry/float_point.h"

class BRED_OP;
class OP_RASTER_MGR;

// A copy of class OP of `self`: within a duplication pass the copy made
// earlier is reused, filled again by `fill` (an animation's key frames hold
// the same op with other settings); otherwise a new OP (OP::newArgs()) is
// made, filled by `fill` and entered in the pass's table.  A new copy that
// fails is deleted and the error stays pending.
template <class OP, class SELF>
void duplicateTransformOp(SELF *self, OP_RASTER_MGR *mgr, BRED_OP **copy_ptr, Boolean *is_new_ptr, const char *where,
                          const std::function<void(OP *)> &fill)
{
    CALL_GUARD guard;
    const int32_t id = self->viewObjectId();
    PERS_OBJECT *earlier = nullptr;
    if (PERS_OBJECT::entityTableExists() && PERS_OBJECT::viewEarlierCopy(id, mgr, &earlier, where)) {
        OP *copy = dynamic_cast<OP *>(earlier);
        if (copy == nullptr) {
            reportError(ERR_DAMAGED_OBJECT, "A copy of another kind is registered for the operation", where);
            return;
        }
        fill(copy);
        if (errorPending())
            return;
        if (is_new_ptr != nullptr)
            *is_new_ptr = FALSE;
        *copy_ptr = copy;
        return;
    }
    if (errorPending())
        return;
    OP *copy = new (std::nothrow) OP(OP::newArgs());
    if (copy == nullptr) {
        reportOutOfMemory(where);
        return;
    }
    fill(copy);
    if (!errorPending() && PERS_OBJECT::entityTableExists())
        PERS_OBJECT::addToEntityTable(id, copy);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete copy;
        return;
    }
    if (is_new_ptr != nullptr)
        *is_new_ptr = TRUE;
    *copy_ptr = copy;
}

constexpr double TRANSFORM_DEGREES_TO_RADIANS = 3.141592653589793 * 0.005555555555555556;

// The angle at the centre from q to p in radians.
float transformAngleBetween(const FLOAT_POINT &centre, const FLOAT_POINT &p, const FLOAT_POINT &q);
// Radians to whole degrees: trunc(angle in degrees + 0.5), so -0.7 gives 0.
int32_t transformWholeDegrees(float radians);
// Whole degrees (0 to 359) snapped to the nearest multiple of 45, halves
// going up.
int32_t transformSnap45(int32_t degrees);

// The prototype rows of the transform tools and the lens-source target.
void installTransformToolRows();
