// The distortion dialogs: Ripple (amplitude, spacing and direction of the
// waves, and what fills the pixels they uncover) and Magnify (a whole
// factor).
#pragma once

#include "app/controls/angle_dial.h"
#include "app/effect_dialogs/angle_dialogs.h"
#include "app/effect_dialogs/effect_dialog_base.h"

#include <vector>

// The dialogs hold only pointers to the operations, so these declarations are enough here.
class MAGNIFY_OP;
class RIPPLE_OP;
class TWIRL_OP;

// Ids need to be unique only within one dialog: Ripple and Twirl both use 1200 for the angle edit
// and 1199 for its spin.
enum : UINT {
    IDC_RIPPLE_ANGLE = 1200,
    IDC_RIPPLE_ANGLE_SPIN = 1199,
    IDC_RIPPLE_AMPLITUDE = 1201,
    IDC_RIPPLE_AMPLITUDE_SPIN = 1202,
    IDC_RIPPLE_SPACING = 1203,
    IDC_RIPPLE_SPACING_SPIN = 1204,
    IDC_RIPPLE_WRAP = 2314,
    IDC_RIPPLE_REPEAT = 2315,
    IDC_MAGNIFY_FACTOR = 1005,
    IDC_MAGNIFY_FACTOR_SPIN = 1004,
    IDC_TWIRL_ANGLE = 1200,
    IDC_TWIRL_ANGLE_SPIN = 1199,
    IDC_TWIRL_DRAWING = 1198,
    IDC_TWIRL_SLIDER = 1169,
    IDC_TWIRL_RESET = 1243,
    IDD_TWIRL = 6201,
    IDD_RIPPLE = 12000,
    IDD_MAGNIFY = 20492,
};

class CRippleDialog : public CEffectDialogBase {
    DECLARE_DYNAMIC(CRippleDialog)
public:
    CRippleDialog(RIPPLE_OP *op, CWnd *pParent, BOOL bApplyAllowed, BRED_OP *host);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange *pDX) override;
    void OnOK() override;
    // The base class calls this too, after a new background colour is picked.
    void ParametersChanged() override;
    int GetAngle() const { return m_angle; }
    int GetAmplitude() const { return m_amplitude; }
    int GetSpacing() const { return m_spacing; }

protected:
    void OnChangeAngle();
    void OnChangeAmplitude();
    void OnChangeSpacing();
    void OnWrap();
    void OnWheelDown(NMHDR *, LRESULT *result);
    void OnWheelUp(NMHDR *, LRESULT *result);

    // Used but never deleted by the dialog, so it must outlive it.
    RIPPLE_OP *m_rippleOp;
    // 0 to 63, as is m_spacing.
    int m_amplitude = 0;
    // Degrees from -180 to 180 as the edit shows them; the operation is sent 1 to 360.
    int m_angle = 0;
    int m_spacing = 0;
    // 1 fills by Wrap, 0 by Repeat.
    int m_wrap = 1;
    // TRUE from button down to button up on the dial, while preview redraws are held back.
    BOOL m_dialDragging = FALSE;
    // FALSE until OnInitDialog has succeeded; the edit handlers return at once before that.
    BOOL m_rippleReady = FALSE;
    CIntEdit m_angleEdit;
    CIntEdit m_amplitudeEdit;
    CIntEdit m_spacingEdit;
    CSpinButtonCtrl m_angleSpin;
    CSpinButtonCtrl m_amplitudeSpin;
    CSpinButtonCtrl m_spacingSpin;
    CAngleDial m_wheel;
    DECLARE_MESSAGE_MAP()
};

// A single whole factor from 2 to 16, sent to the operation at each change of the edit.
class CMagnifyDialog : public CEffectDialogBase {
    DECLARE_DYNAMIC(CMagnifyDialog)
public:
    CMagnifyDialog(MAGNIFY_OP *op, CWnd *pParent, BOOL bApplyAllowed, BRED_OP *host);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange *pDX) override;
    void OnOK() override;
    int GetFactor() const { return m_factor; }

protected:
    void OnChangeFactor();

    MAGNIFY_OP *m_magnifyOp;
    int m_factor = 2;
    BOOL m_magnifyReady = FALSE;
    CIntEdit m_factorEdit;
    CSpinButtonCtrl m_factorSpin;
    DECLARE_MESSAGE_MAP()
};

// The two centre lines of a square as the twirl carries them, drawn on
// the button face.
class CTwirlPreview : public CWnd {
    DECLARE_DYNAMIC(CTwirlPreview)
public:
    BOOL Create(CWnd *pParent, const CRect &square);
    // The first half of the points is one line, the second half another.
    void SetLines(const std::vector<CPoint> &points);
    const std::vector<CPoint> &GetLines() const { return m_points; }
    void OnPaintDC(CDC *pDC) override;

private:
    // In the drawing's own pixels, replaced as a whole by each SetLines.
    std::vector<CPoint> m_points;
};

// The angle can come from the edit, its spin, the slider or Reset. Each new angle also recomputes
// the two lines in m_drawing, apart from the base class's previews.
class CTwirlDialog : public CEffectDialogBase {
    DECLARE_DYNAMIC(CTwirlDialog)
public:
    CTwirlDialog(TWIRL_OP *op, CWnd *pParent, BOOL bApplyAllowed, BRED_OP *host);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange *pDX) override;
    void OnOK() override;
    void ParametersChanged() override;
    int GetAngle() const { return m_angle; }
    int GetSide() const { return m_side; }
    CTwirlPreview &GetDrawing() { return m_drawing; }
    CSliderBar &GetSlider() { return m_slider; }

protected:
    void OnChangeAngle();
    void OnReset();
    // The centre lines of the square through the twirl, into the drawing.
    void ComputeLines();

    TWIRL_OP *m_twirlOp;
    // Read from the operation and passed back unchanged.
    float m_centerX = 0.5f;
    float m_centerY = 0.5f;
    // Whole degrees from -1000 to 1000.
    int m_angle = 0;
    // The drawing's side in pixels; it stays 0 when the item has no place to give, and no lines
    // are computed then.
    int m_side = 0;
    BOOL m_twirlReady = FALSE;
    CIntEdit m_angleEdit;
    CSpinButtonCtrl m_angleSpin;
    // May have no window, so handlers test IsWindow before moving it.
    CSliderBar m_slider;
    CTwirlPreview m_drawing;
    DECLARE_MESSAGE_MAP()
};
