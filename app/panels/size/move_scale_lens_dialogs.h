// The lens transform dialogs that work in measuring units, on the
// image-size base.
//
// CMoveLensDialog moves the selected lenses to a position (Move To: the
// base's width and height fields hold x and y, measured from the rulers'
// origin while the view shows its rulers) or by a displacement (Move By:
// its own dx and dy fields, stepping one pixel a spin click).
//
// CScaleLensDialog scales them to an absolute size (the base's fields, in
// the unit) or by relative factors of 1 to 100, In (dividing) or Out
// (multiplying, no side growing past 32767 pixels); Constrain Proportions
// keeps the two together and is remembered for the run.
//
// Both hand the run's operation to the document link on OK and make the
// unit preference follow the unit they end in.
#pragma once

#include "app/panels/size/image_size_dialog.h"

class MOVE_OP;
class SCALE_OP;

enum : UINT {
    IDD_MOVE_LENS = 6166,
    IDC_MOVE_TO = 1118,
    IDC_MOVE_BY = 1119,
    IDC_MOVE_DX = 1124,
    IDC_MOVE_DX_SPIN = 1125,
    IDC_MOVE_DY = 1126,
    IDC_MOVE_DY_SPIN = 1127,
    IDD_SCALE_LENS = 6168,
    IDC_SCALE_ABSOLUTE = 1120,
    IDC_SCALE_RELATIVE = 1121,
    IDC_SCALE_FACTOR_X = 1128,
    IDC_SCALE_FACTOR_X_SPIN = 1129,
    IDC_SCALE_FACTOR_Y = 1130,
    IDC_SCALE_FACTOR_Y_SPIN = 1131,
    IDC_SCALE_IN = 1127,
    IDC_SCALE_OUT = 1010,
};

class CMoveLensDialog : public CImageSizeDialog {
    DECLARE_DYNAMIC(CMoveLensDialog)
public:
    enum { MOVE_TO = 0, MOVE_BY = 1 };
    static constexpr float MAX_DISPLACEMENT = 30001.0f;

    explicit CMoveLensDialog(CWnd *pParent = nullptr);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange *pDX) override;
    void OnOK() override;
    static MOVE_OP &Operation();

    int32_t m_nMode = MOVE_TO;
    float m_fDx = 0, m_fDy = 0;
    CButton m_moveToRadio, m_moveByRadio;
    CFloatEdit m_dxEdit, m_dyEdit;
    float m_dMinTable[6] = {};
    float m_dMaxTable[6] = {};

protected:
    void EnableMode();
    void UnitOrModeChanged() override;
    void OnMoveTo();
    void OnMoveBy();
    void OnChangeDx();
    void OnChangeDy();
    void OnChangeDisplacement(CFloatEdit &edit, float *pValue);
    void OnDeltaPosDx(NMHDR *pNMHDR, LRESULT *pResult);
    void OnDeltaPosDy(NMHDR *pNMHDR, LRESULT *pResult);
    // A displacement field's value in whole pixels.
    float DisplacementPixels(float value) const;

    int32_t m_nRulerSize = 0;
    int32_t m_nShownUnit = 0;
    int32_t m_bWritingDisplacement = 0;
    DECLARE_MESSAGE_MAP()
};

class CScaleLensDialog : public CImageSizeDialog {
    DECLARE_DYNAMIC(CScaleLensDialog)
public:
    enum { SCALE_ABSOLUTE = 0, SCALE_RELATIVE = 1 };
    enum { DIRECTION_IN = 0, DIRECTION_OUT = 1 };
    static constexpr float MIN_FACTOR = 1.0f;
    static constexpr float MAX_FACTOR = 100.0f;
    // No side grows past this many pixels.
    static constexpr float MAX_SIDE = 32767.0f;

    explicit CScaleLensDialog(CWnd *pParent = nullptr);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange *pDX) override;
    void OnOK() override;
    static SCALE_OP &Operation();
    // The factors handed on for Out: within the side limit.
    static void LimitOutFactors(float refWidth, float refHeight, bool constrained, float *pX, float *pY);

    int32_t m_nMode = SCALE_ABSOLUTE;
    int32_t m_nDirection = DIRECTION_IN;
    float m_fFactorX = 2.0f, m_fFactorY = 2.0f;
    int16_t m_nLastFactor = 0;
    CButton m_absoluteRadio;
    CFloatEdit m_factorXEdit, m_factorYEdit;

protected:
    void EnableMode();
    void OnAbsolute();
    void OnRelative();
    void OnConstrain();
    void OnChangeFactorX();
    void OnChangeFactorY();
    void OnChangeFactor(bool bX);
    void OnDeltaPosFactorX(NMHDR *pNMHDR, LRESULT *pResult);
    void OnDeltaPosFactorY(NMHDR *pNMHDR, LRESULT *pResult);
    void OnDeltaPosFactor(bool bX, int nDelta);
    void WriteFactor(CFloatEdit &edit, float value);
    int32_t m_bWritingFactor = 0;
    DECLARE_MESSAGE_MAP()
};
