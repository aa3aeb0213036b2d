// The picture view's input: the left button, the mouse and the keys turned
// into the editor's events for the current tool, with the view's own
// answers around them (Ctrl-clicks zoom, refused presses, auto-scroll, the
// cursor, tool switching while hovering, arrow nudges), the double-click,
// focus loss and typed tool shortcuts.
//
// A nudge is committed by a single-shot timer 2000 ms after the last arrow
// key is released, so the keys and painting go on meanwhile; another arrow
// before then continues the same nudge.
#include "app/docview/tessaly_view.h"

#include "app/afx/afx_image.h"
#include "app/docview/child_frame.h"
#include "app/docview/docview_host.h"
#include "app/docview/tessaly_doc.h"
#include "editor/bred.h"
#include "editor/display/canvas.h"
#include "editor/display/zoom_ops.h"
#include "editor/op_prototypes.h"
#include "editor/session.h"
#include "editor/session_move_ops.h"
#include "editor/stacking_ops.h"
#include "editor/tool_switcher.h"
#include "foundation/listed_members.h"
#include "foundation/error_slots.h"
#include "geometry/shape_events.h"
#include "picture/objects/group.h"
#include "picture/objects/lens.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/op_bases/bred_op.h"
#include "picture/picture/picture.h"
#include "text/text_op.h"
#include "picture/render_layers/region_layer.h"
#include "transforms/move_op.h"
#include "transforms/scale_op.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>
#include <map>

BOOL CTessalyView::s_bTracking = FALSE;
BOOL CTessalyView::s_bDragAllowed = TRUE;
BOOL CTessalyView::s_bConsumed = FALSE;

