// The transform dialogs: Flip, Rotate and Scale about a centre point, and
// Shift.  The centre shows in picture pixels; the operation keeps it
// relative to the box it works in (the picture's), so the dialogs convert
// on every read and write.  A cross-hair handle on the picture's
// rubber-band layer marks the centre while the dialog is open.
#pragma once

#include "app/controls/angle_dial.h"
#include "app/effect_dialogs/angle_dialogs.h"
#include "app/effect_dialogs/dialog_cursor.h"
#include "app/effect_dialogs/effect_dialog_base.h"

class AFFINE_EFFECT;
class CROSS_HAIR;
class FLIP_EFFECT_OP;
class ROTATE_EFFECT_OP;
class SCALE_EFFECT_OP;
class SHIFT_EFFECT_OP;
struct FLOAT_BBOX;

enum : UINT {
    IDC_TRANSFORM_CENTER_X = 1170,
    IDC_TRANSFORM_CENTER_X_SPIN = 1171,
    IDC_TRANSFORM_CENTER_Y = 1172,
    IDC_TRANSFORM_CENTER_Y_SPIN = 1173,
    IDC_TRANSFORM_HANDLE_ICON = 1197,
    IDC_TRANSFORM_ANGLE = 1200,
    IDC_TRANSFORM_ANGLE_SPIN = 1199,
    IDC_SCALE_X = 1165,
    IDC_SCALE_X_SPIN = 1166,
    IDC_SCALE_Y = 1167,
    IDC_SCALE_Y_SPIN = 1168,
    IDC_SCALE_REDUCE = 2261,
    IDC_SCALE_ENLARGE = 2262,
    IDC_SCALE_CONSTRAIN = 1202,
    IDC_SHIFT_X = 1165,
    IDC_SHIFT_X_SPIN = 1166,
    IDC_SHIFT_Y = 1167,
    IDC_SHIFT_Y_SPIN = 1168,
    IDC_SHIFT_X_SLIDER = 1169,
    IDC_SHIFT_Y_SLIDER = 246,
    IDD_SHIFT = 6181,
    IDD_ROTATE = 6192,
    IDD_SCALE = 6193,
    IDD_FLIP = 6195,
};

// A spin arrow over a real-valued edit without a buddy: the edit's value
// plus the step, limited to the range, written with `format` (which runs
// the edit's change handler).
void stepFloatEdit(CFloatEdit &edit, NMHDR *header, float fMin, float fMax, const char *format);

// The whole degrees a stored angle in radians shows: rounded past the
// float's last digit, so that a value stored from whole degrees reads
// back as those degrees.
int shownDegrees(float radians);

// Picture pixels per view pixel at a canvas zoom level: 1 - n zoomed out
// (n below 0), 1 / (n + 1) otherwise.
float zoomFactorOf(int32_t level);

class CTransformEffectDialog;

// The handle icon in place of item 1197: pressed and dragged onto the
// picture's view, it moves the centre there.  It hands the mouse to its
// dialog in the dialog's client coordinates.
class CCenterHandleIcon : public CWnd {
    DECLARE_DYNAMIC(CCenterHandleIcon)
public:
    BOOL Create(CTransformEffectDialog *pOwner, const CRect &rect);
    void OnPaintDC(CDC *pDC) override;
    WND_PEER *CreatePeer(CWnd *pParent) override;

protected:
    void OnLButtonDown(UINT nFlags, CPoint point) { Forward(WM_LBUTTONDOWN, nFlags, point); }
    void OnMouseMove(UINT nFlags, CPoint point) { Forward(WM_MOUSEMOVE, nFlags, point); }
    void OnLButtonUp(UINT nFlags, CPoint point) { Forward(WM_LBUTTONUP, nFlags, point); }
    void Forward(UINT message, UINT nFlags, CPoint point);

    CWnd *m_owner = nullptr;
    CRect m_place;
    DECLARE_MESSAGE_MAP()
};

class CTransformEffectDialog : public CEffectDialogBase {
    DECLARE_DYNAMIC(CTransformEffectDialog)
public:
    CTransformEffectDialog(BRED_OP *op, AFFINE_EFFECT *effect, UINT nIDTemplate, CWnd *pParent, BOOL bApplyAllowed,
                           BRED_OP *host);
    ~CTransformEffectDialog() override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange *pDX) override;
    void OnOK() override;
    INT_PTR DoModal() override;

    float GetCenterX() const { return m_centerX; }
    float GetCenterY() const { return m_centerY; }
    // The handle on the picture's rubber-band layer, or null.
    CROSS_HAIR *GetHandle() const { return m_handle; }
    // The handle icon's place in the dialog's client coordinates.
    const CRect &GetIconRect() const { return m_iconRect; }
    BOOL IsDraggingCenter() const { return m_dragging; }
    // The cursor over a position of the client area: 261 over the handle
    // icon, 0 (the arrow) elsewhere; a drag shows 291.
    UINT CursorAt(CPoint point) const;

    // A press on the handle icon starts a drag of the centre; while the
    // cursor lies over the main window's active view the centre follows
    // it, in picture pixels; the release stores it.
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);

