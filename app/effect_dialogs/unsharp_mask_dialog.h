// The Unsharp Mask dialog (template 6278): sharpness (1..1024 percent),
// radius (0.1..250.0 pixels, one decimal) and threshold (0..255 levels) of
// an unsharp-mask operation, with the effect dialogs' Before and After
// previews, opacity, Apply and OK.
//
// The radius spin steps by tenths of a pixel and, while an arrow is held,
// keeps the operation current without rendering the After preview, which
// follows once on release.  On a recorded lens a sharpness changed and set
// back to its opening value, with nothing else changed, leaves the lens
// unchanged on OK.
#pragma once

#include "app/controls/notify_spin_ctrl.h"
#include "app/effect_dialogs/effect_dialog_base.h"

class USM_OP;

enum : UINT {
    IDD_UNSHARP_MASK = 6278,
    IDC_USM_SHARPNESS = 1204,
    IDC_USM_SHARPNESS_SPIN = 1205,
    IDC_USM_RADIUS = 1206,
    IDC_USM_RADIUS_SPIN = 1207,
    IDC_USM_THRESHOLD = 1096,
    IDC_USM_THRESHOLD_SPIN = 1209,
};

class CUnsharpMaskDialog : public CEffectDialogBase {
    DECLARE_DYNAMIC(CUnsharpMaskDialog)
public:
    static constexpr int MIN_SHARPNESS = 1, MAX_SHARPNESS = 1024;
    static constexpr int MIN_THRESHOLD = 0, MAX_THRESHOLD = 255;
    static constexpr float MIN_RADIUS = 0.1f, MAX_RADIUS = 250.0f;

    CUnsharpMaskDialog(USM_OP *op, CWnd *pParent, BOOL bApplyAllowed, BRED_OP *host);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange *pDX) override;
    void OnOK() override;

    int GetSharpness() const { return m_sharpness; }
    float GetRadius() const { return m_radius; }
    int GetThreshold() const { return m_threshold; }
    BOOL IsSpinHeld() const { return m_spinHeld; }

protected:
    void OnChangeSharpness();
    void OnChangeRadius();
    void OnChangeThreshold();
    void OnRadiusStep(NMHDR *header, LRESULT *result);
    void OnRadiusHeld(NMHDR *, LRESULT *result);
    void OnRadiusReleased(NMHDR *, LRESULT *result);
    // Writes threshold, sharpness and radius into the operation.
    void StoreParameters();
    void ShowRadius();
    // Whether the dialog stands as it opened, but for the sharpness.
    BOOL OthersUnchanged() const;

    USM_OP *m_usmOp;
    int m_sharpness = 100;
    float m_radius = 1.5f;
    int m_threshold = 25;
    int m_openingSharpness = 100;
    float m_openingRadius = 1.5f;
    int m_openingThreshold = 25;
    int m_openingOpacity = 100;
    BOOL m_modifiedAtOpening = FALSE;
    BOOL m_spinHeld = FALSE;
    BOOL m_ready = FALSE;
    CIntEdit m_sharpnessEdit;
    CIntEdit m_thresholdEdit;
    CFloatEdit m_radiusEdit;
    CSpinButtonCtrl m_sharpnessSpin;
    CSpinButtonCtrl m_thresholdSpin;
    CNotifySpinCtrl m_radiusSpin;

    DECLARE_MESSAGE_MAP()
};
