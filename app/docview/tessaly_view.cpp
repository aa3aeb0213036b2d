/*
 * Bridges the MFC view and the editor's canvas. The canvas renders into a pending buffer, which is
 * swapped in as the display buffer, and OnDraw copies that buffer to the screen and inverts the
 * selection handles on top. Scrolling, sizing and zooming move the view's scroll position, the
 * centring offsets, the canvas and the frame's rulers together, with a flag that stops the
 * canvas's own scroll reports from coming back as new scrolls. OnInitialUpdate makes the buffer
 * before it opens the editor, and OnDestroy finishes waiting work before it closes the editor.
 * Many calls into the picture and canvas report failure through a shared pending error, which is
 * cleared here so that it does not reach the next operation.
 */
#include "app/docview/tessaly_view.h"

#include "app/afx/afx_dc.h"
#include "app/afx/afx_mouse.h"
#include "app/afx/afx_ole.h"
#include "app/docview/child_frame.h"
#include "app/docview/docview_host.h"
#include "app/docview/tessaly_doc.h"
#include "app/docview/view_command_hook.h"
#include "editor/bred.h"
#include "editor/display/canvas.h"
#include "editor/tool_switcher.h"
#include "foundation/error_slots.h"
#include "picture/objects/selection.h"
#include "picture/op_bases/bred_op.h"
#include "picture/picture/picture.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <cmath>
#include <new>

IMPLEMENT_DYNCREATE(CTessalyView, TYScrollView)

BEGIN_MESSAGE_MAP(CTessalyView, TYScrollView)
    ON_WM_SIZE()
    ON_WM_DESTROY()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_KEYDOWN()
    ON_WM_KEYUP()
    ON_WM_CHAR()
    ON_WM_KILLFOCUS()
    ON_WM_TIMER()
    ON_COMMAND(IDC_VIEW_ZOOM_IN, OnZoomInButton)
    ON_COMMAND(IDC_VIEW_ZOOM_OUT, OnZoomOutButton)
    ON_CBN_SELCHANGE(IDC_VIEW_ZOOM_BOX, OnZoomBoxChange)
END_MESSAGE_MAP()

