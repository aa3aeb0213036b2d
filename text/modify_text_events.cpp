// MODIFY_TEXT_OP: the editor's events on a selected text lens, and the
// Edit Text command's round through the text-editing command.
#include "editor/session.h"
#include "foundation/error_slots.h"
#include "geometry/shape_events.h"
#include "text/text_op.h"

namespace {

TEXT_EDIT_COMMAND *installedTextEditCommand = nullptr;

} // namespace

TEXT_EDIT_COMMAND *TEXT_EDIT_COMMAND::current() { return installedTextEditCommand; }

// Only the pointer is stored and nothing here deletes a command, so the installer keeps ownership.
// The answer lets a caller put the earlier command back.
TEXT_EDIT_COMMAND *TEXT_EDIT_COMMAND::install(TEXT_EDIT_COMMAND *command)
{
    TEXT_EDIT_COMMAND *old = installedTextEditCommand;
    installedTextEditCommand = command;
    return old;
}

// Answers whether the command accepted an edit. An error raised while the op is performed still
// gives a true answer and shows only as a pending error, so callers must look at both.
Boolean MODIFY_TEXT_OP::edit()
{
    CALL_GUARD guard;
    if (errorPending())
        return FALSE;
    SESSION *session = SESSION::current();
    PICTURE *picture = nullptr;
    if (session != nullptr)
        session->viewCurrentPicture(&picture);
    LENS *lens = viewSelectedTextLens(picture);
    if (errorPending() || lens == nullptr)
        return FALSE;
    view(lens, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (errorPending())
        return FALSE;
    TEXT_EDIT_COMMAND *command = TEXT_EDIT_COMMAND::current();
    // editRequest is true only while the command runs. It is cleared before the outcome is tested,
    // because the early return below would otherwise leave it set for later uses of this op.
    editRequest = TRUE;
    const Boolean edited = command != nullptr ? command->editTextOp(this) : FALSE;
    editRequest = FALSE;
    if (!edited || errorPending())
        return FALSE;
    session->beginProgress(1, viewName());
    if (!errorPending())
        session->performOp(this);
    {
        // The progress level closes after an error too.
        NESTED_LEVEL cleanup;
        session->closeProgress();
    }
    return edited;
}

// These six events finish the op at once and leave the text alone.
void MODIFY_TEXT_OP::handleEvent(KIND9_EVENT &, Boolean *is_op_completed_ptr) { *is_op_completed_ptr = TRUE; }
void MODIFY_TEXT_OP::handleEvent(MOTION_EVENT &, Boolean *is_op_completed_ptr) { *is_op_completed_ptr = TRUE; }
void MODIFY_TEXT_OP::handleEvent(TY_KEY_EVENT &, Boolean *is_op_completed_ptr) { *is_op_completed_ptr = TRUE; }
void MODIFY_TEXT_OP::handleEvent(MULTI_CLICK_EVENT &, Boolean *is_op_completed_ptr) { *is_op_completed_ptr = TRUE; }
void MODIFY_TEXT_OP::handleEvent(CURSOR_EVENT &, Boolean *is_op_completed_ptr) { *is_op_completed_ptr = TRUE; }
void MODIFY_TEXT_OP::handleEvent(EXIT_EVENT &, Boolean *is_op_completed_ptr) { *is_op_completed_ptr = TRUE; }

// A drag passes 1 and no BRED, like the release, but keeps the op open so that further drags and
// the final UP_EVENT still reach it.
void MODIFY_TEXT_OP::handleEvent(DRAG_EVENT &event, Boolean *is_op_completed_ptr)
{
    handleTextClick(event.viewPosition(), 1, nullptr);
    *is_op_completed_ptr = FALSE;
}

void MODIFY_TEXT_OP::handleEvent(UP_EVENT &event, Boolean *is_op_completed_ptr)
{
    handleTextClick(event.viewPosition(), 1, nullptr);
    *is_op_completed_ptr = TRUE;
}

// Pressing starts the round: it passes 0 where drag and release pass 1, and it is the one event
// that hands on the current BRED.
void MODIFY_TEXT_OP::handleEvent(DOWN_EVENT &down_event, BRED *curr_bred_ptr, Boolean *is_op_completed_ptr)
{
    handleTextClick(down_event.viewPosition(), 0, curr_bred_ptr);
    *is_op_completed_ptr = FALSE;
}
