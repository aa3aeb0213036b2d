/*
 * Keeps the frame on the thumbnail and the view's scroll position in step by converting between
 * thumbnail pixels and the picture's size at the view's zoom. On the way in, UpdateFromView reads
 * the picture size, zoom and visible part through the view link, and RecomputeViewRect turns them
 * into a rectangle that the thumbnail control paints. On the way out, a drag moves that rectangle
 * and ScrollActiveView turns its middle back into a view centre. Both directions need the
 * thumbnail area that LayOutChildren measures, so the layout has to run first.
 */
#include "app/panels/setup/locator_panel.h"

#include "app/afx/afx_mouse.h"
#include "app/afx/afx_screen.h"
#include "app/controls/sheet_position.h"
#include "app/panels/panel_shell.h"
#include "platform/settings_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

const char LOCATOR_SECTION[] = "Locator";
// Where the thumbnail sits in the panel, and what the caption and the size
// line take around it.
constexpr int THUMB_LEFT = 2;
constexpr int THUMB_TOP = 12;
// The width is the left margin of 2 plus 1 on the right; the height is the 12 above the thumbnail
// plus 18 below it, 14 of them for the size line. A panel of 140 by 120 leaves the thumbnail 137
// by 90.
constexpr int EXTRA_WIDTH = 3;
constexpr int EXTRA_HEIGHT = 30;
constexpr int SIZE_LINE_HEIGHT = 14;
constexpr COLORREF INACTIVE_GREY = RGB(192, 192, 192);

// Does not own the panel: Create sets it once the children exist, and that panel's destructor
// clears it.
CLocatorPanel *currentLocator = nullptr;

// A truncation that stays defined for any product.
int32_t locatorTruncated(double value)
{
    if (!std::isfinite(value))
        return 0;
    // Converting a double outside the int32_t range is undefined in C++, so it is clamped first:
    // 3e9 gives 2147483647, while -2.7 simply gives -2.
    return int32_t(std::clamp(value, -2147483648.0, 2147483647.0));
}

// The right and bottom edges count as outside, so an empty rectangle contains no point.
bool pointIn(const CRect &r, CPoint p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// Flips the three colour bytes and keeps the top one, 0xFF102030 becoming 0xFFEFDFCF; a second
// call on the same pixel restores it.
void invertPixel(CDC *pDC, int x, int y)
{
    CDIBSection &target = pDC->Target();
    if (x < 0 || y < 0 || x >= target.Width() || y >= target.Height())
        return;
    target.Bits()[std::size_t(y) * std::size_t(target.Width()) + std::size_t(x)] ^= 0x00FFFFFFu;
}

// The rectangle's outline inverted; every other pixel for a dotted
// (focus) frame.
void invertFrame(CDC *pDC, const CRect &r, bool dotted)
{
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    // One count runs clockwise through the four sides, so the dots carry on around the corners.
    // Each side leaves out corners already visited, because a second inversion would erase them: a
    // 4 by 3 frame takes 4, 2, 3 and 1 steps.
    int n = 0;
    auto dot = [&](int x, int y) {
        if (!dotted || (n++ % 2) == 0)
            invertPixel(pDC, x, y);
    };
    for (int x = r.left; x < r.right; ++x)
        dot(x, r.top);
    for (int y = r.top + 1; y < r.bottom; ++y)
        dot(r.right - 1, y);
    // At a height of one the bottom row is the top row again and would be undone; the test below
    // does the same for a width of one.
    if (r.bottom - 1 > r.top)
        for (int x = r.right - 2; x >= r.left; --x)
            dot(x, r.bottom - 1);
    if (r.right - 1 > r.left)
        for (int y = r.bottom - 2; y > r.top; --y)
            dot(r.left, y);
}

} // namespace

