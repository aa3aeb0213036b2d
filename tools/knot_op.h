// KNOT_OP: the Edit Knot tool (kind 64).  With one region or one lens
// selected, a press on the outline of its region picks a knot to drag
// (move mode), adds a knot on the outline (add mode) or deletes the knot
// under the pointer (delete mode, only while the outline keeps more than
// three knots).  The release hands the edited outline to the region: the
// region layer and the lens's operations are brought up to date over the
// damaged area, and an outline left without knots deletes the selection.
//
// On a curve a picked knot shows its handle line (the two Bezier handles
// through the knot); a later press on a handle end drags that handle.
// Alt alone turns the opposite handle with it (keeping their angle and
// length ratio); Alt and Shift together mirror it through the knot, or,
// in a press on the knot, draw both handles back onto the knot.  An edit
// that leaves an outline of several loops crossing itself is traced anew
// through the shape-set algebra.
//
// The option page sets the lasting mode; Shift in a press adds and Alt
// (without Shift) deletes for that one press, after which the lasting mode
// is back.  A press with groups or several items selected shows message
// 4047 and ends; an outline without knots shows 4045 and ends silently
// (10000).  Picks are tested in screen pixels: the shape's pick scale and
// the handle tolerance follow the editor's zoom.
//
// Transient: no file, type 0, the operation base's body and 8 reference
// bytes.  One instance serves the tool; the pressed flag is shared.
#pragma once

#include <cstdint>

#include "foundation/bbox.h"
#include "geometry/float_point.h"
#include "picture/op_bases/bred_op.h"

class BEZIER_CNTRL_LINE;
class GEOM_COMP;
class POLYCUR;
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
// Handle ends of the handle line; the codes that set one end and mirror
// the other through the knot.
constexpr int32_t KNOT_HANDLE_FIRST = 0;
constexpr int32_t KNOT_HANDLE_SECOND = 2;
constexpr int32_t KNOT_MIRROR_FIRST = 4;
constexpr int32_t KNOT_MIRROR_SECOND = 5;
// Screen pixels within which a handle end or the knot is hit.
constexpr float KNOT_HANDLE_PICK = 3.0f;
// Pick states the cursor reads.
constexpr int32_t KNOT_PICKED_NOTHING = 1;
constexpr int32_t KNOT_PICKED_KNOT = 2;
constexpr int32_t KNOT_PICKED_HANDLE = 3;
// The cursor before anything was worked out, and the tool code under
// which Alt and Shift together mean the mirror cursor.
constexpr int16_t KNOT_CURSOR_DEFAULT = 1020;
constexpr int32_t KNOT_TOOL_CODE = 143;

class KNOT_OP : public BRED_OP {
public:
    KNOT_OP();
    ~KNOT_OP() override;

    int32_t viewKind() override { return KNOT_OP_KIND; }
    // A knot edit changes the picture: the editor opens a step of the
    // picture's history at the press, which Undo takes back alone.
    Boolean isEditing() override { return TRUE; }
    // The lasting mode (1 move, 2 add, 3 delete).
    void setMode(int32_t new_mode);
    int32_t viewMode() const { return mode; }
    int32_t viewDefaultMode() const { return defaultMode; }
    // The outline the tool edits: the current editor's selected region's.
    void viewShape(GEOM_COMP **shape_ptr) override;
    // Leaving the tool takes the handle line off the first selected lens's
    // curve and forgets the pick and the pressed flag.
    void noteToolLeft() override;
    // The cursor for a pointer in picture units, by the mode, the keys
    // held, the pick and what lies under the pointer.
    int16_t viewCursorAt(const FLOAT_POINT &point);
    int16_t viewCursorId() const { return cursorId; }
    // The pick, as the next press and the cursor see it.
    int32_t viewKnotIndex() const { return knotIndex; }
    int32_t viewHandleIndex() const { return handleIndex; }
    int32_t viewPickState() const { return pickState; }
    Boolean isHandlePicked() const { return handlePicked; }
    Boolean isMirrorBoth() const { return mirrorBoth; }
    Boolean isHandleShown() const { return handleShown; }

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
    // The mode a press works in: Alt alone deletes (except on a shown
    // handle of a curve), Shift alone adds, else the lasting mode.
    void choosePressMode(const V787_EVENT &event);
    // The curve the outline is, or null.
    POLYCUR *curve() const;
    // A curve in explicit Bezier mode.
    bool isBezier() const;
    // The editor's zoom: picture units per screen pixel (1 without a
    // canvas), and the pick scale set on the shape from it.
    void takeZoom(BRED *on_editor);
    bool nearPoint(const FLOAT_POINT &a, const FLOAT_POINT &b) const;
    // Which handle ends of the shown line lie under the pointer.
    void hitHandles(const FLOAT_POINT &point, bool &first, bool &second) const;
    bool onLineKnot(const FLOAT_POINT &point) const;
    void clearPicks();
    void showHandles();
    void removeHandles();
    // Both handles drawn back onto the knot (Alt and Shift on a knot).
    void collapseHandles();
    // The handle end set with a code; the curve takes the line over.
    void setHandle(const FLOAT_POINT &point, int32_t code);
    // Move mode on a curve: picks a knot or a handle of the shown line.
    void pressCurve(const FLOAT_POINT &point, Boolean *completed);
    void pickOtherKnot(const FLOAT_POINT &point, bool both_keys);
    // Alt alone: the dragged handle to the pointer, the opposite one
    // turned and scaled alike about the knot.
    void turnHandles(const FLOAT_POINT &point);
    // An outline of several loops traced anew after the edit.
    void rebuildLoops();
    // The exit or return of the pointer in add mode deletes the knot there.
    void deleteAtPointer(const V787_EVENT &event, Boolean *is_op_completed_ptr);

    FLOAT_POINT curPoint;
    FLOAT_POINT downPoint;
    BBOX damage;
    int32_t defaultMode = KNOT_MODE_MOVE;
    int32_t mode = KNOT_MODE_MOVE;
    int32_t prevMode = KNOT_MODE_MOVE;
    Boolean dashed = FALSE;
    Boolean moved = FALSE;
    int32_t knotIndex = -1;
    BEZIER_CNTRL_LINE *handleLine = nullptr;
    int16_t cursorId = KNOT_CURSOR_DEFAULT;
    Boolean handlePicked = FALSE;
    Boolean mirrorBoth = FALSE;
    int32_t handleIndex = -1;
    Boolean handleShown = FALSE;
    Boolean togglePick = FALSE;
    int32_t pickState = KNOT_PICKED_NOTHING;
    // Picture units per screen pixel of the editor at the press.
    float unitsPerPixel = 1.0f;
    // Alt and Shift held together at the press.
    bool bothKeys = false;
    BRED *editor = nullptr;
    PICTURE *picture = nullptr;
    GEOM_COMP *shape = nullptr;
    LENS *lens = nullptr;
    REGION *region = nullptr;
    SELECTION *selection = nullptr;
};
