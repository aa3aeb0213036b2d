// Shear and Perspective: one direction at a time (horizontal or
// vertical, chosen by two radio buttons), a value for each direction in an
// edit with a spin and a slider, and a small line drawing of the
// transform between the sliders.  Shear turns about the centre point of
// the transform dialogs; Perspective moves the corners of the unit square
// and has no centre.
#pragma once

#include "app/effect_dialogs/geometric_dialogs.h"
#include "foundation/float_bbox.h"
#include "geometry/float_point.h"

#include <vector>

class PERSPECTIVE_EFFECT;
class PERSPECTIVE_EFFECT_OP;
class SHEAR_EFFECT;
class SHEAR_EFFECT_OP;

enum : UINT {
    IDC_DIRECTION_X = 1165,
    IDC_DIRECTION_X_SPIN = 1166,
    IDC_DIRECTION_Y = 1167,
    IDC_DIRECTION_Y_SPIN = 1168,
    IDC_DIRECTION_X_SLIDER = 1169,
    IDC_DIRECTION_Y_SLIDER = 246,
    IDC_DIRECTION_HORIZONTAL = 1195,
    IDC_DIRECTION_VERTICAL = 1196,
    IDC_DIRECTION_DRAWING = 1198,
    IDD_SHEAR = 6191,
    IDD_PERSPECTIVE = 6194,
};

// A line segment of a drawing, in the drawing's whole pixels.
struct DRAWN_LINE {
    CPoint from;
    CPoint to;
    bool operator==(const DRAWN_LINE &other) const
    {
        return from.x == other.from.x && from.y == other.from.y && to.x == other.to.x && to.y == other.to.y;
    }
};

// The shear drawing's lines on a square of `side` pixels, lines `spacing`
// apart: ten straight lines for angle 0, else the tilted family clipped
// to the square.  `degrees` is the horizontal angle when `horizontal`,
// else the vertical one.
std::vector<DRAWN_LINE> shearLines(int side, int spacing, int degrees, bool horizontal);
// The perspective drawing's outline and grid on a square of `side`
// pixels for the horizontal value c and the vertical value e (pixels of
// the drawing; e grows upwards).
std::vector<DRAWN_LINE> perspectiveLines(float side, float c, float e);
// The corners the unit square goes to for the two values in percent.
void perspectiveCorners(float horizontal, float vertical, FLOAT_POINT corners[4]);
// The two values in percent that stored corners stand for.
void perspectiveValues(const FLOAT_POINT corners[4], float *horizontal, float *vertical);

// A drawing over a square area of its dialog, framed by a bumped edge one
// pixel outside the area.  The window is the area grown by that pixel.
class CDirectionDrawing : public CWnd {
    DECLARE_DYNAMIC(CDirectionDrawing)
public:
    // The area in the dialog's client coordinates.
    BOOL Create(CWnd *pParent, const CRect &area);
    void OnPaintDC(CDC *pDC) override;
    // The area's size.
    int Width() const { return m_area.Width(); }
    int Height() const { return m_area.Height(); }
    // The lines the drawing shows now, in the area's coordinates.
    virtual std::vector<DRAWN_LINE> Lines() const = 0;

protected:
    CRect m_area;
    CWnd *m_owner = nullptr;
};

class CShearDialog;

class CShearAngleWheel : public CDirectionDrawing {
    DECLARE_DYNAMIC(CShearAngleWheel)
public:
    BOOL Create(CShearDialog *pOwner, const CRect &area);
    std::vector<DRAWN_LINE> Lines() const override;
    int Spacing() const { return m_spacing; }

private:
    CShearDialog *m_dialog = nullptr;
    int m_spacing = 0;
};

class CPerspectiveDialog;

class CPerspectiveGrid : public CDirectionDrawing {
    DECLARE_DYNAMIC(CPerspectiveGrid)
public:
    BOOL Create(CPerspectiveDialog *pOwner, const CRect &area);
    std::vector<DRAWN_LINE> Lines() const override;

private:
    CPerspectiveDialog *m_dialog = nullptr;
    float m_spacing = 0.0f;
};

// The two directions' edits, spins and sliders, shared by both dialogs:
// the chosen direction's are enabled and shown, the other's disabled and
// hidden; a slider being dragged defers the preview to its release.
class CDirectionControls {
public:
    CDirectionControls(CEffectDialogBase *dialog, float limit) : m_dialog(dialog), m_limit(limit) {}
    // Edits, spins and radio buttons; FALSE without the edits.
    BOOL Init(BOOL bHorizontal, float x, float y);
    // The sliders in the strips under and right of the drawing's area.
    void PlaceSliders(const CRect &area, float x, float y);
    void ShowDirection(BOOL bHorizontal);
    // An edit's change: the value read into `value` (its slider moved
    // unless it is the one dragged), the dialog's parameters written and
    // the drawing repainted; the previews refresh now, or at the release
    // of the slider being dragged.
    void Changed(UINT nID, float &value, CWnd &drawing);
    void SliderReleased();
    void Step(UINT nSpinId, NMHDR *header);
    // The other direction: both values 0 in the fields, edits, spins and
    // sliders, the direction's controls shown, the parameters written.
    void Switch(BOOL bHorizontal, float &x, float &y, CWnd &drawing);
    BOOL IsReady() const { return m_ready; }
    void SetReady() { m_ready = TRUE; }
    BOOL Validate(float *x, float *y);
    CFloatEdit &Edit(UINT nID) { return nID == IDC_DIRECTION_X ? m_xEdit : m_yEdit; }
    CSliderBar &Slider(UINT nID) { return nID == IDC_DIRECTION_X ? m_xSlider : m_ySlider; }

private:
    BOOL ReadEdit(UINT nID, float &value);
    void Zero();

