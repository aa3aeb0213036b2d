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
#include <memory>
#include <new>
#include <vector>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/session_services.h"
#include "foundation/sm_file.h"
#include "picture/objects/box_union.h"
#include "picture/op_bases/bred_op.h"
#include "picture/objects/op_layer.h"
#include "picture/render_layers/rband_layer.h"
#include "picture/picture/picture.h"
#include "picture/objects/picture_root.h"
#include "picture/render_layers/progress_step.h"

namespace {

// Root body bytes of the floating state.
constexpr size_t ROOT_FLOATING_FLAG = 98;

} // namespace

// ---------------------------------------------------------------------------
// Damage notes

void PICTURE::noteLayerDamage(const BBOX &box)
{
    CALL_GUARD guard;
    OP_LAYER *layer = nullptr;
    ::viewCurrOpLayer(this, &layer);
    if (!errorPending() && layer != nullptr)
        layer->notePendingDamage(box);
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
    forEachOpLayer([](OP_LAYER *layer) {
        layer->clearPendingDamage();
        layer->clearReplayBoxes();
        return true;
    });
    if (errorPending())
        return;
    is_suspended = TRUE;
    // Graphics noted in an earlier suspension (one a close ended) are not
    // pending in this one, as its layers' pending boxes are not.
    forgetPendingGraphics();
    if (errorPending())
        return;
    if (SESSION_SERVICES *session = SESSION_SERVICES::current())
        session->broadcastChange(CHANGE_SUSPENSION);
}

void PICTURE::resumeUpdate(int32_t title_id, const char *text, Boolean keep_level)
{
    CALL_GUARD guard;
    // The caller's text may go before the progress display is done with
    // it: the display shows a copy of all of it.
    const size_t length = text != nullptr ? std::strlen(text) : 0;
    std::unique_ptr<char[]> title_text(new (std::nothrow) char[length + 1]);
    if (title_text == nullptr) {
        reportOutOfMemory("PICTURE::resumeUpdate( Boolean, Str255, Boolean )");
        return;
    }
    if (length > 0)
        std::memcpy(title_text.get(), text, length);
    title_text[length] = 0;
    is_suspended = FALSE;
    deselectAllOps(TRUE);
    BBOX resume_box;
    Boolean modified = FALSE;
    // The pending boxes are in the op layers' bodies: written first, they
    // count as the changes they are.
    if (!errorPending() && store != nullptr && store->isOpen())
        flush();
    if (!errorPending() && store != nullptr && store->isOpen())
        store->isModified(&modified);
    if (!errorPending() && modified)
        replayPendingLayers(&resume_box, title_id, title_text.get());
    if (!errorPending())
        updateDisplay(resume_box, FALSE);
    if (!errorPending())
        forgetPendingGraphics();
    if (!errorPending() && rband_layer != nullptr)
        rband_layer->removeAllShapes(2);
    suspended_damage_bbox = BBOX();
    if (!errorPending())
        if (SESSION_SERVICES *session = SESSION_SERVICES::current())
            session->broadcastChange(CHANGE_SUSPENSION);
    if (!errorPending() && !keep_level)
        merge();
    if (errorPending() && keep_level) {
        NESTED_LEVEL cleanup;
        softRollback();
    }
}

// Replays the op layers from the first to the last whose pending box is
// not empty, under a progress display of the title and text, and hands
// back the union of their pending boxes.
void PICTURE::replayPendingLayers(BBOX *resume_ptr, int32_t title_id, const char *text)
{
    CALL_GUARD guard;
    *resume_ptr = BBOX();
    std::vector<OP_LAYER *> all;
    int32_t first = -1, last = -1;
    forEachOpLayer([&](OP_LAYER *layer) {
        BBOX pending;
        layer->viewPendingDamageBBox(pending);
        if (!pending.isEmpty()) {
            if (first < 0)
                first = int32_t(all.size());
            last = int32_t(all.size());
        }
        all.push_back(layer);
        return true;
    });
    if (errorPending())
        return;
    if (first < 0)
        return;
    if (first_dirty_layer > first)
        first_dirty_layer = first;
    SESSION_SERVICES *session = SESSION_SERVICES::current();
    if (session != nullptr)
        session->beginProgress(title_id, text);
    {
        PROGRESS_STEP step;
        PROGRESS_STEP::report(0.5f);
        for (int32_t i = first; i <= last && !errorPending(); ++i) {
            if (first_dirty_layer < i)
                all[size_t(i)]->resetReplayBoxes(this);
            BBOX pending;
            all[size_t(i)]->viewPendingDamageBBox(pending);
            uniteBox(*resume_ptr, pending);
            if (!errorPending())
                all[size_t(i)]->updateMasks();
        }
        first_dirty_layer = first;
        for (int32_t i = first; i <= last && !errorPending(); ++i)
            all[size_t(i)]->replayOn(this);
        PROGRESS_STEP::report(1.0f);
    }
    // Every progress begun here is closed, also after a failure.
    NESTED_LEVEL cleanup;
    if (session != nullptr)
        session->closeProgress();
}

// ---------------------------------------------------------------------------
// Operation selection

BRED_OP *PICTURE::viewSelectedOp(int32_t ordinal) const
{
    return ordinal >= 0 && ordinal < int32_t(selected_ops.size()) ? selected_ops[size_t(ordinal)] : nullptr;
}

void PICTURE::selectOp(BRED_OP *op)
{
    CALL_GUARD guard;
    if (op == nullptr)
        return;
    GEOM_COMP *shape = nullptr;
    op->viewShape(&shape);
    if (shape != nullptr && rband_layer != nullptr)
        rband_layer->addShape(shape, 1, TRUE);
    selected_ops.push_back(op);
    op->setSelectionMark(1);
}

// Clears the operation's mark and takes its outline off the display.
void PICTURE::_deselectOp(BRED_OP *op)
{
    CALL_GUARD guard;
    op->setSelectionMark(0);
    GEOM_COMP *shape = nullptr;
    op->viewShape(&shape);
    if (shape != nullptr && rband_layer != nullptr)
        rband_layer->removeShape(shape, 1);
}

void PICTURE::deselectOp(BRED_OP *op)
{
    CALL_GUARD guard;
    auto at = std::find(selected_ops.begin(), selected_ops.end(), op);
    if (at == selected_ops.end())
        return;
    selected_ops.erase(at);
    _deselectOp(op);
}

void PICTURE::deselectAllOps(Boolean)
{
    CALL_GUARD guard;
    for (BRED_OP *op : selected_ops)
        _deselectOp(op);
    selected_ops.clear();
}

void PICTURE::remarkSelectedOps()
{
    for (BRED_OP *op : selected_ops)
        op->setSelectionMark(1);
}