namespace {

constexpr int16_t KEY_SHIFT = 16, KEY_CTRL = 17, KEY_ALT = 18, KEY_SHIFT_ALT = -1;
constexpr UINT VK_SPACE_KEY = 0x20, VK_TAB_KEY = 0x09, VK_DELETE_KEY = 0x2E, VK_LEFT_KEY = 0x25, VK_UP_KEY = 0x26,
               VK_RIGHT_KEY = 0x27, VK_DOWN_KEY = 0x28, VK_RETURN_KEY = 0x0D, VK_ESCAPE_KEY = 0x1B,
               VK_CAPS_KEY = 0x14, VK_PUSH_KEY = 0x2B, VK_POP_KEY = 0x2F;
constexpr int32_t MSG_NO_LENS_SELECTED = 4026, MSG_MASK_OUT_REFUSED = 4041;
constexpr UINT ID_EDIT_DELETE_COMMAND = 32925;
constexpr int32_t CURSOR_ARROW = int32_t(IDC_ARROW);
constexpr int32_t CURSOR_HAND = 221;

bool kindIn(int32_t kind, std::initializer_list<int32_t> kinds)
{
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

bool isBrushKind(int32_t kind) { return kindIn(kind, {1, 3, 4, 6, 7, 8, 9, 52, 53}); }
bool isStrokeKind(int32_t kind) { return kindIn(kind, {39, 54, 56, 57}); }
// Tools whose construction is built click by click.
bool isClickByClickKind(int32_t kind) { return kindIn(kind, {68, 70, 88}); }
bool needsLensKind(int32_t kind) { return kindIn(kind, {66, 71, 72, 74, 78, 79, 91}); }
bool isShapeKind(int32_t kind) { return kindIn(kind, {57, 62, 63, 64, 67, 68, 69, 70, 73, 98, 60}); }
bool rectHolds(const CRect &rect, CPoint p)
{
    return p.x >= rect.left && p.x < rect.right && p.y >= rect.top && p.y < rect.bottom;
}

bool isArrow(UINT key) { return key >= VK_LEFT_KEY && key <= VK_DOWN_KEY; }

// A group (the first selected group's lenses) or several items (the
// selected lenses) hold a text, and the view point lies in the
// selection's box at the canvas's zoom level.
bool selectedTextsAt(PICTURE *picture, int32_t level, CPoint vp)
{
    SELECTION *selection = nullptr;
    if (picture != nullptr)
        picture->viewSelection(&selection);
    const int32_t mode = selection != nullptr ? selection->viewMode() : 0;
    if (mode != 3 && mode != 4)
        return false;
    std::vector<LENS *> lenses;
    if (mode == 3) {
        std::vector<GROUP *> groups = listedMembers<GROUP>(&selection->viewGroupList());
        if (!groups.empty() && groups.front()->viewMemberList() != nullptr)
            lenses = listedMembers<LENS>(groups.front()->viewMemberList());
    } else {
        lenses = listedMembers<LENS>(&selection->viewLensList());
    }
    const bool text = std::any_of(lenses.begin(), lenses.end(), [](LENS *lens) {
        return lens->viewRegion() != nullptr && lens->viewRegion()->hasText();
    });
    if (!text)
        return false;
    const double scale = level >= 0 ? double(level + 1) : 1.0 / double(1 - level);
    const FLOAT_BBOX &box = selection->viewBBox();
    auto whole = [](double v) { return std::isfinite(v) ? int32_t(std::clamp(std::round(v), -1.0e9, 1.0e9)) : 0; };
    return vp.x >= whole(box.left * scale) && vp.x <= whole(box.right * scale) && vp.y >= whole(box.top * scale) &&
           vp.y <= whole(box.bottom * scale);
}

TOOL_SWITCHER *toolSwitcher()
{
    SESSION *session = SESSION::current();
    return session != nullptr ? session->viewToolSwitcher() : nullptr;
}

BRED_OP *currentTool()
{
    TOOL_SWITCHER *switcher = toolSwitcher();
    return switcher != nullptr ? switcher->viewCurrentOp() : nullptr;
}

int32_t kindOf(BRED_OP *op) { return op != nullptr ? op->viewKind() : 0; }

// The zoom tool that Space with Alt brings over the other tools.
ZOOM_IN_OP &sharedZoomInOp()
{
    static ZOOM_IN_OP op;
    return op;
}

// The shared operations the selection tools become for the moment while
// the mouse hovers over the selection's handles or outside its frame (null
// while the program has not built them).
constexpr int32_t PROTO_SELECT_SCALE_ROW = 92;

SELECTION *selectionOfPicture(PICTURE *picture)
{
    SELECTION *selection = nullptr;
    picture->viewSelection(&selection);
    return selection;
}

// The tool the view put in place while the mouse hovers, and whether one
// is in place: the next hover or key release takes it back.
BRED_OP *viewTemporaryTool = nullptr;

void restoreTemporaryTool()
{
    if (viewTemporaryTool == nullptr)
        return;
    viewTemporaryTool = nullptr;
    if (TOOL_SWITCHER *switcher = toolSwitcher(); switcher != nullptr)
        switcher->restoreOp();
}

void setTemporaryTool(BRED_OP *op)
{
    TOOL_SWITCHER *switcher = toolSwitcher();
    if (switcher == nullptr || viewTemporaryTool == op)
        return;
    restoreTemporaryTool();
    switcher->setTemporaryOp(op);
    viewTemporaryTool = op;
}

// The four cursors of a tool kind: normal, Shift, Alt, Caps Lock.
struct TOOL_CURSORS {
    int32_t normal, shift, alt, caps;
};

// The cursor of a scale handle 0..7; none off the handles.
int32_t handleCursor(int32_t handle)
{
    static const int32_t cursors[8] = {251, 252, 250, 235, 237, 239, 238, 236};
    return handle >= 0 && handle < 8 ? cursors[handle] : 253;
}

TOOL_CURSORS cursorsOfKind(int32_t kind, int32_t handle)
{
    struct ROW {
        std::initializer_list<int32_t> kinds;
        TOOL_CURSORS cursors;
    };
    static const ROW rows[] = {
        {{1}, {212, 212, 212, 195}},        {{2}, {199, 199, 199, 195}},
        {{3}, {248, 248, 248, 195}},        {{4}, {204, 204, 204, 195}},
        {{5}, {201, 201, 201, 195}},        {{12, 22, 32}, {201, 201, 201, 201}},
        {{6}, {200, 200, 200, 195}},        {{7}, {214, 214, 214, 195}},
        {{8}, {225, 225, 225, 195}},        {{9, 53, 54}, {202, 202, 202, 195}},
        {{10, 11}, {104, 104, 104, 104}},   {{13}, {203, 203, 203, 195}},
        {{39}, {232, 232, 232, 195}},       {{55}, {213, 213, 213, 195}},
        {{57}, {195, 198, 197, 195}},       {{58}, {215, 215, 215, 215}},
        {{60, 100}, {207, 208, 210, 207}},  {{62}, {224, 222, 223, 195}},
        {{63}, {220, 218, 219, 195}},       {{65}, {216, 216, 216, 216}},
        {{66}, {233, 233, 233, 233}},       {{67}, {230, 230, 230, 202}},
        {{68, 69, 70}, {227, 229, 228, 195}}, {{71}, {240, 240, 194, 195}},
        {{73}, {249, 249, 249, 249}},       {{74}, {247, 247, 194, 195}},
        {{76}, {244, 244, 244, 244}},       {{77}, {254, 254, 254, 254}},
        {{78}, {231, 231, 231, 195}},       {{81}, {221, 221, 221, 221}},
        {{88}, {217, 217, 217, 195}},       {{90}, {234, 234, 234, 234}},
        {{101}, {249, 0, 0, 0}},
    };
    if (kind == 72)
        return {handleCursor(handle), handleCursor(handle), 194, 195};
    if (kind == 79 || kind == 91) {
        const int32_t c = handleCursor(handle);
        return {c, c, c, c};
    }
    for (const ROW &row : rows)
        if (kindIn(kind, row.kinds))
            return row.cursors;
    return {0, 0, 0, 0};
}

// Every mouse move sets a cursor, so each is loaded once and kept for the
// life of the program, as the standard cursors are; loading anew per move
// would leave a cursor object behind with every move.  The table is never
// destroyed: a cursor may still be shown while the program ends.
HCURSOR cursorOfId(int32_t id)
{
    if (id == CURSOR_ARROW)
        return AfxLoadStandardCursor(IDC_ARROW);
    static auto *loaded = new std::map<int32_t, HCURSOR>;
    auto found = loaded->find(id);
    if (found == loaded->end())
        found = loaded->emplace(id, AfxLoadCursor(UINT(id))).first;
    return found->second;
}

void showCursor(int32_t id)
{
    if (HCURSOR cursor = cursorOfId(id); cursor != nullptr)
        SetCursor(cursor);
}

} // namespace

// ---- key state and small helpers

BOOL CTessalyView::IsKeyDown(int virtualKey) { return (GetKeyState(virtualKey) & 0x8000) != 0; }

BOOL CTessalyView::ReadArrowKeys(CPoint *step)
{
    const int left = IsKeyDown(VK_LEFT_KEY) ? -1 : 0, up = IsKeyDown(VK_UP_KEY) ? -1 : 0;
    const int right = IsKeyDown(VK_RIGHT_KEY) ? 1 : 0, down = IsKeyDown(VK_DOWN_KEY) ? 1 : 0;
    *step = CPoint{left + right, up + down};
    return left != 0 || up != 0 || right != 0 || down != 0;
}

void CTessalyView::ClampPointToRect(CPoint *point, const CRect &rect)
{
    point->x = std::max(rect.left, std::min(point->x, rect.right - 1));
    point->y = std::max(rect.top, std::min(point->y, rect.bottom - 1));
}

BOOL CTessalyView::ComputeAutoScroll(CPoint p, const CRect &visible, const CRect &picture, CSize *step)
{
    *step = CSize{0, 0};
    BOOL any = FALSE;
    // In the order top, left, right, bottom: a later side wins on its axis.
    if (picture.top < visible.top && p.y < visible.top) {
        step->cy = -std::min(visible.top - picture.top, 10);
        any = TRUE;
    }
    if (picture.left < visible.left && p.x < visible.left) {
        step->cx = -std::min(visible.left - picture.left, 10);
        any = TRUE;
    }
    if (picture.right > visible.right && p.x > visible.right) {
        step->cx = std::min(picture.right - visible.right, 10);
        any = TRUE;
    }
    if (picture.bottom > visible.bottom && p.y > visible.bottom) {
        step->cy = std::min(picture.bottom - visible.bottom, 10);
        any = TRUE;
    }
    return any;
}

int32_t CTessalyView::NudgeMultiplier(int32_t repeat, BOOL shift)
{
    if (shift)
        return 20;
    return repeat >= 40 ? 8 : repeat >= 30 ? 4 : repeat >= 20 ? 2 : 1;
}

CPoint CTessalyView::ClientToViewPoint(CPoint client) const
{
    const CPoint scroll = GetDeviceScrollPosition();
    return CPoint{client.x - m_offset.x + scroll.x, client.y - m_offset.y + scroll.y};
}

CRect CTessalyView::PictureRect() const
{
    CRect rect;
    if (V787_CANVAS *canvas = Canvas(); canvas != nullptr)
        PictureBoxToRect(canvas->viewPictureDisplayBox(), &rect);
    return rect;
}

CPoint CTessalyView::CursorClientPoint() const
{
    // Where the pointer was last seen over the view: the last view point
    // back in client coordinates.
    CPoint point = m_lastViewPoint;
    ViewToClient(&point);
    return point;
}

int32_t CTessalyView::SelectionMode() const
{
    PICTURE *picture = GetPicture();
    if (picture == nullptr)
        return 0;
    SELECTION *selection = nullptr;
    picture->viewSelection(&selection);
    return selection != nullptr ? selection->viewMode() : 0;
}

void CTessalyView::NudgeBy(int32_t dx, int32_t dy)
{
    auto *move = dynamic_cast<MOVE_OP *>(TOOL_SWITCHER::viewMoveOp());
    if (move == nullptr)
        return;
    move->moveRbandBy(dx, dy);
    if (errorPending())
        showPendingDocviewError();
}

void CTessalyView::CommitNudge()
{
    SESSION *session = SESSION::current();
    BRED_OP *move = TOOL_SWITCHER::viewMoveOp();
    if (session == nullptr || move == nullptr)
        return;
    // The nudge is this picture's even when another window is current by
    // now (a window closed from elsewhere, the program ending).
    BRED *current = nullptr;
    session->viewCurrentBred(&current);
    if (m_pBred != nullptr && current != m_pBred)
        m_pBred->perform(move);
    else
        session->performOp(move);
    if (errorPending())
        showPendingDocviewError();
}

void CTessalyView::CommitPendingNudge()
{
    if (!m_bNudgePending)
        return;
    KillTimer(NUDGE_TIMER);
    m_bNudgePending = FALSE;
    m_bIdle = TRUE;
    CommitNudge();
    CommitSourceEdit();
    // The move is shared by every view: whatever the perform did, it keeps
    // no rubber band in this picture's layer, which may be about to go.
    if (auto *move = dynamic_cast<MOVE_OP *>(TOOL_SWITCHER::viewMoveOp());
        move != nullptr && move->viewRubberBand() != nullptr) {
        NESTED_LEVEL cleanup;
        move->_clearRubberBands();
        move->setEditor(nullptr);
    }
}

void CTessalyView::EndPress()
{
    m_bIdle = TRUE;
    if (CWnd::GetCapture() == this)
        ReleaseCapture();
}

// ---- the left button

void CTessalyView::OnLButtonDown(UINT, CPoint point)
{
    m_lastPress = point;
    s_bDragAllowed = TRUE;
    m_bOutsideAllowed = FALSE;
    m_bZoomClick = IsCtrlDown() && !IsShiftDown();
    const BOOL alt = IsAltDown(), shift = IsShiftDown();
    BRED_OP *tool = currentTool();
    int32_t kind = kindOf(tool);
    if (kind != 98)
        SetCapture();
    int16_t key1 = shift ? KEY_SHIFT : 0, key2 = IsCtrlDown() ? KEY_CTRL : 0;
    if (alt && tool != nullptr && tool->viewAltOp() != nullptr && tool->viewAltOp() != tool) {
        key1 = KEY_ALT;
        if (kind == 4 || kind == 8) {
            // The clone and reveal tools define their source with Alt: one
            // click, no drag.
            s_bDragAllowed = FALSE;
            if (shift)
                key2 = KEY_SHIFT;
            kind = kindOf(tool->viewAltOp());
        }
    }
    CPoint vp = ClientToViewPoint(point);
    m_lastViewPoint = vp;
    const CRect picture = PictureRect();
    // Outside is where the pointer was, before the polygon tool holds its
    // point on the picture: a click there still finishes the polygon.
    const BOOL outside = !rectHolds(picture, vp);
    if (m_bZoomClick)
        key1 = KEY_CTRL;
    else if (kind == 69)
        ClampPointToRect(&vp, picture);
    if (outside && docviewHost().IsEditingLensSource() && kind == 73) {
        EndPress();
        return;
    }
    m_bIdle = FALSE;
    m_nModifier = key1;
    s_bConsumed = FALSE;
    if (tool != nullptr) {
        const int32_t mode = SelectionMode();
        if (needsLensKind(kind) && !m_bZoomClick && mode != 0 && mode != 2 && mode != 3 && mode != 4) {
            s_bConsumed = TRUE;
            m_bIdle = TRUE;
            if (SESSION *session = SESSION::current(); session != nullptr)
                session->showMessage(MSG_NO_LENS_SELECTED, 0, 0);
        }
        // The gradient cannot work with the regions masked out.
        if (kind == 13 && GetPicture() != nullptr && GetPicture()->viewRegionLayer() != nullptr &&
            GetPicture()->viewRegionLayer()->isMaskOut()) {
            s_bConsumed = TRUE;
            m_bIdle = TRUE;
            if (SESSION *session = SESSION::current(); session != nullptr)
                session->showMessage(MSG_MASK_OUT_REFUSED, 0, 0);
        }
        if ((isBrushKind(kind) && !alt && !m_bZoomClick) || isStrokeKind(kind)) {
            const int32_t geometry = docviewHost().BrushStrokeGeometry();
            if (geometry == 1 || geometry == 2)
                m_bOutsideAllowed = TRUE;
        }
        if (isClickByClickKind(kind) && !alt && !m_bZoomClick)
            m_bOutsideAllowed = TRUE;
    }
    if (m_bZoomClick) {
        if (kindOf(tool) == 101) {
            EndPress();
            return;
        }
        // Ctrl-click: twice as near about the point, Ctrl-Alt-click twice
        // as far; the tool hears nothing of it.
        ZOOM_IN_OP zoomIn;
        ZOOM_OUT_OP zoomOut;
        ZOOM_OP &zoom = alt ? static_cast<ZOOM_OP &>(zoomOut) : static_cast<ZOOM_OP &>(zoomIn);
        zoom.setMode(2, TRUE, TRUE);
        if (V787_CANVAS *canvas = Canvas(); canvas != nullptr && m_pBred != nullptr) {
            BBOX box;
            canvas->toPicture(BBOX(vp.y, vp.x, vp.x, vp.y), box);
            zoom.setWindow(m_pBred);
            zoom.zoomAt(LONG_POINT(box.left, box.top));
        }
        s_bConsumed = TRUE;
        EndPress();
        if (errorPending())
            showPendingDocviewError();
        else
            AfterZoomChange();
        return;
    }
    if (m_bIdle || s_bConsumed) {
        EndPress();
        return;
    }
    ClampPointToRect(&vp, picture);
    if (kind == 60)
        m_bIdle = TRUE;
    if (kind == 65 && !outside && m_pBred != nullptr) {
        PressMoveTool(point, vp);
        return;
    }
    if (isShapeKind(kind)) {
        if (shift && !alt)
            key1 = KEY_SHIFT;
        else if (alt)
            key1 = KEY_SHIFT_ALT;
        m_nModifier = key1;
    }
    const BOOL deliver = !outside || kindIn(kind, {69, 73, 76, 77, 88}) || m_bOutsideAllowed;
    if (!deliver || m_pBred == nullptr) {
        EndPress();
        return;
    }
    DOWN_EVENT down(FLOAT_POINT(float(vp.x), float(vp.y)), key1, key2);
    m_pBred->handleEvent(down);
    if (errorPending()) {
        showPendingDocviewError();
        EndPress();
        return;
    }
    if ((kind == 76 && alt) || kind == 77)
        ReleaseCapture();
    s_bTracking = TRUE;
    if (outside && (m_bOutsideAllowed || kind == 69) && !m_bIdle && !s_bConsumed) {
        // A click outside the picture finishes a construction.
        MULTI_CLICK_EVENT multi(FLOAT_POINT(float(vp.x), float(vp.y)), key1, key2);
        m_pBred->handleEvent(multi);
        if (errorPending())
            showPendingDocviewError();
        EndPress();
        return;
    }
    if (!m_pBred->isInProgress())
        m_bIdle = TRUE;
}

void CTessalyView::OnMouseMove(UINT nFlags, CPoint point)
{
    if (CFrameWnd *frame = GetParentFrame(); frame != nullptr && frame->GetActiveView() != nullptr &&
                                             frame->GetActiveView() != this) {
        showCursor(CURSOR_ARROW);
        return;
    }
    // The rulers mark where the pointer is.
    if (auto *child = dynamic_cast<CChildFrame *>(GetParentFrame());
        child != nullptr && child->Rulers().View() == this && child->Rulers().LeftBar().IsVisible())
        child->Rulers().MoveMarks(point.x, point.y);
    const CPoint vp = ClientToViewPoint(point);
    if (V787_CANVAS *canvas = Canvas(); canvas != nullptr)
        docviewHost().PointerMoved(this, vp, point, canvas->viewZoomLevel());
    const CRect picture = PictureRect();
    CRect visible;
    GetClientRect(&visible);
    ClientRectToView(&visible);
    BRED_OP *tool = currentTool();
    CSize step;
    const BOOL scroll = kindOf(tool) != 81 && !m_bSpacePan && ComputeAutoScroll(vp, visible, picture, &step);
    m_lastViewPoint = vp;
    CPoint clamped = vp;
    ClampPointToRect(&clamped, picture);
    const BOOL alt = IsAltDown(), shift = IsShiftDown();
    const FLOAT_POINT at(float(clamped.x), float(clamped.y));
    if (m_bSpacePan && (nFlags & MK_LBUTTON) != 0) {
        // The hand: the picture follows the pointer.
        const CPoint last = m_lastPress;
        m_lastPress = point;
        OnScrollBy(CSize{last.x - point.x, last.y - point.y}, TRUE);
        UpdateCursor(m_lastViewPoint);
        return;
    }
    if (s_bTracking && s_bDragAllowed && !s_bConsumed && !m_bOutsideAllowed && !m_bIdle && m_pBred != nullptr) {
        int16_t key1 = shift ? KEY_SHIFT : m_nModifier;
        if (alt)
            key1 = KEY_SHIFT_ALT;
        DRAG_EVENT drag(at, key1, IsCtrlDown() ? KEY_CTRL : 0);
        m_pBred->handleEvent(drag);
        if (errorPending()) {
            showPendingDocviewError();
            return;
        }
        OnScrollBy(step, scroll);
    }
    if (m_bIdle || m_pBred == nullptr) {
        HoverSwitch(vp);
    } else {
        int16_t key1 = 0, key2 = 0;
        m_nModifier = 0;
        const BOOL ctrlOnly = nFlags == MK_CONTROL;
        if (alt)
            m_nModifier = key1 = KEY_ALT;
        if (ctrlOnly)
            m_nModifier = key1 = KEY_CTRL;
        if (shift) {
            m_nModifier = KEY_SHIFT;
            if (alt || ctrlOnly)
                key2 = KEY_SHIFT;
            else
                key1 = KEY_SHIFT;
        }
        if (shift && alt)
            key1 = KEY_SHIFT_ALT;
        MOTION_EVENT motion(at, key1, key2);
        m_pBred->handleEvent(motion);
        if (errorPending()) {
            showPendingDocviewError();
            return;
        }
        OnScrollBy(step, scroll);
    }
    UpdateCursor(m_lastViewPoint);
}

void CTessalyView::OnLButtonUp(UINT, CPoint point)
{
    const BOOL wasTracking = s_bTracking;
    m_bSpacePan = m_bSpacePan && IsKeyDown(VK_SPACE_KEY);
    CPoint vp = ClientToViewPoint(point);
    vp.x = std::max(vp.x, 0);
    vp.y = std::max(vp.y, 0);
    if (Canvas() != nullptr)
        ClampPointToRect(&vp, PictureRect());
    const int32_t kind = kindOf(currentTool());
    const BOOL keepsCapture = kindIn(kind, {68, 70, 88, 98});
    if (!keepsCapture && CWnd::GetCapture() == this)
        ReleaseCapture();
    if (!s_bConsumed && m_pBred != nullptr && wasTracking) {
        UP_EVENT up(FLOAT_POINT(float(vp.x), float(vp.y)), m_nModifier);
        m_pBred->handleEvent(up);
        if (errorPending())
            showPendingDocviewError();
        if (!m_pBred->isInProgress())
            m_bIdle = TRUE;
    }
    s_bTracking = FALSE;
    if (m_bIdle && keepsCapture && CWnd::GetCapture() == this)
        ReleaseCapture();
    if (wasTracking)
        CommitSourceEdit();
    // What the drag moved or scaled keeps its handles: they frame the
    // selection where it is now.
    if (wasTracking && m_pBred != nullptr)
        UpdateSelectionHandles();
    if (V787_CANVAS *canvas = Canvas(); canvas != nullptr)
        docviewHost().ShowZoomLevel(canvas->viewZoomLevel());
}

void CTessalyView::SendPressPair(CPoint vp, int16_t modifier)
{
    if (m_pBred == nullptr)
        return;
    const FLOAT_POINT at(float(vp.x), float(vp.y));
    DOWN_EVENT down(at, modifier);
    m_pBred->handleEvent(down);
    if (errorPending()) {
        showPendingDocviewError();
        return;
    }
    MULTI_CLICK_EVENT multi(at, modifier);
    m_pBred->handleEvent(multi);
    if (errorPending())
        showPendingDocviewError();
}

void CTessalyView::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    if (docviewHost().IsEditingLensSource())
        return;
    if (IsCtrlDown()) {
        OnLButtonDown(nFlags, point);
        return;
    }
    const BOOL shift = IsShiftDown(), alt = IsAltDown();
    BRED_OP *tool = currentTool();
    const int32_t kind = kindOf(tool);
    if (alt && tool != nullptr && tool->viewAltOp() != tool && (kind == 4 || kind == 8))
        return;
    CPoint vp = ClientToViewPoint(point);
    const CRect picture = PictureRect();
    if (rectHolds(picture, vp) && !s_bConsumed) {
        m_lastViewPoint = vp;
        ClampPointToRect(&vp, picture);
        // With the select or text tool, one selected text lens opens for
        // editing (the text dialog is the installed text-editing command's).
        BOOL handled = FALSE;
        if ((kind == 65 || kind == 60) && SelectionMode() == 2) {
            MODIFY_TEXT_OP modify;
            handled = modify.edit() ? TRUE : FALSE;
            if (errorPending()) {
                showPendingDocviewError();
                handled = TRUE;
            }
        } else if ((kind == 65 || kind == 60) && Canvas() != nullptr &&
                   selectedTextsAt(GetPicture(), Canvas()->viewZoomLevel(), vp)) {
            // Texts among several selected items are replaced, not edited.
            docviewHost().RunReplaceText();
            handled = TRUE;
        }
        // Otherwise the second click of a double-click ends a construction
        // there.
        if (!handled)
            SendPressPair(vp, alt ? KEY_SHIFT_ALT : shift ? KEY_SHIFT : 0);
    }
    EndPress();
    s_bTracking = FALSE;
}

