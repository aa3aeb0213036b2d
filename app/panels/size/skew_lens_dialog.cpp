/*
 * Runs two lens dialogs, one slanting and one growing or shrinking, each ending in an operation
 * performed through the document link. The skew dialog keeps a direction and a whole amount, and
 * turns them into signed shear factors on OK. The expand dialog keeps its distance in the unit
 * shown and turns it into pixels on OK, so the field, its bounds and the unit index have to change
 * together. Both check their field before the base OnOK and act only once m_bEnded is set.
 */
#include "app/panels/size/skew_lens_dialog.h"

#include "app/afx/afx_image.h"
#include "app/controls/number_text.h"
#include "app/panels/colors/color_drawing.h"
#include "app/panels/panel_shell.h"
#include "app/panels/size/image_size_dialog.h"
#include "effects/ty_utilities.h"
#include "transforms/shear_flip_ops.h"
#include "transforms/size_ops.h"

#include <algorithm>
#include <cmath>

IMPLEMENT_DYNAMIC(CSkewLensDialog, CDialog)
IMPLEMENT_DYNAMIC(CExpandContractDialog, CDialog)

BEGIN_MESSAGE_MAP(CSkewLensDialog, CDialog)
    ON_COMMAND_RANGE(IDC_SKEW_FIRST_DIRECTION, IDC_SKEW_FIRST_DIRECTION + 3, OnDirection)
    ON_EN_CHANGE(IDC_SKEW_AMOUNT, OnChangeAmount)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CExpandContractDialog, CDialog)
    ON_CBN_SELCHANGE(IDC_EXPAND_UNITS, OnSelChangeUnit)
    ON_EN_CHANGE(IDC_EXPAND_DISTANCE, OnChangeDistance)
    ON_NOTIFY(UDN_DELTAPOS, IDC_EXPAND_SPIN, OnDeltaPosDistance)
END_MESSAGE_MAP()

namespace {

constexpr int32_t SKEW_MIN = 1;
constexpr int32_t SKEW_MAX = 100;
// The pictures of the buttons, chosen and not, in the order of the
// buttons.
constexpr UINT SKEW_CHOSEN_PICTURES[4] = {6174, 6175, 6177, 6176};
// The last two ids descend in both tables because the index is the direction; sorting them would
// swap the pictures of directions 2 and 3.
constexpr UINT SKEW_PLAIN_PICTURES[4] = {6315, 6316, 6318, 6317};

// A slanted square showing a direction, drawn when the picture tables
// have none: the top edge moves left (0) or right (1), the right edge
// down (2) or up (3); a chosen button's picture is dark on light.
std::unique_ptr<CDIBSection> skewPicture(UINT id, int32_t direction, bool chosen)
{
    // The loaded bitmap is local to this function, so its pixels are copied into a section the
    // dialog can own.
    CBitmap loaded;
    if (loaded.LoadBitmap(id) && loaded.GetSafeHandle() != nullptr) {
        const CDIBSection &from = *loaded.GetSafeHandle();
        auto copy = std::make_unique<CDIBSection>(from.Width(), from.Height());
        std::copy_n(from.Bits(), std::size_t(from.Width()) * std::size_t(from.Height()), copy->Bits());
        return copy;
    }
    constexpr int SIDE = 20;
    auto image = std::make_unique<CDIBSection>(SIDE, SIDE);
    const uint32_t face = chosen ? 0xFFFFFFFFu : 0xFFC0C0C0u;
    const uint32_t ink = chosen ? 0xFF000080u : 0xFF404040u;
    std::fill_n(image->Bits(), SIDE * SIDE, face);
    // The square fills 4 to 15 of a 20 pixel side, which leaves room for the slant. In direction
    // 0, row 4 shifts by (16 - 4) / 3 = 4, taking column 15 to 19, while row 15 shifts by 0.
    for (int y = 4; y < 16; ++y)
        for (int x = 4; x < 16; ++x) {
            // The slant: up to four pixels across the square.
            const int sx = direction == 0 ? x + (16 - y) / 3 : direction == 1 ? x - (16 - y) / 3 : x;
            const int sy = direction == 2 ? y + (x - 4) / 3 : direction == 3 ? y - (x - 4) / 3 : y;
            if (sx >= 0 && sx < SIDE && sy >= 0 && sy < SIDE)
                image->Bits()[sy * SIDE + sx] = ink;
        }
    return image;
}

// Converts at the fixed RESOLUTION, so the document's own resolution plays no part: 36 pixels
// become 0.5 inches.
float expandConvert(int32_t from, int32_t to, float value)
{
    TY_UTILITIES utilities;
    return utilities.convertUnit(from, to, CExpandContractDialog::RESOLUTION, value);
}

} // namespace

