/*
 * Sorts what the caller points at into a graphic and an operation before SKIP_OP sees it; a
 * mismatch is only remembered in badTarget, and performOn later reports it instead of running.
 */
#include "editor/op_list_command_op.h"

#include "foundation/error_slots.h"
#include "picture/objects/graphic.h"
#include "picture/op_bases/bred_op.h"

void OP_LIST_COMMAND_OP::setTarget(INT_OBJECT *object, INT_OBJECT *subObject, Boolean skip_it)
{
    badTarget = FALSE;
    if (object == nullptr) {
        SKIP_OP::setTarget(nullptr, nullptr, skip_it);
        SKIP_OP::setOpList(nullptr, skip_it);
        return;
    }
    // A lone operation moves to the sub-object, and the object behind its viewRef1 takes its place
    // as the graphic to check.
    if (object->isOp() && subObject == nullptr) {
        subObject = object;
        object = object->viewRef1();
    }
    auto *graphic = dynamic_cast<GRAPHIC *>(object);
    auto *op = dynamic_cast<BRED_OP *>(subObject);
    // A null sub-object passes; a non-null one that fails the cast does not.
    badTarget = graphic == nullptr || (subObject != nullptr && op == nullptr) ? TRUE : FALSE;
    SKIP_OP::setTarget(graphic, op, skip_it);
}

void OP_LIST_COMMAND_OP::setTargetList(PERS_LINKED_LIST *list, Boolean skip_it)
{
    badTarget = FALSE;
    SKIP_OP::setTarget(nullptr, nullptr, skip_it);
    SKIP_OP::setOpList(list, skip_it);
}

void OP_LIST_COMMAND_OP::performOn(BRED *editor)
{
    if (badTarget) {
        reportInvalidInvocation("OP_LIST_COMMAND_OP::performOn( BRED * )");
        return;
    }
    SKIP_OP::performOn(editor);
}
