/*
 * Runs three modal dialogs that read an angle and turn it into an operation on the document. The
 * shared base binds edit, spin and dial to one angle and guards against the controls' change
 * messages echoing back. Each OnOK follows the same order: check the range, let the dialog end,
 * convert the angle to the operation's own convention, then hand the operation to the document
 * link if there is one. The operations are function-local statics, so the pointer passed on stays
 * valid after the dialog has gone.
 */
#include "app/panels/size/angle_dialogs.h"

#include "app/panels/colors/color_drawing.h"
#include "app/panels/panel_shell.h"
#include "app/panels/size/image_size_dialog.h"
#include "resources/string_table.h"
#include "transforms/picture_ops.h"
#include "transforms/rotate_op.h"
#include "transforms/shear_flip_ops.h"
#include "transforms/transform_tools.h"

#include <cmath>

IMPLEMENT_DYNAMIC(CAngleFieldDialog, CDialog)
IMPLEMENT_DYNAMIC(CRotateLensDialog, CAngleFieldDialog)
IMPLEMENT_DYNAMIC(CFlipLensDialog, CAngleFieldDialog)
IMPLEMENT_DYNAMIC(CRotateImageDialog, CAngleFieldDialog)

BEGIN_MESSAGE_MAP(CRotateLensDialog, CAngleFieldDialog)
    ON_EN_CHANGE(IDC_ROTATE_LENS_ANGLE, OnChangeAngle)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CFlipLensDialog, CAngleFieldDialog)
    ON_EN_CHANGE(IDC_FLIP_ANGLE, OnChangeAngle)
    ON_BN_CLICKED(IDC_FLIP_HORIZONTAL, OnHorizontal)
    ON_BN_CLICKED(IDC_FLIP_VERTICAL, OnVertical)
    ON_BN_CLICKED(IDC_FLIP_CUSTOM, OnCustom)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CRotateImageDialog, CAngleFieldDialog)
    ON_EN_CHANGE(IDC_ROTATE_IMAGE_ANGLE, OnChangeAngle)
END_MESSAGE_MAP()

namespace {

constexpr int32_t ANGLE_MIN = -180;
constexpr int32_t ANGLE_MAX = 180;

} // namespace

CAngleFieldDialog::CAngleFieldDialog(UINT nIDTemplate, UINT nEditId, UINT nSpinId, UINT nDialId, CWnd *pParent)
    : CDialog(nIDTemplate, pParent), m_nEditId(nEditId), m_nSpinId(nSpinId), m_nDialId(nDialId)
{
}

void CAngleFieldDialog::DoDataExchange(CDataExchange *pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, int(m_nEditId), m_nAngle);
    DDV_MinMaxInt(pDX, m_nAngle, ANGLE_MIN, ANGLE_MAX);
}

BOOL CAngleFieldDialog::OnInitDialog()
{
    // The data exchange and the SetWindowText below raise EN_CHANGE before all controls are bound;
    // the flag makes OnChangeAngle ignore those messages. Both exits must clear it, or typing
    // would no longer reach the dial.
    m_bReading = 1;
    CDialog::OnInitDialog();
    if (!m_angleEdit.SubclassItem(m_nEditId, this, ANGLE_MIN, ANGLE_MAX, TRUE, FALSE) ||
        !m_dial.SubclassItem(this, m_nDialId)) {
        m_bReading = 0;
        return FALSE;
    }
    m_dial.m_editId = int(m_nEditId);
    m_dial.SetAngle(float(m_nAngle));
    if (CSpinButtonCtrl *spin = Spin(); spin != nullptr) {
        spin->SetRange32(ANGLE_MIN, ANGLE_MAX);
        spin->SetBuddy(&m_angleEdit);
        spin->SetPos(m_nAngle);
    }
    m_angleEdit.SetWindowText(std::to_string(m_nAngle).c_str());
    m_bReading = 0;
    return TRUE;
}

