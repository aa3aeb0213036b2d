// CTessalyView: the picture view of every document.  It renders nothing
// itself: it is the DISPLAY_SURFACE of the editor's canvas, which renders
// the picture into the view's display buffer (32 bits a pixel, top-down,
// in memory order an unused byte, red, green, blue) covering the client
// area, and the view copies the part a paint asks for to the screen,
// turning each pixel into the screen's order as it goes.
//
// Three coordinate systems: client pixels; view coordinates (client minus
// the centring offsets plus the scroll position), in which the canvas's
// boxes, the handles and the rubber bands are given; picture pixels, which
// the canvas converts with its zoom.
//
// The commands read two more states: the locked mode (mode value 1) and
// whether the picture's file is at its working checkpoint.
#pragma once

#include "app/controls/arts_sheet.h"
#include "app/controls/ruler.h"
#include "app/docview/ty_scroll_view.h"
#include "foundation/bbox.h"
#include "foundation/long_point.h"
#include "platform/display_surface.h"

#include <cstdint>
#include <memory>
#include <vector>

class COleDropTarget;

class BRED;
class BRED_OP;
class PICTURE;
class V787_CANVAS;
class CTessalyDoc;

// The zoom controls of the frame's dialog bar.
enum : UINT { IDC_VIEW_ZOOM_BOX = 1011, IDC_VIEW_ZOOM_OUT = 1015, IDC_VIEW_ZOOM_IN = 1016 };

class CTessalyView : public TYScrollView, public DISPLAY_SURFACE, public RULER_VIEW, public ARTS_SHEET_KEY_TARGET {
    DECLARE_DYNCREATE(CTessalyView)
public:
    CTessalyView();
    ~CTessalyView() override;

    void OnDraw(CDC *pDC) override;
    void OnInitialUpdate() override;
    void OnSize(UINT nType, int cx, int cy);
    void OnDestroy();
    BOOL OnScroll(UINT nScrollCode, UINT nPos, BOOL bDoScroll = TRUE) override;
    BOOL OnScrollBy(CSize sizeScroll, BOOL bDoScroll = TRUE) override;
    // A change to the document (its resolution among them): the rulers
    // measure again and the view repaints.
    void OnUpdate(CView *pSender) override;
    // The view's map, its document, then the installed VIEW_COMMAND_HOOK.
    BOOL OnCmdMsg(UINT nID, int nCode, void *pExtra, AFX_CMDHANDLERINFO *pHandlerInfo) override;

    // The document's picture, or null.
    PICTURE *GetPicture() const;
    CTessalyDoc *GetTessalyDoc() const;
    // TRUE without a picture.
    virtual BOOL IsAtWorkingCheckpoint() const;

    // ---- the canvas's side (DISPLAY_SURFACE)
    int32_t width() const override { return m_nBufferWidth; }
    int32_t height() const override { return m_nBufferHeight; }
    uint8_t *pixels() override { return m_buffer.empty() ? nullptr : m_buffer.data(); }
    void invalidate(const DISPLAY_RECT &rect) override;
    void scrollTo(int32_t x, int32_t y) override { ScrollToCanvasPosition(CPoint{x, y}); }
    void setScrollableSize(int32_t w, int32_t h) override { SetPictureSize(w, h); }
    // The hand tool's scrolling is the view's: held to the page, the
    // scroll position and the canvas moved together, with redraw.
    bool scrollViewBy(int32_t dx, int32_t dy) override
    {
        OnScrollBy(CSize{dx, dy}, TRUE);
        return true;
    }
    uint8_t *prepareResize(int32_t w, int32_t h) override { return PrepareDisplayBuffer(w, h); }
    void commitResize() override { SwapDisplayBuffer(); }
    void abandonResize() override;
    bool nextInput(DISPLAY_INPUT &) override { return false; }
    void setDocumentTitle(const char *title) override;

    // ---- the rulers' side (RULER_VIEW)
    CPoint ScrollPosition() override { return GetDeviceScrollPosition(); }
    int32_t ZoomLevel() override;
    float Resolution() override;
    CRect ScreenClientRect() override;
    void InvertCrossHair(CPoint at) override;
    // The frame's rulers told the zoom, the resolution and where the
    // picture lies (scrolled: after a scroll, else after a size change).
    void RefreshRulers(BOOL scrolled);
    // The page in client coordinates: centred when smaller than the client
    // area, else moved by the scroll position.
    CRect PageClientRect() const;

