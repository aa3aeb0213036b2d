#include "text/define_text_op.h"

#include <new>

#include "editor/bred.h"
#include "editor/op_prototypes.h"
#include "editor/session.h"
#include "foundation/error_slots.h"
#include "geometry/geom_comp.h"
#include "geometry/shape_events.h"
#include "picture/objects/lens.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"
#include "picture/render_layers/rband_layer.h"
#include "picture/render_layers/region_layer.h"

namespace {

const char W_DEFINE_TEXT_PERFORM[] = "DEFINE_TEXT_OP::performOn( BRED *curr_bred_ptr )";
constexpr int16_t DEFINE_TEXT_KEY_SHIFT = 16;
constexpr int16_t DEFINE_TEXT_KEY_SHIFT_ALT = -1;
constexpr int32_t DEFINE_TEXT_PROGRESS_TITLE = 1;
constexpr int32_t DEFINE_TEXT_BAND_ORDINAL = 1;

// What the selection holds, as the text tool sees it: several lenses
// without a group count as lenses, as they do for the other text
// operations; any group makes it a selection of groups.
enum class TEXT_TOOL_SELECTION { NOTHING, REGION, LENSES, GROUPS, RTOPS };

TEXT_TOOL_SELECTION selectionKind(SELECTION *selection)
{
    const int32_t mode = selection != nullptr ? selection->viewMode() : SELECTION_NONE;
    switch (mode) {
    case SELECTION_REGION: return TEXT_TOOL_SELECTION::REGION;
    case SELECTION_LENS: return TEXT_TOOL_SELECTION::LENSES;
    case SELECTION_GROUP: return TEXT_TOOL_SELECTION::GROUPS;
    case SELECTION_SEVERAL:
        return selection->viewGroupList().viewCount() > 0 ? TEXT_TOOL_SELECTION::GROUPS
                                                          : TEXT_TOOL_SELECTION::LENSES;
    case SELECTION_RTOPS: return TEXT_TOOL_SELECTION::RTOPS;
    default: return TEXT_TOOL_SELECTION::NOTHING;
    }
}

// The events the modify-text operation ends at once end this one the same
// way: through its prototype when it is built.
template <class EVENT>
void endAsModifyText(BRED_OP *self, EVENT &event, Boolean *is_op_completed_ptr)
{
    BRED_OP *modify = self->viewAltOp();
    if (modify != nullptr && modify != self)
        modify->handleEvent(event, is_op_completed_ptr);
    else
        *is_op_completed_ptr = TRUE;
}

} // namespace

BRED_OP *DEFINE_TEXT_OP::viewAltOp()
{
    BRED_OP *modify = OP_PROTOTYPES::viewOp(PROTO_MODIFY_TEXT);
    return modify != nullptr ? modify : this;
}

void DEFINE_TEXT_OP::forgetEditor()
{
    editor = nullptr;
    picture = nullptr;
}

void DEFINE_TEXT_OP::performOn(BRED *curr_bred_ptr)
{
    CALL_GUARD guard;
    if (errorPending())
        return;
    if (text == nullptr || text[0] == 0) {
        reportError(ERR_DEFINE_TEXT_EMPTY, "", W_DEFINE_TEXT_PERFORM);
        return;
    }
    if (curr_bred_ptr == nullptr || curr_bred_ptr->viewPicture() == nullptr) {
        reportInvalidInvocation(W_DEFINE_TEXT_PERFORM);
        return;
    }
    editor = curr_bred_ptr;
    picture = curr_bred_ptr->viewPicture();
    SELECTION *selection = nullptr;
    picture->viewSelection(&selection);
    if (errorPending()) {
        forgetEditor();
        return;
    }
    const TEXT_TOOL_SELECTION held = selectionKind(selection);
    if (mode == DEFINE_TEXT_SHIFT || mode == DEFINE_TEXT_SHIFT_ALT) {
        // With the modifier the text lens is made only over nothing (the
        // plain mode from then on, not with -1) or beside selected groups.
        if (held == TEXT_TOOL_SELECTION::NOTHING) {
            if (mode == DEFINE_TEXT_SHIFT_ALT) {
                forgetEditor();
                return;
            }
            mode = DEFINE_TEXT_NEW;
        } else if (held != TEXT_TOOL_SELECTION::GROUPS) {
            forgetEditor();
            return;
        }
    }
    if (held != TEXT_TOOL_SELECTION::NOTHING)
        picture->clearSelection(TRUE);
    if (errorPending()) {
        forgetEditor();
        return;
    }
    makeTextLens();
}

