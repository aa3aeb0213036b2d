// The Locator: a floating window with a thumbnail of the active view's
// picture, a rectangle over the part the view shows, and the picture's
// size under it ("640 x 480").  Dragging the rectangle scrolls the view
// live and once more on release.  CLocatorPanel is the window,
// CLocatorThumbnail the thumbnail control in it; the views reach the
// panel through CLocatorPanel::Current() and do nothing while it is null.
// The view's data comes through LOCATOR_VIEW_LINK (panel_shell.h).
#pragma once

#include "app/afx/afx_ctrl.h"
#include "app/controls/caption_static.h"
#include "app/controls/pix_store_preview.h"
#include "editor/session.h"

#include <cstdint>

constexpr UINT WM_LOCATOR_UPDATE = 1025;
constexpr UINT ID_VIEW_LOCATOR = 33025;
constexpr UINT IDC_LOCATOR_THUMBNAIL = 100;
constexpr UINT IDC_LOCATOR_SIZE = 101;

// The rectangle arithmetic, without windows.
namespace locator_geometry {

// Where the view's visible part lies in a thumbnail area W x H, from the
// extent (the picture at the view's zoom), the view's size and the centre
// of what it shows; empty for an extent without width or height.
CRect viewRect(CSize area, CSize extent, CSize view, CPoint centre);
// The centre in the view's logical coordinates of a rectangle in the
// thumbnail area; false when the area or extent is empty.
bool centreOf(const CRect &rect, CSize area, CSize extent, CPoint *centre);
// The rectangle moved by (dx, dy), the move reduced so that it stays in
// the area.
CRect movedInside(const CRect &rect, int dx, int dy, CSize area);
// The view's magnification for a zoom level.
double zoomScale(int32_t level);

} // namespace locator_geometry

class CLocatorPanel;

class CLocatorThumbnail : public CPixStorePreview {
    DECLARE_DYNAMIC(CLocatorThumbnail)
public:
    explicit CLocatorThumbnail(CLocatorPanel *pPanel) : m_pPanel(pPanel) {}

    // Holds a bitmap and the main frame's active frame has an active view.
    bool IsActive() const;
    void OnPaintDC(CDC *pDC) override;
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    BOOL IsDragging() const { return m_bDragging; }
    const CRect &DragRect() const { return m_dragRect; }

    CRect m_drawingArea{};
    CRect m_viewRect{};

protected:
    CLocatorPanel *m_pPanel;
    BOOL m_bDragging = FALSE;
    CPoint m_dragStart{};
    CRect m_startRect{};
    CRect m_dragRect{};
    DECLARE_MESSAGE_MAP()
};

class CLocatorPanel : public CWnd, public SESSION_CHANGE_RECEIVER {
public:
    CLocatorPanel();
    ~CLocatorPanel() override;

    // The window (hidden), at the stored "Locator" position when that lies
    // on the screen; it becomes the panel the program reaches and hears
    // the session's 'PICc'.
    BOOL Create(CWnd *pOwner = nullptr);
    static CLocatorPanel *Current();

    void UpdateFromView(CWnd *pView, BOOL bForce);
    void RefreshFromActiveView();
    void OnViewActivated(BOOL bActivating, CWnd *pView, CWnd *pOtherView);
    // A view losing the focus keeps the thumbnail's size it was shown with.
    void OnViewDeactivated(CWnd *pView);
    void SavePosition();
    BOOL LoadThumbnail(CWnd *pView, BOOL bForce);
    void ResizeForThumbnail(int width, int height);
    // Command 33025: hides (saving the position) or shows the panel.
    void Toggle();
    // Scrolls the active view so that the rectangle's centre is the middle
    // of what it shows.
    void ScrollActiveView(const CRect &rect);

    void noteChange(int32_t code) override;
    void OnSize(UINT nType, int cx, int cy);
    LRESULT OnUpdateMessage(WPARAM wParam, LPARAM lParam);

    CLocatorThumbnail &Thumbnail() { return m_thumbnail; }
    CStatic &SizeLine() { return m_sizeLine; }
    const CRect &ViewRect() const { return m_viewRect; }
    CRect ThumbnailArea() const { return m_thumbnailArea; }
    CSize Extent() const { return m_extent; }
    CPoint ViewCentre() const { return m_viewCentre; }
    CSize BitmapSize() const { return {m_nBitmapWidth, m_nBitmapHeight}; }
    // The view rectangle from the current values, repainting the thumbnail.
    void RecomputeViewRect();

protected:
    void LayOutChildren(int cx, int cy);

    CStatic m_sizeLine;
    CCaptionStatic m_captionBar;
    CLocatorThumbnail m_thumbnail;
    CRect m_thumbnailArea{};
    CRect m_viewRect{};
    int32_t m_nBitmapWidth = 0;
    int32_t m_nBitmapHeight = 0;
    CSize m_extent{};
    CSize m_viewSize{};
    CPoint m_viewCentre{};
    CSize m_pictureSize{};
    const void *m_pLastPicture = nullptr;
    int32_t m_nPositionX = 0;
    int32_t m_nPositionY = 0;

    DECLARE_MESSAGE_MAP()
};