// ---- Skew Lens

CSkewLensDialog::CSkewLensDialog(CWnd *pParent) : CDialog(IDD_SKEW_LENS, pParent) {}

CSkewLensDialog::~CSkewLensDialog() = default;

// One operation serves the whole run. OnOK sets both factors each time, so no slant is left over
// from an earlier skew.
SHEAR_OP &CSkewLensDialog::Operation()
{
    static SHEAR_OP operation;
    return operation;
}

// The small addition shows in the result: 1 gives 0.0101 and 50 gives 0.5001, while 100 would give
// 1.0001 and is clamped to 1.
float CSkewLensDialog::ShearFactor(int32_t amount)
{
    return std::clamp(float(amount) * 0.01f + 0.0001f, 0.01f, 1.0f);
}

void CSkewLensDialog::DoDataExchange(CDataExchange *pDX)
{
    CDialog::DoDataExchange(pDX);
    for (int i = 0; i < 4; ++i)
        DDX_Control(pDX, int(IDC_SKEW_FIRST_DIRECTION) + i, m_buttons[i]);
    DDX_Text(pDX, int(IDC_SKEW_AMOUNT), m_nAmount);
    // Has to follow directly on its DDX_Text, since a DDV check applies to the control last
    // exchanged.
    DDV_MinMaxInt(pDX, m_nAmount, SKEW_MIN, SKEW_MAX);
}

BOOL CSkewLensDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The pictures must exist before SelectDirection, which hands the buttons plain pointers to
    // them. That call also replaces the initial direction of -1, for which OnOK would compute no
    // slant at all.
    for (int32_t i = 0; i < 4; ++i) {
        m_pictures[0][i] = skewPicture(SKEW_CHOSEN_PICTURES[i], i, true);
        m_pictures[1][i] = skewPicture(SKEW_PLAIN_PICTURES[i], i, false);
    }
    SelectDirection(0);
    if (!m_amountEdit.SubclassItem(IDC_SKEW_AMOUNT, this, SKEW_MIN, SKEW_MAX, FALSE, FALSE))
        return FALSE;
    if (auto *spin = static_cast<CSpinButtonCtrl *>(GetDlgItem(int(IDC_SKEW_SPIN))); spin != nullptr) {
        // The range goes in before the position, which a spin control holds to its current range.
        spin->SetRange32(SKEW_MIN, SKEW_MAX);
        spin->SetBuddy(&m_amountEdit);
        spin->SetPos(m_nAmount);
    }
    return TRUE;
}

// Goes over all four buttons, not just the two that change, so one ends up pushed whatever the
// state before. m_pictures keeps ownership of the pictures and has to outlive their use by the
// buttons.
void CSkewLensDialog::SelectDirection(int32_t direction)
{
    m_nDirection = direction;
    for (int32_t i = 0; i < 4; ++i) {
        if (!m_buttons[i].IsWindow())
            continue;
        m_buttons[i].SetBitmap(m_pictures[i == direction ? 0 : 1][i].get());
        m_buttons[i].SetState(i == direction);
    }
}

// Relies on the four button ids being consecutive: 1122 - 1120 gives direction 2.
void CSkewLensDialog::OnDirection(UINT nID) { SelectDirection(int32_t(nID - IDC_SKEW_FIRST_DIRECTION)); }