    // ---- display operations
    uint8_t *PrepareDisplayBuffer(int32_t w, int32_t h);
    void SwapDisplayBuffer();
    void InvalidateCanvasBox(const BBOX &box);
    void SetPictureSize(int32_t w, int32_t h);
    void ScrollToCanvasPosition(CPoint point);
    // The child frame resized, where it is, so that the client area is cx
    // by cy.
    void SizeFrameToContent(int32_t cx, int32_t cy);
    CSize GetPageSize() const { return m_pageSize; }
    CPoint GetCentringOffsets() const { return m_offset; }

    // A polyline of view points moved by (dx, dy), drawn by inverting:
    // drawing it twice gives back what was there.  Not connected: each
    // point alone.
    void DrawRubberBandPolyline(const LONG_POINT *points, int32_t count, BOOL connected, int32_t penStyle,
                                int32_t penWidth, COLORREF color, int32_t dx, int32_t dy);
    void DrawRubberBandPolylines(const LONG_POINT *points, int32_t pointCount, const int32_t *counts,
                                 int32_t polylineCount, BOOL connected, int32_t penWidth, COLORREF color, int32_t dx,
                                 int32_t dy);

    // Selection handles: eight 6 x 6 rectangles around the frame (view
    // coordinates), pulled apart for small frames and clipped at 0.
    void LayoutSelectionHandles(const BBOX *frame = nullptr);
    void UpdateSelectionHandles();
    // The picture's selection changed: the handles frame it anew.
    void selectionChanged() override { UpdateSelectionHandles(); }
    // The canvas zoomed: the handles frame the selection at the new scale.
    void zoomChanged() override { UpdateSelectionHandles(); }
    void ShowHandles();
    void HideHandles();
    const CRect *HandleRects() const { return m_handles; }
    // Whether the handles have a selection to frame.
    BOOL HasHandleFrame() const { return !m_bNoFrame; }
    BOOL AreHandlesDrawn() const { return m_bHandlesDrawn; }

    // ---- input (tessaly_view_input.cpp)
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnLButtonDblClk(UINT nFlags, CPoint point);
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnKillFocus(CWnd *pNewWnd);
    void OnTimer(UINT_PTR nIDEvent);
    // The key is down now (modifiers: either side).
    static BOOL IsKeyDown(int virtualKey);
    static BOOL IsCtrlDown() { return IsKeyDown(0x11); }
    static BOOL IsShiftDown() { return IsKeyDown(0x10); }
    static BOOL IsAltDown() { return IsKeyDown(0x12); }
    // The held arrows as a step (left and up -1, right and down +1); FALSE
    // when none is held.
    static BOOL ReadArrowKeys(CPoint *step);
    static void ClampPointToRect(CPoint *point, const CRect &rect);
    // The step towards each side of the picture that lies beyond the
    // visible rectangle while the point is beyond that side, at most 10
    // pixels; FALSE when there is none.
    static BOOL ComputeAutoScroll(CPoint viewPoint, const CRect &visible, const CRect &picture, CSize *step);
    // The nudge step of an arrow press: 20 times with Shift, else doubled
    // from the 20th repeat, 4 times from the 30th and 8 times from the 40th.
    static int32_t NudgeMultiplier(int32_t repeat, BOOL shift);
    // Chooses the cursor for the tool at the view point.
    void UpdateCursor(CPoint viewPoint);
    void SetToolCursor(BRED_OP *op);
    // The cursor last chosen (its resource id; 0 for none) and the normal
    // cursor of the tool.
    int32_t ShownCursorId() const { return m_nShownCursor; }
    int32_t LastCursorId() const { return m_nLastCursor; }
    // Return and Escape of the mask window and of a library page laying a
    // library out (also as the library sheet hands them on); 0 when the
    // key was used.
    int HandleReturnOrEscape(UINT key) override;
    // A press is being followed (no tool has ended it).
    BOOL IsTrackingPress() const { return !m_bIdle; }
    // The view's editor becomes the session's current one.
    void MakeEditorCurrent();
    void OnActivateView(BOOL bActivate, CView *pActivateView, CView *pDeactiveView) override;
    // How long a nudge waits for another arrow before it becomes one move.
    static constexpr UINT NUDGE_COMMIT_MS = 2000;
    static constexpr UINT_PTR NUDGE_TIMER = 0x4E55;
    // A nudge still waiting for its pause becomes its move at once (the view
    // going back or going away); nothing happens without one.
    void CommitPendingNudge();
    // While a lens's source picture is open for editing: what this view's
    // selection became goes into the lens's transform (after a move, a
    // scale or a rotation).
    void CommitSourceEdit();
    // The move shared by every view (the nudges' and the select tool's)
    // lets go of this view's picture, which is about to close: a click
    // that moved nothing leaves the picture noted there.
    void ReleaseSharedMove();

