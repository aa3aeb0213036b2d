/*
 * Lets the user shape a brush by size, softness, roundness and angle, and shows it live. m_shown
 * holds the values of the edits, while m_working holds what the preview draws, which may be
 * smaller or harder for a while. Each change ends in DrawPreview, which sets up m_pEditBrush from
 * m_working. Apply puts that brush into the brush box, and Extract goes the other way, loading the
 * current brush into the controls. The size buttons pick a column in CBrushSettings, and the
 * palette above the sheet is told by message.
 */
#include "app/panels/palettes/brush_shape_page.h"

#include "app/afx/afx_dc.h"
#include "app/controls/pix_store_bitmap.h"
#include "app/docview/docview_host.h"
#include "app/panels/palettes/brush_pages.h"
#include "foundation/error_slots.h"
#include "geometry/brushes/ellipse_brush.h"
#include "paint/brush_box.h"
#include "paint/brush_settings.h"
#include "pixels/pix_store.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Size, softness, roundness, angle: edits, sliders and ranges.
constexpr UINT SHAPE_EDITS[4] = {324, 325, 326, 327};
constexpr UINT SHAPE_SLIDERS[4] = {328, 329, 330, 331};
constexpr int SHAPE_MIN[4] = {1, 0, 0, -180};
constexpr int SHAPE_MAX[4] = {256, 100, 100, 180};
// These indexes order the four tables above and also m_edits, m_sliders, m_shown and m_working.
// The handler OnEditChange gets its index by subtracting IDC_SIZE from the control id, so the ids
// must keep the same order.
enum { SIZE_VALUE = 0, SOFTNESS_VALUE = 1, ROUNDNESS_VALUE = 2, ANGLE_VALUE = 3 };

// Converting a float outside the range of int is undefined, so infinities and NaN become 0 and the
// rest is limited first. The fraction is cut towards zero: 57.9 gives 57 and -0.5 gives 0.
int wholeOf(float value)
{
    if (!std::isfinite(value))
        return 0;
    return int(std::clamp(value, -1.0e6f, 1.0e6f));
}

std::string decimal(int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return text;
}

} // namespace

IMPLEMENT_DYNAMIC(CBrushShapePage, CPropertyPage)

BEGIN_MESSAGE_MAP(CBrushShapePage, CPropertyPage)
    ON_CONTROL_RANGE(BN_CLICKED, CBrushShapePage::IDC_FIRST_SIZE, CBrushShapePage::IDC_LAST_SIZE, OnSizeButton)
    ON_CONTROL_RANGE(EN_CHANGE, CBrushShapePage::IDC_SIZE, CBrushShapePage::IDC_ANGLE, OnEditChange)
    ON_NOTIFY_RANGE(SLIDER_DRAG_NOTIFY, CBrushShapePage::IDC_SIZE_SLIDER, CBrushShapePage::IDC_ANGLE_SLIDER,
                    OnSliderDrag)
    ON_COMMAND_RANGE(CBrushShapePage::IDC_SIZE_SLIDER, CBrushShapePage::IDC_ANGLE_SLIDER, OnSliderRelease)
    ON_BN_CLICKED(CBrushShapePage::IDC_APPLY, OnApplyShape)
    ON_BN_CLICKED(CBrushShapePage::IDC_EXTRACT, OnExtractShape)
    ON_NOTIFY_EX(TTN_NEEDTEXT, 0, OnToolTipText)
END_MESSAGE_MAP()

CBrushShapePage::CBrushShapePage() : CPropertyPage(IDD) {}
CBrushShapePage::~CBrushShapePage() = default;

