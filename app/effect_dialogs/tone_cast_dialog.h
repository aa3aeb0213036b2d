// Tone Cast: the tone curve of all channels together or of red, green or
// blue alone, bent by placing, dragging and removing up to sixteen control
// points in a square curve editor.  The editor (`CToneCurveControl`) keeps
// a working copy of the operation's curve record and does the point
// editing; the dialog hands it its mouse and writes the record into the
// operation on every change, drags included, so that the After preview
// follows each move.
#pragma once

#include "app/controls/bitmap_buttons.h"
#include "app/effect_dialogs/dialog_cursor.h"
#include "app/effect_dialogs/effect_dialog_base.h"
#include "effects/tone_cast_effect.h"
#include "effects/ty_utilities.h"

class TONE_CAST_OP;

enum : UINT {
    IDC_TONE_CURVE_AREA = 1198,
    IDC_TONE_CURVE = 1114,
    IDC_TONE_MODE = 1329,
    IDC_TONE_CURVE_TYPE = 1328,
    IDC_TONE_CHANNEL = 1125,
    IDC_TONE_DEFAULT = 244,
    IDD_TONE_CAST = 6266,
    // The buttons' faces.
    IDB_TONE_ADD_POINTS = 6072,
    IDB_TONE_DELETE_POINTS = 6073,
    IDB_TONE_STRAIGHT = 6268,
    IDB_TONE_SMOOTH = 6267,
    // The group cursors the curve area shows.
    IDC_CURSOR_MOVE_SMOOTH = 6425,
    IDC_CURSOR_MOVE = 278,
    IDC_CURSOR_ADD_SMOOTH = 270,
    IDC_CURSOR_ADD = 280,
    IDC_CURSOR_DELETE_SMOOTH = 272,
    IDC_CURSOR_DELETE = 282,
};

class CToneCastDialog;

class CToneCurveControl : public CStatic {
    DECLARE_DYNAMIC(CToneCurveControl)
public:
    static constexpr int GROW = 2;
    static constexpr int MAX_POINTS = TONE_CURVE_MAX_POINTS;

    // Over `rect` (the dialog's client coordinates) grown by GROW on every
    // side, so that the end points and the sunken edge show whole.
    BOOL Create(CToneCastDialog *pOwner, const CRect &rect);
    void SetCurve(const TONE_CAST_CURVES &record);
    void SelectChannel(int nIndex);
    const TONE_CAST_CURVES &GetCurve() const { return m_record; }
    // The current channel's points, or null.
    const ToneCastChannelSpec *GetSpec() const { return m_spec; }

    // Positions are in the curve area's pixels (0..width, 0..height).
    int HitTestPoint(int x, int y) const;
    BOOL CanDeletePoint(int nIndex) const;
    BOOL CanAddPointAt(int x) const;
    // Shift, Ctrl or Alt held (from the key state or the message's flags)
    // inverts the dialog's mode.
    BOOL IsDeleteMode(UINT nFlags) const;
    BOOL ButtonDown(int x, int y, UINT nFlags);
    BOOL Drag(int x, int y);
    void EndDrag() { m_dragging = FALSE; }
    BOOL IsDragging() const { return m_dragging; }
    UINT CursorId(int x, int y, UINT nFlags) const;

    float AreaWidth() const { return m_width; }
    float AreaHeight() const { return m_height; }
    void OnPaintDC(CDC *pDC) override;
    WND_PEER *CreatePeer(CWnd *pParent) override;

protected:
    // The mouse goes to the dialog, in its client coordinates.
    void OnLButtonDown(UINT nFlags, CPoint point) { Forward(WM_LBUTTONDOWN, nFlags, point); }
    void OnMouseMove(UINT nFlags, CPoint point) { Forward(WM_MOUSEMOVE, nFlags, point); }
    void OnLButtonUp(UINT nFlags, CPoint point) { Forward(WM_LBUTTONUP, nFlags, point); }
    void Forward(UINT message, UINT nFlags, CPoint point);
    void Repaint();
    void PaintCurve(CDC *pDC);

    CToneCastDialog *m_owner = nullptr;
    CRect m_place;
    CRect m_inner;
    float m_width = 0.0f;
    float m_height = 0.0f;
    TONE_CAST_CURVES m_record;
    ToneCastChannelSpec *m_spec = nullptr;
    ToneCastCurve m_rendered;
    BOOL m_dragging = FALSE;
    int m_dragged = -1;
    DECLARE_MESSAGE_MAP()
};

class CToneCastDialog : public CEffectDialogBase {
    DECLARE_DYNAMIC(CToneCastDialog)
public:
    CToneCastDialog(TONE_CAST_OP *op, CWnd *pParent, BOOL bApplyAllowed, BRED_OP *host);
    BOOL OnInitDialog() override;
    void ParametersChanged() override;

    int GetChannel() const { return m_channel; }
    BOOL IsSmooth() const { return m_smooth; }
    int16_t GetDeleteMode() const { return m_deleteMode; }
    // The bitmap each button shows now.
    UINT GetModeFace() const { return m_deleteMode ? IDB_TONE_DELETE_POINTS : IDB_TONE_ADD_POINTS; }
    UINT GetCurveTypeFace() const { return m_smooth ? IDB_TONE_SMOOTH : IDB_TONE_STRAIGHT; }
    CToneCurveControl &GetCurveControl() { return m_curve; }
    // The curve area in the dialog's client coordinates.
    const CRect &GetCurveRect() const { return m_curveRect; }
    // The cursor the curve area shows at a position of the dialog's
    // client area (0: the arrow).
    UINT CursorAt(CPoint point, UINT nFlags) const;

    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);

protected:
    void OnMode();
    void OnChannel();
    void OnCurveType();
    void OnDefault();
    void ShowFaces();

    TONE_CAST_OP *m_toneOp;
    int m_channel = 0;
    BOOL m_smooth = FALSE;
    int16_t m_deleteMode = 0;
    CRect m_curveRect;
    CBitmapPickerButton m_picker;
    // The picker's swatches: grey, red, green, blue.
    CBitmap m_swatches[4];
    CToneCurveControl m_curve;
    CDialogCursor m_cursor;
    DECLARE_MESSAGE_MAP()
};
