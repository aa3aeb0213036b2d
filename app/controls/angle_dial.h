// CAngleDial: a round control on which the user sets an angle by
// pointing.  A circle fills the control with a coloured sector from the 0°
// direction (pointing right) counter-clockwise to the angle; dragging
// writes the angle into a companion edit of the parent, and the parent
// turns the dial with SetAngle when the edit is typed in.  Press and
// release are told to the parent (WM_NOTIFY, codes 513 and 514) before the
// dial handles them.
#pragma once

#include "app/afx/afx_ctrl.h"

#include <cstdint>

class CDIBSection;

class CAngleDial : public CStatic {
    DECLARE_DYNAMIC(CAngleDial)
public:
    CAngleDial() = default;

    // Takes the place of the parent's item, keeps its id and clears its text.
    BOOL SubclassItem(CWnd *pParent, UINT nID);
    // Ignored while the user drags; else turns the dial and repaints.
    void SetAngle(float degrees);
    float GetAngle() const { return m_angle; }
    CPoint GetHandle() const { return m_handle; }
    BOOL IsDragging() const { return m_dragging != 0; }

    // Draws the dial into an image of the client's size (our own drawing,
    // the same on every machine).
    void Draw(CDIBSection &target) const;
    void OnPaintDC(CDC *pDC) override;
    WND_PEER *CreatePeer(CWnd *pParent) override;

    COLORREF m_outlineColor = RGB(0, 0, 0);
    COLORREF m_faceColor = RGB(255, 255, 255);
    COLORREF m_sectorPenColor = RGB(0, 0, 0);
    COLORREF m_sectorColor = RGB(255, 0, 0);
    int m_decimals = 0;
    int m_editId = 0;
    // 1: the filled sector; 0: a radius line only.
    uint8_t m_sectorStyle = 0;

protected:
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);

private:
    void Notify(UINT code);
    void TakePoint(CPoint point);
    float m_angle = 0.0f;
    int m_controlId = 0;
    CPoint m_handle;
    CPoint m_centre;
    uint8_t m_dragging = 0;
    DECLARE_MESSAGE_MAP()
};
