// The duplicate of a shape kind: while a duplication pass is under way a
// shape reached twice is copied once (the earlier copy is refreshed and
// handed out again); otherwise a new object of the kind is made.  Either
// way the source's copyTo fills it.  A copy made here is deleted again on
// an error, and nothing is handed out.
#pragma once

#include <new>

#include "foundation/error_slots.h"
#include "foundation/pers_object.h"
#include "geometry/geom_comp.h"

template <class KIND, class MAKE>
void duplicateShape(GEOM_COMP *source, GEOM_COMP **copy_ptr, const char *where, MAKE make)
{
    CALL_GUARD guard;
    PERS_OBJECT *earlier = nullptr;
    if (PERS_OBJECT::viewEarlierCopy(source->viewObjectId(), nullptr, &earlier, where)) {
        KIND *copy = dynamic_cast<KIND *>(earlier);
        if (copy == nullptr) {
            reportError(ERR_DAMAGED_OBJECT, "The stored object is damaged", where);
            return;
        }
        source->copyTo(copy);
        if (!errorPending()) *copy_ptr = copy;
        return;
    }
    if (errorPending()) return;
    KIND *copy = make();
    if (copy == nullptr) {
        reportOutOfMemory(where);
        return;
    }
    if (!errorPending() && PERS_OBJECT::entityTableExists()) PERS_OBJECT::addToEntityTable(source->viewObjectId(), copy);
    if (!errorPending()) source->copyTo(copy);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete copy;
        return;
    }
    *copy_ptr = copy;
}