BOOL CBrushShapePage::OnInitDialog()
{
    EnableToolTips(TRUE);
    CPropertyPage::OnInitDialog();
    CBrushSettings &settings = CBrushSettings::instance();
    CBrushSettings::BRUSH_PARAMETERS p = {1, 0, 100, 0};
    // Stored parameters are limited to the table ranges before any control sees them; when there
    // are none, the members keep the values they had.
    if (settings.ViewBrushParameters(settings.GetShape(), settings.GetRow(), settings.GetColumn(), &p)) {
        const int values[4] = {p.size, p.softness, p.roundness, p.angle};
        for (int i = 0; i < 4; ++i)
            m_shown[i] = m_working[i] = std::clamp(values[i], SHAPE_MIN[i], SHAPE_MAX[i]);
    }
    for (int i = 0; i < 4; ++i) {
        // The sign test is true only for the angle, the one value with a negative minimum.
        if (!m_edits[i].SubclassItem(SHAPE_EDITS[i], this, SHAPE_MIN[i], SHAPE_MAX[i], SHAPE_MIN[i] < 0, FALSE))
            return FALSE;
        m_edits[i].SetWindowText(decimal(m_shown[i]).c_str());
        m_sliders[i].CreateFromItem(SHAPE_SLIDERS[i], this, SHAPE_MAX[i], SHAPE_MIN[i], m_shown[i]);
        m_sliders[i].SetBuddyEdit(SHAPE_EDITS[i], m_shown[i]);
    }
    m_applyBitmap.LoadBitmap(6230);
    m_extractBitmap.LoadBitmap(6229);
    if (auto *apply = dynamic_cast<CButton *>(GetDlgItem(int(IDC_APPLY))); apply != nullptr) {
        apply->SetBitmap(m_applyBitmap.GetSafeHandle());
        apply->ShowWindow(SW_HIDE);
    }
    if (auto *extract = dynamic_cast<CButton *>(GetDlgItem(int(IDC_EXTRACT))); extract != nullptr)
        extract->SetBitmap(m_extractBitmap.GetSafeHandle());
    // Must be set before ReloadThumbnails, which returns at once without it.
    m_bButtonsLoaded = TRUE;
    ReloadThumbnails();
    CheckColumn(settings.GetColumn());
    ShowApply();
    EnableByTool();
    DrawPreview();
    return TRUE;
}

void CBrushShapePage::EnableByTool()
{
    const int rule = BrushPageToolRule(true);
    if (rule >= 0)
        EnableControls(rule);
}

// The buttons borrow the bitmap handles, so m_thumbnails has to keep them alive while the buttons
// show them. If loading throws, no button is given a new bitmap.
void CBrushShapePage::ReloadThumbnails()
{
    if (!m_bButtonsLoaded || !IsWindow())
        return;
    try {
        m_thumbnails.LoadCurrent(*CBrushSettings::instance().viewBox(), this);
    } catch (const CUserException &) {
        return;
    }
    for (int k = 0; k < CBrushThumbnails::COUNT; ++k)
        if (auto *button = dynamic_cast<CButton *>(GetDlgItem(int(IDC_FIRST_SIZE) + k)); button != nullptr)
            button->SetBitmap(m_thumbnails.Bitmap(k)->GetSafeHandle());
    ShowApply();
    Invalidate();
}

// Checks one button and clears the others; a column outside 0 to 11 leaves them all alone. Setting
// a check sends no BN_CLICKED, so OnSizeButton does not run from here.
void CBrushShapePage::CheckColumn(int nColumn)
{
    if (nColumn < 0 || nColumn > 11 || !IsWindow())
        return;
    for (UINT id = IDC_FIRST_SIZE; id <= IDC_LAST_SIZE; ++id)
        CheckDlgButton(int(id), id == IDC_FIRST_SIZE + UINT(nColumn) ? 1 : 0);
}

void CBrushShapePage::ShowApply()
{
    if (CWnd *apply = IsWindow() ? GetDlgItem(int(IDC_APPLY)) : nullptr; apply != nullptr)
        apply->ShowWindow(CBrushSettings::instance().GetShape() == CBrushSettings::CUSTOM ? SW_SHOW : SW_HIDE);
}

// Sliders and edits are asked for their window first, because the page can exist before they are
// attached.
void CBrushShapePage::EnableControls(BOOL bEnable)
{
    if (!IsWindow())
        return;
    for (UINT id = IDC_FIRST_SIZE; id <= IDC_LAST_SIZE; ++id)
        if (CWnd *button = GetDlgItem(int(id)); button != nullptr)
            button->EnableWindow(bEnable);
    for (UINT id : {UINT(IDC_EXTRACT), UINT(IDC_APPLY), UINT(IDC_PREVIEW)})
        if (CWnd *item = GetDlgItem(int(id)); item != nullptr)
            item->EnableWindow(bEnable);
    for (int i = 0; i < 4; ++i) {
        if (m_sliders[i].IsWindow())
            m_sliders[i].Enable(bEnable);
        if (m_edits[i].IsWindow())
            m_edits[i].EnableWindow(bEnable);
    }
}

// The palette is two levels up: the page's parent is the sheet, and the sheet's parent is the
// palette. SendMessage returns only after the palette has handled the message; with either parent
// missing nothing is sent.
void CBrushShapePage::TellPalette(int nColumn, BOOL bThumbnailsChanged)
{
    CWnd *sheet = GetParent();
    CWnd *palette = sheet != nullptr ? sheet->GetParent() : nullptr;
    if (palette != nullptr)
        palette->SendMessage(WM_BRUSH_COLUMN, WPARAM(nColumn), LPARAM(bThumbnailsChanged ? 1 : 0));
}

