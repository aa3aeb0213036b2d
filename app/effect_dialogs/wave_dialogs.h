// Wave and CWave: wave shapes drawn with the mouse.  Wave edits two
// profiles of seven points on a 228-pixel grid, one across the picture and
// one down it, each point also a whole number in an edit (-114 to 114,
// positive above or right of the middle); CWave edits the closed outline
// of a circular wave, eight points on the rays of the compass (-36 to 41
// around a rest radius of 41 pixels on a 164-pixel square).  The controls
// of app/controls only paint and report their handles' boxes; the dialogs
// hit-test, drag and convert.  A drag redraws only the control; the
// operation and the After preview follow at the release.
#pragma once

#include "app/controls/wave_controls.h"
#include "app/effect_dialogs/dialog_cursor.h"
#include "app/effect_dialogs/effect_dialog_base.h"
#include "effects/ty_utilities.h"

class WAVE_OP;
class WAVE_C_OP;

enum : UINT {
    IDC_WAVE_CONTROL = 2371,
    IDC_WAVE_SMOOTH = 1328,
    IDC_WAVE_MODE = 2408,
    IDC_WAVE_SYMMETRIC = 2372,
    IDC_WAVE_SEAMLESS = 2373,
    IDC_WAVE_FIRST_H = 2376,
    IDC_WAVE_FIRST_V = 2390,
    IDC_WAVE_LEFT = 2197,
    IDC_WAVE_RIGHT = 2194,
    IDC_WAVE_UP = 2195,
    IDC_WAVE_DOWN = 2196,
    IDC_WAVE_RESET_H = 2193,
    IDC_WAVE_RESET_V = 2191,
    IDC_CWAVE_CLOCKWISE = 2410,
    IDC_CWAVE_COUNTER_CLOCKWISE = 2409,
    IDC_CWAVE_RESET = 2193,
    IDD_WAVE = 6478,
    IDD_CWAVE = 6487,
};

// A wave control that hands the mouse to its dialog, in the dialog's
// client coordinates.
class CWaveGraphWindow : public CWaveCurveGraph {
    DECLARE_DYNAMIC(CWaveGraphWindow)
protected:
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()
};

class CWaveShapeWindow : public CWaveShapeControl {
    DECLARE_DYNAMIC(CWaveShapeWindow)
protected:
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()
};

class CWaveDialog : public CEffectDialogBase, public WAVE_CURVE_OWNER {
    DECLARE_DYNAMIC(CWaveDialog)
public:
    static constexpr int POINTS = 7;
    static constexpr int GRID = 228;
    static constexpr int HALF = 114;

    // `seamless`: 0 forces seamless edges off, 1 on, any other value
    // keeps the operation's setting.
    CWaveDialog(WAVE_OP *op, CWnd *pParent, BOOL bApplyAllowed, BRED_OP *host, int seamless = 2);
    BOOL OnInitDialog() override;
    void ParametersChanged() override;
    void SetMarkerRect(int horizontal, int nIndex, int left, int right, int top, int bottom) override;

    int GetValue(bool horizontal, int i) const { return horizontal ? m_hValue[i] : m_vValue[i]; }
    int GetReference(bool horizontal) const { return horizontal ? m_refH : m_refV; }
    BOOL IsSeamless() const { return m_seamless; }
    int FirstEditable() const { return m_first; }
    int LastEditable() const { return m_last; }
    // A handle's box in the dialog's client coordinates.
    CRect GetHandle(bool horizontal, int i) const { return horizontal ? m_handleH[i] : m_handleV[i]; }
    const CRect &GetGridRect() const { return m_gridRect; }
    CWaveCurveGraph &GetGraph() { return m_graph; }
    const ToneCastChannelSpec &GetProfile(bool horizontal) const { return horizontal ? m_profileH : m_profileV; }

    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    // The cursor over a position of the client area: 291 over an
    // editable handle, 0 (the arrow) elsewhere.
    UINT CursorAt(CPoint point) const;

protected:
    void OnValueEdit(UINT nID);
    void OnSmooth();
    void OnSymmetric();
    void OnSeamless();
    void OnResetH() { ResetProfile(true); }
    void OnResetV() { ResetProfile(false); }
    void OnLeft() { Rotate(true, true); }
    void OnRight() { Rotate(true, false); }
    void OnUp() { Rotate(false, true); }
    void OnDown() { Rotate(false, false); }
    void OnMode();

