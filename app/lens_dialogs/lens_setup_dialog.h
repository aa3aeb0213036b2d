// The Lens Setup dialog: how one lens looks.  Its opacity spread (on or
// off, a type, start and end opacity, an angle on an angle dial, a depth),
// its drop shadow (on or off, distance and angle on a drop-shadow wheel,
// softness, inside, a colour, an opacity on a slider), its edges
// (anti-aliasing, softening) and its mask (hide, remove).
//
// Which rows are live follows the spread's type and the shadow's switches.
// Edits, spins, the dial, the wheel and the slider are kept in step; a
// value the dialog writes into an edit itself is not fed back into the
// control that moved it (each of the edits 1012, 1016, 1018 and 1020 has an
// echo flag that is cleared around the dialog's own write).  A subclass
// fills the fields from a lens before the dialog initialises and writes
// them back after OK; this class only edits them.
#pragma once

#include "app/afx/afx_dlg.h"
#include "app/controls/angle_dial.h"
#include "app/controls/drop_shadow_wheel.h"
#include "app/controls/pix_store_preview.h"
#include "app/controls/slider_bar.h"
#include "app/controls/ty_edit.h"
#include "app/panels/colors/color_swatch.h"

class COLOR;

enum : UINT {
    IDD_LENS_SETUP = 5085,
    IDC_LENS_SPREAD_ON = 1000,
    IDC_LENS_SPREAD_TYPE = 1011,
    IDC_LENS_START_LABEL = 1001,
    IDC_LENS_START = 1007,
    IDC_LENS_START_SPIN = 1008,
    IDC_LENS_END_LABEL = 1002,
    IDC_LENS_END = 1009,
    IDC_LENS_END_SPIN = 1010,
    IDC_LENS_ANGLE_LABEL = 1003,
    IDC_LENS_ANGLE = 1012,
    IDC_LENS_ANGLE_SPIN = 1013,
    IDC_LENS_DEPTH_LABEL = 1004,
    IDC_LENS_DEPTH = 1014,
    IDC_LENS_DEPTH_SPIN = 1015,
    IDC_LENS_START_UNIT = 1030,
    IDC_LENS_END_UNIT = 1031,
    IDC_LENS_DEPTH_UNIT = 1032,
    IDC_LENS_SPREAD_DIAL = 1035,
    IDC_LENS_TYPE_LABEL = 1021,
    IDC_LENS_SHADOW_ON = 1005,
    IDC_LENS_SHADOW_DISTANCE = 1016,
    IDC_LENS_SHADOW_DISTANCE_SPIN = 1017,
    IDC_LENS_SHADOW_ANGLE = 1018,
    IDC_LENS_SHADOW_ANGLE_SPIN = 1019,
    IDC_LENS_SHADOW_SOFTNESS = 1038,
    IDC_LENS_SHADOW_SOFTNESS_SPIN = 1039,
    IDC_LENS_SHADOW_INSIDE = 2202,
    IDC_LENS_SHADOW_COLOR_ON = 1006,
    IDC_LENS_SHADOW_COLOR = 1026,
    IDC_LENS_OPACITY_LABEL = 1034,
    IDC_LENS_SHADOW_OPACITY = 1020,
    IDC_LENS_OPACITY_UNIT = 1033,
    IDC_LENS_OPACITY_SLIDER = 1024,
    IDC_LENS_SHADOW_WHEEL = 1029,
    IDC_LENS_SHADOW_PREVIEW = 1040,
    IDC_LENS_ANTI_ALIASED = 1027,
    IDC_LENS_SOFTEN = 1022,
    IDC_LENS_SOFTEN_SPIN = 1023,
    IDC_LENS_MASK_GROUP = 2179,
    IDC_LENS_HIDE_MASK = 2180,
    IDC_LENS_REMOVE_MASK = 2181,
    IDC_LENS_MASK_PREVIEW = 2182,
};

constexpr UINT STRING_DELETE_MASK = 1154;
constexpr UINT STRING_SPREAD_OPACITY = 5278;
constexpr UINT STRING_SPREAD_START = 5279;

// The grey of a greyed dial, and the colours of a live one.
constexpr COLORREF LENS_DIAL_GREY = RGB(164, 164, 164);
constexpr COLORREF LENS_DIAL_FACE = RGB(255, 255, 255);
constexpr COLORREF LENS_DIAL_SECTOR = RGB(0, 0, 255);

