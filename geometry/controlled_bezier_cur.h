// CONTROLLED_BEZIER_CUR: the Bezier path the user builds knot by knot,
// pulling out two handles per knot by dragging, and edits while it grows:
// a Shift-press on the curve inserts a knot, an Alt-press on a knot deletes
// it, a press on a knot drags it with its handles, a press on a handle of
// the selected knot drags that handle (with Alt the opposite handle turns
// and stretches with it).  The last step can be undone and redone once.  A
// double click or Return closes it into a finished closed curve; a
// finished curve can be reopened.
//
// While it grows the curve keeps three parallel working lists (knots,
// outgoing handles, incoming handles) and shows only its newest segment in
// its arrays (the band); each step commits the lists into the arrays.  With
// exactly two knots the committed arrays read knot 1 first.  Knot marks
// are inverting dots drawn through the rubber-band layer; every knot placed
// carries exactly one until the finish erases them all.
//
// Stored as POLYCUR (type 317, 80 body bytes, 8 reference slots) with
// nothing of its own: a reloaded curve is closed and not under
// construction.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/polycur.h"

class BEZIER_CNTRL_LINE;
class V787_EVENT;
class BRED;
class V787_CANVAS;

constexpr int32_t CONTROLLED_BEZIER_CUR_TYPE = 317;
constexpr int32_t CONTROLLED_BEZIER_CUR_BODY_BYTES = 80;
constexpr int32_t CONTROLLED_BEZIER_CUR_REF_BYTES = 36;
// The view tools that take the pointer while a curve is built: the zoom
// tools act on a press, the grabber has every press, drag and release.
constexpr int32_t VIEW_TOOL_ZOOM_IN = 76;
constexpr int32_t VIEW_TOOL_ZOOM_OUT = 77;
constexpr int32_t VIEW_TOOL_GRABBER = 81;

// Cursor resources the view shows over the curve.
constexpr int16_t BEZIER_CURSOR_PLAIN = 256;
constexpr int16_t BEZIER_CURSOR_INSERT = 270;
constexpr int16_t BEZIER_CURSOR_DELETE = 272;
constexpr int16_t BEZIER_CURSOR_HANDLE_LINKED = 273;
constexpr int16_t BEZIER_CURSOR_HANDLE = 274;
constexpr int16_t BEZIER_CURSOR_KNOT_SHIFT_ALT = 283;
constexpr int16_t BEZIER_CURSOR_HANDLE_ALT = 284;

class CONTROLLED_BEZIER_CUR : public POLYCUR {
public:
    static ImplConstr newArgs()
    {
        return newPersArgs(CONTROLLED_BEZIER_CUR_TYPE, CONTROLLED_BEZIER_CUR_BODY_BYTES, CONTROLLED_BEZIER_CUR_REF_BYTES);
    }
    // What the last step was (undo and redo act on it).
    enum DRAG_MODE : int32_t {
        MODE_INSERT = 0,
        MODE_APPEND = 1,
        MODE_MOVE_KNOT = 2,
        MODE_MOVE_HANDLE = 3,
        MODE_MOVE_HANDLE_LINKED = 4,
        MODE_DELETE = 5,
        MODE_FINISH = 6,
        MODE_NONE = 100
    };

    explicit CONTROLLED_BEZIER_CUR(Boolean closed);
    // The loading form: a stored curve is closed.
    explicit CONTROLLED_BEZIER_CUR(const ImplConstr &args);
    ~CONTROLLED_BEZIER_CUR() override;

    void endConstruction() override;
    void handleEvent(DRAG_EVENT &event) override;
    GEOM_COMP_COMPLETING_EVENTS_OVERRIDE;
    using POLYCUR::handleEvent;
    void duplicate(GEOM_COMP **copy_ptr) override;

    // Finishes a curve under construction (TRUE); FALSE otherwise.
    Boolean finishConstruction();
    // Undoes the last step, or redoes it after an undo; nothing before the
    // first step.
    void toggleUndo();
    // Reopens a finished curve with its knots and handles.
    void UnterminateConstruction();
    // The cursor resource for the pointer at p, by the modifier keys held
    // now (platform key state) and what lies under the pointer.  Leaves
    // the knot and handle of the last step alone.
    int16_t viewCursorAt(const FLOAT_POINT &p);
    void _startConstruction(const FLOAT_POINT &first_point);
    Boolean isUnderConstruction() const { return underConstruction; }

    // The canvas's zoom ratio, taken at every press, drag, start and
    // finish; hit radii are 3 units of the canvas.  A ratio that is not a
    // positive finite number is refused (FALSE) and the old one kept.
    Boolean setZoomRatio(float ratio);
    float viewInvZoom() const { return invZoom; }
    // The session's editor and canvas when the curve was made (not owned);
    // a curve with a canvas takes its zoom ratio from it.
    BRED *viewBred() const { return bred; }
    V787_CANVAS *viewCanvas() const { return canvas; }