    void ResetProfile(bool horizontal);
    // Towards index 0 (`forward`) or away from it, within the editable range.
    void Rotate(bool horizontal, bool forward);
    // A value into the point's y and its edit's text.
    void SetPoint(bool horizontal, int i, int value);
    void EnableEnds(BOOL bEnable);
    void ZeroEnds();
    void Redraw();
    int HitHandle(CPoint point, bool *horizontal) const;
    void DragHorizontal(UINT nFlags, CPoint point);
    void DragVertical(UINT nFlags, CPoint point);
    void FocusGrabbed();

    WAVE_OP *m_waveOp;
    ToneCastChannelSpec m_profileH;
    ToneCastChannelSpec m_profileV;
    int m_hValue[POINTS] = {};
    int m_vValue[POINTS] = {};
    int m_refH = HALF;
    int m_refV = HALF;
    BOOL m_smooth = TRUE;
    BOOL m_symmetric = FALSE;
    BOOL m_seamless = FALSE;
    int m_mode = 2;
    int m_first = 0;
    int m_last = POINTS;
    BOOL m_dragging = FALSE;
    CDialogCursor m_cursor;
    bool m_dragHorizontal = true;
    int m_dragIndex = -1;
    float m_ratioH[POINTS] = {};
    float m_ratioV[POINTS] = {};
    CRect m_handleH[POINTS];
    CRect m_handleV[POINTS];
    CRect m_gridRect;
    BOOL m_updating = FALSE;
    BOOL m_waveReady = FALSE;
    CIntEdit m_edits[2 * POINTS];
    CSpinButtonCtrl m_spins[2 * POINTS];
    CWaveGraphWindow m_graph;
    DECLARE_MESSAGE_MAP()
};

class CCWaveDialog : public CEffectDialogBase, public WAVE_SHAPE_OWNER {
    DECLARE_DYNAMIC(CCWaveDialog)
public:
    static constexpr int POINTS = 8;
    static constexpr int SIDE = 164;
    static constexpr int LOW = -36;
    static constexpr int HIGH = 41;

    CCWaveDialog(WAVE_C_OP *op, CWnd *pParent, BOOL bApplyAllowed, BRED_OP *host);
    BOOL OnInitDialog() override;
    void ParametersChanged() override;
    void SetKnotBox(int nIndex, const CRect &box) override;

    int GetValue(int k) const { return m_value[k]; }
    const ToneCastChannelSpec &GetProfile() const { return m_profile; }
    CRect GetHandle(int k) const { return m_handle[k]; }
    const CRect &GetShapeRect() const { return m_shapeRect; }
    CWaveShapeControl &GetShape() { return m_shape; }
    // The edit of point k (east, then counter-clockwise).
    static UINT EditOf(int k);

    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    UINT CursorAt(CPoint point) const;

protected:
    void OnPointEdit(UINT nID);
    void OnSmooth();
    void OnClockwise();
    void OnCounterClockwise();
    void OnReset();
    void OnMode();

    // Point k to its value's place on its ray, the edit showing the value.
    void PlacePoint(int k);
    void SetValue(int k, int value);
    void RestShape();
    void Redraw();
    // The value the mouse gives the grabbed ray, from a position relative
    // to the control.
    int ValueAt(int k, CPoint at) const;

    WAVE_C_OP *m_waveOp;
    ToneCastChannelSpec m_profile;
    int m_value[POINTS] = {};
    BOOL m_smooth = TRUE;
    int m_mode = 2;
    BOOL m_dragging = FALSE;
    CDialogCursor m_cursor;
    int m_dragIndex = -1;
    CRect m_handle[POINTS];
    CRect m_shapeRect;
    BOOL m_updating = FALSE;
    BOOL m_waveReady = FALSE;
    CIntEdit m_edits[POINTS];
    CSpinButtonCtrl m_spins[POINTS];
    CWaveShapeWindow m_shape;
    DECLARE_MESSAGE_MAP()
};