// The picture button that opens the Drop Shadow Preview for its parent, a
// CLensSetupDialog.
class CShadowPreviewButton : public CStatic {
    DECLARE_DYNAMIC(CShadowPreviewButton)
public:
    // Takes the place of the parent's item and shows bitmap 6241.
    BOOL SubclassItem(CWnd *pParent, UINT nID);
    void OnPaintDC(CDC *pDC) override;
    WND_PEER *CreatePeer(CWnd *pParent) override;

protected:
    void OnLButtonDown(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()
};

class CLensSetupDialog : public CDialog {
    DECLARE_DYNAMIC(CLensSetupDialog)
public:
    explicit CLensSetupDialog(CWnd *pParent = nullptr);
    ~CLensSetupDialog() override;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange *pDX) override;
    void OnOK() override;

    // For the preview button.
    CDropShadowWheel &Wheel() { return m_wheel; }
    const CBrush &ShadowBrush() const { return m_shadowBrush; }
    // The wheel takes the angle and distance set in the preview and the
    // spins (and so the edits) follow.
    void TakePreviewedShadow(int nAngle, int nDistance);

    BOOL m_spreadEnabled = FALSE;
    BOOL m_shadowEnabled = FALSE;
    BOOL m_shadowColorOn = FALSE;
    BOOL m_antiAliased = TRUE;
    int m_spreadType = 0;
    COLORREF m_shadowColorRef = RGB(255, 128, 0);
    // The lens's shadow colour, supplied by the subclass; null reads black.
    COLOR *m_shadowColor = nullptr;
    BOOL m_removeMask = FALSE;
    BOOL m_accepted = FALSE;
    int m_start = 100;
    int m_end = 0;
    int m_spreadAngle = 0;
    int m_depth = 0;
    int m_shadowDistance = 250;
    int m_shadowAngle = 0;
    int m_shadowSoftness = 0;
    int m_shadowOpacity = 50;
    int m_soften = 0;
    BOOL m_hideMask = FALSE;
    BOOL m_inside = FALSE;

    CColorSwatch m_swatch;
    CSliderBar m_opacitySlider;
    CPixStorePreview m_maskPreview;
    CIntEdit m_startEdit, m_endEdit, m_spreadAngleEdit, m_depthEdit, m_distanceEdit, m_shadowAngleEdit,
        m_softnessEdit, m_opacityEdit, m_softenEdit;
    CEditSpinButton m_startSpin, m_endSpin, m_spreadAngleSpin, m_depthSpin, m_distanceSpin, m_shadowAngleSpin,
        m_softnessSpin, m_softenSpin;
    CShadowPreviewButton m_previewButton;
    CAngleDial m_dial;
    CDropShadowWheel m_wheel;

protected:
    void OnSpreadEnabled();
    void OnShadowEnabled();
    void OnShadowColorOn();
    void OnAntiAliased();
    void OnSpreadType();
    void OnPickShadowColor();
    void OnHideMask();
    void OnRemoveMask();
    void UpdateShadowColor(BOOL bOn);
    void OnChangeStart();
    void OnChangeEnd();
    void OnChangeSpreadAngle();
    void OnChangeDepth();
    void OnChangeShadowDistance();
    void OnChangeShadowAngle();
    void OnChangeSoftness();
    void OnChangeShadowOpacity();
    void OnChangeSoften();
    LRESULT OnWheelAngle(WPARAM wParam, LPARAM lParam);
    LRESULT OnWheelDistance(WPARAM wParam, LPARAM lParam);

    // The dial's four colours, enabling and repaint.
    void PaintDial(COLORREF outline, COLORREF sector, BOOL bEnable);
    void EnableItems(std::initializer_list<UINT> ids, BOOL bEnable);
    // The colour (RGB) as 0..255 components of a COLOR (black for none).
    static COLORREF ColorRefOf(COLOR *pColor);
    void SetShadowColorRef(COLORREF color);
    // An edit's text set by the dialog itself, its echo flag cleared around.
    void MoveSpinQuietly(CEditSpinButton &spin, int32_t &echo, int value);

    CBrush m_shadowBrush;
    // Cleared while the dialog writes the edit itself; a change that comes
    // while cleared is its own and is not fed back.
    int32_t m_echoSpreadAngle = 0;
    int32_t m_echoDistance = 0;
    int32_t m_echoShadowAngle = 0;
    int32_t m_echoOpacity = 0;

    DECLARE_MESSAGE_MAP()
};
