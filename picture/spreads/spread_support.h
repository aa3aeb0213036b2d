// What the geometric spreads and the opacity spreads share in copying and
// in reading key frames.
#pragma once

#include <cmath>

#include "foundation/error_slots.h"
#include "foundation/pers_object.h"
#include "foundation/pers_object_file.h"

// The copy a duplicate fills: in a copy run the one made earlier (of the
// same persistent type, else damage), otherwise a new one from `make` (null:
// out of memory under `where`), entered in the run's table.  `fill` copies
// into it; a failure deletes only a copy made here.  Null after a failure,
// with the error pending.
template <typename BASE, typename MAKE, typename FILL>
BASE *duplicateSpreadObject(PERS_OBJECT &self, MAKE make, OP_RASTER_MGR *mgr, Boolean *is_new_ptr, const char *where,
                            FILL fill)
{
    BASE *copy = nullptr;
    bool made_here = false;
    PERS_OBJECT *earlier = nullptr;
    if (PERS_OBJECT::viewEarlierCopy(self.viewObjectId(), mgr, &earlier, where)) {
        copy = dynamic_cast<BASE *>(earlier);
        if (copy == nullptr || copy->viewType() != self.viewType()) {
            reportError(ERR_DAMAGED_OBJECT, "The copy of a spread is another kind of object", where);
            return nullptr;
        }
    } else if (!errorPending()) {
        copy = make();
        made_here = true;
        if (copy == nullptr) {
            reportOutOfMemory(where);
            return nullptr;
        }
        if (!errorPending() && PERS_OBJECT::entityTableExists())
            PERS_OBJECT::addToEntityTable(self.viewObjectId(), copy);
    }
    if (!errorPending()) {
        copy->setOwnOpRasterMgr(mgr);
        fill(copy);
    }
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        if (made_here) delete copy;
        return nullptr;
    }
    if (is_new_ptr != nullptr) *is_new_ptr = made_here ? TRUE : FALSE;
    return copy;
}

// The versions of an object in two key frames: itself where its own file is
// one of them, else the object loaded from the frame.  False when either
// frame does not hold it, when the frames are one file, or after an error
// (pending; another kind in a frame is damage).
template <typename BASE>
bool viewKeyFrameVersions(BASE &self, PERS_OBJECT_FILE *first, PERS_OBJECT_FILE *second, float t, BASE **a_ptr,
                          BASE **b_ptr, const char *where)
{
    const int32_t id = self.viewObjectId();
    if (first == nullptr || second == nullptr || first == second || id < 0 || !std::isfinite(t)) return false;
    if (!first->isObjectPresent(id) || !second->isObjectPresent(id) || errorPending()) return false;
    PERS_OBJECT *versions[2] = {nullptr, nullptr};
    PERS_OBJECT_FILE *frames[2] = {first, second};
    for (int k = 0; k < 2; ++k) {
        if (frames[k] == self.viewFile())
            versions[k] = &self;
        else
            frames[k]->viewObject(id, &versions[k]);
        if (errorPending()) return false;
    }
    *a_ptr = dynamic_cast<BASE *>(versions[0]);
    *b_ptr = dynamic_cast<BASE *>(versions[1]);
    if (*a_ptr == nullptr || *b_ptr == nullptr || (*a_ptr)->viewType() != self.viewType() ||
        (*b_ptr)->viewType() != self.viewType()) {
        reportError(ERR_DAMAGED_OBJECT, "A key frame holds another kind of object", where);
        return false;
    }
    return true;
}