void CBrushShapePage::OnSizeButton(UINT nID)
{
    const int column = int(nID - IDC_FIRST_SIZE);
    // Set before the palette is told, so that the settings already hold the new column when the
    // message arrives.
    CBrushSettings::instance().SetColumn(column);
    TellPalette(column, FALSE);
}

// Caps the drawn size at the shorter side of the preview, but never below 1. In a preview of 60 by
// 48 a size of 200 is drawn as 48, while m_shown still says 200.
void CBrushShapePage::LimitWorkingSize()
{
    CWnd *preview = GetDlgItem(int(IDC_PREVIEW));
    if (preview == nullptr)
        return;
    CRect client;
    preview->GetClientRect(&client);
    m_working[SIZE_VALUE] = std::min(m_working[SIZE_VALUE], std::max(1, std::min(client.Width(), client.Height())));
}

void CBrushShapePage::OnEditChange(UINT nID)
{
    const int i = int(nID - IDC_SIZE);
    // During a drag the sliders write into the edits; those changes are ignored here because
    // OnSliderDrag already draws.
    if (i < 0 || i > 3 || !m_edits[i].IsWindow() || m_bDragging)
        return;
    int32_t value = m_shown[i];
    m_edits[i].GetCheckedValue(SHAPE_MIN[i], SHAPE_MAX[i], &value, FALSE, &m_sliders[i]);
    m_shown[i] = m_working[i] = value;
    // Undoes a cap left by an earlier roundness change or drag, so the full size is drawn again
    // unless roundness is what changed now.
    m_working[SIZE_VALUE] = m_shown[SIZE_VALUE];
    if (i == ROUNDNESS_VALUE)
        LimitWorkingSize();
    DrawPreview();
}

void CBrushShapePage::OnSliderDrag(UINT, NMHDR *, LRESULT *)
{
    // Softness is left out while dragging: the preview keeps up.
    m_bDragging = TRUE;
    // Only m_working follows the drag; m_shown waits for OnSliderRelease.
    m_working[SIZE_VALUE] = m_sliders[SIZE_VALUE].GetPos();
    m_working[SOFTNESS_VALUE] = 0;
    m_working[ROUNDNESS_VALUE] = m_sliders[ROUNDNESS_VALUE].GetPos();
    m_working[ANGLE_VALUE] = m_sliders[ANGLE_VALUE].GetPos();
    LimitWorkingSize();
    DrawPreview();
}

void CBrushShapePage::OnSliderRelease(UINT)
{
    // Cleared first so that later typing is handled again. The edits are then read into m_shown,
    // with no slider passed along.
    m_bDragging = FALSE;
    for (int i = 0; i < 4; ++i)
        if (m_edits[i].IsWindow()) {
            int32_t value = m_shown[i];
            m_edits[i].GetCheckedValue(SHAPE_MIN[i], SHAPE_MAX[i], &value, FALSE, nullptr);
            m_shown[i] = value;
        }
    m_working[SIZE_VALUE] = m_shown[SIZE_VALUE];
    // Brings back the softness that the drag had set to 0, and the line above brings back the
    // uncapped size.
    m_working[SOFTNESS_VALUE] = m_sliders[SOFTNESS_VALUE].GetPos();
    m_working[ROUNDNESS_VALUE] = m_sliders[ROUNDNESS_VALUE].GetPos();
    m_working[ANGLE_VALUE] = m_sliders[ANGLE_VALUE].GetPos();
    DrawPreview();
}