void CTessalyView::OnKillFocus(CWnd *)
{
    const int32_t kind = kindOf(currentTool());
    const int32_t geometry = docviewHost().BrushStrokeGeometry();
    const BOOL clickByClick = isClickByClickKind(kind) ||
                              ((isBrushKind(kind) || isStrokeKind(kind) || kind == 12) && (geometry == 1 || geometry == 2));
    if (!clickByClick || m_pBred == nullptr || m_bIdle || s_bConsumed)
        return;
    // A shape half built ends where the pointer was last.
    CPoint vp = m_lastViewPoint;
    ClampPointToRect(&vp, PictureRect());
    SendPressPair(vp, 0);
    EndPress();
    s_bTracking = FALSE;
}

// ---- hovering and the cursor

int32_t CTessalyView::HandleAt(CPoint vp) const
{
    for (int32_t i = 0; i < 8; ++i)
        if (rectHolds(m_handles[i], vp))
            return i;
    return -1;
}

void CTessalyView::HoverSwitch(CPoint vp)
{
    const BOOL space = IsKeyDown(VK_SPACE_KEY);
    if (space) {
        BRED_OP *tool = currentTool();
        if (IsAltDown() && !kindIn(kindOf(tool), {65, 73, 90, 91, 76, 77})) {
            m_bSpacePan = FALSE;
            setTemporaryTool(&sharedZoomInOp());
        } else {
            restoreTemporaryTool();
            m_bSpacePan = TRUE;
        }
        return;
    }
    m_bSpacePan = FALSE;
    TOOL_SWITCHER *switcher = toolSwitcher();
    // The tool the user picked, under any the view put in its place.
    BRED_OP *base = viewTemporaryTool != nullptr && switcher != nullptr ? switcher->viewSavedOp() : currentTool();
    const int32_t kind = kindOf(base);
    const int32_t mode = SelectionMode();
    if (!kindIn(kind, {65, 73, 90, 91}) || mode == 0) {
        restoreTemporaryTool();
        return;
    }
    // Over a handle the selection scales, inside its frame it moves, and
    // outside it the select tool picks; the tool the user picked stays
    // where it already does that.
    const int32_t handle = mode != 5 && m_bHandlesDrawn ? HandleAt(vp) : -1;
    BRED_OP *wanted = nullptr;
    if (IsAltDown()) {
        wanted = kind != 65 ? TOOL_SWITCHER::viewMoveOp() : nullptr;
    } else if (handle >= 0) {
        if (kind != 91) {
            auto *scale = dynamic_cast<SCALE_OP *>(OP_PROTOTYPES::viewOp(PROTO_SELECT_SCALE_ROW));
            SELECTION *selection = GetPicture() != nullptr ? selectionOfPicture(GetPicture()) : nullptr;
            if (scale != nullptr && selection != nullptr)
                scale->setHandle(handle, selection->viewBBox());
            wanted = scale;
        }
    } else if (rectHolds(SelectionFrameRect(), vp)) {
        wanted = kind != 65 ? TOOL_SWITCHER::viewMoveOp() : nullptr;
    } else {
        wanted = kind != 73 ? OP_PROTOTYPES::viewOp(PROTO_SELECT) : nullptr;
    }
    if (wanted == nullptr || wanted == base)
        restoreTemporaryTool();
    else
        setTemporaryTool(wanted);
}