    CEffectDialogBase *m_dialog;
    float m_limit;
    BOOL m_ready = FALSE;
    BOOL m_refreshPending = FALSE;
    CFloatEdit m_xEdit;
    CFloatEdit m_yEdit;
    CSpinButtonCtrl m_xSpin;
    CSpinButtonCtrl m_ySpin;
    CSliderBar m_xSlider;
    CSliderBar m_ySlider;
};

class CShearDialog : public CTransformEffectDialog {
    DECLARE_DYNAMIC(CShearDialog)
public:
    CShearDialog(SHEAR_EFFECT_OP *op, CWnd *pParent, BOOL bApplyAllowed, BRED_OP *host);
    BOOL OnInitDialog() override;
    void OnOK() override;
    void ParametersChanged() override;

    float GetShearX() const { return m_shearX; }
    float GetShearY() const { return m_shearY; }
    BOOL IsHorizontal() const { return m_horizontal; }
    CShearAngleWheel &GetDrawing() { return m_drawing; }
    CSliderBar &GetSlider(UINT nID) { return m_controls.Slider(nID); }

protected:
    void OnChangeValue(UINT nID);
    void OnChangeX() { OnChangeValue(IDC_DIRECTION_X); }
    void OnChangeY() { OnChangeValue(IDC_DIRECTION_Y); }
    void OnXSpin(NMHDR *header, LRESULT *result) { OnSpin(IDC_DIRECTION_X_SPIN, header, result); }
    void OnYSpin(NMHDR *header, LRESULT *result) { OnSpin(IDC_DIRECTION_Y_SPIN, header, result); }
    void OnSpin(UINT nSpinId, NMHDR *header, LRESULT *result)
    {
        m_controls.Step(nSpinId, header);
        *result = 0;
    }
    void OnHorizontal() { OnDirection(TRUE); }
    void OnVertical() { OnDirection(FALSE); }
    void OnDirection(BOOL bHorizontal);
    void OnSliderReleased() { m_controls.SliderReleased(); }

    SHEAR_EFFECT *m_shear = nullptr;
    float m_shearX = 0.0f;
    float m_shearY = 0.0f;
    BOOL m_horizontal = TRUE;
    CDirectionControls m_controls;
    CShearAngleWheel m_drawing;
    DECLARE_MESSAGE_MAP()
};

class CPerspectiveDialog : public CEffectDialogBase {
    DECLARE_DYNAMIC(CPerspectiveDialog)
public:
    CPerspectiveDialog(PERSPECTIVE_EFFECT_OP *op, CWnd *pParent, BOOL bApplyAllowed, BRED_OP *host);
    BOOL OnInitDialog() override;
    void OnOK() override;
    void ParametersChanged() override;

    float GetPerspX() const { return m_perspX; }
    float GetPerspY() const { return m_perspY; }
    BOOL IsHorizontal() const { return m_horizontal; }
    CPerspectiveGrid &GetDrawing() { return m_drawing; }

protected:
    void OnChangeValue(UINT nID);
    void OnChangeX() { OnChangeValue(IDC_DIRECTION_X); }
    void OnChangeY() { OnChangeValue(IDC_DIRECTION_Y); }
    void OnXSpin(NMHDR *header, LRESULT *result) { OnSpin(IDC_DIRECTION_X_SPIN, header, result); }
    void OnYSpin(NMHDR *header, LRESULT *result) { OnSpin(IDC_DIRECTION_Y_SPIN, header, result); }
    void OnSpin(UINT nSpinId, NMHDR *header, LRESULT *result)
    {
        m_controls.Step(nSpinId, header);
        *result = 0;
    }
    void OnHorizontal() { OnDirection(TRUE); }
    void OnVertical() { OnDirection(FALSE); }
    void OnDirection(BOOL bHorizontal);
    void OnSliderReleased() { m_controls.SliderReleased(); }

    PERSPECTIVE_EFFECT *m_perspective = nullptr;
    // Carried from the operation back to it; empty until read.
    FLOAT_BBOX m_box;
    float m_perspX = 0.0f;
    float m_perspY = 0.0f;
    BOOL m_horizontal = TRUE;
    CDirectionControls m_controls;
    CPerspectiveGrid m_drawing;
    DECLARE_MESSAGE_MAP()
};