namespace locator_geometry {

// Levels from 0 up magnify by level + 1, negative ones reduce: 1 gives 2, 0 gives 1, -1 gives 1/2
// and -2 gives 1/3.
double zoomScale(int32_t level) { return level >= 0 ? double(level) + 1.0 : -1.0 / (double(level) - 1.0); }

// Scales the centre and half the view size to the area, then cuts the result at the area's edges.
// With area 100 x 50, extent 400 x 200, view 200 x 100 and centre (200, 100), it spans 25 to 75
// across and 13 to 37 down, the half height of 12.5 having lost its fraction. A view larger than
// the picture gets the whole area.
CRect viewRect(CSize area, CSize extent, CSize view, CPoint centre)
{
    if (extent.cx <= 0 || extent.cy <= 0)
        return {};
    const double W = area.cx, H = area.cy;
    const int32_t cx = locatorTruncated(double(centre.x) / double(extent.cx) * W);
    const int32_t halfW = locatorTruncated(double(view.cx) / double(extent.cx) * W) / 2;
    const int32_t cy = locatorTruncated(H * (double(centre.y) / double(extent.cy)));
    const int32_t halfH = locatorTruncated(H * (double(view.cy) / double(extent.cy))) / 2;
    return {std::max(0, cx - halfW), std::max(0, cy - halfH), std::min(cx + halfW, int32_t(area.cx)),
            std::min(cy + halfH, int32_t(area.cy))};
}

// Goes the other way from viewRect: a rectangle from 25 to 75 in an area 100 wide has its middle
// at 50, which is 200 in an extent of 400. One thumbnail pixel is 4 units there, so a drag scrolls
// in steps of that size. On false the centre is left untouched.
bool centreOf(const CRect &rect, CSize area, CSize extent, CPoint *centre)
{
    if (extent.cx <= 0 || extent.cy <= 0 || area.cx <= 0 || area.cy <= 0)
        return false;
    centre->x = locatorTruncated(double((rect.left + rect.right) / 2) / double(area.cx) * double(extent.cx));
    centre->y = locatorTruncated(double((rect.top + rect.bottom) / 2) / double(area.cy) * double(extent.cy));
    return true;
}

// In an area 100 wide, a rectangle from 25 to 75 moved by 40 is held to 25 and ends at 50 to 100.
// The inner max keeps the upper bound from falling below the lower one, which std::clamp requires;
// a rectangle wider than the area is therefore pinned to the left or top edge.
CRect movedInside(const CRect &rect, int dx, int dy, CSize area)
{
    dx = std::clamp(dx, -rect.left, std::max(-rect.left, int(area.cx) - rect.right));
    dy = std::clamp(dy, -rect.top, std::max(-rect.top, int(area.cy) - rect.bottom));
    return {rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
}

} // namespace locator_geometry

// ---- CLocatorThumbnail

IMPLEMENT_DYNAMIC(CLocatorThumbnail, CPixStorePreview)

BEGIN_MESSAGE_MAP(CLocatorThumbnail, CPixStorePreview)
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

bool CLocatorThumbnail::IsActive() const
{
    PANEL_SHELL *shell = currentPanelShell();
    return m_hDIB != nullptr && shell != nullptr && shell->ActiveView() != nullptr;
}

void CLocatorThumbnail::OnPaintDC(CDC *pDC)
{
    CRect client;
    GetClientRect(&client);
    if (!IsActive()) {
        pDC->FillSolidRect(client, INACTIVE_GREY);
        m_pPanel->SizeLine().SetWindowText("");
        return;
    }
    // The bitmap stretched into the drawing area.
    const CDIBSection &image = *m_hDIB;
    const CRect &area = m_drawingArea;
    CDIBSection &target = pDC->Target();
    const int w = area.Width(), h = area.Height();
    for (int y = 0; y < h; ++y) {
        const int ty = area.top + y;
        if (ty < 0 || ty >= target.Height())
            continue;
        // Nearest source row, multiplied in 64 bits before dividing; for y below h the result
        // stays below the image height.
        const int sy = int(int64_t(y) * image.Height() / std::max(h, 1));
        for (int x = 0; x < w; ++x) {
            const int tx = area.left + x;
            if (tx < 0 || tx >= target.Width())
                continue;
            const int sx = int(int64_t(x) * image.Width() / std::max(w, 1));
            target.Bits()[std::size_t(ty) * std::size_t(target.Width()) + std::size_t(tx)] =
                image.Bits()[std::size_t(sy) * std::size_t(image.Width()) + std::size_t(sx)] | 0xFF000000u;
        }
    }
    // The frames go on after the whole image has been redrawn, so the inversion starts from clean
    // picture pixels at each paint.
    invertFrame(pDC, m_viewRect, false);
    if (m_bDragging) {
        invertFrame(pDC, m_dragRect, true);
        // The second frame lies one pixel further in and starts its own count, so along the top
        // edge its dots fall between those of the outer one.
        invertFrame(pDC, {m_dragRect.left + 1, m_dragRect.top + 1, m_dragRect.right - 1, m_dragRect.bottom - 1}, true);
    }
}

void CLocatorThumbnail::OnLButtonDown(UINT, CPoint point)
{
    if (!IsActive() || !pointIn(m_viewRect, point))
        return;
    m_dragStart = point;
    m_startRect = m_viewRect;
    m_dragRect = m_viewRect;
    m_bDragging = TRUE;
    Invalidate();
    SetCapture();
}

void CLocatorThumbnail::OnMouseMove(UINT, CPoint point)
{
    if (!m_bDragging)
        return;
    // The offset is taken from the press and the starting rectangle, not from the last move, so
    // overshooting an edge adds no drift: the frame moves back only when the pointer has returned
    // that far.
    const CRect moved = locator_geometry::movedInside(m_startRect, point.x - m_dragStart.x, point.y - m_dragStart.y,
                                                      m_drawingArea.Size());
    if (moved == m_dragRect)
        return;
    m_dragRect = moved;
    m_pPanel->ScrollActiveView(moved);
    Invalidate();
}

void CLocatorThumbnail::OnLButtonUp(UINT, CPoint)
{
    if (!m_bDragging)
        return;
    ReleaseCapture();
    m_bDragging = FALSE;
    // The solid frame takes over the dragged place at once, without waiting for the view to report
    // its new position.
    m_viewRect = m_dragRect;
    Invalidate();
    m_pPanel->ScrollActiveView(m_viewRect);
}

// ---- CLocatorPanel

BEGIN_MESSAGE_MAP(CLocatorPanel, CWnd)
    ON_WM_SIZE()
    ON_MESSAGE(WM_LOCATOR_UPDATE, OnUpdateMessage)
END_MESSAGE_MAP()

CLocatorPanel::CLocatorPanel() : m_thumbnail(this) {}

CLocatorPanel::~CLocatorPanel()
{
    // A panel that never finished Create, or that another has replaced, must not unregister the
    // current one.
    if (currentLocator == this) {
        currentLocator = nullptr;
        if (SESSION *session = SESSION::current(); session != nullptr)
            session->setChangeReceiver(SESSION::LOCATOR, nullptr);
    }
    // Done in the destructor's body, while the child control members still exist.
    if (IsWindow())
        DestroyWindow();
}

CLocatorPanel *CLocatorPanel::Current() { return currentLocator; }

BOOL CLocatorPanel::Create(CWnd *)
{
    constexpr int INITIAL_WIDTH = 140, INITIAL_HEIGHT = 120;
    SETTINGS_FILE settings(SETTINGS_FILE::defaultPath());
    const CSize size{INITIAL_WIDTH, INITIAL_HEIGHT};
    const CSize screen = AfxGetMaximizedSize();
    // A position stored on another screen layout would leave the panel
    // out of reach.
    SHEET_POSITION stored{settings.readInt(LOCATOR_SECTION, "PositionX", INT32_MIN),
                          settings.readInt(LOCATOR_SECTION, "PositionY", INT32_MIN)};
    const SHEET_POSITION at = checkedSheetPosition(stored, screen, size);
    m_nPositionX = at.x;
    m_nPositionY = at.y;
    if (!CWnd::Create(nullptr, CRect{at.x, at.y, at.x + size.cx, at.y + size.cy}, WS_POPUP))
        return FALSE;
    if (!m_captionBar.Create("Locator", WS_CHILD | WS_VISIBLE, CRect{0, 0, size.cx, 10}, this) ||
        !m_thumbnail.CWnd::Create(nullptr, "", WS_CHILD | WS_VISIBLE,
                            CRect{THUMB_LEFT, THUMB_TOP, size.cx - 1, size.cy - 18}, this, IDC_LOCATOR_THUMBNAIL) ||
        !m_sizeLine.Create("", WS_CHILD | WS_VISIBLE | SS_CENTER, CRect{0, size.cy - 14, size.cx, size.cy}, this,
                           IDC_LOCATOR_SIZE))
        return FALSE;
    m_captionBar.SetFrame(this);
    AfxSetMouseTracking(&m_thumbnail, TRUE);
    LayOutChildren(size.cx, size.cy);
    // Set only after each child was created, so Current() does not hand out a panel whose Create
    // failed.
    currentLocator = this;
    if (SESSION *session = SESSION::current(); session != nullptr)
        session->setChangeReceiver(SESSION::LOCATOR, this);
    return TRUE;
}

void CLocatorPanel::noteChange(int32_t code)
{
    if (code == CHANGE_PICTURE)
        RefreshFromActiveView();
}

LRESULT CLocatorPanel::OnUpdateMessage(WPARAM wParam, LPARAM lParam)
{
    // The message carries the view's address itself, so the view must still exist when it is
    // handled; a nonzero wParam forces a reload of the thumbnail.
    UpdateFromView(reinterpret_cast<CWnd *>(lParam), BOOL(wParam != 0));
    return 0;
}

BOOL CLocatorPanel::LoadThumbnail(CWnd *pView, BOOL bForce)
{
    LOCATOR_VIEW_LINK *link = currentLocatorViewLink();
    if (link == nullptr || pView == nullptr)
        return FALSE;
    int32_t w = 0, h = 0;
    const void *picture = link->ViewPicture(pView, &w, &h);
    // The address is only compared, never followed. A picture edited in place keeps its address,
    // which is why a picture change comes in with bForce set.
    if (picture == m_pLastPicture && !bForce)
        return FALSE;
    // Recorded before the thumbnail is fetched, so a failed fetch is not repeated until the
    // picture changes or a reload is forced.
    m_pLastPicture = picture;
    PIX_STORE *thumbnail = picture != nullptr ? link->ViewThumbnail(pView) : nullptr;
    if (thumbnail == nullptr)
        return FALSE;
    CDIBSection *image = m_thumbnail.SetPixStore(thumbnail, FALSE, FALSE, nullptr);
    if (image == nullptr)
        return FALSE;
    m_nBitmapWidth = image->Width();
    m_nBitmapHeight = image->Height();
    m_thumbnail.Invalidate();
    return TRUE;
}

// The thumbnail control paints and hit-tests its own copies, so this has to follow any change to
// the area, extent, view size or centre. An empty extent gives an empty rectangle, which is
// neither drawn nor draggable.
void CLocatorPanel::RecomputeViewRect()
{
    m_viewRect = locator_geometry::viewRect(m_thumbnailArea.Size(), m_extent, m_viewSize, m_viewCentre);
    m_thumbnail.m_viewRect = m_viewRect;
    m_thumbnail.m_drawingArea = m_thumbnailArea;
    if (m_thumbnail.IsWindow())
        m_thumbnail.Invalidate();
}

void CLocatorPanel::UpdateFromView(CWnd *pView, BOOL bForce)
{
    LOCATOR_VIEW_LINK *link = currentLocatorViewLink();
    if (link == nullptr || pView == nullptr)
        return;
    if (bForce)
        LoadThumbnail(pView, bForce);
    int32_t w = 0, h = 0;
    if (link->ViewPicture(pView, &w, &h) == nullptr)
        return;
    const double s = locator_geometry::zoomScale(link->ViewZoomLevel(pView));
    const CRect visible = link->ViewVisibleRect(pView);
    // A 640 x 480 picture at level 1 has an extent of 1280 x 960, at level -1 one of 320 x 240.
    m_extent = {locatorTruncated(s * w), locatorTruncated(s * h)};
    m_viewSize = {visible.Width(), visible.Height()};
    m_viewCentre = {(visible.left + visible.right) / 2, (visible.top + visible.bottom) / 2};
    RecomputeViewRect();
    m_pictureSize = {w, h};
    char text[48];
    std::snprintf(text, sizeof text, "%d x %d", w, h);
    m_sizeLine.SetWindowText(text);
}

void CLocatorPanel::RefreshFromActiveView()
{
    PANEL_SHELL *shell = currentPanelShell();
    CWnd *view = shell != nullptr ? shell->ActiveView() : nullptr;
    if (view != nullptr)
        UpdateFromView(view, TRUE);
}

void CLocatorPanel::OnViewActivated(BOOL bActivating, CWnd *pView, CWnd *)
{
    LOCATOR_VIEW_LINK *link = currentLocatorViewLink();
    if (!bActivating || pView == nullptr || !pView->IsWindow() || link == nullptr)
        return;
    // Loading comes first because the resize may fall back on the bitmap's size, and the update
    // comes last so that the rectangle fits the final area.
    LoadThumbnail(pView, FALSE);
    const CRect stored = link->StoredThumbnailRect(pView);
    if (stored.Width() <= 0 || stored.Height() <= 0)
        ResizeForThumbnail(m_nBitmapWidth, m_nBitmapHeight);
    else
        ResizeForThumbnail(stored.Width(), stored.Height());
    UpdateFromView(pView, FALSE);
}

void CLocatorPanel::OnViewDeactivated(CWnd *pView)
{
    LOCATOR_VIEW_LINK *link = currentLocatorViewLink();
    if (link != nullptr && pView != nullptr && m_thumbnail.IsWindow()) {
        CRect client;
        m_thumbnail.GetClientRect(&client);
        link->StoreThumbnailRect(pView, client);
    }
}

void CLocatorPanel::SavePosition()
{
    if (!IsWindow())
        return;
    // Only the corner is kept; Create starts from its own initial size.
    const CRect place = AfxGetPlacement(this);
    m_nPositionX = place.left;
    m_nPositionY = place.top;
    SETTINGS_FILE settings(SETTINGS_FILE::defaultPath());
    settings.writeInt(LOCATOR_SECTION, "PositionX", m_nPositionX);
    settings.writeInt(LOCATOR_SECTION, "PositionY", m_nPositionY);
    settings.save();
}

void CLocatorPanel::Toggle()
{
    if (!IsWindow())
        return;
    if (IsWindowVisible()) {
        SavePosition();
        ShowWindow(SW_HIDE);
    } else {
        ShowWindow(SW_SHOW);
    }
}

void CLocatorPanel::ResizeForThumbnail(int width, int height)
{
    if (!IsWindow() || width <= 0 || height <= 0)
        return;
    // The window's client takes the thumbnail, the caption above it and the
    // size line under it.
    const CRect place = AfxGetPlacement(this);
    // Adds what LayOutChildren takes off again: a thumbnail of 100 x 80 asks for a window of 103 x
    // 110.
    MoveWindow({place.left, place.top, place.left + width + EXTRA_WIDTH, place.top + height + EXTRA_HEIGHT});
    CRect client;
    GetClientRect(&client);
    LayOutChildren(client.Width(), client.Height());
}

void CLocatorPanel::LayOutChildren(int cx, int cy)
{
    // A size message can arrive before the children are created.
    if (!m_thumbnail.IsWindow())
        return;
    m_thumbnail.MoveWindow({THUMB_LEFT, THUMB_TOP, THUMB_LEFT + std::max(0, cx - EXTRA_WIDTH),
                            THUMB_TOP + std::max(0, cy - EXTRA_HEIGHT)});
    m_sizeLine.MoveWindow({0, cy - SIZE_LINE_HEIGHT, cx, cy});
    m_captionBar.Layout();
    // Read back after the move, and before the rectangle is computed from it.
    m_thumbnail.GetClientRect(&m_thumbnailArea);
    RecomputeViewRect();
}

void CLocatorPanel::OnSize(UINT, int cx, int cy)
{
    // The layout refreshes m_thumbnailArea, which is then stored for the active view and found
    // again by OnViewActivated.
    LayOutChildren(cx, cy);
    PANEL_SHELL *shell = currentPanelShell();
    LOCATOR_VIEW_LINK *link = currentLocatorViewLink();
    if (shell != nullptr && link != nullptr && shell->ActiveView() != nullptr)
        link->StoreThumbnailRect(shell->ActiveView(), m_thumbnailArea);
}

void CLocatorPanel::ScrollActiveView(const CRect &rect)
{
    PANEL_SHELL *shell = currentPanelShell();
    LOCATOR_VIEW_LINK *link = currentLocatorViewLink();
    CWnd *view = shell != nullptr ? shell->ActiveView() : nullptr;
    if (view == nullptr || link == nullptr)
        return;
    CPoint centre;
    // Fails until UpdateFromView has set an extent, and the view then stays where it is.
    if (!locator_geometry::centreOf(rect, m_thumbnailArea.Size(), m_extent, &centre))
        return;
    m_viewCentre = centre;
    link->ScrollViewToCentre(view, centre);
}