CRect CTessalyView::SelectionFrameRect() const
{
    PICTURE *picture = GetPicture();
    SELECTION *selection = picture != nullptr ? selectionOfPicture(picture) : nullptr;
    V787_CANVAS *canvas = Canvas();
    if (selection == nullptr || canvas == nullptr || selection->viewBBox().isEmpty())
        return CRect{};
    const int32_t level = canvas->viewZoomLevel();
    const double scale = level >= 0 ? double(level + 1) : 1.0 / double(1 - level);
    const FLOAT_BBOX &box = selection->viewBBox();
    auto whole = [](double v) { return std::isfinite(v) ? int32_t(std::clamp(v, -1.0e9, 1.0e9)) : 0; };
    return CRect{whole(box.left * scale), whole(box.top * scale), whole(box.right * scale), whole(box.bottom * scale)};
}

void CTessalyView::UpdateCursor(CPoint vp)
{
    if (Canvas() == nullptr)
        return;
    BRED_OP *tool = currentTool();
    const int32_t kind = kindOf(tool);
    if (!m_bIdle) {
        if (kind == 98)
            SetToolCursor(tool);
        return;
    }
    if (m_bSpacePan) {
        m_nShownCursor = CURSOR_HAND;
        showCursor(CURSOR_HAND);
        return;
    }
    CRect rect = PictureRect();
    CPoint point = vp;
    if (kindIn(kind, {69, 73, 76, 77, 91}) || IsCtrlDown()) {
        GetClientRect(&rect);
        point = CursorClientPoint();
    }
    if (!rectHolds(rect, point)) {
        m_nShownCursor = CURSOR_ARROW;
        showCursor(CURSOR_ARROW);
        return;
    }
    // Over a handle of a lens or group selection the selection tools
    // scale; a selection of RTOPs (mode 5) has none to offer.
    const int32_t mode = SelectionMode();
    if (kindIn(kind, {65, 73, 90, 91}) && mode != 0 && mode != 5 && m_bHandlesDrawn && !IsAltDown()) {
        if (const int32_t handle = HandleAt(vp); handle >= 0) {
            m_nShownCursor = handleCursor(handle);
            showCursor(m_nShownCursor);
            return;
        }
    }
    if (IsAltDown() && tool != nullptr && !kindIn(kind, {62, 68, 69, 70}))
        SetToolCursor(tool->viewAltOp());
    else
        SetToolCursor(tool);
}