protected:
    // The box the operation's centre is relative to.
    FLOAT_BBOX CenterBox() const;
    // The centre into the operation, then the handle onto it.
    void StoreCenter();
    void MoveHandle();
    void OnChangeCenterX();
    void OnChangeCenterY();
    void OnCenterXSpin(NMHDR *header, LRESULT *result);
    void OnCenterYSpin(NMHDR *header, LRESULT *result);
    void RemoveHandle();
    // The centre from a screen position over the active view: FALSE (and
    // nothing changed) anywhere else.
    BOOL CenterFromScreen(CPoint screen);
    void ShowCenter();

    AFFINE_EFFECT *m_affine = nullptr;
    CCenterHandleIcon m_icon;
    CRect m_iconRect;
    CDialogCursor m_cursor;
    BOOL m_dragArmed = FALSE;
    BOOL m_dragging = FALSE;
    CFloatEdit m_centerXEdit;
    CFloatEdit m_centerYEdit;
    CSpinButtonCtrl m_centerXSpin;
    CSpinButtonCtrl m_centerYSpin;
    CROSS_HAIR *m_handle = nullptr;
    float m_centerX = 0.0f;
    float m_centerY = 0.0f;
    BOOL m_centerReady = FALSE;
    DECLARE_MESSAGE_MAP()
};

// Flip and Rotate: an angle in whole degrees (-180..180) with a wheel and
// the dialog's background colour.
class CAngleTransformDialog : public CTransformEffectDialog {
    DECLARE_DYNAMIC(CAngleTransformDialog)
public:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange *pDX) override;
    void OnOK() override;
    void ParametersChanged() override;
    int GetAngle() const { return m_angle; }

protected:
    CAngleTransformDialog(BRED_OP *op, AFFINE_EFFECT *effect, UINT nIDTemplate, CWnd *pParent, BOOL bApplyAllowed,
                          BRED_OP *host);
    void OnChangeAngle();
    void OnWheelDown(NMHDR *, LRESULT *result);
    void OnWheelUp(NMHDR *, LRESULT *result);

    int m_angle = 0;
    BOOL m_wheelDragging = FALSE;
    BOOL m_angleReady = FALSE;
    CIntEdit m_angleEdit;
    CSpinButtonCtrl m_angleSpin;
    CAngleDial m_wheel;
    DECLARE_MESSAGE_MAP()
};

class CFlipDialog : public CAngleTransformDialog {
    DECLARE_DYNAMIC(CFlipDialog)
public:
    CFlipDialog(FLIP_EFFECT_OP *op, CWnd *pParent, BOOL bApplyAllowed, BRED_OP *host);
};

class CRotateDialog : public CAngleTransformDialog {
    DECLARE_DYNAMIC(CRotateDialog)
public:
    CRotateDialog(ROTATE_EFFECT_OP *op, CWnd *pParent, BOOL bApplyAllowed, BRED_OP *host);
};

class CScaleDialog : public CTransformEffectDialog {
    DECLARE_DYNAMIC(CScaleDialog)
public:
    CScaleDialog(SCALE_EFFECT_OP *op, CWnd *pParent, BOOL bApplyAllowed, BRED_OP *host);
    BOOL OnInitDialog() override;
    void OnOK() override;
    void ParametersChanged() override;
    float GetFactorX() const { return m_factorX; }
    float GetFactorY() const { return m_factorY; }
    BOOL IsReduce() const { return m_reduce; }

protected:
    void OnChangeFactor(UINT nID);
    void OnChangeFactorX() { OnChangeFactor(IDC_SCALE_X); }
    void OnChangeFactorY() { OnChangeFactor(IDC_SCALE_Y); }
    void OnConstrain();
    void OnDirection();
    void OnFactorXSpin(NMHDR *header, LRESULT *result);
    void OnFactorYSpin(NMHDR *header, LRESULT *result);

    SCALE_EFFECT_OP *m_scaleOp;
    float m_factorX = 1.0f;
    float m_factorY = 1.0f;
    BOOL m_reduce = FALSE;
    BOOL m_constrain = FALSE;
    int m_lastEdited = 0;
    BOOL m_companion = FALSE;
    BOOL m_scaleReady = FALSE;
    CFloatEdit m_factorXEdit;
    CFloatEdit m_factorYEdit;
    CSpinButtonCtrl m_factorXSpin;
    CSpinButtonCtrl m_factorYSpin;
    DECLARE_MESSAGE_MAP()
};

class CShiftDialog : public CEffectDialogBase {
    DECLARE_DYNAMIC(CShiftDialog)
public:
    CShiftDialog(SHIFT_EFFECT_OP *op, CWnd *pParent, BOOL bApplyAllowed, BRED_OP *host);
    BOOL OnInitDialog() override;
    void OnOK() override;
    void ParametersChanged() override;
    // The After preview shows the shift at the preview's own scale.
    void UpdatePreviews() override;
    float GetShiftX() const { return m_dx; }
    float GetShiftY() const { return m_dy; }
    float GetRangeX() const { return m_rangeX; }

protected:
    void OnChangeShiftX();
    void OnChangeShiftY();
    void OnShiftXSpin(NMHDR *header, LRESULT *result);
    void OnShiftYSpin(NMHDR *header, LRESULT *result);
    // A value read from its edit; the previews wait while its slider is
    // dragged and refresh once at the release.
    void ShiftChanged(CSliderBar &slider);
    void OnSliderReleased();

    SHIFT_EFFECT_OP *m_shiftOp;
    BOOL m_refreshPending = FALSE;
    float m_dx = 0.0f;
    float m_dy = 0.0f;
    float m_rangeX = 1.0f;
    float m_rangeY = 1.0f;
    BOOL m_shiftReady = FALSE;
    CFloatEdit m_xEdit;
    CFloatEdit m_yEdit;
    CSpinButtonCtrl m_xSpin;
    CSpinButtonCtrl m_ySpin;
    CSliderBar m_xSlider;
    CSliderBar m_ySlider;
    DECLARE_MESSAGE_MAP()
};
