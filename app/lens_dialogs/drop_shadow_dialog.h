// The Drop Shadow Preview (template 1007): a lens's shadow distance and
// angle on a large drop-shadow wheel, where the shadow can be dragged,
// with the two numbers in spinning edits beside it (distance 0..250,
// angle -180..180, the angle's spin wrapping round).  The wheel and the
// edits follow each other: a drag moves the spins, which write their
// edits; a typed number moves the wheel (a distance beyond 250 is shown
// as 250 at once).
//
// The caller gives the wheel its angle, distance and brush before the
// dialog runs (`m_wheel.m_nAngle`, `m_wheel.m_nDistance`, `m_pShadowBrush`)
// and reads the angle and distance back from the wheel after OK.
#pragma once

#include "app/afx/afx_dlg.h"
#include "app/controls/drop_shadow_wheel.h"
#include "app/controls/ty_edit.h"

enum : UINT {
    IDD_DROP_SHADOW_PREVIEW = 1007,
    IDC_PREVIEW_WHEEL = 1041,
    IDC_PREVIEW_ANGLE = 1042,
    IDC_PREVIEW_ANGLE_SPIN = 1043,
    IDC_PREVIEW_DISTANCE = 1044,
    IDC_PREVIEW_DISTANCE_SPIN = 1045,
};

class CDropShadowDialog : public CDialog {
    DECLARE_DYNAMIC(CDropShadowDialog)
public:
    explicit CDropShadowDialog(CWnd *pParent = nullptr);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange *pDX) override;
    void OnOK() override;

    uint32_t m_nDistance = 0;
    int m_nAngle = 0;
    CIntEdit m_distanceEdit;
    CIntEdit m_angleEdit;
    CSpinButtonCtrl *m_pDistanceSpin = nullptr;
    CSpinButtonCtrl *m_pAngleSpin = nullptr;
    CDropShadowWheel m_wheel;
    // Borrowed by the wheel for the shadow's disc; null draws black.
    const CBrush *m_pShadowBrush = nullptr;

protected:
    void OnChangeAngle();
    void OnChangeDistance();
    LRESULT OnWheelAngle(WPARAM wParam, LPARAM lParam);
    LRESULT OnWheelDistance(WPARAM wParam, LPARAM lParam);

    // Cleared while a change handler runs, so that the number it writes
    // back into its own edit is not read a second time.
    BOOL m_bAllowChange = TRUE;

    DECLARE_MESSAGE_MAP()
};