    // ---- drag and drop (tessaly_view_drag.cpp): the view takes files from
    // the desktop (handed to the main frame) and the lens drag of any view,
    // whose outline it draws inverted while the mouse is over it.
    DWORD OnDragEnter(COleDataObject *pDataObject, DWORD dwKeyState, CPoint point) override;
    DWORD OnDragOver(COleDataObject *pDataObject, DWORD dwKeyState, CPoint point) override;
    void OnDragLeave() override;
    BOOL OnDrop(COleDataObject *pDataObject, DWORD dropEffect, CPoint point) override;
    // Drags the selected lenses from the press point: move (2) or copy (1)
    // when they were dropped, nothing (0) else.  The drop view and point
    // are in lensDragState() afterwards.
    DWORD StartLensDrag(UINT nFlags, CPoint point);
    // Pastes the source picture's selection into the target at the drop
    // point (picture pixels of the target's client area); a move deletes
    // it from the source.  A move into a window of the same picture moves
    // the selection within the picture instead.
    static void DropSelectionInView(CTessalyView *source, CTessalyView *target, int32_t x, int32_t y, BOOL move,
                                    BOOL activate);
    // The zoom factor of the canvas (1 without one).
    double ZoomFactor() const;
    BOOL IsOutlineDrawn() const { return m_outlineEffect != 0; }
    // How many times the drag outline was drawn or erased.
    int32_t OutlineDrawCount() const { return m_nOutlineDraws; }
    BOOL IsRunningOwnDrag() const { return m_bOwnDrag; }

    // ---- zoom and positioning
    // One power-of-two step in or out (nothing beyond 16x or 1/16).
    void ZoomStep(BOOL in);
    // Applies a signed magnification (-2 is 50 %, 0 and 1 are 100 %).
    void SetZoom(int32_t magnification);
    // The magnification becomes f, or 1/f.
    void ZoomInTo(int32_t factor);
    void ZoomOutTo(int32_t factor);
    // Centres the view on a point of the displayed picture; a picture
    // smaller than the window stays centred.
    void ScrollToCentre(int32_t x, int32_t y);
    // Brings a box of the displayed picture into view; one outside the
    // picture is refused with message 4112.
    void ScrollToBox(int32_t top, int32_t left, int32_t right, int32_t bottom);
    // The largest power-of-two magnification (up to 16x) at which the
    // picture fits the main window; the frame is sized for it.
    // The library's editor of the picture shown; null without one.
    BRED *Editor() const { return m_pBred; }
    void FitZoomToWindow();
    // The magnification of a zoom box entry (0..8), 1 for any other.
    static int32_t ZoomBoxMagnification(int index);

    static void PictureBoxToRect(const BBOX &box, CRect *rect);
    static BBOX RectToPictureBox(const CRect &rect);
    V787_CANVAS *Canvas() const;

