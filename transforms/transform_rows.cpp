/*
 * Registers the maker of the LOW_RES_CLIP_OP prototype row, then has installLowResRevealRow add
 * its own.
 */
#include "transforms/transform_rows.h"

#include <new>

#include "editor/op_prototypes.h"
#include "transforms/low_res_clip_op.h"
#include "transforms/low_res_reveal_op.h"

namespace {

PERS_OBJECT *makeLowResClipRow() { return new (std::nothrow) LOW_RES_CLIP_OP(); }

} // namespace

void installTransformRows()
{
    OP_PROTOTYPES::setMaker(LOW_RES_CLIP_OP_PROTO_ROW, makeLowResClipRow);
    installLowResRevealRow();
}
