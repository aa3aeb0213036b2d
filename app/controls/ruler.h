// The rulers of a picture window: CRulers owns two dialog bars, one across
// the top (template 349, bar 350) and one down the left side (template
// 351, bar 352), whose static 357 becomes a CRuler and whose left static
// 358 becomes the CRulerCorner.  The rulers count in the "Unit"
// preference's unit and look as the "RulerID" scheme (6150..6157) says;
// they follow the zoom, the picture's resolution and its scroll position,
// which the window holding them tells through RULER_VIEW, and a mark in
// each follows the mouse over the picture.  A drag from the corner puts a
// new origin where it is let go, clamped into the picture.
#pragma once

#include "app/afx/afx_bars.h"
#include "app/afx/afx_ctrl.h"
#include "app/afx/afx_dc.h"
#include "app/controls/ruler_scale.h"

#include <cstdint>
#include <memory>

class CFrameWnd;
class CRulers;

enum : UINT {
    IDD_RULER_TOP = 349,
    IDD_RULER_LEFT = 351,
    ID_RULER_TOP_BAR = 350,
    ID_RULER_LEFT_BAR = 352,
    IDC_RULER = 357,
    IDC_RULER_CORNER = 358,
    RULER_SCHEME_FIRST = 6150,
    RULER_SCHEME_LAST = 6157,
};
constexpr int32_t RULER_MARK_HIDDEN = -200;

// What the rulers ask of the picture view they measure.
class RULER_VIEW {
public:
    virtual ~RULER_VIEW() = default;
    virtual CPoint ScrollPosition() = 0;
    // The canvas zoom level: L >= 0 magnifies L + 1 times, L < 0 shrinks
    // 1 - L times.
    virtual int32_t ZoomLevel() = 0;
    // Pixels per inch of the picture.
    virtual float Resolution() = 0;
    // The view's client area in screen coordinates.
    virtual CRect ScreenClientRect() = 0;
    // Inverts a one-pixel line across the view at y and one down it at x
    // (view client coordinates); twice at the same point erases.
    virtual void InvertCrossHair(CPoint at) = 0;
};

// One scheme: the tile bitmaps, the colours and the repeat length.
struct RULER_SCHEME {
    int32_t id;
    UINT topBitmap, leftBitmap;
    COLORREF text, tick, highlight;
    int32_t tile;
    // The face a tile shows when its bitmap is not among the resources.
    COLORREF face;
};
// The scheme of the id; null outside 6150..6157.
const RULER_SCHEME *findRulerScheme(int32_t id);

class CRuler : public CStatic {
    DECLARE_DYNAMIC(CRuler)
public:
    CRuler();
    ~CRuler() override;
    // Takes the place of the bar's item.
    BOOL SubclassItem(CWnd *pBar, UINT nID, CRulers *pOwner, BOOL bVertical);
    BOOL IsVertical() const { return m_bVertical; }
    // The ticks the ruler shows now.
    std::vector<RULER_TICK> Ticks() const;
    // How far beyond this ruler's start the view's client area starts,
    // along the ruler: the ticks and the mark, given in view client
    // coordinates, move by it, so that they stand by the pixels they name
    // however the bars around the view are laid out (0 without a view or
    // while its client area is empty).
    int ViewOffset() const;

    void OnPaintDC(CDC *pDC) override;
    WND_PEER *CreatePeer(CWnd *pParent) override;
    void OnMouseMove(UINT nFlags, CPoint point);

protected:
    void EraseBackground(CDC *pDC, const CRect &client);
    void DrawVertical(CDC *pDC, const CRect &client);
    void DrawHorizontal(CDC *pDC, const CRect &client);
    CRulers *m_pOwner = nullptr;
    BOOL m_bVertical = FALSE;
    DECLARE_MESSAGE_MAP()
};

