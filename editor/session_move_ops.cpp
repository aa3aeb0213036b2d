#include "editor/session_move_ops.h"

#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "shapesets/shape_list.h"

namespace {
PERS_TYPE_REGISTRAR maskMoveRegistrar(MASK_MOVE_OP_TYPE, buildPersObject<MASK_MOVE_OP>);
PERS_TYPE_REGISTRAR lensSourceMoveRegistrar(LENS_SOURCE_MOVE_OP_TYPE, buildPersObject<LENS_SOURCE_MOVE_OP>);
} // namespace

void SESSION_MOVE_OP::viewShapeList(SHAPE_LIST **list_ptr) const
{
    *list_ptr = nullptr;
    PERS_OBJECT *object = viewRef(1);
    if (!isPersObjectRef(object))
        return;
    *list_ptr = dynamic_cast<SHAPE_LIST *>(object);
    if (*list_ptr == nullptr)
        reportError(ERR_DAMAGED_OBJECT, "A move operation holds an object of another kind",
                    "SESSION_MOVE_OP::viewShapeList( )");
}

void SESSION_MOVE_OP::setShapeList(SHAPE_LIST *list) { setRef(1, list); }