void CSkewLensDialog::OnChangeAmount()
{
    // A change can be notified before OnInitDialog has subclassed the edit; the stored amount then
    // stands.
    if (!m_amountEdit.IsWindow())
        return;
    int32_t value = m_nAmount;
    m_amountEdit.GetCheckedValue(SKEW_MIN, SKEW_MAX, &value, FALSE, nullptr);
    m_nAmount = value;
}

void CSkewLensDialog::OnOK()
{
    int32_t value = m_nAmount;
    // A nonzero answer means the field failed: the value left by the check is kept and the dialog
    // stays open.
    if (m_amountEdit.CheckRange(SKEW_MIN, SKEW_MAX, &value, TRUE, nullptr)) {
        m_nAmount = value;
        return;
    }
    CDialog::OnOK();
    if (!m_bEnded)
        return;
    // One axis is always zero. Amount 25 gives 0.2501, so direction 0 sets x to -0.2501 and
    // direction 2 sets y to 0.2501.
    const float factor = ShearFactor(m_nAmount);
    // Left and right slant along x, down and up along y.
    const float x = m_nDirection == 0 ? -factor : m_nDirection == 1 ? factor : 0.0f;
    const float y = m_nDirection == 2 ? factor : m_nDirection == 3 ? -factor : 0.0f;
    Operation().setShearFactors(x, y);
    if (SIZE_DOCUMENT_LINK *link = currentSizeDocumentLink(); link != nullptr)
        link->PerformOp(&Operation());
    color_drawing::reportPendingError();
}

// ---- Expand/Contract Lens

CExpandContractDialog::CExpandContractDialog(CWnd *pParent) : CDialog(IDD_EXPAND_CONTRACT, pParent) {}

void CExpandContractDialog::DoDataExchange(CDataExchange *pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, int(IDC_EXPAND_UNITS), m_unitCombo);
    DDX_Radio(pDX, int(IDC_EXPAND), m_nChoice);
    DDX_Text(pDX, int(IDC_EXPAND_DISTANCE), m_fDistance);
}

BOOL CExpandContractDialog::OnInitDialog()
{
    // Raised before the base call because DDX_Text fills the field there. It has to come down on
    // both ways out, or OnChangeDistance would ignore whatever is typed.
    m_bWriting = 1;
    CDialog::OnInitDialog();
    m_unitCombo.FillUnits();
    // The bounds are worked out once for all six units and indexed by m_nUnit from then on. For
    // inches the upper one is 1000 / 72, about 13.89.
    m_unitCombo.GetUnitLimits(m_fResolution, MIN_PIXELS, MAX_PIXELS, m_minTable, m_maxTable, 6);
    if (!m_distanceEdit.SubclassItem(IDC_EXPAND_DISTANCE, this, m_minTable[m_nUnit], m_maxTable[m_nUnit], FALSE,
                                     CImageSizeDialog::UnitPrecision(m_nUnit))) {
        m_bWriting = 0;
        return FALSE;
    }
    if (auto *spin = static_cast<CSpinButtonCtrl *>(GetDlgItem(int(IDC_EXPAND_SPIN))); spin != nullptr) {
        spin->SetRange32(int(MIN_PIXELS), int(MAX_PIXELS));
        spin->SetPos(int(m_fDistance));
    }
    m_unitCombo.SetCurSel(m_nUnit);
    WriteDistance();
    m_bWriting = 0;
    return TRUE;
}

// Restores the guard's former value instead of clearing it, so the call from OnInitDialog does not
// lower it early. Without the guard, setting the text could come back through OnChangeDistance and
// replace m_fDistance with its rounded print.
void CExpandContractDialog::WriteDistance()
{
    const int32_t guard = m_bWriting;
    m_bWriting = 1;
    m_distanceEdit.SetWindowText(
        number_text::printReal(double(m_fDistance), CImageSizeDialog::UnitPrecision(m_nUnit)).c_str());
    m_bWriting = guard;
}

