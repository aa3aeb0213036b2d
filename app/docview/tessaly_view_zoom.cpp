// The picture view's zoom and placement: power-of-two steps, the zoom
// buttons and box, fitting the picture to the main window, centring on a
// point and bringing a box into view.  The zoom itself is the editor's
// zoom operation; the view then tells the toolbar, the Locator and the
// rulers.
#include "app/docview/tessaly_view.h"

#include "app/afx/afx_ctrl.h"
#include "app/docview/docview_host.h"
#include "app/docview/tessaly_doc.h"
#include "editor/bred.h"
#include "editor/display/canvas.h"
#include "editor/display/zoom_ops.h"
#include "editor/session.h"
#include "foundation/error_slots.h"
#include "picture/picture/picture.h"
#include "platform/message_host.h"

#include <algorithm>

namespace {

constexpr int32_t ZOOM_LAYOUT_KIND = 101;
constexpr int32_t MAGNET_OUTSIDE_MESSAGE = 4112;

// Without a session this answers false, so the zoom buttons and box stay active.
bool layoutToolIsCurrent()
{
    SESSION *session = SESSION::current();
    return session != nullptr && session->viewCurrentToolOpKind() == ZOOM_LAYOUT_KIND;
}

// One power-of-two step of a signed magnification (1 is 100 %).
int32_t magnificationUp(int32_t m) { return m == -2 ? 1 : m < 0 ? m / 2 : m * 2; }
// The scale has no 0 or -1, so 1 and -2 are neighbours and need their own case: going down runs 4,
// 2, 1, -2, -4.
int32_t magnificationDown(int32_t m) { return m == 1 ? -2 : m < 0 ? m * 2 : m / 2; }

int64_t displayedSize(int64_t size, int32_t m)
{
    // Reduced sizes round up, so a partly covered last pixel still counts: 101 at -4 gives (101 +
    // 3) / 4 = 26. A magnification of 0 is treated as 1.
    return m < 0 ? (size + (-m) - 1) / (-m) : size * std::max(m, 1);
}

// The largest power-of-two step from m at which `displayed` still fits
// `limit` (doubling up while it fits, halving down while it does not).
void fitMagnification(int64_t displayed, int64_t limit, int32_t *m, int32_t *index)
{
    // An empty picture or window leaves the step unchanged; a zero size would otherwise double
    // forever.
    if (displayed <= 0 || limit <= 0)
        return;
    int64_t d = displayed;
    if (d < limit) {
        // An exact fit is accepted and ends the loop. With 300 shown and a limit of 1000, 600 fits
        // and 1200 does not, so m and index move up one step. There is no upper bound here; the
        // caller caps the result.
        do {
            d *= 2;
            if (d > limit)
                break;
            *m = magnificationUp(*m);
            ++*index;
        } while (d < limit);
    } else {
        while (d > limit) {
            d /= 2;
            *m = magnificationDown(*m);
            --*index;
        }
    }
}

// An origin on one axis: a picture narrower than the window is centred
// (a negative origin), else the window's middle at the point, held on the
// picture.
int32_t centredOrigin(int64_t point, int64_t picture, int64_t window)
{
    // A picture of 400 in a window of 1000 gives -300. In the other case picture - window is at
    // least 0, which keeps the clamp's range valid: point 2900, picture 3000 and window 1000 give
    // 2400, held to 2000.
    if (picture < window)
        return int32_t(-(window - picture) / 2);
    return int32_t(std::clamp<int64_t>(point - window / 2, 0, picture - window));
}

} // namespace

int32_t CTessalyView::ZoomBoxMagnification(int index)
{
    // Index 4 is 100 %, and an index outside the table also gives 100 %.
    static const int32_t table[9] = {-16, -8, -4, -2, 1, 2, 4, 8, 16};
    return index >= 0 && index < 9 ? table[index] : 1;
}