    int32_t m_nMode = 0;
    BRED *m_pBred = nullptr;
    BOOL m_bMaskWindow = FALSE;
    // The picture of the Show Lens Selection item's checked state.  Nothing
    // loads one: the item keeps the menu's own check marks.
    CBitmap m_bitmap;

protected:
    // The picture's selection mode, 0 without one.
    virtual int32_t SelectionMode() const;
    // The nudge: the selection's outline moved by the step; after the pause
    // the move is performed as one step of the picture.
    virtual void NudgeBy(int32_t dx, int32_t dy);
    virtual void CommitNudge();
    // Shift with the key 0x2B (Execute) or 0x2F (Help): the selected lens
    // to the bottom or the top of the picture's lenses.
    virtual void StackSelectedLens(BOOL toTop);
    CPoint ClientToViewPoint(CPoint client) const;
    CRect PictureRect() const;
    CPoint CursorClientPoint() const;
    void EndPress();
    void SendPressPair(CPoint viewPoint, int16_t modifier);
    void HoverSwitch(CPoint viewPoint);
    int32_t HandleAt(CPoint viewPoint) const;
    void StepNudge(int32_t multiplier);
    // The selection's frame in view coordinates (empty without one).
    virtual CRect SelectionFrameRect() const;
    // The press of the select and move tool on a selection: a drag of the
    // lenses, a Shift drag of the rubber band, or a click.
    void PressMoveTool(CPoint point, CPoint viewPoint);
    // The dragged box in picture pixels.
    virtual CRect DraggedBox() const;
    // The source's selection moved so that its dragged box's corner lands
    // at the point (picture pixels), through the current editor: one step.
    static void MoveSelectionTo(CTessalyView *source, const LONG_POINT &corner);
    // The selection's outline polygons into the drag state.
    virtual void GatherDragOutline();
    void DrawDragOutline();
    void RegisterDropTarget();
    // Whether the mouse's move over a view keeps the box on the picture.
    BOOL IsDragConfined() const;

    int16_t m_nModifier = 0;
    BOOL m_bIdle = TRUE;
    BOOL m_bZoomClick = FALSE;
    BOOL m_bOutsideAllowed = FALSE;
    CPoint m_lastViewPoint;
    CPoint m_lastPress;
    int32_t m_nArrowRepeat = 0;
    int32_t m_nLastCursor = 0;
    int32_t m_nShownCursor = 0;
    BOOL m_bNudgePending = FALSE;
    BOOL m_bSpacePan = FALSE;
    // The lens drag over this view: the last point and the entry point
    // (client), the last effect answered, the effect the outline was drawn
    // for (0: none on the screen), its origin (client) and whether this
    // view started the drag running now.
    CPoint m_dragLast{-1, -1};
    CPoint m_dragEntry{-1, -1};
    DWORD m_lastDropEffect = 0;
    DWORD m_outlineEffect = 0;
    CPoint m_outlineOrigin{INT32_MIN, INT32_MIN};
    BOOL m_bOwnDrag = FALSE;
    int32_t m_nOutlineDraws = 0;
    std::unique_ptr<COleDropTarget> m_dropTarget;
    // Shared by every view: one press is followed at a time.
    static BOOL s_bTracking;
    static BOOL s_bDragAllowed;
    static BOOL s_bConsumed;

    void OnZoomInButton();
    void OnZoomOutButton();
    void OnZoomBoxChange();
    // The toolbar, the Locator and the rulers told of a new zoom.
    void AfterZoomChange();
    // The canvas's origin and the scroll position at the origin.
    void MoveOriginTo(int32_t x, int32_t y);

    // The handles in client coordinates, inverted on the DC.
    void DrawHandles(CDC *pDC);
    BOOL IsHandleTool() const;
    void ClientRectToView(CRect *rect) const;
    void ViewToClient(CPoint *point) const;
    void InvertBufferPolyline(std::vector<DISPLAY_POINT> &points);

    std::vector<uint8_t> m_buffer;
    int32_t m_nBufferWidth = 0;
    int32_t m_nBufferHeight = 0;
    std::vector<uint8_t> m_pending;
    int32_t m_nPendingWidth = 0;
    int32_t m_nPendingHeight = 0;
    bool m_bHasPending = false;

    CSize m_lastScrollSize;
    CSize m_pageSize;
    CPoint m_offset;
    CSize m_clientSize;
    BOOL m_bCentred = TRUE;
    BOOL m_bScrollSync = TRUE;
    CDC *m_pDrawingDC = nullptr;
    BOOL m_bHandlesDrawn = FALSE;
    BOOL m_bNoFrame = TRUE;
    CRect m_handles[9];

    DECLARE_MESSAGE_MAP()
};
