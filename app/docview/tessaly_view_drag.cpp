// The picture view as a drop target and as the source of the lens drag.
//
// Files dragged from the desktop show the copy effect anywhere over the
// view, with no outline, and a drop hands them to the main frame's
// dropped-files handling.  The lens drag runs the stand-in's drag loop with
// no data: each view under the mouse draws the dragged outline inverted in
// its display buffer where the box would land, and takes it away when the
// mouse leaves or drops; the drop records the view and the drop point for
// the press that started the drag (PressMoveTool), which then moves the
// lenses within the picture or pastes them into the other one.
//
// Coordinates: the drag arrives in client points.  The outline origin and
// the candidate box are client coordinates too, since the display buffer
// covers the client area; the grab offset and the drop point are picture
// pixels.
#include "app/docview/tessaly_view.h"

#include "app/afx/afx_ole.h"
#include "app/docview/docview_host.h"
#include "app/docview/lens_drag.h"
#include "editor/bred.h"
#include "editor/delete_ops.h"
#include "editor/clipboard_ops.h"
#include "editor/display/canvas.h"
#include "editor/session.h"
#include "editor/tool_switcher.h"
#include "foundation/error_slots.h"
#include "geometry/geom_comp.h"
#include "geometry/point_array.h"
#include "geometry/shape_events.h"
#include "picture/objects/lens.h"
#include "picture/objects/selection.h"
#include "picture/op_bases/bred_op.h"
#include "picture/picture/picture.h"
#include "transforms/move_op.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr int32_t KIND_MOVE_TOOL = 65;
// Points asked of the selection at a time, and a bound on the calls so a
// selection that never reports its end cannot hold the drag.
constexpr int32_t OUTLINE_CHUNK = 512;
constexpr int32_t MAX_OUTLINE_CHUNKS = 1 << 16;

BRED_OP *dragTool()
{
    SESSION *session = SESSION::current();
    TOOL_SWITCHER *switcher = session != nullptr ? session->viewToolSwitcher() : nullptr;
    return switcher != nullptr ? switcher->viewCurrentOp() : nullptr;
}

// The move tool's preference (0 lenses and masks, 1 lenses only, 2 masks
// only); -1 for any other tool.
int32_t moveToolMode(BRED_OP *tool)
{
    auto *move = dynamic_cast<MOVE_OP *>(tool);
    return move != nullptr ? move->viewMovePreference() : -1;
}

SELECTION *selectionOf(PICTURE *picture)
{
    SELECTION *selection = nullptr;
    if (picture != nullptr)
        picture->viewSelection(&selection);
    return selection;
}

int32_t wholeOf(double value)
{
    return std::isfinite(value) ? int32_t(std::clamp(value, -1.0e9, 1.0e9)) : 0;
}

CRect rectOfBox(const FLOAT_BBOX &box)
{
    return CRect{wholeOf(box.left), wholeOf(box.top), wholeOf(box.right), wholeOf(box.bottom)};
}

bool emptyRect(const CRect &box) { return box.right <= box.left || box.bottom <= box.top; }

void unite(CRect *into, const CRect &box)
{
    if (emptyRect(box))
        return;
    if (emptyRect(*into)) {
        *into = box;
        return;
    }
    *into = CRect{std::min(into->left, box.left), std::min(into->top, box.top), std::max(into->right, box.right),
                  std::max(into->bottom, box.bottom)};
}

bool holds(const CRect &box, CPoint p) { return p.x >= box.left && p.x < box.right && p.y >= box.top && p.y < box.bottom; }

// The union of the selected lenses' mask shapes' boxes.
CRect maskShapesBox(SELECTION *selection)
{
    CRect box;
    LENS_LIST &lenses = selection->viewLensList();
    lenses.pushPosition();
    LENS *lens = nullptr;
    Boolean found = FALSE;
    for (lenses.viewFirst(&lens, &found); found && !errorPending(); lenses.viewNext(&lens, &found)) {
        GEOM_COMP *shape = nullptr;
        if (lens != nullptr)
            lens->viewMaskShape(&shape);
        if (shape == nullptr || errorPending())
            continue;
        FLOAT_BBOX shapeBox;
        shape->viewBBox(shapeBox);
        unite(&box, rectOfBox(shapeBox));
    }
    lenses.popPosition();
    return box;
}

void activateViewFrame(CTessalyView *view)
{
    if (view == nullptr)
        return;
    CWnd *window = AfxGetApp() != nullptr ? AfxGetApp()->m_pMainWnd : nullptr;
    if (auto *main = dynamic_cast<CMDIFrameWnd *>(window); main != nullptr && view->GetParentFrame() != nullptr)
        main->MDIActivate(view->GetParentFrame());
    view->MakeEditorCurrent();
}