void CAngleFieldDialog::OnChangeAngle()
{
    // The flag also stops recursion, should the dial write the edit again while it is being turned
    // from here.
    if (m_bReading || !m_angleEdit.IsWindow())
        return;
    m_bReading = 1;
    int32_t value = m_nAngle;
    m_angleEdit.GetCheckedValue(ANGLE_MIN, ANGLE_MAX, &value, FALSE, nullptr);
    m_nAngle = value;
    if (m_dial.IsWindow())
        m_dial.SetAngle(float(value));
    m_bReading = 0;
}

BOOL CAngleFieldDialog::AngleCorrected()
{
    // Preset with the last good angle, which therefore stands if the check writes nothing back.
    int32_t value = m_nAngle;
    if (!m_angleEdit.CheckRange(ANGLE_MIN, ANGLE_MAX, &value, TRUE, nullptr))
        return FALSE;
    m_nAngle = value;
    m_dial.SetAngle(float(value));
    return TRUE;
}

// ---- Rotate Lens

CRotateLensDialog::CRotateLensDialog(CWnd *pParent)
    : CAngleFieldDialog(IDD_ROTATE_LENS, IDC_ROTATE_LENS_ANGLE, IDC_ROTATE_LENS_SPIN, IDC_ROTATE_LENS_DIAL, pParent)
{
}

ROTATE_OP &CRotateLensDialog::Operation()
{
    static ROTATE_OP operation;
    return operation;
}

// Negative angles first become the equal positive turn, then the sign is flipped: 90 gives -90,
// while -90 becomes 270 and gives -270. Both -180 and 180 give -180.
int32_t CRotateLensDialog::OperationDegrees(int32_t angle) { return -((angle < 0 ? angle + 360 : angle) % 360); }

void CRotateLensDialog::OnOK()
{
    // A corrected value is only shown, not applied; the user has to confirm it with a second OK.
    if (AngleCorrected())
        return;
    CDialog::OnOK();
    // Still zero when the base class did not close the dialog, in which case nothing may be
    // applied yet.
    if (!m_bEnded)
        return;
    const int32_t angle = m_angleEdit.GetValue();
    Operation().setAngle(OperationDegrees(angle));
    if (SIZE_DOCUMENT_LINK *link = currentSizeDocumentLink(); link != nullptr)
        link->PerformOp(&Operation());
    color_drawing::reportPendingError();
}

// ---- Flip Lens

CFlipLensDialog::CFlipLensDialog(CWnd *pParent)
    : CAngleFieldDialog(IDD_FLIP_LENS, IDC_FLIP_ANGLE, IDC_FLIP_SPIN, IDC_FLIP_DIAL, pParent)
{
    // Matches the default horizontal axis, which FixAxis also shows as 90.
    m_nAngle = 90;
}

FLIP_OP &CFlipLensDialog::Operation()
{
    static FLIP_OP operation;
    return operation;
}

// Yields -359 to 0 over the dialog's range: 45 gives -45, and -45 gives -315.
int32_t CFlipLensDialog::OperationDegrees(int32_t angle) { return angle >= 0 ? -angle : -360 - angle; }

void CFlipLensDialog::DoDataExchange(CDataExchange *pDX)
{
    CAngleFieldDialog::DoDataExchange(pDX);
    // The radio index is stored as it is, so the AXIS_ values must follow the order of the buttons
    // in their group.
    DDX_Radio(pDX, int(IDC_FLIP_HORIZONTAL), m_nAxis);
}

BOOL CFlipLensDialog::OnInitDialog()
{
    // The base must bind the edit and the dial first, because both branches below use them.
    if (!CAngleFieldDialog::OnInitDialog())
        return FALSE;
    if (m_nAxis == AXIS_CUSTOM)
        OnCustom();
    else
        FixAxis(m_nAxis, m_nAxis == AXIS_HORIZONTAL ? 90 : 0);
    return TRUE;
}

