// The duplicate pattern of the painting operations, for a copy of class OP
// made from `self` for another picture's raster manager: within a group
// duplication (the entity table) the copy already made for `self` is
// reused; otherwise a new OP is made and, once filled, entered in the
// table.  A new copy (or any copy when the caller asks no `is_new`) is
// marked as recorded; the copy is filled by `self`'s `_copyTo`.  A new
// copy that fails is deleted, with what was duplicated into it, and the
// first error stays pending; the out pointer is then left as it was.
#pragma once

#include <new>

#include "foundation/error_slots.h"
#include "paint/graphist_gi_op.h"

template <class OP>
void duplicatePaintingOp(GRAPHIST_GI_OP *self, OP_RASTER_MGR *mgr, BRED_OP **copy_ptr, Boolean *is_new_ptr,
                         const char *where)
{
    CALL_GUARD guard;
    OP *copy = nullptr;
    bool made = false;
    PERS_OBJECT *earlier = nullptr;
    const int32_t id = self->viewObjectId();
    if (PERS_OBJECT::entityTableExists() && PERS_OBJECT::viewEarlierCopy(id, mgr, &earlier, where)) {
        copy = dynamic_cast<OP *>(earlier);
        if (copy == nullptr) {
            reportError(ERR_DAMAGED_OBJECT, "A copy of another kind is registered for the operation", where);
            return;
        }
    } else if (!errorPending()) {
        copy = new (std::nothrow) OP(OP::newArgs());
        if (copy == nullptr) {
            reportOutOfMemory(where);
            return;
        }
        made = true;
    }
    if (!errorPending()) {
        if (is_new_ptr != nullptr) *is_new_ptr = made ? TRUE : FALSE;
        copy->setOwnOpRasterMgr(mgr);
        if (made || is_new_ptr == nullptr) copy->setRecorded(TRUE);
        self->setOpRasterMgr(mgr);
        self->_copyTo(copy);
    }
    if (!errorPending() && made && PERS_OBJECT::entityTableExists()) PERS_OBJECT::addToEntityTable(id, copy);
    if (errorPending()) {
        if (made) {
            NESTED_LEVEL cleanup;
            delete copy;
        }
        return;
    }
    *copy_ptr = copy;
}
