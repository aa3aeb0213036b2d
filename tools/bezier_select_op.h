// BEZIER_SELECT_OP: the Bezier path selection tool (kind 98).  Its shape is
// a controlled Bezier curve built knot by knot; it is its own alternate, so
// Alt reaches the curve's handles rather than the knot editor.  A curve
// left open when the user turns to another tool, or closes the editor, is
// finished first and becomes the selection.
//
// The application's Undo item and the view ask it for the curve's undo
// state, one construction step undone or redone, and the cursor for a
// pointer position; without a curve they answer "nothing to undo" (2) and
// the plain cursor (256).
#pragma once

#include <cstdint>

#include "tools/polygon_op.h"

constexpr int16_t BEZIER_SELECT_NOTHING_TO_UNDO = 2;
constexpr int16_t BEZIER_SELECT_PLAIN_CURSOR = 256;

class CONTROLLED_BEZIER_CUR;

class BEZIER_SELECT_OP : public POLYGON_OP {
public:
    BEZIER_SELECT_OP();

    BRED_OP *viewAltOp() override { return this; }
    // Whether a curve is under construction.
    Boolean isConstructing() override;
    // With this operation in progress in its editor and a curve under way:
    // the curve is finished and, when it could be, becomes the selection and
    // the editor ends the operation.
    void finishConstruction() override;

    // 0 the last step can be undone, 1 it was undone, 2 nothing to undo.
    int16_t viewCurveUndoState();
    void toggleCurveUndo();
    int16_t viewCursorAt(const FLOAT_POINT &point);

private:
    CONTROLLED_BEZIER_CUR *viewCurve() const;
};