// The angle is stored before the edit is written, so the change message that follows reads back
// the same number.
void CFlipLensDialog::FixAxis(int32_t axis, int32_t angle)
{
    m_nAxis = axis;
    m_nAngle = angle;
    if (CSpinButtonCtrl *spin = Spin(); spin != nullptr) {
        spin->SetPos(angle);
        spin->ShowWindow(SW_HIDE);
    }
    // The spin writes the edit only where its buddy takes whole numbers.
    m_angleEdit.SetWindowText(std::to_string(angle).c_str());
    m_dial.SetAngle(float(angle));
    m_angleEdit.EnableWindow(FALSE);
    m_dial.EnableWindow(FALSE);
}

void CFlipLensDialog::OnHorizontal() { FixAxis(AXIS_HORIZONTAL, 90); }
void CFlipLensDialog::OnVertical() { FixAxis(AXIS_VERTICAL, 0); }

void CFlipLensDialog::OnCustom()
{
    // The angle is left alone, so a custom axis starts from the one shown last: 90 after
    // horizontal, 0 after vertical.
    m_nAxis = AXIS_CUSTOM;
    m_angleEdit.EnableWindow(TRUE);
    m_dial.EnableWindow(TRUE);
    if (CSpinButtonCtrl *spin = Spin(); spin != nullptr)
        spin->ShowWindow(SW_SHOW);
    m_dial.SetAngle(float(m_nAngle));
    m_angleEdit.SetFocus();
}

void CFlipLensDialog::OnOK()
{
    if (AngleCorrected())
        return;
    CDialog::OnOK();
    if (!m_bEnded)
        return;
    const int32_t degrees = OperationDegrees(m_angleEdit.GetValue());
    // The operation takes radians: a dialog angle of 90 arrives here as -90 and is passed on as
    // about -1.5708.
    Operation().setFlipAngle(float(double(degrees % 360) * TRANSFORM_DEGREES_TO_RADIANS));
    if (SIZE_DOCUMENT_LINK *link = currentSizeDocumentLink(); link != nullptr)
        link->PerformOp(&Operation());
    color_drawing::reportPendingError();
}

// ---- Rotate Image

CRotateImageDialog::CRotateImageDialog(CWnd *pParent)
    : CAngleFieldDialog(IDD_ROTATE_IMAGE, IDC_ROTATE_IMAGE_ANGLE, IDC_ROTATE_IMAGE_SPIN, IDC_ROTATE_IMAGE_DIAL,
                        pParent)
{
}

ROTATE_PIC_OP &CRotateImageDialog::Operation()
{
    static ROTATE_PIC_OP operation(ROTATE_PIC_OP::newArgs());
    return operation;
}

INT_PTR CRotateImageDialog::RunCommand(CWnd *pParent)
{
    // Asked before the dialog exists, so a refusal shows no angle dialog and looks to the caller
    // like Cancel.
    if (!CImageSizeDialog::GoOnWithCurrentPicture(pParent))
        return IDCANCEL;
    CRotateImageDialog dialog(pParent);
    return dialog.DoModal();
}

void CRotateImageDialog::OnOK()
{
    if (AngleCorrected())
        return;
    CDialog::OnOK();
    if (!m_bEnded)
        return;
    const int32_t angle = m_angleEdit.GetValue();
    // No turn means no operation reaches the document, though the dialog has closed with OK.
    if (angle == 0)
        return;
    // Unlike the lens rotation, the sign is not flipped: -90 becomes 270 and 90 stays 90, so the
    // result lies within 1 to 359.
    Operation().setAngle(angle < 0 ? angle + 360 : angle);
    if (SIZE_DOCUMENT_LINK *link = currentSizeDocumentLink(); link != nullptr)
        link->PerformPictureOp(&Operation(), loadString(int32_t(STRING_ROTATING_OPERATION)));
    color_drawing::reportPendingError();
}
