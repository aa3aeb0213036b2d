// The key-frame states of an operation: its copies (the same object id) in
// the two files as its own class, the operation itself standing for the
// first when it belongs to that file.  False, with nothing reported, when
// either file lacks it or the fraction is not a number; a copy of another
// class is damage (-4304 under `where`).
#pragma once

#include <cmath>

#include "foundation/error_slots.h"
#include "foundation/pers_object_file.h"

template <class OP>
bool viewKeyframeOps(OP *self, PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction, OP **first,
                     OP **second, const char *where)
{
    CALL_GUARD guard;
    const int32_t id = self->viewObjectId();
    if (from == nullptr || to == nullptr || id < 0 || !std::isfinite(fraction) || !from->isObjectPresent(id) ||
        !to->isObjectPresent(id))
        return false;
    PERS_OBJECT *a = self;
    PERS_OBJECT *b = nullptr;
    if (from != self->viewFile())
        from->viewObject(id, &a);
    if (!errorPending())
        to->viewObject(id, &b);
    if (errorPending())
        return false;
    *first = dynamic_cast<OP *>(a);
    *second = dynamic_cast<OP *>(b);
    if (*first == nullptr || *second == nullptr) {
        reportError(ERR_DAMAGED_OBJECT, "A key frame holds another kind of object", where);
        return false;
    }
    return true;
}
