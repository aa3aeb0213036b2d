/*
 * Goes from editor to picture to store and runs the picture's redo only when the store reports a
 * level to redo.
 */
#include "tools/redo_op.h"

#include "editor/bred.h"
#include "foundation/error_slots.h"
#include "foundation/sm_file.h"
#include "picture/picture/picture.h"

namespace {
// One reference slot: 4 bytes of count and one slot.
constexpr int32_t REDO_OP_REF_BYTES = 8;
} // namespace

REDO_OP::REDO_OP() : BRED_OP(newPersArgs(0, BRED_OP_BODY_END, REDO_OP_REF_BYTES)) {}

REDO_OP::~REDO_OP() = default;

void REDO_OP::performOn(BRED *editor)
{
    CALL_GUARD guard;
    // A null editor or picture ends in a null store, so the single test below covers each missing
    // link.
    PICTURE *picture = editor != nullptr ? editor->viewPicture() : nullptr;
    SM_FILE *store = picture != nullptr ? picture->viewStore() : nullptr;
    if (store == nullptr || !store->canRedo()) return;
    picture->redo(nullptr);
}