void CTessalyView::ZoomStep(BOOL in)
{
    V787_CANVAS *canvas = Canvas();
    if (canvas == nullptr)
        return;
    // The level runs one off the signed magnification: 0 is 100 %, 1 is 2, 3 is 4, 15 is 16, and
    // -1 is -2, -3 is -4.
    const float level = float(canvas->viewZoomLevel());
    int32_t m = 0;
    if (in) {
        if (level >= 15)
            return;
        // The comparisons include the exact step here and exclude it when zooming out, so a level
        // on a step moves to the next one and a level between steps goes to the nearest in the
        // chosen direction. Level 2 becomes 4 going in and 2 going out.
        m = level >= 7 ? 16 : level >= 3 ? 8 : level >= 1 ? 4 : level >= 0 ? 2 : level >= -1 ? 1 : level >= -3 ? -2 : level >= -7 ? -4 : -8;
    } else {
        if (level <= -15)
            return;
        m = level > 15 ? 16 : level > 7 ? 8 : level > 3 ? 4 : level > 1 ? 2 : level > 0 ? 1 : level > -1 ? -2 : level > -3 ? -4 : level > -7 ? -8 : -16;
    }
    SetZoom(m);
}

// Negative values are reductions and are passed on as positive divisors, so -4 becomes
// ZoomOutTo(4). Both 0 and 1 mean 100 %, which also goes through the zoom-out operation.
void CTessalyView::SetZoom(int32_t magnification)
{
    if (magnification < 0)
        ZoomOutTo(-magnification);
    else if (magnification <= 1)
        ZoomOutTo(1);
    else
        ZoomInTo(magnification);
    if (errorPending()) {
        showPendingDocviewError();
        return;
    }
    AfterZoomChange();
}

void CTessalyView::AfterZoomChange()
{
    if (V787_CANVAS *canvas = Canvas(); canvas != nullptr)
        docviewHost().ShowZoomLevel(canvas->viewZoomLevel());
    docviewHost().ViewPlacementChanged(this);
    RefreshRulers(FALSE);
}

void CTessalyView::ZoomInTo(int32_t factor)
{
    if (m_pBred == nullptr)
        return;
    ZOOM_IN_OP op;
    op.setMode(factor, FALSE, TRUE);
    m_pBred->perform(&op);
    if (errorPending()) {
        showPendingDocviewError();
        return;
    }
    // The frame is laid out again before the host is told, so the host hears of the placement
    // after the new layout.
    if (CFrameWnd *frame = GetParentFrame(); frame != nullptr)
        frame->RecalcLayout();
    docviewHost().ViewPlacementChanged(this);
}

// The factor is a positive divisor, with 1 standing for 100 %. The steps and their order match
// ZoomInTo.
void CTessalyView::ZoomOutTo(int32_t factor)
{
    if (m_pBred == nullptr)
        return;
    ZOOM_OUT_OP op;
    op.setMode(factor, FALSE, TRUE);
    m_pBred->perform(&op);
    if (errorPending()) {
        showPendingDocviewError();
        return;
    }
    if (CFrameWnd *frame = GetParentFrame(); frame != nullptr)
        frame->RecalcLayout();
    docviewHost().ViewPlacementChanged(this);
}

void CTessalyView::OnZoomInButton()
{
    if (!layoutToolIsCurrent())
        ZoomStep(TRUE);
}

void CTessalyView::OnZoomOutButton()
{
    if (!layoutToolIsCurrent())
        ZoomStep(FALSE);
}

void CTessalyView::OnZoomBoxChange()
{
    if (layoutToolIsCurrent())
        return;
    const int32_t m = ZoomBoxMagnification(docviewHost().ZoomBoxSelection());
    if (m < 0)
        ZoomOutTo(-m);
    else if (m == 1)
        ZoomOutTo(1);
    else
        ZoomInTo(m);
    // The level is read back from the canvas, so the display follows the zoom actually in force,
    // even if the operation failed.
    if (V787_CANVAS *canvas = Canvas(); canvas != nullptr)
        docviewHost().ShowZoomLevel(canvas->viewZoomLevel());
}

void CTessalyView::MoveOriginTo(int32_t x, int32_t y)
{
    // The canvas and the scroll view get the same origin and must move together. Negative
    // coordinates, which centredOrigin returns for a picture smaller than the window, become 0.
    if (V787_CANVAS *canvas = Canvas(); canvas != nullptr)
        canvas->scrollTo(std::max(x, 0), std::max(y, 0));
    ScrollToPosition(CPoint{std::max(x, 0), std::max(y, 0)});
}

