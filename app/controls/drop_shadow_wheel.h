// CDropShadowWheel: the round control on which the user sets a drop
// shadow's direction and distance by pointing.  A handle on a circle marks
// the angle (0 degrees to the right, counter-clockwise, 90 straight up); a
// disc in the shadow's colour stands opposite the handle and moves out from
// the centre, shrinking, as the distance grows from 0 to 250.  Dragging the
// handle turns the angle, dragging the disc sets the distance, and every
// step is sent to the parent (WM_SHADOW_WHEEL_ANGLE, WM_SHADOW_WHEEL_DISTANCE
// with the new value in wParam) so that it keeps its fields in step.
//
// The screen is taken at 96 pixels per inch in both directions: dialog
// templates are laid out with fixed base units, so the wheel looks the same
// on every machine.
#pragma once

#include "app/afx/afx_ctrl.h"
#include "app/afx/afx_image.h"

#include <memory>

constexpr UINT WM_SHADOW_WHEEL_ANGLE = WM_USER + 1;
constexpr UINT WM_SHADOW_WHEEL_DISTANCE = WM_USER + 2;

class CDropShadowWheel : public CStatic {
    DECLARE_DYNAMIC(CDropShadowWheel)
public:
    static constexpr int MAX_DISTANCE = 250;
    static constexpr int PIXELS_PER_INCH = 96;
    static constexpr COLORREF BACKGROUND = RGB(211, 205, 148);
    // The handle picture's size, and where its point lies in it.
    static constexpr int HANDLE_WIDTH = 11, HANDLE_HEIGHT = 16, HANDLE_POINT = 5;
    static constexpr int MARKER_SIZE = 12;

    CDropShadowWheel();
    ~CDropShadowWheel() override;

    // Takes the place of the parent's item and keeps its id.
    BOOL SubclassItem(CWnd *pParent, UINT nID);
    // Builds the drawing surfaces from the client size (again on every
    // call), keeps the distance and the brush, which the wheel only
    // borrows, and places the handle at the angle.
    void Init(int nAngle, int nDistance, const CBrush *pShadowBrush);
    void SetAngle(int nDegrees);
    // Held to 0 .. 250.
    void SetDistance(int nDistance);

    int GetAngle() const { return m_nAngle; }
    int GetDistance() const { return m_nDistance; }
    CPoint GetCentre() const { return m_centre; }
    CPoint GetHandlePoint() const { return m_handle; }
    CRect GetHandleRect() const;
    CRect GetDiscRect() const { return m_disc; }
    float GetRadius() const { return m_fRadius; }
    CSize GetRadiusPixels() const { return CSize{m_nRadiusX, m_nRadiusY}; }
    BOOL IsReady() const { return m_bReady != 0; }
    BOOL IsDraggingHandle() const { return m_bDragHandle != 0; }
    BOOL IsDraggingDisc() const { return m_bDragDisc != 0; }

    // The whole picture into an image of the client's size.
    void Draw(CDIBSection &target) const;
    void OnPaintDC(CDC *pDC) override;
    WND_PEER *CreatePeer(CWnd *pParent) override;

    // Written directly by a parent before Init.
    int m_nAngle = 0;
    int m_nDistance = MAX_DISTANCE;

protected:
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);

private:
    void PlaceDisc();
    void DragHandleTo(CPoint point);
    void DragDiscTo(CPoint point);
    void Notify(UINT message, int value);

    CPoint m_centre;
    float m_fRadius = 0.0f;
    int m_nRadiusX = 0, m_nRadiusY = 0;
    CPoint m_handle;
    CRect m_disc;
    int32_t m_bReady = 0;
    int32_t m_bDragging = 0, m_bDragHandle = 0, m_bDragDisc = 0, m_bMirror = 0;
    CPoint m_anchor;
    int m_nDragStartDistance = 0;
    const CBrush *m_pShadowBrush = nullptr;
    std::unique_ptr<CBitmap> m_pHandle;
    std::unique_ptr<CBitmap> m_pMarker;
    DECLARE_MESSAGE_MAP()
};
