/*
 * Takes one reading of the current picture when the dialog is built and shows it as text in a
 * chosen unit. The constructor fills the members, OnInitDialog puts them into the controls, and
 * later changes of unit or resolution go through ShowSizes, which converts again from the pixel
 * counts. m_bWriting marks the dialog's own writes to the resolution field, so that they are not
 * taken for typing. OnOK passes on a differing resolution first, then the unit.
 */
#include "app/panels/size/document_info_dialog.h"

#include "app/controls/number_text.h"
#include "app/panels/colors/color_drawing.h"
#include "app/panels/panel_shell.h"
#include "app/panels/size/image_size_dialog.h"
#include "effects/ty_utilities.h"
#include "platform/settings_file.h"

#include <algorithm>
#include <cmath>

IMPLEMENT_DYNAMIC(CDocumentInfoDialog, CDialog)

BEGIN_MESSAGE_MAP(CDocumentInfoDialog, CDialog)
    ON_CBN_SELCHANGE(IDC_INFO_UNITS, OnSelChangeUnit)
    ON_EN_CHANGE(IDC_INFO_RESOLUTION, OnChangeResolution)
    ON_NOTIFY(UDN_DELTAPOS, IDC_INFO_RESOLUTION_SPIN, OnDeltaPosResolution)
END_MESSAGE_MAP()

CDocumentInfoDialog::CDocumentInfoDialog(CWnd *pParent) : CDialog(IDD_DOCUMENT_INFO, pParent)
{
    SETTINGS_FILE settings(SETTINGS_FILE::defaultPath());
    const int32_t unit = settings.readInt("Apps", "Unit", 0);
    // The unit is also the combo box index, so a stored value outside 0 to 5 falls back to 0.
    m_nUnit = unit >= 0 && unit < 6 ? unit : 0;
    SIZE_DOCUMENT_LINK *link = currentSizeDocumentLink();
    int32_t width = 0, height = 0, type = 1;
    bool suspended = false;
    if (link != nullptr && link->CurrentPicture(&width, &height, &type, &suspended)) {
        m_nWidth = uint32_t(std::max(width, 0));
        m_nHeight = uint32_t(std::max(height, 0));
        const float resolution = link->DocumentResolution();
        if (std::isfinite(resolution) && resolution > 0)
            m_fPictureResolution = resolution;
    }
    m_fResolution = m_fPictureResolution;
    // A side past the pixel bound counts as one for the estimates.
    const auto counted = [](uint32_t side) { return side > 30001u ? 1 : int32_t(side); };
    // A 40000 by 500 picture is estimated as 1 by 500, while a side of exactly 30001 still counts
    // in full.
    TY_UTILITIES utilities;
    m_fKBytes = utilities.estimateMemoryKB(counted(m_nWidth), counted(m_nHeight), Otype(type), FALSE);
    m_fKBytesDoubled = utilities.estimateMemoryKB(counted(m_nWidth), counted(m_nHeight), Otype(type), TRUE);
}

INT_PTR CDocumentInfoDialog::RunCommand(CWnd *pParent)
{
    // The question comes before the dialog is built, because the constructor reads the picture at
    // once and would miss a change made by the answer.
    if (!CImageSizeDialog::GoOnWithCurrentPicture(pParent))
        return IDCANCEL;
    CDocumentInfoDialog dialog(pParent);
    return dialog.DoModal();
}

void CDocumentInfoDialog::DoDataExchange(CDataExchange *pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, int(IDC_INFO_UNITS), m_unitCombo);
    // Loading the field sends a change notice, which OnChangeResolution would otherwise count as
    // the user's edit.
    m_bWriting = 1;
    DDX_Text(pDX, int(IDC_INFO_RESOLUTION), m_fResolution);
    m_bWriting = 0;
    // The field shows two decimals, so an untouched 72.009 would come back as 72.01 and look like
    // a change in OnOK.
    if (pDX->m_bSaveAndValidate && !m_bResolutionTouched)
        m_fResolution = m_fPictureResolution;
    DDV_MinMaxFloat(pDX, m_fResolution, MIN_RESOLUTION, MAX_RESOLUTION);
}

