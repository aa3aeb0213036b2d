#include "editor/session_move_ops.h"

#include "foundation/error_slots.h"
#include "foundation/pers_types.h"

namespace {
PERS_TYPE_REGISTRAR maskMoveRegistrar(MASK_MOVE_OP_TYPE, buildPersObject<MASK_MOVE_OP>);
PERS_TYPE_REGISTRAR lensSourceMoveRegistrar(LENS_SOURCE_MOVE_OP_TYPE, buildPersObject<LENS_SOURCE_MOVE_OP>);
} // namespace

SESSION_MOVE_OP::SESSION_MOVE_OP(const ImplConstr &args) : BRED_OP(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    if (viewBodyBytes() < SESSION_MOVE_OP_BODY_BYTES) {
        reportError(ERR_DAMAGED_OBJECT, "A move operation is too small for its kind",
                    "SESSION_MOVE_OP::SESSION_MOVE_OP( )");
        markBroken();
    }
}