void CTessalyView::SetToolCursor(BRED_OP *op)
{
    const int32_t kind = kindOf(op);
    const int32_t handle = kind == 72 || kind == 79 || kind == 91 ? HandleAt(m_lastViewPoint) : -1;
    const TOOL_CURSORS c = cursorsOfKind(kind, handle);
    const BOOL ctrl = IsCtrlDown(), shift = IsShiftDown(), alt = IsAltDown();
    int32_t chosen;
    if (ctrl && !shift && !alt)
        chosen = 244;
    else if (ctrl && alt && !shift)
        chosen = 254;
    else if (alt)
        chosen = shift ? c.shift : c.alt;
    else if (shift)
        chosen = c.shift;
    else if ((GetKeyState(int(VK_CAPS_KEY)) & 0x8001) != 0)
        chosen = c.caps;
    else
        chosen = c.normal;
    if (chosen != 0) {
        m_nShownCursor = chosen;
        showCursor(chosen);
    }
    m_nLastCursor = c.normal;
}

// ---- keys

int CTessalyView::HandleReturnOrEscape(UINT key)
{
    if ((key == VK_RETURN_KEY || key == VK_ESCAPE_KEY) && m_bMaskWindow)
        return 0;
    if ((key == VK_RETURN_KEY || key == VK_ESCAPE_KEY) && docviewHost().TakeLibraryKey(key))
        return 0;
    UpdateCursor(m_lastViewPoint);
    return 1;
}