BOOL CDocumentInfoDialog::OnInitDialog()
{
    // The resolution field may hold a picture's resolution past the bounds
    // until the user touches it; the edit keeps it as read.
    const float shown = m_fResolution;
    // The clamped value serves just the first exchange, which checks the bounds: 20 goes through
    // as 30 and is put back as 20 afterwards.
    m_fResolution = std::clamp(m_fResolution, MIN_RESOLUTION, MAX_RESOLUTION);
    CDialog::OnInitDialog();
    m_fResolution = shown;
    m_bWriting = 1;
    if (!m_resolutionEdit.SubclassItem(IDC_INFO_RESOLUTION, this, MIN_RESOLUTION, MAX_RESOLUTION, FALSE, 2)) {
        m_bWriting = 0;
        return FALSE;
    }
    if (auto *spin = static_cast<CSpinButtonCtrl *>(GetDlgItem(int(IDC_INFO_RESOLUTION_SPIN))); spin != nullptr) {
        spin->SetRange32(int(MIN_RESOLUTION), int(MAX_RESOLUTION));
        spin->SetPos(int(std::clamp(m_fResolution, MIN_RESOLUTION, MAX_RESOLUTION)));
    }
    m_unitCombo.FillUnits();
    m_unitCombo.SetCurSel(m_nUnit);
    m_resolutionEdit.SetWindowText(number_text::printReal(double(m_fResolution), 2).c_str());
    m_bWriting = 0;
    ShowSizes(m_nUnit);
    SetDlgItemText(int(IDC_INFO_KB), std::to_string(int64_t(m_fKBytes)).c_str());
    SetDlgItemText(int(IDC_INFO_KB2), std::to_string(int64_t(m_fKBytesDoubled)).c_str());
    return TRUE;
}

// Takes the unit as an argument because OnSelChangeUnit calls it before updating m_nUnit. Starting
// from the pixel counts keeps rounding from building up.
void CDocumentInfoDialog::ShowSizes(int32_t unit)
{
    TY_UTILITIES utilities;
    const int precision = CImageSizeDialog::UnitPrecision(unit);
    SetDlgItemText(int(IDC_INFO_WIDTH),
                   number_text::printReal(double(utilities.convertUnit(TY_UNIT_PIXELS, unit, m_fResolution,
                                                                       float(m_nWidth))),
                                          precision)
                       .c_str());
    SetDlgItemText(int(IDC_INFO_HEIGHT),
                   number_text::printReal(double(utilities.convertUnit(TY_UNIT_PIXELS, unit, m_fResolution,
                                                                       float(m_nHeight))),
                                          precision)
                       .c_str());
}

void CDocumentInfoDialog::OnSelChangeUnit()
{
    const int32_t selected = m_unitCombo.GetCurSel();
    if (selected < 0 || selected >= 6)
        return;
    // A change between two pixel-like units needs no rewrite. m_nUnit must still hold the old unit
    // here.
    if (!CImageSizeDialog::IsPixelLike(m_nUnit) || !CImageSizeDialog::IsPixelLike(selected))
        ShowSizes(selected);
    m_nUnit = selected;
}

void CDocumentInfoDialog::OnChangeResolution()
{
    if (m_bWriting || !m_resolutionEdit.IsWindow())
        return;
    m_bResolutionTouched = 1;
    m_resolutionEdit.GetCheckedValue(MIN_RESOLUTION, MAX_RESOLUTION, &m_fResolution, 2, FALSE);
    if (!CImageSizeDialog::IsPixelLike(m_nUnit))
        ShowSizes(m_nUnit);
}

void CDocumentInfoDialog::OnDeltaPosResolution(NMHDR *pNMHDR, LRESULT *pResult)
{
    *pResult = 0;
    const int delta = reinterpret_cast<NMUPDOWN *>(pNMHDR)->iDelta;
    // The step keeps the fraction, 72.5 going to 73.5, and stops at the bounds, 4799.5 going to
    // 4800.
    const float value = std::clamp(m_fResolution + float(delta), MIN_RESOLUTION, MAX_RESOLUTION);
    // The edit's change handling takes the value and shows the sizes.
    m_resolutionEdit.SetWindowText(number_text::printReal(double(value), 2).c_str());
}

void CDocumentInfoDialog::OnOK()
{
    float value = m_fResolution;
    // A true answer means the value was not accepted: the member takes what is now in value, and
    // the dialog stays open.
    if (m_resolutionEdit.CheckRange(MIN_RESOLUTION, MAX_RESOLUTION, &value, 2, TRUE)) {
        m_fResolution = value;
        return;
    }
    CDialog::OnOK();
    // If the base did not end the dialog, nothing may reach the document yet.
    if (!m_bEnded)
        return;
    SIZE_DOCUMENT_LINK *link = currentSizeDocumentLink();
    // The exact comparison works because DoDataExchange restores an untouched resolution
    // unchanged.
    if (m_fResolution != m_fPictureResolution && link != nullptr) {
        link->SetPictureResolution(m_fResolution);
        if (color_drawing::reportPendingError())
            return;
    }
    CImageSizeDialog::AdoptUnit(m_nUnit);
}