class CRulerCorner : public CStatic {
    DECLARE_DYNAMIC(CRulerCorner)
public:
    CRulerCorner();
    ~CRulerCorner() override;
    BOOL SubclassItem(CWnd *pBar, UINT nID, CRulers *pOwner);

    void OnPaintDC(CDC *pDC) override;
    WND_PEER *CreatePeer(CWnd *pParent) override;
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    BOOL IsDragging() const { return m_bDragging; }

protected:
    void EraseCrossHair();
    CRulers *m_pOwner = nullptr;
    BOOL m_bDragging = FALSE;
    BOOL m_bCrossShown = FALSE;
    // Where the cross-hair is, in view coordinates; (-1, -1) before a move.
    CPoint m_point{-1, -1};
    DECLARE_MESSAGE_MAP()
};

class CRulers {
public:
    CRulers();
    ~CRulers();
    CRulers(const CRulers &) = delete;
    CRulers &operator=(const CRulers &) = delete;

    // Makes the left bar first (it spans the frame's height), then the top
    // bar; -1 when either fails, else 0.
    int Create(CFrameWnd *pFrame);
    void Show(BOOL bShow);
    // The view the rulers measure (null: none).
    void SetView(RULER_VIEW *pView) { m_pView = pView; }
    RULER_VIEW *View() const { return m_pView; }

    // The picture's rectangle in view coordinates, when the view is sized
    // (scrolled false) or scrolled (true).
    void SetPictureRect(const CRect &rect, BOOL bScrolled);
    void MoveMarks(int x, int y);
    void HideMarks(BOOL bKeep);
    // A scheme outside 6150..6157 keeps the current one (the first time:
    // 6150).
    void SetScheme(int32_t id);
    // A unit outside 0..5 counts pixels.
    void SetUnit(int32_t unit);
    // Zoom and resolution from the view.
    void UpdateFromView();
    void Invalidate();
    void SetOrigin(int x, int y);

    CRuler &HorizontalRuler() { return m_hRuler; }
    CRuler &VerticalRuler() { return m_vRuler; }
    CRulerCorner &Corner() { return m_corner; }
    CDialogBar &TopBar() { return m_topBar; }
    CDialogBar &LeftBar() { return m_leftBar; }

    const RULER_SCHEME &Scheme() const { return *m_pScheme; }
    int32_t SchemeId() const { return m_nScheme; }
    int32_t Unit() const { return m_nUnit; }
    double Zoom() const { return m_fZoom; }
    double Resolution() const { return m_fResolution; }
    CPoint Origin() const { return {m_originX, m_originY}; }
    CPoint Marks() const { return {m_markX, m_markY}; }
    const CRect &PictureRect() const { return m_pictureRect; }
    // The tile of a ruler's background (top or left), its scheme's bitmap
    // or a plain face.
    const CDIBSection *Tile(BOOL bVertical) const { return bVertical ? m_leftTile.get() : m_topTile.get(); }
    CFont *Font(BOOL bVertical) { return bVertical ? &m_vFont : &m_hFont; }

private:
    void Init();
    void Repaint();
    void LoadTiles();

    CFrameWnd *m_pFrame = nullptr;
    RULER_VIEW *m_pView = nullptr;
    CDialogBar m_topBar;
    CDialogBar m_leftBar;
    CRuler m_hRuler;
    CRuler m_vRuler;
    CRulerCorner m_corner;
    CFont m_hFont;
    CFont m_vFont;
    std::unique_ptr<CDIBSection> m_topTile;
    std::unique_ptr<CDIBSection> m_leftTile;
    const RULER_SCHEME *m_pScheme;
    int32_t m_nScheme = -1;
    int32_t m_markX = RULER_MARK_HIDDEN;
    int32_t m_markY = RULER_MARK_HIDDEN;
    int32_t m_originX = 0;
    int32_t m_originY = 0;
    CRect m_pictureRect{};
    int32_t m_nUnit = RULER_PIXELS;
    double m_fResolution = 72.0;
    double m_fZoom = 1.0;
};