void CTessalyView::StepNudge(int32_t multiplier)
{
    CPoint step;
    ReadArrowKeys(&step);
    if (step.x == 0 && step.y == 0)
        return;
    // A new arrow before the pause ends continues the nudge.
    KillTimer(NUDGE_TIMER);
    m_bNudgePending = TRUE;
    NudgeBy(step.x * multiplier, step.y * multiplier);
}

void CTessalyView::OnKeyDown(UINT nChar, UINT nRepCnt, UINT)
{
    // Any key but another arrow or a modifier ends the nudge first.
    if (m_bNudgePending && !isArrow(nChar) && nChar != 0x10 && nChar != 0x11 && nChar != 0x12)
        CommitPendingNudge();
    BRED_OP *tool = currentTool();
    if (kindOf(tool) == 101 || (nChar >= 0x71 && nChar <= 0x7B && nChar != 0x79))
        return;
    if (HandleReturnOrEscape(nChar) == 0)
        return;
    if (!m_bIdle) {
        if (nChar == VK_RETURN_KEY && m_pBred != nullptr) {
            TY_KEY_EVENT key(FLOAT_POINT(float(m_lastViewPoint.x), float(m_lastViewPoint.y)), int32_t(nChar),
                             IsShiftDown() ? KEY_SHIFT : 0);
            m_pBred->handleEvent(key);
            if (errorPending())
                showPendingDocviewError();
            // A Return that finished the shape ends the press: the next
            // press starts anew.
            if (m_pBred != nullptr && !m_pBred->isInProgress())
                m_bIdle = TRUE;
            if (CWnd::GetCapture() == this)
                ReleaseCapture();
        }
        if (nChar == 0x10 && m_nModifier != KEY_SHIFT)
            OnMouseMove(0, CursorClientPoint());
        return;
    }
    const int32_t mode = SelectionMode();
    if (nChar == VK_TAB_KEY || nChar == VK_SPACE_KEY) {
        OnMouseMove(0, CursorClientPoint());
    } else if (nChar == VK_DELETE_KEY) {
        if (mode == 0)
            return;
        if (CDocument *doc = GetDocument(); doc != nullptr)
            doc->OnCmdMsg(ID_EDIT_DELETE_COMMAND, CN_COMMAND, nullptr, nullptr);
    } else if (isArrow(nChar)) {
        if (mode == 0)
            return;
        ++m_nArrowRepeat;
        StepNudge(NudgeMultiplier(m_nArrowRepeat, IsShiftDown()));
    } else if (nChar == 0x10 || nChar == VK_PUSH_KEY || nChar == VK_POP_KEY) {
        // Shift with Execute sends the selected lens to the bottom, with Help
        // brings it to the top, whichever of the two keys came first.
        if (IsShiftDown() && mode == 2) {
            if (nChar == VK_PUSH_KEY || IsKeyDown(int(VK_PUSH_KEY)))
                StackSelectedLens(FALSE);
            else if (nChar == VK_POP_KEY || IsKeyDown(int(VK_POP_KEY)))
                StackSelectedLens(TRUE);
        }
        CPoint step;
        if (ReadArrowKeys(&step) && mode != 0) {
            ++m_nArrowRepeat;
            StepNudge(20);
        }
    } else {
        // A letter key types its letter, and OnChar hands every typed
        // letter to the palette: sent from here as well, one press would
        // be taken twice. These are the keys that type no tool letter.
        const bool shortcut = nChar == 0x23 || nChar == 0x24 || nChar == 0x2C || nChar == 0x40 || nChar == 0x5E ||
                              (nChar >= 0x61 && nChar <= 0x69) || nChar == 0x6C || nChar == 0x6E || nChar == 0x70 ||
                              nChar == 0x79;
        // With Ctrl the key is a command's; with Alt a system key, the
        // menus', never a tool's.
        if (shortcut && !IsCtrlDown() && !IsAltDown())
            docviewHost().PostToolKey(nChar, nRepCnt);
    }
}