// FALSE when performing failed (the failure has been shown).
bool performOnCurrent(BRED_OP &op)
{
    if (SESSION *session = SESSION::current(); session != nullptr)
        session->performOp(&op);
    if (!errorPending())
        return true;
    showPendingDocviewError();
    return false;
}

} // namespace

double CTessalyView::ZoomFactor() const
{
    V787_CANVAS *canvas = Canvas();
    return canvas != nullptr ? LensDragZoomFactor(canvas->viewZoomLevel()) : 1.0;
}

void CTessalyView::RegisterDropTarget()
{
    if (m_dropTarget != nullptr || Peer() == nullptr)
        return;
    auto target = std::make_unique<COleDropTarget>();
    if (target->Register(this))
        m_dropTarget = std::move(target);
}

BOOL CTessalyView::IsDragConfined() const
{
    return docviewHost().IsDragConfined() && dragTool() != nullptr && dragTool()->viewKind() == KIND_MOVE_TOOL;
}

// ---- the drag's start

namespace {

// The picture the drag started from: the session's current one, made so
// by the press in its view.
PICTURE *dragSourcePicture()
{
    SESSION *session = SESSION::current();
    PICTURE *picture = nullptr;
    if (session != nullptr)
        session->viewCurrentPicture(&picture);
    return picture;
}

// The dragged box of the picture's selection in picture pixels: the
// selection's own box, or with the move tool in mode 0 or 2 the selected
// lenses' mask shapes joined (mode 0 with the selection's box too).
CRect draggedBoxOf(PICTURE *picture)
{
    SELECTION *selection = selectionOf(picture);
    if (selection == nullptr)
        return CRect{};
    const CRect own = rectOfBox(selection->viewBBox());
    const int32_t mode = moveToolMode(dragTool());
    if (mode != 0 && mode != 2)
        return own;
    CRect box = maskShapesBox(selection);
    if (mode == 0)
        unite(&box, own);
    return box;
}

} // namespace

CRect CTessalyView::DraggedBox() const { return draggedBoxOf(GetPicture()); }

DWORD CTessalyView::StartLensDrag(UINT, CPoint point)
{
    LENS_DRAG_STATE &drag = lensDragState();
    drag.outline.Clear();
    const double zoom = ZoomFactor();
    const CRect box = DraggedBox();
    if (errorPending()) {
        showPendingDocviewError();
        return DROPEFFECT_NONE;
    }
    const CPoint scroll = GetDeviceScrollPosition();
    drag.startScrollX = scroll.x;
    drag.startScrollY = scroll.y;
    drag.boxWidth = box.Width();
    drag.boxHeight = box.Height();
    drag.startZoom = zoom;
    const CPoint vp = ClientToViewPoint(point);
    drag.grabX = wholeOf(vp.x / zoom - box.left);
    drag.grabY = wholeOf(vp.y / zoom - box.top);
    drag.dropView = nullptr;
    Invalidate(FALSE);
    UpdateWindow();
    m_bOwnDrag = TRUE;
    COleDataSource source;
    const DROPEFFECT result = source.DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE, &box);
    const BOOL stillOwn = m_bOwnDrag;
    m_bOwnDrag = FALSE;
    return LensDragOutcome(result, stillOwn);
}

// ---- the outline

void CTessalyView::GatherDragOutline()
{
    // The outline is the source picture's selection at its view's zoom,
    // whichever view the mouse is over.
    LENS_DRAG_STATE &drag = lensDragState();
    drag.outline.Clear();
    PICTURE *picture = dragSourcePicture();
    SELECTION *selection = selectionOf(picture);
    if (selection == nullptr)
        return;
    const CRect box = draggedBoxOf(picture);
    const double scale = drag.startZoom;
    const int32_t cornerX = wholeOf(scale * box.left), cornerY = wholeOf(scale * box.top);
    std::unique_ptr<POINT_ARRAY> points(new POINT_ARRAY(OUTLINE_CHUNK, POINT_ARRAY::newArgs()));
    if (errorPending()) {
        showPendingDocviewError();
        return;
    }
    Boolean complete = FALSE;
    std::vector<LONG_POINT> polygon;
    for (int32_t chunk = 0; !complete && chunk < MAX_OUTLINE_CHUNKS; ++chunk) {
        Boolean connected = FALSE;
        uint32_t loops = 0;
        uint32_t *perLoop = nullptr;
        LONG_POINT offset(0, 0);
        selection->loadRubberBand(points.get(), &connected, &complete, loops, &perLoop, nullptr, &offset);
        if (errorPending()) {
            showPendingDocviewError();
            drag.outline.Clear();
            return;
        }
        const int32_t used = points->viewUsedCount();
        const uint32_t loopCount = perLoop != nullptr && loops > 0 ? loops : 1;
        int32_t at = 0;
        for (uint32_t l = 0; l < loopCount && at < used; ++l) {
            const int32_t n = perLoop != nullptr && loops > 0 ? int32_t(std::min<uint32_t>(perLoop[l], uint32_t(used - at)))
                                                              : used - at;
            polygon.clear();
            for (int32_t i = 0; i < n; ++i)
                polygon.push_back(points->viewPoint(at + i));
            drag.outline.AddPolygon(connected, polygon.data(), n, offset, cornerX, cornerY);
            at += n;
        }
    }
}

