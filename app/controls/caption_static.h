// CCaptionStatic: the thin title band a floating frame or panel puts at
// its top edge: the title centred on a coloured band, a small "=" button
// at its right end that hides the frame (close action 0) or closes it,
// and a drag on the band moves the frame (inside the main window's client
// area for an MDI child frame).
#pragma once

#include "app/afx/afx_ctrl.h"
#include "app/afx/afx_dc.h"

#include <memory>

class CCaptionStatic;

// The band's "=" button.
class CCaptionCloseButton : public CButton {
    DECLARE_DYNAMIC(CCaptionCloseButton)
public:
    explicit CCaptionCloseButton(CCaptionStatic *band) : m_pBand(band) {}

protected:
    void OnClicked();
    CCaptionStatic *m_pBand;
    DECLARE_MESSAGE_MAP()
};

class CCaptionStatic : public CStatic {
    DECLARE_DYNAMIC(CCaptionStatic)
public:
    static constexpr UINT CLOSE_BUTTON_ID = 100;

    CCaptionStatic();
    ~CCaptionStatic() override;

    // The band as a child of the parent (its own window: it draws and
    // drags itself).
    BOOL Create(const char *lpszText, DWORD dwStyle, const CRect &rect, CWnd *pParentWnd, UINT nID = 0xFFFF);

    void SetFrame(CWnd *pFrame) { m_pFrame = pFrame; }
    void SetCloseAction(int nAction) { m_nCloseAction = nAction; }
    void SetHeight(int nHeight);
    void SetBandColor(COLORREF color);
    void SetTitle(const char *text);
    // Moves the band to the top of the frame's client area, the frame's
    // width wide, and the button, once made, to its place.
    void Layout();

    // What the button does: hides the frame, or closes it.
    void OnCloseButton();
    // The button's place in the band's client coordinates.
    CRect ButtonRect() const;
    CCaptionCloseButton *Button() const { return m_pButton.get(); }
    CWnd *Frame() const;

    void OnPaintDC(CDC *pDC) override;
    WND_PEER *CreatePeer(CWnd *pParent) override;

    COLORREF m_crText = RGB(255, 255, 255);
    COLORREF m_crBackground = RGB(0, 0, 0);
    int m_nHeight = 10;
    int m_nCloseAction = 0;

protected:
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void MakeFont();

    int m_bDragging = 0;
    CPoint m_lastPoint;  // screen coordinates
    std::unique_ptr<CCaptionCloseButton> m_pButton;
    CWnd *m_pFrame = nullptr;
    std::unique_ptr<CFont> m_pFont;

    DECLARE_MESSAGE_MAP()
};
