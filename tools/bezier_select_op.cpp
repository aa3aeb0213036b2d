/*
 * Runs a curve as the editor's current operation and hands it over as the selection once it is
 * finished. viewCurve casts the inherited `shape` on each call, so the queries fall back to their
 * constants whenever no curve is there.
 */
#include "tools/bezier_select_op.h"

#include "editor/bred.h"
#include "foundation/error_slots.h"
#include "geometry/controlled_bezier_cur.h"

BEZIER_SELECT_OP::BEZIER_SELECT_OP() : POLYGON_OP(nullptr, BEZIER_SELECT_OP_KIND)
{
    if (!errorPending()) adoptPrototype(new CONTROLLED_BEZIER_CUR(CONTROLLED_BEZIER_CUR::newArgs()));
}

CONTROLLED_BEZIER_CUR *BEZIER_SELECT_OP::viewCurve() const { return dynamic_cast<CONTROLLED_BEZIER_CUR *>(shape); }

Boolean BEZIER_SELECT_OP::isConstructing()
{
    CONTROLLED_BEZIER_CUR *curve = viewCurve();
    return curve != nullptr && curve->isUnderConstruction() ? TRUE : FALSE;
}

void BEZIER_SELECT_OP::finishConstruction()
{
    CALL_GUARD guard;
    CONTROLLED_BEZIER_CUR *curve = viewCurve();
    // Kept in a local because the member is cleared before completeOp is called on it.
    BRED *in_editor = editor;
    if (in_editor == nullptr || in_editor->viewCurrentOp() != this || curve == nullptr) return;
    const Boolean finished = curve->finishConstruction();
    if (!errorPending() && finished) noteConstructionEnd();
    if (errorPending()) {
        // Reached when an error is pending after finishing the curve or after noteConstructionEnd;
        // the gesture is then aborted and the editor is not told of a completion.
        NESTED_LEVEL cleanup;
        noteConstructionAbort();
        return;
    }
    // An unfinished curve without an error stays under construction, with shape and editor
    // untouched.
    if (!finished) return;
    resetCursors();
    // The shape now belongs to the selection; the gesture is over.
    shape = nullptr;
    editor = nullptr;
    picture = nullptr;
    in_editor->completeOp();
}

int16_t BEZIER_SELECT_OP::viewCurveUndoState()
{
    CONTROLLED_BEZIER_CUR *curve = viewCurve();
    return curve != nullptr ? curve->viewUndoState() : BEZIER_SELECT_NOTHING_TO_UNDO;
}

void BEZIER_SELECT_OP::toggleCurveUndo()
{
    if (CONTROLLED_BEZIER_CUR *curve = viewCurve()) curve->toggleUndo();
}

int16_t BEZIER_SELECT_OP::viewCursorAt(const FLOAT_POINT &point)
{
    CONTROLLED_BEZIER_CUR *curve = viewCurve();
    return curve != nullptr ? curve->viewCursorAt(point) : BEZIER_SELECT_PLAIN_CURSOR;
}
