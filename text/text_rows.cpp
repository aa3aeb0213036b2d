/*
 * Gives the prototype table one maker per text operation, both from a single template that answers
 * null when allocation fails.
 */
#include "text/text_rows.h"

#include <new>

#include "editor/op_prototypes.h"
#include "text/define_text_op.h"
#include "text/text_op.h"

namespace {

template <class OP>
PERS_OBJECT *makeTextRow()
{
    return new (std::nothrow) OP();
}

} // namespace

void installTextRows()
{
    OP_PROTOTYPES::setMaker(PROTO_DEFINE_TEXT, makeTextRow<DEFINE_TEXT_OP>);
    OP_PROTOTYPES::setMaker(PROTO_MODIFY_TEXT, makeTextRow<MODIFY_TEXT_OP>);
}
