// Damage notes, the floating point, suspension of redraw and the
// operations selected in a picture.
//
// While redraw is suspended an operation that changed pixels only grows the
// pending box of the current operation layer; resuming redraws the union of
// what was collected.  The floating point is a graphic-list ordinal kept in
// the root: while the root's floating flag is set, replay restarts there
// over the pixels the work store already holds.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/sm_file.h"
#include "picture/box_union.h"
#include "picture/bred_op.h"
#include "picture/picture.h"
#include "picture/picture_root.h"

namespace {

// Root body bytes of the floating state.
constexpr size_t ROOT_FLOATING_FLAG = 98;

} // namespace

// ---------------------------------------------------------------------------
// Damage notes

void PICTURE::noteLayerDamage(const BBOX &box)
{
    uniteBox(layer_damage_bbox, box);
}

// ---------------------------------------------------------------------------
// The floating point

void PICTURE::clearFloatingFlag()
{
    CALL_GUARD guard;
    if (is_suspended || !isAcquired())
        return;
    PERS_OBJECT *object = nullptr;
    viewRoot(&object);
    PICTURE_ROOT *root = dynamic_cast<PICTURE_ROOT *>(object);
    if (errorPending() || root == nullptr || root->viewBody()[ROOT_FLOATING_FLAG] == 0)
        return;
    putInt32(root->viewBody(), PICTURE_ROOT_FLOATING_POSITION, 0);
    root->viewBody()[ROOT_FLOATING_FLAG] = 0;
}

void PICTURE::isFloating(Boolean *result_ptr)
{
    CALL_GUARD guard;
    *result_ptr = FALSE;
    PICTURE_ROOT *root = nullptr;
    viewPictureRoot(&root);
    if (!errorPending())
        *result_ptr = root->viewBody()[ROOT_FLOATING_FLAG] != 0 ? TRUE : FALSE;
}

void PICTURE::isAfterFloatingPoint(int32_t ordinal, Boolean *result_ptr)
{
    CALL_GUARD guard;
    *result_ptr = FALSE;
    PICTURE_ROOT *root = nullptr;
    viewPictureRoot(&root);
    if (!errorPending())
        *result_ptr = ordinal >= getInt32(root->viewBody(), PICTURE_ROOT_FLOATING_POSITION) ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------
// Suspension of redraw

void PICTURE::suspendUpdate()
{
    CALL_GUARD guard;
    clearFloatingFlag();
    if (errorPending())
        return;
    softCommit();
    if (errorPending())
        return;
    layer_damage_bbox = BBOX();
    is_suspended = TRUE;
}

void PICTURE::resumeUpdate(int32_t, const char *, Boolean keep_level)
{
    CALL_GUARD guard;
    is_suspended = FALSE;
    deselectAllOps(TRUE);
    BBOX resume_box;
    Boolean modified = FALSE;
    if (!errorPending() && store != nullptr && store->isOpen())
        store->isModified(&modified);
    if (!errorPending() && modified)
        resume_box = layer_damage_bbox;
    layer_damage_bbox = BBOX();
    suspended_damage_bbox = BBOX();
    damage_bbox = resume_box;
    if (!errorPending() && !keep_level)
        merge();
    if (errorPending() && keep_level) {
        NESTED_LEVEL cleanup;
        softRollback();
    }
}

// ---------------------------------------------------------------------------
// Operation selection

BRED_OP *PICTURE::viewSelectedOp(int32_t ordinal) const
{
    return ordinal >= 0 && ordinal < int32_t(selected_ops.size()) ? selected_ops[size_t(ordinal)] : nullptr;
}

void PICTURE::selectOp(BRED_OP *op)
{
    if (op == nullptr)
        return;
    selected_ops.push_back(op);
    op->setSelectionMark(1);
}

void PICTURE::deselectOp(BRED_OP *op)
{
    auto at = std::find(selected_ops.begin(), selected_ops.end(), op);
    if (at == selected_ops.end())
        return;
    selected_ops.erase(at);
    op->setSelectionMark(0);
}

void PICTURE::deselectAllOps(Boolean)
{
    for (BRED_OP *op : selected_ops)
        op->setSelectionMark(0);
    selected_ops.clear();
}

void PICTURE::remarkSelectedOps()
{
    for (BRED_OP *op : selected_ops)
        op->setSelectionMark(1);
}