void CBrushShapePage::DrawPreview()
{
    CWnd *preview = IsWindow() ? GetDlgItem(int(IDC_PREVIEW)) : nullptr;
    if (preview == nullptr)
        return;
    // The brush is made on first use and kept, since OnApplyShape hands over this same object.
    if (m_pEditBrush == nullptr)
        m_pEditBrush = std::make_unique<ELLIPSE_BRUSH>(ELLIPSE_BRUSH::newArgs());
    const float size = float(m_working[SIZE_VALUE]);
    m_pEditBrush->setNominalSize(size, size);
    // Softness and roundness go from percent to fraction, 50 becoming 0.5; the angle is passed as
    // it is.
    m_pEditBrush->setSoftness(float(m_working[SOFTNESS_VALUE]) * 0.01f);
    m_pEditBrush->setRoundness(float(m_working[ROUNDNESS_VALUE]) * 0.01f);
    m_pEditBrush->setAngle(float(m_working[ANGLE_VALUE]));
    // Marks the alphas as out of date before viewAlphas asks for them, so that the new parameters
    // count.
    m_pEditBrush->setAlphasValid(FALSE);
    int32_t width = 0, height = 0;
    PIX_STORE *alphas = nullptr;
    m_pEditBrush->viewAlphas(&width, &height, &alphas);
    if (errorPending() || alphas == nullptr) {
        showPendingDocviewError();
        return;
    }
    CRect client;
    preview->GetClientRect(&client);
    try {
        // If the constructor throws, the assignment never happens and the previous preview bitmap
        // stays in place.
        m_pPreview = std::make_unique<CPixStoreBitmap>(alphas, nullptr, client.Width(), client.Height(),
                                                       RGB(255, 255, 255), FALSE, FALSE, "");
    } catch (const CUserException &) {
        return;
    }
    // When the picture cannot show the true size, because the brush does not fit or was capped,
    // the number is written over it: a size of 200 drawn as 48 shows the digits 200.
    const bool tooBig = width > client.Width() || height > client.Height();
    if ((tooBig || m_working[SIZE_VALUE] < m_shown[SIZE_VALUE]) && m_pPreview->GetSafeHandle() != nullptr) {
        CDC dc(*m_pPreview->GetSafeHandle());
        dc.SetTextColor(DIGIT_COLOR);
        CRect box{0, 0, client.Width(), client.Height()};
        dc.DrawText(decimal(m_shown[SIZE_VALUE]), &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    // The control borrows the handle; m_pPreview keeps the bitmap alive until the next drawing.
    if (auto *shown = dynamic_cast<CStatic *>(preview); shown != nullptr)
        shown->SetBitmap(m_pPreview->GetSafeHandle());
}

BOOL CBrushShapePage::OnKillActive()
{
    int *values[4] = {&m_shown[0], &m_shown[1], &m_shown[2], &m_shown[3]};
    // Stops at the first field that fails its range check, and FALSE keeps the page active.
    for (int i = 0; i < 4; ++i)
        if (m_edits[i].IsWindow() && m_edits[i].CheckRange(SHAPE_MIN[i], SHAPE_MAX[i], values[i], TRUE, nullptr))
            return FALSE;
    return TRUE;
}

void CBrushShapePage::OnApplyShape()
{
    if (m_pEditBrush == nullptr)
        return;
    CBrushSettings &settings = CBrushSettings::instance();
    if (settings.GetShape() != CBrushSettings::CUSTOM)
        return;
    // Hands over the brush as DrawPreview last set it up, so it carries the m_working values. On
    // an error the method stops before the thumbnails and the palette are touched.
    settings.viewBox()->replaceCurrentBrush(m_pEditBrush.get(), this);
    if (errorPending()) {
        showPendingDocviewError();
        return;
    }
    ReloadThumbnails();
    // The TRUE tells the palette that the thumbnails changed, not just the column.
    TellPalette(settings.GetColumn(), TRUE);
}

void CBrushShapePage::OnExtractShape()
{
    BRUSH *current = nullptr;
    CBrushSettings::instance().viewBox()->viewCurrentBrush(&current);
    if (errorPending()) {
        showPendingDocviewError();
        return;
    }
    // There may be no current brush even without an error; the controls then stay as they are.
    if (current == nullptr)
        return;
    float width = 0.0f, height = 0.0f, softness = 0.0f;
    current->viewSize(&width, &height);
    current->viewSoftness(&softness);
    // Fractions become percent, 0.25 giving 25, and the width alone stands for the size. The loop
    // below limits each value, so a brush 300 wide is shown as 256.
    const int values[4] = {wholeOf(width), wholeOf(softness * 100.0f), wholeOf(current->viewTipRoundness() * 100.0f),
                           wholeOf(current->viewTipAngle())};
    m_bDragging = TRUE;  // the edits' echo would redraw four times
    for (int i = 0; i < 4; ++i) {
        m_shown[i] = m_working[i] = std::clamp(values[i], SHAPE_MIN[i], SHAPE_MAX[i]);
        if (m_sliders[i].IsWindow())
            m_sliders[i].SetPos(m_shown[i]);
        if (m_edits[i].IsWindow())
            m_edits[i].SetWindowText(decimal(m_shown[i]).c_str());
    }
    m_bDragging = FALSE;
    DrawPreview();
}

BOOL CBrushShapePage::OnToolTipText(UINT, NMHDR *pHeader, LRESULT *)
{
    auto *tip = reinterpret_cast<TOOLTIPTEXT *>(pHeader);
    // Only tools identified by window are handled; FALSE leaves the notification to other
    // handlers.
    if ((tip->uFlags & TTF_IDISHWND) == 0)
        return FALSE;
    const int id = reinterpret_cast<CWnd *>(pHeader->idFrom)->GetDlgCtrlID();
    if (id != int(IDC_EXTRACT) && id != int(IDC_APPLY))
        return FALSE;
    // The tip text is the string resource with the same number as the button, looked up in the
    // module given by hinst.
    tip->lpszText = MAKEINTRESOURCE(id);
    tip->hinst = AfxGetResourceHandle();
    return TRUE;
}