void CTessalyView::ScrollToCentre(int32_t x, int32_t y)
{
    CRect client;
    GetClientRect(&client);
    const CSize page = GetPageSize();
    MoveOriginTo(centredOrigin(x, page.cx, client.Width()), centredOrigin(y, page.cy, client.Height()));
}

// Mind the parameter order: top, left, right, bottom.
void CTessalyView::ScrollToBox(int32_t top, int32_t left, int32_t right, int32_t bottom)
{
    const CSize page = GetPageSize();
    // The box is clipped to the page first, so the centre is that of its visible part: left -50
    // and right 250 give 125. A box wholly outside comes out reversed and brings up the message
    // instead of scrolling.
    const int64_t t = std::max<int64_t>(top, 0), l = std::max<int64_t>(left, 0);
    const int64_t r = std::min<int64_t>(right, page.cx), b = std::min<int64_t>(bottom, page.cy);
    if (b < t || r < l) {
        if (SESSION *session = SESSION::current(); session != nullptr)
            session->showMessage(MAGNET_OUTSIDE_MESSAGE, 0, 0);
        return;
    }
    CRect client;
    GetClientRect(&client);
    // The window centred on the box's centre, held on the picture (its
    // size plus one, as the box is inclusive).
    MoveOriginTo(centredOrigin((l + r) / 2, int64_t(page.cx) + 1, client.Width()),
                 centredOrigin((t + b) / 2, int64_t(page.cy) + 1, client.Height()));
    docviewHost().ViewPlacementChanged(this);
}

void CTessalyView::FitZoomToWindow()
{
    CTessalyDoc *doc = GetTessalyDoc();
    PICTURE *picture = GetPicture();
    CWinApp *app = AfxGetApp();
    CWnd *main = app != nullptr ? app->m_pMainWnd : nullptr;
    if (doc == nullptr || picture == nullptr || Canvas() == nullptr || main == nullptr)
        return;
    int32_t index = 0;
    // The index counts steps along with the magnification; the two must stay paired through the
    // fitting below.
    const int32_t present = doc->GetZoomFactor(&index);
    BBOX box;
    picture->viewBBox(&box);
    if (errorPending()) {
        showPendingDocviewError();
        return;
    }
    // The box's edges are inclusive, hence the plus one. An empty box gives size 0, which
    // fitMagnification leaves at the present zoom.
    const CSize size{box.isEmpty() ? 0 : box.right - box.left + 1, box.isEmpty() ? 0 : box.bottom - box.top + 1};
    CRect mainClient;
    main->GetClientRect(&mainClient);
    const int64_t w = displayedSize(size.cx, present), h = displayedSize(size.cy, present);
    int32_t mh = present, ih = index, mw = present, iw = index;
    fitMagnification(h, mainClient.Height(), &mh, &ih);
    fitMagnification(w, mainClient.Width(), &mw, &iw);
    // The smaller index wins so that both axes fit. At 100 %, 800 by 200 in a main window of 2000
    // by 1000 allows 4 by height but 2 by width, so 2 is chosen.
    int32_t m = ih <= iw ? mh : mw;
    int32_t chosen = std::min(ih, iw);
    // Index 4 pairs with 16, the largest step. A tiny picture could otherwise run on: 10 in 1000
    // reaches index 6.
    if (chosen > 4) {
        m = 16;
        chosen = 4;
    }
    // The frame's size follows the chosen step from the present displayed size, after the cap, so
    // it matches m.
    int64_t fw = w, fh = h;
    for (int32_t i = index; i < chosen; ++i)
        fw *= 2, fh *= 2;
    for (int32_t i = index; i > chosen; --i)
        fw /= 2, fh /= 2;
    CFrameWnd *frame = GetParentFrame();
    // A maximised frame keeps its size. The 64-bit sizes are limited before they are narrowed.
    if (frame == nullptr || !frame->IsZoomed())
        SizeFrameToContent(int32_t(std::min<int64_t>(fw, INT32_MAX)), int32_t(std::min<int64_t>(fh, INT32_MAX)));
    if (m != present)
        SetZoom(m);
    Invalidate(TRUE);
}