void CTessalyView::DrawDragOutline()
{
    const LENS_DRAG_STATE &drag = lensDragState();
    const double zoom = ZoomFactor();
    CPoint origin = m_outlineOrigin;
    if (zoom > 1.0 && MOVE_OP::isSnapToPixel()) {
        // Whole picture pixels: the origin lands on the pixel grid, which
        // starts at the picture's corner.
        const CRect page = PageClientRect();
        const int32_t step = wholeOf(zoom);
        auto snap = [step](int32_t value, int32_t start) {
            const int32_t from = value - start;
            return start + (from >= 0 ? from / step : -((-from + step - 1) / step)) * step;
        };
        origin.x = snap(origin.x, page.left);
        origin.y = snap(origin.y, page.top);
    }
    drag.outline.Draw(*this, zoom / drag.startZoom, origin.x, origin.y, zoom);
    ++m_nOutlineDraws;
    Invalidate(FALSE);
}

// ---- the drop target's side

DWORD CTessalyView::OnDragEnter(COleDataObject *pDataObject, DWORD dwKeyState, CPoint point)
{
    if (pDataObject != nullptr && pDataObject->IsDataAvailable(CF_HDROP))
        return DROPEFFECT_COPY;
    m_dragLast = CPoint{-1, -1};
    m_dragEntry = point;
    m_outlineOrigin = CPoint{INT32_MIN, INT32_MIN};
    return OnDragOver(pDataObject, dwKeyState, point);
}

DWORD CTessalyView::OnDragOver(COleDataObject *pDataObject, DWORD dwKeyState, CPoint point)
{
    if (pDataObject != nullptr && pDataObject->IsDataAvailable(CF_HDROP))
        return DROPEFFECT_COPY;
    if (point == m_dragLast)
        return m_lastDropEffect;
    m_dragLast = point;
    LENS_DRAG_STATE &drag = lensDragState();
    const double zoom = ZoomFactor();
    const CRect page = PageClientRect();
    CRect client;
    GetClientRect(&client);
    const DWORD effect = LensDropEffect(FALSE, holds(page, point) && holds(client, point), dwKeyState);
    CPoint candidate{wholeOf(point.x - zoom * drag.grabX), wholeOf(point.y - zoom * drag.grabY)};
    if (effect != DROPEFFECT_NONE && IsDragConfined()) {
        const CPoint scroll = GetDeviceScrollPosition();
        candidate.x = LensConfinedCoordinate(candidate.x, page.Width(), client.Width(), scroll.x, drag.boxWidth, zoom);
        candidate.y =
            LensConfinedCoordinate(candidate.y, page.Height(), client.Height(), scroll.y, drag.boxHeight, zoom);
    }
    // The box stays where it is (and the outline shows or not as it
    // should): nothing to draw again.
    if (candidate == m_outlineOrigin && (effect != DROPEFFECT_NONE) == (m_outlineEffect != DROPEFFECT_NONE)) {
        m_lastDropEffect = effect;
        return effect;
    }
    if (drag.outline.IsEmpty())
        GatherDragOutline();
    if (m_outlineEffect != DROPEFFECT_NONE)
        DrawDragOutline();
    m_outlineEffect = effect;
    if (effect != DROPEFFECT_NONE) {
        m_outlineOrigin = candidate;
        DrawDragOutline();
    }
    m_lastDropEffect = effect;
    return effect;
}

void CTessalyView::OnDragLeave()
{
    if (m_outlineEffect != DROPEFFECT_NONE)
        DrawDragOutline();
    m_outlineEffect = DROPEFFECT_NONE;
    m_outlineOrigin = CPoint{INT32_MIN, INT32_MIN};
    m_dragLast = CPoint{-1, -1};
}

BOOL CTessalyView::OnDrop(COleDataObject *pDataObject, DWORD dropEffect, CPoint point)
{
    LENS_DRAG_STATE &drag = lensDragState();
    const double zoom = ZoomFactor();
    drag.dropX = LensDropCoordinate(point.x, zoom, drag.grabX);
    drag.dropY = LensDropCoordinate(point.y, zoom, drag.grabY);
    drag.releaseX = point.x;
    drag.releaseY = point.y;
    drag.dropView = this;
    OnDragLeave();
    if ((dropEffect & DROPEFFECT_MOVE) != 0 && m_bOwnDrag)
        m_bOwnDrag = FALSE;
    if (pDataObject != nullptr && pDataObject->IsDataAvailable(CF_HDROP))
        if (HGLOBAL files = pDataObject->GetGlobalData(CF_HDROP); files != nullptr)
            docviewHost().DropFiles(files);
    return TRUE;
}