void DEFINE_TEXT_OP::makeTextLens()
{
    GEOM_COMP *shape = nullptr;
    _createTextShape(&shape);
    if (errorPending() || shape == nullptr) {
        // Nothing outlined (the base has said so) or nothing made.
        forgetEditor();
        return;
    }
    REGION_LAYER *regions = picture->viewRegionLayer();
    RBAND_REND_LAYER *bands = picture->viewRbandLayer();
    SELECTION *selection = nullptr;
    REGION *region = new (std::nothrow) REGION(shape, REGION::newArgs());
    LENS *lens = nullptr;
    if (region == nullptr) {
        reportOutOfMemory(W_DEFINE_TEXT_PERFORM);
    } else if (!errorPending()) {
        if (regions != nullptr)
            regions->addRegion(region, TRUE);
        if (!errorPending())
            picture->addLens(region, &lens);
        if (!errorPending())
            picture->viewSelection(&selection);
        if (!errorPending() && selection != nullptr && lens != nullptr)
            selection->addLens(lens, TRUE);
        if (!errorPending() && bands != nullptr)
            bands->addShape(shape, DEFINE_TEXT_BAND_ORDINAL, FALSE);
    }
    if (!errorPending()) {
        // The editor and picture serve this perform only: the prototype
        // outlives editors and pictures, and must not keep them.
        forgetEditor();
        return;
    }
    NESTED_LEVEL cleanup;
    if (bands != nullptr)
        bands->removeAllShapes(DEFINE_TEXT_BAND_ORDINAL);
    if (selection != nullptr)
        selection->removeAll(TRUE);
    if (regions != nullptr)
        regions->removeAllRegions(TRUE);
    // A lens recorded in the picture keeps its region and shape; what no
    // lens took is ours to delete (a region takes its shape with it).
    if (lens == nullptr) {
        if (region != nullptr)
            delete region;
        else
            delete shape;
    }
    forgetEditor();
}

// ---------------------------------------------------------------------------
// Events

void DEFINE_TEXT_OP::handleEvent(KIND9_EVENT &event, Boolean *is_op_completed_ptr)
{
    endAsModifyText(this, event, is_op_completed_ptr);
}

void DEFINE_TEXT_OP::handleEvent(TY_KEY_EVENT &event, Boolean *is_op_completed_ptr)
{
    endAsModifyText(this, event, is_op_completed_ptr);
}

void DEFINE_TEXT_OP::handleEvent(MULTI_CLICK_EVENT &event, Boolean *is_op_completed_ptr)
{
    endAsModifyText(this, event, is_op_completed_ptr);
}

void DEFINE_TEXT_OP::handleEvent(CURSOR_EVENT &event, Boolean *is_op_completed_ptr)
{
    endAsModifyText(this, event, is_op_completed_ptr);
}

void DEFINE_TEXT_OP::handleEvent(EXIT_EVENT &event, Boolean *is_op_completed_ptr)
{
    endAsModifyText(this, event, is_op_completed_ptr);
}

void DEFINE_TEXT_OP::continueTextDrag(const FLOAT_POINT &point, Boolean *is_op_completed_ptr)
{
    if (!dragging) {
        *is_op_completed_ptr = TRUE;
        return;
    }
    handleTextClick(point, 1, nullptr);
    *is_op_completed_ptr = FALSE;
}

void DEFINE_TEXT_OP::handleEvent(MOTION_EVENT &event, Boolean *is_op_completed_ptr)
{
    continueTextDrag(event.viewPosition(), is_op_completed_ptr);
}

void DEFINE_TEXT_OP::handleEvent(DRAG_EVENT &event, Boolean *is_op_completed_ptr)
{
    continueTextDrag(event.viewPosition(), is_op_completed_ptr);
}

void DEFINE_TEXT_OP::handleEvent(UP_EVENT &event, Boolean *is_op_completed_ptr)
{
    if (dragging) {
        handleTextClick(event.viewPosition(), 1, nullptr);
        dragging = FALSE;
    }
    *is_op_completed_ptr = TRUE;
}

void DEFINE_TEXT_OP::handleEvent(DOWN_EVENT &down_event, BRED *curr_bred_ptr, Boolean *is_op_completed_ptr)
{
    CALL_GUARD guard;
    const FLOAT_POINT &at = down_event.viewPosition();
    clickPoint.tag = at.tag;
    clickPoint.set(truncatedCoordinate(at.x), truncatedCoordinate(at.y));
    // The text the dialog defines starts where the user clicked.
    start = clickPoint;
    if (down_event.viewFirstKey() == DEFINE_TEXT_KEY_SHIFT || down_event.viewSecondKey() == DEFINE_TEXT_KEY_SHIFT)
        mode = DEFINE_TEXT_SHIFT;
    else if (down_event.viewFirstKey() == DEFINE_TEXT_KEY_SHIFT_ALT)
        mode = DEFINE_TEXT_SHIFT_ALT;
    else
        mode = DEFINE_TEXT_NEW;
    dragging = FALSE;
    // A press on the selected text asks for editing it: the request is
    // what tells that the press landed there.
    editRequest = FALSE;
    handleTextClick(at, 0, curr_bred_ptr);
    if (errorPending())
        return;
    dragging = editRequest;
    if (dragging) {
        *is_op_completed_ptr = FALSE;
        return;
    }
    *is_op_completed_ptr = TRUE;
    TEXT_EDIT_COMMAND *command = TEXT_EDIT_COMMAND::current();
    SESSION *session = SESSION::current();
    if (command == nullptr || session == nullptr)
        return;
    if (!command->editTextOp(this) || errorPending())
        return;
    session->beginProgress(DEFINE_TEXT_PROGRESS_TITLE, viewName());
    if (!errorPending())
        session->performOp(this);
    // The level closes after a failure too.
    NESTED_LEVEL cleanup;
    session->closeProgress();
}
