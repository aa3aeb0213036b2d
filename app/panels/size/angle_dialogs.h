// The dialogs that ask for a whole angle from -180 to 180 degrees with an
// edit, its spin and an angle dial: Rotate Lens and Flip Lens, which hand
// the session a turn or a mirror of the selected lenses, and Rotate Image,
// which turns the whole picture.
//
// CAngleFieldDialog keeps the three controls in step: typing clamps
// silently into the range and turns the dial, dragging the dial writes the
// edit, and OK checks the edit with the range message (the dialog stays
// open on a correction).  Each operation object lives for the run and
// keeps its last settings; OK hands it to the document link.
#pragma once

#include "app/afx/afx_dlg.h"
#include "app/controls/angle_dial.h"
#include "app/controls/ty_edit.h"

#include <cstdint>

class FLIP_OP;
class ROTATE_OP;
class ROTATE_PIC_OP;

enum : UINT {
    IDD_ROTATE_IMAGE = 6129,
    IDC_ROTATE_IMAGE_ANGLE = 1005,
    IDC_ROTATE_IMAGE_SPIN = 1004,
    IDC_ROTATE_IMAGE_DIAL = 1222,
    IDD_ROTATE_LENS = 6171,
    IDC_ROTATE_LENS_ANGLE = 1120,
    IDC_ROTATE_LENS_SPIN = 1121,
    IDC_ROTATE_LENS_DIAL = 1217,
    IDD_FLIP_LENS = 6170,
    IDC_FLIP_HORIZONTAL = 1120,
    IDC_FLIP_VERTICAL = 1121,
    IDC_FLIP_CUSTOM = 1122,
    IDC_FLIP_ANGLE = 1123,
    IDC_FLIP_SPIN = 1124,
    IDC_FLIP_DIAL = 1216,
};

constexpr UINT STRING_ROTATING_OPERATION = 10027;

class CAngleFieldDialog : public CDialog {
    DECLARE_DYNAMIC(CAngleFieldDialog)
public:
    CAngleFieldDialog(UINT nIDTemplate, UINT nEditId, UINT nSpinId, UINT nDialId, CWnd *pParent);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange *pDX) override;

    int32_t m_nAngle = 0;
    CIntEdit m_angleEdit;
    CAngleDial m_dial;

protected:
    // The edit's number, clamped silently, becomes the angle and turns the
    // dial.
    void OnChangeAngle();
    // The range check of OK: TRUE when the edit had to be corrected (the
    // dial follows the correction and the dialog stays).
    BOOL AngleCorrected();
    CSpinButtonCtrl *Spin() const { return static_cast<CSpinButtonCtrl *>(GetDlgItem(int(m_nSpinId))); }

    UINT m_nEditId, m_nSpinId, m_nDialId;
    int32_t m_bReading = 0;
};

class CRotateLensDialog : public CAngleFieldDialog {
    DECLARE_DYNAMIC(CRotateLensDialog)
public:
    explicit CRotateLensDialog(CWnd *pParent = nullptr);
    void OnOK() override;
    // The run's rotation; its angle is the turn of the last OK.
    static ROTATE_OP &Operation();
    // The operation's angle for an angle typed in the dialog: the negated
    // turn, -359 to 0 degrees.
    static int32_t OperationDegrees(int32_t angle);

protected:
    DECLARE_MESSAGE_MAP()
};

class CFlipLensDialog : public CAngleFieldDialog {
    DECLARE_DYNAMIC(CFlipLensDialog)
public:
    enum { AXIS_HORIZONTAL = 0, AXIS_VERTICAL = 1, AXIS_CUSTOM = 2 };
    explicit CFlipLensDialog(CWnd *pParent = nullptr);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange *pDX) override;
    void OnOK() override;
    static FLIP_OP &Operation();
    // The axis angle in degrees handed to the operation for an angle of
    // the dialog.
    static int32_t OperationDegrees(int32_t angle);

    int32_t m_nAxis = AXIS_HORIZONTAL;

protected:
    void OnHorizontal();
    void OnVertical();
    void OnCustom();
    // A fixed axis: the angle shown, the edit and the dial greyed, the
    // spin hidden.
    void FixAxis(int32_t axis, int32_t angle);
    DECLARE_MESSAGE_MAP()
};

class CRotateImageDialog : public CAngleFieldDialog {
    DECLARE_DYNAMIC(CRotateImageDialog)
public:
    explicit CRotateImageDialog(CWnd *pParent = nullptr);
    // The command: asks about a suspended picture first (Cancel ends the
    // command there), then runs the dialog; its answer.
    static INT_PTR RunCommand(CWnd *pParent);
    void OnOK() override;
    static ROTATE_PIC_OP &Operation();

protected:
    DECLARE_MESSAGE_MAP()
};