void CExpandContractDialog::OnSelChangeUnit()
{
    const int32_t selected = m_unitCombo.GetCurSel();
    if (selected < 0 || selected >= 6 || selected == m_nUnit)
        return;
    const int32_t old = m_nUnit;
    // Set before WriteDistance, which prints with the precision of m_nUnit.
    m_nUnit = selected;
    // Between two pixel-like units the number stays as typed; otherwise the field's value is
    // converted, so 36 pixels turn into 0.5 inches.
    if (!CImageSizeDialog::IsPixelLike(old) || !CImageSizeDialog::IsPixelLike(selected)) {
        m_fDistance = expandConvert(old, selected, m_distanceEdit.GetValue());
        WriteDistance();
    }
    // The edit holds its own bounds and precision, which must follow the unit even when no number
    // was converted.
    m_distanceEdit.m_fMin = m_minTable[m_nUnit];
    m_distanceEdit.m_fMax = m_maxTable[m_nUnit];
    m_distanceEdit.m_nPrecision = CImageSizeDialog::UnitPrecision(m_nUnit);
}

void CExpandContractDialog::OnChangeDistance()
{
    if (m_bWriting || !m_distanceEdit.IsWindow())
        return;
    m_bWriting = 1;
    m_distanceEdit.GetCheckedValue(m_minTable[m_nUnit], m_maxTable[m_nUnit], &m_fDistance,
                                   CImageSizeDialog::UnitPrecision(m_nUnit), FALSE);
    m_bWriting = 0;
}

void CExpandContractDialog::OnDeltaPosDistance(NMHDR *pNMHDR, LRESULT *pResult)
{
    *pResult = 0;
    const int delta = reinterpret_cast<NMUPDOWN *>(pNMHDR)->iDelta;
    // The step is counted in pixels and added in the shown unit: in inches a delta of 1 adds 1 /
    // 72, about 0.0139. A step that would cross a bound is dropped whole, not clamped.
    const float stepped = m_distanceEdit.GetValue() + expandConvert(0, m_nUnit, float(delta));
    if (stepped < m_minTable[m_nUnit] || stepped > m_maxTable[m_nUnit])
        return;
    m_fDistance = stepped;
    WriteDistance();
    m_distanceEdit.SetFocus();
    m_distanceEdit.SetSel(0, -1);
}

void CExpandContractDialog::OnOK()
{
    // Checked against the unit's own bounds: 1000 inches would be 72,000
    // pixels, and 0 grows nothing.
    float value = m_fDistance;
    if (m_distanceEdit.CheckRange(m_minTable[m_nUnit], m_maxTable[m_nUnit], &value,
                                  CImageSizeDialog::UnitPrecision(m_nUnit), TRUE)) {
        m_fDistance = value;
        return;
    }
    CDialog::OnOK();
    if (!m_bEnded)
        return;
    // A length stands for the nearest whole pixel, as in the size fields.
    float distance = m_distanceEdit.GetValue();
    // Pixel-like values lose their fraction, so 5.9 gives 5, while lengths round: 0.07 inches is
    // 5.04 pixels and gives 5.
    distance = CImageSizeDialog::IsPixelLike(m_nUnit) ? std::trunc(distance)
                                                      : std::round(expandConvert(m_nUnit, 0, distance));
    SIZE_DOCUMENT_LINK *link = currentSizeDocumentLink();
    // If the unit is not adopted, the command ends here with the dialog closed and no operation
    // performed.
    if (!CImageSizeDialog::AdoptUnit(m_nUnit))
        return;
    std::unique_ptr<SIZE_OP> operation;
    if (m_nChoice == CONTRACT)
        operation = std::make_unique<CONTRACT_OP>();
    else
        operation = std::make_unique<EXPAND_OP>();
    // Unlike the skew's lasting operation, this one is destroyed on return, so the link may use
    // the pointer only during PerformOp.
    operation->setAmount(int32_t(std::clamp(distance, MIN_PIXELS, MAX_PIXELS)));
    if (link != nullptr)
        link->PerformOp(operation.get());
    color_drawing::reportPendingError();
}
