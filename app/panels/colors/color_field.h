// The Colors panel's picking surfaces, drawn from the panel's public
// state: CColorField, the 256 x 256 colour plane (or the Web grid);
// CColorFieldMarker, the 16 x 16 marker where the edited colour lies in
// it; CColorWell, a 46 x 46 swatch of the foreground or background colour,
// which in the modeless panel passes a colour handed to it on to the
// application's current colours and the Tools palette when it next paints.
//
// They only paint: a press, move or release over them goes to the panel,
// in the panel's client coordinates, as if they were not there.
#pragma once

#include "app/afx/afx_dc.h"
#include "app/afx/afx_wnd.h"
#include "app/panels/colors/color_plane.h"

#include <memory>

class COLOR;
class RGB_COLOR;
class CColorPaletteDialog;

// A window of the panel that hands the mouse on to its parent.
class CColorPanelPart : public CWnd {
    DECLARE_DYNAMIC(CColorPanelPart)
public:
    WND_PEER *CreatePeer(CWnd *pParent) override;

protected:
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void Forward(UINT message, UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()
};

class CColorField : public CColorPanelPart {
    DECLARE_DYNAMIC(CColorField)
public:
    static constexpr UINT ID = 1114;
    static constexpr int SIDE = 256;

    CColorField();
    ~CColorField() override;
    BOOL Create(CColorPaletteDialog *pPanel, const CRect &rect);
    // The plane of the model for the colour into the pixels.
    void BuildPlane(int model, COLOR *pColor);
    const CDIBSection &Plane() const { return *m_pPlane; }
    void OnPaintDC(CDC *pDC) override;

private:
    void PaintWebGrid(CDC *pDC);
    CColorPaletteDialog *m_pPanel = nullptr;
    CRect m_rect;
    std::unique_ptr<CDIBSection> m_pPlane;
    // What the plane was last built from.
    bool m_bBuilt = false;
    int m_nBuiltModel = -1, m_nBuiltLocked = -1;
    color_plane::PLANE_COLOR m_built;
};

class CColorFieldMarker : public CColorPanelPart {
    DECLARE_DYNAMIC(CColorFieldMarker)
public:
    static constexpr UINT ID = 1121;
    static constexpr int SIZE = 16;

    BOOL Create(CColorPaletteDialog *pPanel, const CRect &fieldRect, int x, int y);
    // Moves over the edited colour's place in the field (clipped to the
    // field) and repaints.
    void Follow();
    // Whether the last placing found a light colour (the dark marker).
    bool IsOverLight() const { return m_bLight; }
    // The marker's centre in field coordinates at the last placing.
    CPoint Centre() const { return m_centre; }
    void OnPaintDC(CDC *pDC) override;

private:
    CColorPaletteDialog *m_pPanel = nullptr;
    CRect m_field;  // the field in the panel's client coordinates
    CRect m_drawn;  // the marker's 16 x 16 square in field coordinates
    CPoint m_centre;
    bool m_bLight = false;
};

class CColorWell : public CColorPanelPart {
    DECLARE_DYNAMIC(CColorWell)
public:
    static constexpr UINT ID = 1126;
    static constexpr int SIDE = 46;

    CColorWell();
    ~CColorWell() override;
    BOOL Create(CWnd *pParent, const CRect &rect, BOOL bForeground, BOOL bLive);
    // The well takes the colour and is marked changed; no repaint.
    void SetColor(COLOR *pColor);
    void SetColorRef(COLORREF color);
    COLOR *GetColor() const;
    BOOL IsChanged() const { return m_bChanged != 0; }
    void OnPaintDC(CDC *pDC) override;

private:
    // A changed colour of a live well goes to the application's current
    // colour and the Tools palette, once.
    void PassOn();
    std::unique_ptr<RGB_COLOR> m_pColor;
    int32_t m_bChanged = 0;
    int32_t m_bForeground = 1;
    int32_t m_bLive = 0;
};
