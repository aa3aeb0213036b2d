// KNOT_OP: the Edit Knot tool (kind 64).  With one region or one lens
// selected, a press on the outline of its region picks a knot to drag
// (move mode), adds a knot on the outline (add mode) or deletes the knot
// under the pointer (delete mode, only while the outline keeps more than
// three knots).  The release hands the edited outline to the region: the
// region layer and the lens's operations are brought up to date over the
// damaged area, and an outline left without knots deletes the selection.
//
// The option page sets the lasting mode; Shift in a press adds and Alt
// (without Shift) deletes for that one press, after which the lasting mode
// is back.  A press with groups or several items selected shows message
// 4047 and ends; an outline without knots shows 4045 and ends silently
// (10000).
//
// Transient: no file, type 0, the operation base's body and 8 reference
// bytes.  One instance serves the tool; the pressed flag is shared.
#pragma once

#include <cstdint>

#include "foundation/bbox.h"
#include "geometry/float_point.h"
#include "picture/op_bases/bred_op.h"

class GEOM_COMP;
class LENS;
class REGION;
class SELECTION;
class V787_EVENT;

constexpr int32_t KNOT_OP_KIND = 64;
constexpr int32_t KNOT_MODE_MOVE = 1;
constexpr int32_t KNOT_MODE_ADD = 2;
constexpr int32_t KNOT_MODE_DELETE = 3;
// "Knots": several objects selected; the object has no knots.
constexpr int32_t KNOT_MULTIPLE_MESSAGE = 4047;
constexpr int32_t KNOT_NO_KNOTS_MESSAGE = 4045;
// Delete mode leaves an outline at least this many knots.
constexpr int32_t KNOT_DELETE_MIN_KNOTS = 3;
constexpr int16_t KNOT_KEY_ALT = 18;

class KNOT_OP : public BRED_OP {
public:
    KNOT_OP();
    ~KNOT_OP() override;

    int32_t viewKind() override { return KNOT_OP_KIND; }
    // The lasting mode (1 move, 2 add, 3 delete).
    void setMode(int32_t new_mode);
    int32_t viewMode() const { return mode; }
    int32_t viewDefaultMode() const { return defaultMode; }
    // The outline the tool edits: the current editor's selected region's.
    void viewShape(GEOM_COMP **shape_ptr) override;
    // Leaving the tool forgets the pick and the pressed flag.
    void noteToolLeft() override;

    void handleEvent(DOWN_EVENT &down_event, BRED *curr_bred_ptr, Boolean *is_op_completed_ptr) override;
    void handleEvent(DRAG_EVENT &event, Boolean *is_op_completed_ptr) override;
    void handleEvent(EXIT_EVENT &event, Boolean *is_op_completed_ptr) override;
    void handleEvent(CURSOR_EVENT &event, Boolean *is_op_completed_ptr) override;
    void handleEvent(UP_EVENT &event, Boolean *is_op_completed_ptr) override;
    using BRED_OP::handleEvent;

    // The region takes the edit: its area and the lens are brought up to
    // date; an outline left without knots deletes the selection.
    void _notifyChange();

    static inline Boolean knotPressed = FALSE;

private:
    // The selected region (mode 1) or first selected lens's region (mode 2)
    // of the editor's picture, and its outline; answers the selection mode.
    int32_t findTarget(BRED *on_editor);
    void clearTarget();
    // Adds a knot on the outline under the pointer; false off the outline.
    bool addKnotAt(const FLOAT_POINT &point);
    void deleteKnotAt(const FLOAT_POINT &point);
    // Picks the knot under the pointer; false when there is none.
    bool pickKnotAt(const FLOAT_POINT &point);
    void dragTo(const V787_EVENT &event, Boolean *is_op_completed_ptr);
    void restoreBand();
    void endPress();

    FLOAT_POINT curPoint;
    FLOAT_POINT downPoint;
    BBOX damage;
    int32_t defaultMode = KNOT_MODE_MOVE;
    int32_t mode = KNOT_MODE_MOVE;
    int32_t prevMode = KNOT_MODE_MOVE;
    Boolean dashed = FALSE;
    Boolean moved = FALSE;
    int32_t knotIndex = -1;
    BRED *editor = nullptr;
    PICTURE *picture = nullptr;
    GEOM_COMP *shape = nullptr;
    LENS *lens = nullptr;
    REGION *region = nullptr;
    SELECTION *selection = nullptr;
};