void CTessalyView::StackSelectedLens(BOOL toTop)
{
    SESSION *session = SESSION::current();
    if (session == nullptr)
        return;
    // All the way: the key is the keyboard's Send to Bottom / Bring to Top.
    if (toTop) {
        POP_OP pop;
        pop.count = -1;
        session->performOp(&pop);
    } else {
        PUSH_OP push;
        push.count = -1;
        session->performOp(&push);
    }
    if (errorPending())
        showPendingDocviewError();
}

void CTessalyView::OnKeyUp(UINT nChar, UINT, UINT nFlags)
{
    if (kindOf(currentTool()) == 101)
        return;
    HandleReturnOrEscape(0);
    m_nArrowRepeat = 0;
    if (nChar == VK_TAB_KEY || nChar == VK_SPACE_KEY) {
        OnMouseMove(0, CursorClientPoint());
    } else if (nChar == 0x10) {
        m_nModifier = 0;
        OnMouseMove(0, CursorClientPoint());
        // The held arrow goes on at the plain rate.
        for (UINT arrow : {VK_UP_KEY, VK_DOWN_KEY, VK_RIGHT_KEY, VK_LEFT_KEY})
            if (IsKeyDown(int(arrow))) {
                PostMessage(WM_KEYDOWN, arrow, LPARAM(nFlags) << 16 | 1);
                break;
            }
        m_bIdle = TRUE;
    } else if (isArrow(nChar)) {
        if (GetPicture() == nullptr || SelectionMode() == 0 || !m_bNudgePending) {
            m_bIdle = TRUE;
            return;
        }
        // One move of the whole nudge once no arrow comes for a while.
        SetTimer(NUDGE_TIMER, NUDGE_COMMIT_MS);
    }
}