    // The working state, for the operation and for inspection.
    int32_t viewConstructionKnotCount() const { return knotCount; }
    const std::vector<FLOAT_POINT> &viewKnotList() const { return knots; }
    const std::vector<FLOAT_POINT> &viewOutList() const { return outs; }
    const std::vector<FLOAT_POINT> &viewInList() const { return ins; }
    int32_t viewSelectedKnot() const { return selectedKnot; }
    int16_t viewUndoState() const { return undoState; }
    int32_t viewDragMode() const { return dragMode; }
    int32_t viewHitKnot() const { return hitKnot; }
    int32_t viewHitHandle() const { return hitHandle; }
    BEZIER_CNTRL_LINE *viewControlLine() const { return controlLine; }
    // The band's six points: previous out, knot, in; last out, knot, in.
    void viewBandPoints(FLOAT_POINT out[6]) const;

private:
    void setUpMembers();
    void enterConstruction();
    void refreshInvZoom();
    // While a view tool (zoom in or out, 81) is current, pointer events go
    // to it instead of building the curve: TRUE when the event was taken.
    bool passedToViewTool(V787_EVENT &event);
    // Hit tests; each answers -1 when nothing is hit and records nothing.
    int32_t findKnot(const FLOAT_POINT &p) const;
    int32_t findHandle(const FLOAT_POINT &p) const;
    int32_t findSegment(const FLOAT_POINT &p) const;
    bool near(const FLOAT_POINT &a, const FLOAT_POINT &b) const;
    void toggleMark(const FLOAT_POINT &knot);
    void redraw();

    // The band: the three two-entry arrays of one segment.
    void _setBandSegment(const FLOAT_POINT &p0, const FLOAT_POINT &p1, const FLOAT_POINT &p2, const FLOAT_POINT &p3,
                         const FLOAT_POINT &p4, const FLOAT_POINT &p5, bool mark = true);
    void setBandToSegment(int32_t from, int32_t to, bool mark);
    void setBandFromLast();
    void dropArrays();
    bool installArrays(const std::vector<FLOAT_POINT> &k, const std::vector<FLOAT_POINT> &o,
                       const std::vector<FLOAT_POINT> &i, const char *where);
    void _commitKnotLists();
    void _setControlLine(const FLOAT_POINT &out, const FLOAT_POINT &knot, const FLOAT_POINT &in);
    void removeControlLine();
    void _selectKnot(int32_t index);
    void _addKnotAtEnd(const FLOAT_POINT &out, const FLOAT_POINT &knot, const FLOAT_POINT &in);
    void _viewKnotAt(int32_t index, FLOAT_POINT &out, FLOAT_POINT &knot, FLOAT_POINT &in) const;

    // Editing steps.
    void _insertKnotAfter(int32_t after, const FLOAT_POINT &out, const FLOAT_POINT &knot, const FLOAT_POINT &in);
    void _deleteKnot(int32_t index);
    void _moveKnot(const FLOAT_POINT &p);
    void _moveHandle(const FLOAT_POINT &p, bool linked, bool use_saved);
    void _putKnot(int32_t index, const FLOAT_POINT &out, const FLOAT_POINT &knot, const FLOAT_POINT &in);
    void _insertFirstKnot(const FLOAT_POINT &out, const FLOAT_POINT &knot, const FLOAT_POINT &in);
    void _restoreLastKnot(const FLOAT_POINT &out, const FLOAT_POINT &knot, const FLOAT_POINT &in);
    void pullLastHandles(const FLOAT_POINT &p);
    void pullInsertedHandles(const FLOAT_POINT &p);
    void appendKnot(const FLOAT_POINT &p);
    void _closeCurve();
    void undoStep();
    void redoStep();
    void syncBandAfterEdit();

    int16_t handleSide = 0;
    int16_t undoState = 2;
    int32_t knotCount = 0;
    float zoomRatio = 1.0f;
    float invZoom = 1.0f;
    BRED *bred = nullptr;
    V787_CANVAS *canvas = nullptr;
    Boolean knotDragged = FALSE;
    Boolean insertedOnCurve = FALSE;
    Boolean underConstruction = FALSE;
    int32_t hitKnot = 0;
    int32_t hitHandle = 0;
    int32_t selectedKnot = 0;
    FLOAT_POINT selKnot, selOut, selIn;
    std::vector<FLOAT_POINT> knots, outs, ins;
    FLOAT_POINT prevOut, prevIn, lastOut, lastIn, prevKnot, lastKnot, savedHandle;
    BEZIER_CNTRL_LINE *controlLine = nullptr;
    Boolean pressed = FALSE;
    int32_t dragMode = MODE_NONE;
    FLOAT_POINT downOut, downKnot, downIn;
    FLOAT_POINT upOut, upKnot, upIn;
};