// ---- the press of the move tool

void CTessalyView::PressMoveTool(CPoint point, CPoint vp)
{
    if (CWnd::GetCapture() == this)
        ReleaseCapture();
    const FLOAT_POINT at(float(vp.x), float(vp.y));
    auto down = [&](int16_t modifier) {
        DOWN_EVENT event(at, modifier);
        m_pBred->handleEvent(event);
        if (errorPending())
            showPendingDocviewError();
        s_bTracking = TRUE;
    };
    if (SelectionMode() == 0) {
        // Nothing selected to drag: the tool hears a plain press.
        down(m_nModifier);
        return;
    }
    if (IsShiftDown()) {
        // Shift drags the rubber band within the picture.
        m_nModifier = 16;
        down(16);
        return;
    }
    const DWORD result = StartLensDrag(0, point);
    const LENS_DRAG_STATE &drag = lensDragState();
    const CPoint release{drag.releaseX, drag.releaseY};
    CTessalyView *target = drag.dropView;
    if (target == this && release == point) {
        // A click: the tool selects.
        down(m_nModifier);
        OnLButtonUp(0, point);
    } else if (result == DROPEFFECT_MOVE && target == this) {
        down(m_nModifier);
        m_bIdle = FALSE;
        OnMouseMove(MK_LBUTTON, release);
        OnLButtonUp(0, release);
        s_bTracking = FALSE;
        m_bIdle = TRUE;
    } else if (result == DROPEFFECT_MOVE && target != nullptr) {
        down(m_nModifier);
        OnLButtonUp(0, point);
        DropSelectionInView(this, target, drag.dropX, drag.dropY, TRUE, TRUE);
    } else if (result == DROPEFFECT_COPY && target != nullptr) {
        m_bIdle = TRUE;
        OnLButtonUp(0, point);
        s_bTracking = FALSE;
        DropSelectionInView(this, target, drag.dropX, drag.dropY, FALSE, TRUE);
    } else {
        down(m_nModifier);
        OnLButtonUp(0, point);
    }
    m_bIdle = TRUE;
}

void CTessalyView::DropSelectionInView(CTessalyView *source, CTessalyView *target, int32_t x, int32_t y, BOOL move,
                                       BOOL activate)
{
    if (source == nullptr || target == nullptr)
        return;
    SELECTION *selection = selectionOf(source->GetPicture());
    if (selection == nullptr || selection->viewMode() == 0)
        return;
    // The drop point counts from the target's client corner: the picture
    // pixel there is its scroll position less the centring margin, at the
    // target's zoom.
    const double zoom = target->ZoomFactor();
    const CPoint scroll = target->GetDeviceScrollPosition(), offset = target->GetCentringOffsets();
    const LONG_POINT at(wholeOf((scroll.x - offset.x) / zoom + x), wholeOf((scroll.y - offset.y) / zoom + y));
    if (activate && target != source)
        activateViewFrame(target);
    else
        target->MakeEditorCurrent();
    if (move && target->GetPicture() == source->GetPicture()) {
        // Another window of the same picture: the selection moves within
        // it, the dragged box's corner to the drop point, as a drag in its
        // own window moves it.  A paste there and a delete here would
        // delete the pasted copies again.
        MoveSelectionTo(source, at);
        return;
    }
    PASTE_OP paste;
    paste.setSourceSelection(selection);
    paste.setDropPoint(at);
    // A move whose paste was refused leaves the source as it was: deleting
    // there too would lose the selection from both pictures.
    if (!performOnCurrent(paste) || !move || target == source)
        return;
    activateViewFrame(source);
    docviewHost().ResetOpListPalette();
    DELETE_SELECTION_OP remove;
    const bool removed = performOnCurrent(remove);
    // One Undo in the target takes back both halves of the move.
    if (SESSION *session = SESSION::current(); removed && session != nullptr)
        session->setMoveOrigin(source->GetPicture());
    activateViewFrame(target);
}

void CTessalyView::MoveSelectionTo(CTessalyView *source, const LONG_POINT &corner)
{
    const CRect box = source->DraggedBox();
    MOVE_OP move;
    if (const int32_t mode = moveToolMode(dragTool()); mode >= 0)
        move.setMovePreference(mode);
    move.setMoveTarget(corner.x - box.left, corner.y - box.top, TRUE);
    if (performOnCurrent(move))
        source->CommitSourceEdit();
}