void CTessalyView::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != NUDGE_TIMER)
        return;
    KillTimer(NUDGE_TIMER);
    if (!m_bNudgePending)
        return;
    m_bNudgePending = FALSE;
    CommitNudge();
    CommitSourceEdit();
    m_bIdle = TRUE;
}

void CTessalyView::ReleaseSharedMove()
{
    PICTURE *picture = GetPicture();
    auto *move = dynamic_cast<MOVE_OP *>(TOOL_SWITCHER::viewMoveOp());
    if (picture == nullptr || move == nullptr)
        return;
    MASK_MOVE_OP *masks = move->viewMaskMover();
    const bool held = move->viewPicture() == picture || (masks != nullptr && masks->viewPicture() == picture);
    if (!held)
        return;
    NESTED_LEVEL cleanup;
    move->_clearRubberBands();
    move->setEditor(nullptr);
    if (masks != nullptr)
        masks->setEditor(nullptr);
}

void CTessalyView::CommitSourceEdit()
{
    if (docviewHost().IsEditingLensSource())
        docviewHost().CommitSourceEdit(this);
}

void CTessalyView::OnChar(UINT nChar, UINT nRepCnt, UINT)
{
    const bool shortcut = nChar == '#' || nChar == '$' || nChar == ',' || nChar == '-' || nChar == '.' ||
                          nChar == '/' || nChar == '=' || nChar == '@' || nChar == '[' || nChar == '^' ||
                          (nChar >= 'A' && nChar <= 'Z' && nChar != 'O') || (nChar >= 'a' && nChar <= 'z' && nChar != 'o');
    if (!shortcut || IsCtrlDown() || IsAltDown())
        return;
    docviewHost().PostToolKey(nChar, nRepCnt);
}

// ---- activation

void CTessalyView::MakeEditorCurrent()
{
    SESSION *session = SESSION::current();
    if (session == nullptr || m_pBred == nullptr)
        return;
    BRED *current = nullptr;
    session->viewCurrentBred(&current);
    if (current == m_pBred)
        return;
    session->setCurrentBred(m_pBred);
    session->broadcastChange(int32_t('P') << 24 | int32_t('I') << 16 | int32_t('C') << 8 | int32_t('c'));
    if (errorPending())
        showPendingDocviewError();
}

void CTessalyView::OnActivateView(BOOL bActivate, CView *, CView *)
{
    // Another window coming forward takes the arrows: this one's nudge
    // is done.
    if (!bActivate)
        CommitPendingNudge();
    // Another picture window coming forward takes the keys and the pointer
    // from this one: a shape half built here ends here, as when the focus
    // leaves.
    if (!bActivate)
        OnKillFocus(nullptr);
    if (!bActivate || m_pBred == nullptr)
        return;
    if (V787_CANVAS *canvas = Canvas(); canvas != nullptr)
        docviewHost().ShowZoomLevel(canvas->viewZoomLevel());
    MakeEditorCurrent();
    docviewHost().ViewActivated(this);
    Invalidate(FALSE);
}