BOOL CTessalyView::OnCmdMsg(UINT nID, int nCode, void *pExtra, AFX_CMDHANDLERINFO *pHandlerInfo)
{
    // An arrow-key nudge still waiting for its pause is done before any
    // command: Undo then takes back the nudge, and a command that changes
    // the selection leaves no nudge behind to fail.
    if (nCode == CN_COMMAND && pHandlerInfo == nullptr && m_bNudgePending)
        CommitPendingNudge();
    if (TYScrollView::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    VIEW_COMMAND_HOOK *hook = VIEW_COMMAND_HOOK::current();
    // The hook is asked last, so it cannot take a command that the view or its document already
    // handles. Without a hook the answer is FALSE.
    return hook != nullptr && hook->OnViewCmdMsg(this, nID, nCode, pExtra, pHandlerInfo);
}

namespace {

// The smallest visible height the canvas is given.
constexpr int32_t MIN_CANVAS_HEIGHT = 84;
// What a paint shows where the buffer does not reach (the canvas's own
// colour outside the picture).
constexpr uint32_t OUTSIDE_PIXEL = 0xFFC0C0C0u;

// Tool kinds that carry selection handles.
constexpr int32_t KIND_MOVE = 65, KIND_SCALE = 72, KIND_SELECT = 73, KIND_SCALE_HANDLE = 79, KIND_HAND = 81,
                  KIND_SELECTION_SCALE = 91, KIND_LAYOUT = 101;

// A buffer pixel (memory order unused, red, green, blue) as the screen's
// 0x..RRGGBB.
inline uint32_t wordToScreen(uint32_t word)
{
    // On a little-endian machine the bytes 00 12 34 56 are read as 0x56341200, and the swap gives
    // 0x00123456. A big-endian read has the right order already.
    if constexpr (std::endian::native == std::endian::little)
        return __builtin_bswap32(word);
    else
        return word;
}

int32_t currentToolKind()
{
    // Without a session the answer is 0, which matches none of the KIND_ values, so no handles are
    // drawn.
    SESSION *session = SESSION::current();
    return session != nullptr ? session->viewCurrentToolOpKind() : 0;
}

} // namespace

CTessalyView::CTessalyView() = default;

CTessalyView::~CTessalyView() = default;

PICTURE *CTessalyView::GetPicture() const
{
    // The cast gives null for a missing document as well as for one of another class, so callers
    // have one case to test.
    auto *doc = dynamic_cast<CTessalyDoc *>(GetDocument());
    return doc != nullptr ? doc->viewPicture() : nullptr;
}

CTessalyDoc *CTessalyView::GetTessalyDoc() const { return dynamic_cast<CTessalyDoc *>(GetDocument()); }

BOOL CTessalyView::IsAtWorkingCheckpoint() const
{
    PICTURE *picture = GetPicture();
    return picture == nullptr || picture->isOpenVersion();
}

// Null until OnInitialUpdate has opened the editor, and again once OnDestroy has dropped it. Size
// and scroll messages can arrive in both periods, so callers test the result.
V787_CANVAS *CTessalyView::Canvas() const { return m_pBred != nullptr ? m_pBred->viewCanvas() : nullptr; }

// ---- Painting

void CTessalyView::OnDraw(CDC *pDC)
{
    CDIBSection &target = pDC->Target();
    const int32_t tw = target.Width(), th = target.Height();
    uint32_t *out = target.Bits();
    if (out == nullptr)
        return;
    // The paint's clip box is the target; only what lies inside the buffer
    // is read from it.
    const int32_t w = std::min(tw, m_nBufferWidth), h = std::min(th, m_nBufferHeight);
    const uint8_t *in = m_buffer.empty() ? nullptr : m_buffer.data();
    for (int32_t y = 0; y < th; ++y) {
        uint32_t *row = out + std::size_t(y) * std::size_t(tw);
        int32_t x = 0;
        if (in != nullptr && y < h) {
            // The source row is found with the buffer's full width, not the clipped width w,
            // because the buffer can be wider than the paint's target.
            const uint8_t *src = in + std::size_t(y) * std::size_t(m_nBufferWidth) * 4;
            // The four bytes unused, red, green, blue read as one word and
            // turned end for end are the screen's 0xFFRRGGBB.
            for (; x < w; ++x, src += 4) {
                uint32_t word;
                std::memcpy(&word, src, 4);
                // The unused byte ends up on top after the swap and may hold anything, so the OR
                // forces the pixel to be opaque.
                row[x] = 0xFF000000u | wordToScreen(word);
            }
        }
        // Fills what the copy left of the row. With a target 500 wide and a buffer 400 wide,
        // columns 400 to 499 are filled; on a row below the buffer x is still 0 and the whole row
        // is.
        std::fill(row + x, row + tw, OUTSIDE_PIXEL);
    }
    m_pDrawingDC = pDC;
    if (currentToolKind() == KIND_LAYOUT) {
        // The layout tool lays out its own frame and shows the handles
        // whenever it is current; the view never holds one of them picked.
        m_bHandlesDrawn = TRUE;
        DrawHandles(pDC);
    } else if (m_bHandlesDrawn && !m_bNoFrame && IsHandleTool()) {
        // The handles must come after the pixels because they invert what is already there. Every
        // paint starts from a fresh copy of the buffer, so they are inverted once and do not
        // cancel out.
        DrawHandles(pDC);
    }
    m_pDrawingDC = nullptr;
}

// ---- Coordinates

void CTessalyView::ViewToClient(CPoint *point) const
{
    // A view point at x 150 with the page scrolled by 100 and no centring lies at client x 50.
    // With a centring offset of 30 and no scroll it lies at 180.
    const CPoint scroll = GetDeviceScrollPosition();
    point->x = point->x + m_offset.x - scroll.x;
    point->y = point->y + m_offset.y - scroll.y;
}

void CTessalyView::ClientRectToView(CRect *rect) const
{
    // The exact reverse of ViewToClient. The two must change together, or hits and drawing drift
    // apart.
    const CPoint scroll = GetDeviceScrollPosition();
    rect->left += scroll.x - m_offset.x;
    rect->right += scroll.x - m_offset.x;
    rect->top += scroll.y - m_offset.y;
    rect->bottom += scroll.y - m_offset.y;
}

void CTessalyView::PictureBoxToRect(const BBOX &box, CRect *rect)
{
    // A BBOX includes its right and bottom pixels while a CRect ends one past them. A box from 10
    // to 19 is 10 wide and gives a right edge of 20; an empty box gives a rectangle of no size at
    // its left and top.
    const int32_t width = box.isEmpty() ? 0 : box.right - box.left + 1;
    const int32_t height = box.isEmpty() ? 0 : box.bottom - box.top + 1;
    *rect = CRect{box.left, box.top, box.left + width, box.top + height};
}

BBOX CTessalyView::RectToPictureBox(const CRect &rect)
{
    // Takes off the one that PictureBoxToRect adds. The BBOX arguments run top, left, right,
    // bottom, unlike those of a CRect.
    return BBOX(rect.top, rect.left, rect.right - 1, rect.bottom - 1);
}

// ---- The canvas's side

uint8_t *CTessalyView::PrepareDisplayBuffer(int32_t w, int32_t h)
{
    if (w <= 0 || h <= 0)
        return nullptr;
    // A second request for the same size gets the same pending buffer back with its contents kept.
    // Another size replaces it with a zeroed one.
    if (!m_bHasPending || w != m_nPendingWidth || h != m_nPendingHeight) {
        std::vector<uint8_t> fresh;
        try {
            // Four bytes a pixel, so 200 by 100 takes 80,000 bytes. The product is formed in
            // size_t so that large sizes do not overflow 32 bits. The new buffer is filled before
            // the swap below, so running out of memory leaves the earlier pending buffer and its
            // size as they were.
            fresh.assign(std::size_t(w) * std::size_t(h) * 4, 0);
        } catch (const std::bad_alloc &) {
            return nullptr;
        }
        m_pending.swap(fresh);
        m_nPendingWidth = w;
        m_nPendingHeight = h;
        m_bHasPending = true;
    }
    // The buffer on display is untouched until SwapDisplayBuffer, so a paint in between still
    // shows the old picture at its old size.
    return m_pending.data();
}

void CTessalyView::SwapDisplayBuffer()
{
    if (!m_bHasPending)
        return;
    // Swapping vectors keeps their storage, so the pointer given out by PrepareDisplayBuffer now
    // points into the display buffer. Pointers to the previous display buffer die when the old
    // storage is cleared below.
    m_buffer.swap(m_pending);
    m_nBufferWidth = m_nPendingWidth;
    m_nBufferHeight = m_nPendingHeight;
    m_pending.clear();
    m_pending.shrink_to_fit();
    m_nPendingWidth = m_nPendingHeight = 0;
    m_bHasPending = false;
}

void CTessalyView::abandonResize()
{
    // Drops the pending buffer alone. The display buffer and its size stay in use, as if no resize
    // had been asked for.
    m_pending.clear();
    m_pending.shrink_to_fit();
    m_nPendingWidth = m_nPendingHeight = 0;
    m_bHasPending = false;
}

void CTessalyView::invalidate(const DISPLAY_RECT &rect)
{
    if (rect.isEmpty())
        return;
    // The canvas speaks in buffer pixels, which are client pixels.
    Invalidate(FALSE);
}

void CTessalyView::InvalidateCanvasBox(const BBOX &box)
{
    if (box.isEmpty())
        return;
    // The box is only tested for being empty; the whole client area is repainted. No background
    // erase is needed because OnDraw writes every pixel of its target.
    Invalidate(FALSE);
}

void CTessalyView::setDocumentTitle(const char *title)
{
    if (CTessalyDoc *doc = GetTessalyDoc(); doc != nullptr && title != nullptr)
        doc->SetCaption(title);
}

void CTessalyView::SetPictureSize(int32_t w, int32_t h)
{
    m_pageSize = CSize{w, h};
    CRect client;
    GetClientRect(&client);
    // A page 500 wide in a client area of 800 is moved in by 150. A page that is as wide or wider
    // starts at 0, and scrolling takes over.
    m_offset.x = w < client.Width() ? (client.Width() - w) / 2 : 0;
    m_offset.y = h < client.Height() ? (client.Height() - h) / 2 : 0;
    // The scroll sizes are set again only when the page size has changed, so a repeated call with
    // the same size leaves the scroll bars alone.
    if (m_pageSize != m_lastScrollSize) {
        m_lastScrollSize = m_pageSize;
        SetScrollSizes(MM_TEXT, m_pageSize);
    }
    // A new page size is a new zoom (or picture size): the rulers' scale.
    RefreshRulers(FALSE);
}

void CTessalyView::ScrollToCanvasPosition(CPoint point)
{
    // While OnScrollBy moves the canvas, the canvas's report of its new position is ignored here.
    // Acting on it would scroll the view a second time, since the base class does that itself
    // afterwards.
    if (m_bScrollSync)
        ScrollToPosition(CPoint{std::max(point.x, 0), std::max(point.y, 0)});
}

// ---- Size and scrolling

void CTessalyView::OnSize(UINT nType, int cx, int cy)
{
    // The size handed in is capped at the frame's client area. A frame side of 0 is skipped, or it
    // would bring the view down to nothing.
    if (CFrameWnd *frame = GetParentFrame(); frame != nullptr) {
        CRect frameClient;
        frame->GetClientRect(&frameClient);
        if (frameClient.Width() > 0)
            cx = std::min(cx, frameClient.Width());
        if (frameClient.Height() > 0)
            cy = std::min(cy, frameClient.Height());
    }
    TYScrollView::OnSize(nType, cx, cy);
    // Until the canvas has reported a page size there is nothing to centre.
    if (m_pageSize.cx > 0 && m_pageSize.cy > 0) {
        CRect client;
        GetClientRect(&client);
        m_clientSize = CSize{std::max(cx, client.Width()), std::max(cy, client.Height())};
        // The two directions are judged apart: a page narrower but taller than the window is
        // centred across and starts at the top.
        const bool narrower = m_pageSize.cx < cx, lower = m_pageSize.cy < cy;
        if (narrower || lower) {
            m_offset.x = narrower ? (cx - m_pageSize.cx) / 2 : 0;
            m_offset.y = lower ? (cy - m_pageSize.cy) / 2 : 0;
            m_bCentred = TRUE;
            Invalidate(FALSE);
        } else if (m_bCentred) {
            // The page now fills the window both ways. The offsets are reset once, on leaving the
            // centred state, and later size changes skip this repaint.
            m_offset = CPoint{0, 0};
            Invalidate(FALSE);
            m_bCentred = FALSE;
        }
        RefreshRulers(FALSE);
    }
    // A width of 0 leaves the canvas at its last size. The height is raised to the minimum, so the
    // buffer can be taller than the client area; OnDraw clips it.
    if (V787_CANVAS *canvas = Canvas(); canvas != nullptr && cx > 0) {
        canvas->resizeTo(cx, std::max(cy, MIN_CANVAS_HEIGHT));
        if (errorPending())
            clearError();
    }
}

BOOL CTessalyView::OnScrollBy(CSize sizeScroll, BOOL bDoScroll)
{
    // The client rectangle is moved into page coordinates so that it can be compared with the
    // page's edges.
    CRect visible;
    GetClientRect(&visible);
    const CPoint scroll = GetDeviceScrollPosition();
    visible.left += scroll.x;
    visible.right += scroll.x;
    visible.top += scroll.y;
    visible.bottom += scroll.y;
    int dx = sizeScroll.cx, dy = sizeScroll.cy;
    // A page that fits is not scrolled; otherwise the step is cut short at the edge. With a page
    // 1000 wide and 650 to 950 visible, a step of 100 becomes 50, and with 30 to 330 visible a
    // step of -100 becomes -30.
    if (visible.Width() >= m_pageSize.cx)
        dx = 0;
    else if (visible.left + dx < 0)
        dx = -visible.left;
    else if (visible.right + dx > m_pageSize.cx)
        dx = m_pageSize.cx - visible.right;
    if (visible.Height() >= m_pageSize.cy)
        dy = 0;
    else if (visible.top + dy < 0)
        dy = -visible.top;
    else if (visible.bottom + dy > m_pageSize.cy)
        dy = m_pageSize.cy - visible.bottom;
    if (dx != 0 || dy != 0) {
        if (bDoScroll)
            if (V787_CANVAS *canvas = Canvas(); canvas != nullptr) {
                // Must be cleared before the canvas scrolls and set again straight after; left
                // FALSE, it would make the view ignore later scroll requests from the canvas.
                m_bScrollSync = FALSE;
                canvas->scrollBy(dx, dy);
                m_bScrollSync = TRUE;
                if (errorPending())
                    clearError();
            }
    }
    // The base class gets the cut step, the same one the canvas was given, so the scroll position
    // and the rendered picture agree.
    const BOOL scrolled = TYScrollView::OnScrollBy(CSize{dx, dy}, bDoScroll);
    if (scrolled && bDoScroll)
        RefreshRulers(TRUE);
    return scrolled;
}

void CTessalyView::OnUpdate(CView *)
{
    RefreshRulers(FALSE);
    Invalidate(FALSE);
}

// ---- Rulers

int32_t CTessalyView::ZoomLevel()
{
    V787_CANVAS *canvas = Canvas();
    return canvas != nullptr ? canvas->viewZoomLevel() : 0;
}

float CTessalyView::Resolution()
{
    PICTURE *picture = GetPicture();
    // The rulers need a usable scale, so 72 stands in when there is no picture or its resolution
    // cannot be read.
    if (picture == nullptr)
        return 72.0f;
    float resolution = 0;
    picture->viewResolution(&resolution);
    if (errorPending()) {
        clearError();
        return 72.0f;
    }
    return resolution;
}

CRect CTessalyView::ScreenClientRect()
{
    CRect client;
    GetClientRect(&client);
    ClientToScreen(&client);
    return client;
}

void CTessalyView::InvertCrossHair(CPoint at)
{
    if (m_buffer.empty())
        return;
    // The last column and row are inclusive. Each line is tested by itself, so a point beside the
    // buffer but level with it still gets its horizontal line.
    const int32_t right = m_nBufferWidth - 1, bottom = m_nBufferHeight - 1;
    if (at.y >= 0 && at.y <= bottom) {
        std::vector<DISPLAY_POINT> across{{0, at.y}, {right, at.y}};
        InvertBufferPolyline(across);
    }
    if (at.x >= 0 && at.x <= right) {
        std::vector<DISPLAY_POINT> down{{at.x, 0}, {at.x, bottom}};
        InvertBufferPolyline(down);
    }
}

CRect CTessalyView::PageClientRect() const
{
    const CPoint scroll = GetDeviceScrollPosition();
    // With no centring and a scroll position of 40 the page begins at client x -40.
    const int32_t left = m_offset.x - scroll.x, top = m_offset.y - scroll.y;
    return CRect{left, top, left + m_pageSize.cx, top + m_pageSize.cy};
}

void CTessalyView::RefreshRulers(BOOL scrolled)
{
    auto *child = dynamic_cast<CChildFrame *>(GetParentFrame());
    // The rulers belong to the frame and serve one view at a time. A view they are not set to must
    // not move them.
    if (child == nullptr || child->Rulers().View() != this)
        return;
    child->Rulers().UpdateFromView();
    child->Rulers().SetPictureRect(PageClientRect(), scrolled);
}

BOOL CTessalyView::OnScroll(UINT nScrollCode, UINT nPos, BOOL bDoScroll)
{
    // The end of a scroll gesture, in one byte for one scroll bar and in the other byte for the
    // other, with 0xFF in the byte that is not used.
    const bool ended = nScrollCode == 0xFF08u || nScrollCode == 0x08FFu;
    // Other scroll codes put the canvas into deferred redraw, and the end code flushes it. Without
    // the flush the held-back redraw would stay undone after the bar is let go.
    if (V787_CANVAS *canvas = Canvas(); canvas != nullptr) {
        if (ended)
            canvas->flushDeferredRedraw(TRUE);
        else
            canvas->setDeferredRedraw(TRUE);
        if (errorPending())
            clearError();
    }
    // What was held back during the gesture is shown now, moved or not.
    if (ended)
        Invalidate(FALSE);
    return TYScrollView::OnScroll(nScrollCode, nPos, bDoScroll);
}

// ---- Rubber bands: inverted in the display buffer, which the next paint
// shows, so a band drawn twice is gone again.

void CTessalyView::InvertBufferPolyline(std::vector<DISPLAY_POINT> &points)
{
    if (points.empty() || m_buffer.empty())
        return;
    invertPolyline(points.data(), points.size());
    Invalidate(FALSE);
}

void CTessalyView::DrawRubberBandPolyline(const LONG_POINT *points, int32_t count, BOOL connected, int32_t,
                                          int32_t, COLORREF, int32_t dx, int32_t dy)
{
    // The pen's style, width and colour are ignored, because inverting has no colour. To erase a
    // band the caller repeats the call with the same points and offset, at the same scroll
    // position.
    if (points == nullptr || count <= 0)
        return;
    std::vector<DISPLAY_POINT> line;
    for (int32_t i = 0; i < count; ++i) {
        CPoint at{points[i].x + dx, points[i].y + dy};
        ViewToClient(&at);
        if (connected) {
            line.push_back({at.x, at.y});
        } else {
            std::vector<DISPLAY_POINT> dot{{at.x, at.y}};
            InvertBufferPolyline(dot);
        }
    }
    // For separate points the line is still empty here, and the call returns without drawing.
    InvertBufferPolyline(line);
}

void CTessalyView::DrawRubberBandPolylines(const LONG_POINT *points, int32_t pointCount, const int32_t *counts,
                                           int32_t polylineCount, BOOL connected, int32_t penWidth, COLORREF color,
                                           int32_t dx, int32_t dy)
{
    if (points == nullptr || counts == nullptr)
        return;
    // Counts the points used so far in the one array shared by the polylines. With counts 3, 1, 4
    // and six points, points 0 to 2 are drawn, point 3 is passed over, and the last polyline is
    // cut to points 4 and 5.
    int32_t at = 0;
    for (int32_t i = 0; i < polylineCount && at < pointCount; ++i) {
        const int32_t n = std::min(counts[i], pointCount - at);
        // A count of zero or less uses up no points, whereas a single point is used up but not
        // drawn.
        if (n <= 0)
            continue;
        if (n > 1)
            DrawRubberBandPolyline(points + at, n, connected, 0, penWidth, color, dx, dy);
        at += n;
    }
}

// ---- Selection handles

BOOL CTessalyView::IsHandleTool() const
{
    switch (currentToolKind()) {
    case KIND_SELECT: case KIND_MOVE: case KIND_SCALE: case KIND_SCALE_HANDLE: case KIND_SELECTION_SCALE:
    case KIND_LAYOUT:
        return TRUE;
    case KIND_HAND: {
        // The hand keeps the handles only of the select tool it stands in
        // for (held with Space) or was picked after.
        SESSION *session = SESSION::current();
        TOOL_SWITCHER *switcher = session != nullptr ? session->viewToolSwitcher() : nullptr;
        if (switcher == nullptr)
            return FALSE;
        // The operation saved by the switcher goes before the previous one, which is asked only
        // when nothing is saved.
        BRED_OP *remembered = switcher->viewSavedOp() != nullptr ? switcher->viewSavedOp() : switcher->viewPreviousOp();
        return remembered != nullptr && remembered->viewKind() == KIND_SELECT ? TRUE : FALSE;
    }
    default:
        return FALSE;
    }
}

void CTessalyView::DrawHandles(CDC *pDC)
{
    CBrush black(RGB(0, 0, 0));
    CBrush *oldBrush = pDC->SelectObject(&black);
    // R2_NOT inverts the screen whatever the brush's colour, so the handles show on light and dark
    // pictures. The brush is still needed to have the inside filled and not just the outline.
    const int oldRop = pDC->SetROP2(R2_NOT);
    for (int i = 0; i < 8; ++i) {
        CPoint topLeft{m_handles[i].left, m_handles[i].top}, bottomRight{m_handles[i].right, m_handles[i].bottom};
        ViewToClient(&topLeft);
        ViewToClient(&bottomRight);
        pDC->Rectangle(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
    }
    pDC->SetROP2(oldRop);
    // The old brush goes back before the local one is destroyed, since a GDI object must not be
    // deleted while selected into a DC.
    pDC->SelectObject(oldBrush);
}

void CTessalyView::ShowHandles()
{
    if (!m_bHandlesDrawn) {
        m_bHandlesDrawn = TRUE;
        Invalidate(FALSE);
    }
}

void CTessalyView::HideHandles()
{
    if (m_bHandlesDrawn) {
        m_bHandlesDrawn = FALSE;
        Invalidate(FALSE);
    }
}

void CTessalyView::LayoutSelectionHandles(const BBOX *frame)
{
    // Slot 8 keeps the frame itself. A null or empty frame lays the handles out again around the
    // one kept from before.
    if (frame != nullptr && !frame->isEmpty())
        PictureBoxToRect(*frame, &m_handles[8]);
    CRect &f = m_handles[8];
    // A frame of no width or height is widened to one pixel so that the two sides stay distinct.
    if (f.right == f.left)
        f.right = f.left + 1;
    if (f.bottom == f.top)
        f.bottom = f.top + 1;
    const int32_t L = f.left, T = f.top, R = f.right, B = f.bottom;
    const int32_t cx = L + (R - L) / 2, cy = T + (B - T) / 2;
    // Clockwise from the top left, in the same order as the enum below; the adjustments that
    // follow index by it.
    const CPoint corners[8] = {{L, T}, {cx, T}, {R, T}, {R, cy}, {R, B}, {cx, B}, {L, B}, {L, cy}};
    for (int i = 0; i < 8; ++i)
        m_handles[i] = CRect{corners[i].x - 3, corners[i].y - 3, corners[i].x + 3, corners[i].y + 3};
    enum { TL, TC, TR, RM, BR, BC, BL, LM };
    const int32_t W = int16_t(R - L), H = int16_t(B - T);
    // Corners on a narrow frame would run into each other. For a width of 4 they would cover L-3
    // to L+3 and L+1 to L+7; taking 3 off the inner sides leaves them ending at L and starting at
    // L+4.
    if (W < 9) {
        const int32_t o = (10 - W) / 2;
        m_handles[TL].right -= o;
        m_handles[BL].right -= o;
        m_handles[TR].left += o;
        m_handles[BR].left += o;
    }
    // The middle handles of the top and bottom sides are narrowed to fit between the corners. At a
    // width of 10 the handle shrinks from L+2..L+8 to L+4..L+6, one pixel clear of corners that
    // end at L+3 and start at L+7.
    if (W < 11) {
        for (int i : {TC, BC}) {
            m_handles[i].left += (W % 2) + 2;
            m_handles[i].right -= 2;
        }
    } else if (W < 14) {
        for (int i : {TC, BC}) {
            // Wider frames need a smaller cut, and the two roundings differ so that odd widths
            // work too. At 12 the handle becomes L+4..L+8, between corners at L+3 and L+9.
            m_handles[i].left += (15 - W) / 2;
            m_handles[i].right -= (14 - W) / 2;
        }
    }
    // The left and right middle handles face each other across the frame and meet at a width of 6.
    // There each gives up one pixel, which leaves a gap of two.
    if (W < 7) {
        const int32_t o = (8 - W) / 2;
        m_handles[LM].right -= o;
        m_handles[RM].left += o;
    }
    // The same steps for the height, with top and bottom in place of left and right.
    if (H < 9) {
        const int32_t o = (10 - H) / 2;
        m_handles[TL].bottom -= o;
        m_handles[TR].bottom -= o;
        m_handles[BR].top += o;
        m_handles[BL].top += o;
    }
    if (H < 11) {
        for (int i : {RM, LM}) {
            m_handles[i].top += (H % 2) + 2;
            m_handles[i].bottom -= 2;
        }
    } else if (H < 14) {
        for (int i : {RM, LM}) {
            m_handles[i].top += (15 - H) / 2;
            m_handles[i].bottom -= (14 - H) / 2;
        }
    }
    if (H < 7) {
        const int32_t o = (8 - H) / 2;
        m_handles[TC].bottom -= o;
        m_handles[BC].top += o;
    }
    // A handle on a frame at the page's left edge is cut from -3..3 to 0..3. One lying wholly
    // below 0 shrinks to nothing. The frame in slot 8 is not cut.
    for (int i = 0; i < 8; ++i) {
        m_handles[i].left = std::max<int32_t>(m_handles[i].left, 0);
        m_handles[i].top = std::max<int32_t>(m_handles[i].top, 0);
        m_handles[i].right = std::max<int32_t>(m_handles[i].right, 0);
        m_handles[i].bottom = std::max<int32_t>(m_handles[i].bottom, 0);
    }
}

void CTessalyView::UpdateSelectionHandles()
{
    // The layout tool places the handle rectangles itself, and going on would overwrite them.
    if (currentToolKind() == KIND_LAYOUT)
        return;
    // The handles frame what is selected in this view's picture.
    SELECTION *selection = nullptr;
    if (PICTURE *picture = GetPicture(); picture != nullptr)
        picture->viewSelection(&selection);
    // A move or a scale changes the selected shapes, not the selection:
    // its box is taken from them again.
    if (selection != nullptr && !errorPending())
        selection->updateBBox();
    if (errorPending()) {
        clearError();
        selection = nullptr;
    }
    // Hiding first makes sure of a repaint: either this call changes the state or the ShowHandles
    // at the end does, even when the handles merely move.
    HideHandles();
    V787_CANVAS *canvas = Canvas();
    const int32_t level = canvas != nullptr ? canvas->viewZoomLevel() : 0;
    // Level 0 is actual size, 1 is double and 3 is four times; -1 is a half and -3 a quarter.
    const double scale = level >= 0 ? double(level + 1) : 1.0 / double(1 - level);
    if (selection == nullptr || selection->viewMode() == 0 || GetPicture() == nullptr) {
        // Tells OnDraw there is nothing to frame, so handles from an earlier selection are not
        // drawn even if ShowHandles is called.
        m_bNoFrame = TRUE;
        return;
    }
    const FLOAT_BBOX &box = selection->viewBBox();
    // Converting a non-finite or too large double to int32_t is undefined, so those become 0 or
    // are held to a thousand million either way. Other values lose their fraction.
    auto whole = [](double v) { return std::isfinite(v) ? int32_t(std::clamp(v, -1.0e9, 1.0e9)) : 0; };
    // Scales the selection's box from picture pixels to view coordinates. At level 1 a box from 10
    // to 30 across becomes 20 to 60, and PictureBoxToRect later ends it at 61.
    BBOX frame(whole(box.top * scale), whole(box.left * scale), whole(box.right * scale),
               whole(box.bottom * scale + 1));
    m_bNoFrame = FALSE;
    LayoutSelectionHandles(&frame);
    ShowHandles();
}

void CTessalyView::SizeFrameToContent(int32_t cx, int32_t cy)
{
    CFrameWnd *frame = GetParentFrame();
    if (frame == nullptr || cx <= 0 || cy <= 0)
        return;
    // What lies around the view's client area (the frame's borders and
    // caption, the view's own edges, the rulers when shown) is measured,
    // not assumed, so the client area comes out at exactly cx by cy.
    // The bars around it may lay out differently at the new size: measure
    // again and make up the difference (a few rounds at most).
    // A frame not shown yet is laid out first, as it would be on showing.
    for (int round = 0; round < 3; ++round) {
        frame->LayOutNow();
        CRect frameRect, client;
        frame->GetWindowRect(&frameRect);
        GetClientRect(&client);
        if (client.Width() == cx && client.Height() == cy)
            break;
        // A frame 520 wide around a client area of 500 has 20 of surroundings, so a wanted width
        // of 640 asks for 660.
        frame->SetWindowSize(frameRect.Width() - client.Width() + cx, frameRect.Height() - client.Height() + cy);
    }
}

// ---- Life

void CTessalyView::OnInitialUpdate()
{
    RegisterDropTarget();
    CTessalyDoc *doc = GetTessalyDoc();
    CFrameWnd *frame = GetParentFrame();
    // The rulers start hidden: the picture's first size is the view's
    // whole client area.
    if (auto *child = dynamic_cast<CChildFrame *>(frame); child != nullptr) {
        child->Rulers().SetView(this);
        child->Rulers().Show(FALSE);
    }
    if (doc != nullptr && frame != nullptr && doc->viewPicture() != nullptr) {
        doc->ComputeInitialSize();
        const CSize size = doc->GetInitialSize();
        SizeFrameToContent(size.cx, size.cy);
    }
    CRect client;
    GetClientRect(&client);
    // At least one pixel wide and the canvas's minimum height, then raised to the document's
    // initial size. Sizing the frame may not have reached that size.
    CSize size{std::max<int>(client.Width(), 1), std::max<int>(client.Height(), MIN_CANVAS_HEIGHT)};
    if (doc != nullptr && doc->GetInitialSize().cx > 0)
        size = CSize{std::max<int>(size.cx, doc->GetInitialSize().cx), std::max<int>(size.cy, doc->GetInitialSize().cy)};
    // The display buffer is put in place before the editor is opened on this view, so the canvas
    // finds a surface with a size to draw on.
    if (size.cx != m_nBufferWidth || size.cy != m_nBufferHeight)
        if (PrepareDisplayBuffer(size.cx, size.cy) != nullptr)
            SwapDisplayBuffer();
    SESSION *session = SESSION::current();
    if (doc != nullptr && doc->viewPicture() != nullptr && session != nullptr) {
        // Before the editor fits the picture into the window: that first
        // redraw of a large picture is zoomed out already.
        if (docviewHost().DefersReducedCopies())
            doc->viewPicture()->setReducedCopiesDeferred(TRUE);
        m_pBred = session->openBredByDocument(this, doc, doc->isBrowseOnly());
        // Either sign of failure ends the set-up here. The view then stays without an editor,
        // Canvas() gives null, and the document is not given an editor pointer.
        if (errorPending() || m_pBred == nullptr) {
            m_pBred = nullptr;
            showPendingDocviewError();
            return;
        }
        // The document holds the same pointer, and OnDestroy compares the two to tell whether this
        // view's editor is the one to close.
        doc->m_pBred = m_pBred;
        doc->UpdateTitle();
    }
    UpdateSelectionHandles();
    Invalidate(FALSE);
}

void CTessalyView::OnDestroy()
{
    // Revoked first, so that no drag can reach a view that is being taken down.
    if (m_dropTarget != nullptr)
        m_dropTarget->Revoke();
    // While the picture is still there.
    CommitPendingNudge();
    ReleaseSharedMove();
    // Closes the editor only when the document's editor is this view's own. The nudge and the
    // shared move above must be done by then, as they need the picture.
    if (CTessalyDoc *doc = GetTessalyDoc(); doc != nullptr && doc->m_pBred == m_pBred)
        doc->CloseEditor();
    // From here Canvas() gives null, so late messages find no canvas and do not touch a closed
    // editor.
    m_pBred = nullptr;
    if (errorPending())
        clearError();
    // The rulers outlive the view in the frame: they must not ask it again.
    if (auto *child = dynamic_cast<CChildFrame *>(GetParentFrame()); child != nullptr && child->Rulers().View() == this)
        child->Rulers().SetView(nullptr);
}
