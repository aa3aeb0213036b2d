// OP_LIST_COMMAND_OP: the Operation List's skip, show and redraw commands.
// A skipped object is kept in the picture but not drawn: the operation
// sets (skip) or clears the skipped mark of one target, of listed
// operations, or, without either, of the selected graphics, and replays
// what changed (SKIP_OP does the marking and the replay).  `redrawAll`
// shows again everything skipped in the current op layer and redraws it.
//
// A target is a lens, RTOP or op layer with an operation of it as the
// sub-object (or none); an operation given as the target stands for
// itself in the graphic that records it.  Anything else given as a target
// is refused with the invalid-invocation error when performed, so
// that a wrong object never falls through to acting on the selection.
// Made with no file and persistent type 0, performed through the session
// and never recorded.
#pragma once

#include "editor/picture_state_ops.h"

class INT_OBJECT;
class PERS_LINKED_LIST;

class OP_LIST_COMMAND_OP : public SKIP_OP {
public:
    OP_LIST_COMMAND_OP() = default;
    // object null: the selection.
    void setTarget(INT_OBJECT *object, INT_OBJECT *subObject, Boolean skip);
    // Operations (not owned) to mark; null or empty: the selection.
    void setTargetList(PERS_LINKED_LIST *list, Boolean skip);
    void performOn(BRED *editor) override;

private:
    Boolean badTarget = FALSE;
};
