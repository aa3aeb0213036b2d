/*
 * Runs two modal brush choosers on one pattern. The list and picker handlers change the dialog's
 * own column, shape and hardness, and Refresh then pushes these back into the controls through
 * showRow, which takes its thumbnails from the shared CBrushBox. While the code fills controls
 * itself, m_bFilling is raised so that the change handlers that test it return at once. The effect
 * dialog keeps its numbers in m_working, echoes them to the Brushes palette for a new effect and
 * measures the result against m_start on OK. The other dialog first finds its brush in the table
 * and on OK writes its choice into the option panel.
 */
#include "app/panels/options/brush_dialogs.h"

#include "app/controls/pix_store_bitmap.h"
#include "app/docview/docview_host.h"
#include "app/panels/options/tool_options_panel.h"
#include "app/panels/palettes/brushes_palette.h"
#include "foundation/error_slots.h"
#include "geometry/brushes/ellipse_brush.h"
#include "paint/brush_box.h"
#include "paint/graphist_gi_op.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

constexpr UINT IDC_PICKER = 1155, IDC_SHAPE_LIST = 242, IDC_HARDNESS_LIST = 243, IDC_SPACING_EDIT = 1116,
               IDC_SPACING_BAR = 1069;

const char *const SHAPE_NAMES[3] = {"Round", "Elliptical", "Custom"};

// The names go in by shape number and the marked entry comes fourth, at index 3, which is
// BRUSH_SHAPE_UNKNOWN. The handlers rely on this: they use the list index as the shape without
// translating it.
void fillShapeList(CComboBox &list)
{
    list.ResetContent();
    for (const char *name : SHAPE_NAMES)
        list.AddString(name);
    list.AddString((std::string(COMBO_ENTRY_MARKER) + "Unknown").c_str());
}

// The thumbnails of (shape, hardness) with the column selected; with an
// own brush its tip stands in the column.
void showRow(CBitmapPickerButton &picker, CBrushThumbnails &thumbnails, CWnd *window, int shape, int hardness,
             int column, BRUSH *ownBrush)
{
    // The picker is touched after the thumbnails are ready, so a CUserException from loading them
    // leaves the picker as it was and the dialog goes on.
    try {
        thumbnails.LoadRow(CBrushBox::instance(), window, shape, hardness);
        if (ownBrush != nullptr) {
            PIX_STORE *tip = nullptr;
            ownBrush->viewAlphas(nullptr, nullptr, &tip);
            AfxCheckLibraryError();
            thumbnails.ShowOwnTip(column, tip);
        }
        // On the first call the picker has no window yet and takes over dialog item 1155; later
        // calls swap its pictures and its selected column.
        if (picker.IsWindow())
            picker.SetBitmaps(thumbnails.Entries(), column, FALSE, thumbnails.Alternates());
        else
            picker.SubclassItem(IDC_PICKER, window, thumbnails.Entries(), column, FALSE, 6, thumbnails.Alternates());
    } catch (const CUserException &) {
    }
}

// Null for a null operation, for one that is no GRAPHIST_GI_OP and for an interp that is no BRUSH.
// showRow accepts that null and then shows the table's thumbnails alone.
BRUSH *brushOf(BRED_OP *op)
{
    auto *painting = dynamic_cast<GRAPHIST_GI_OP *>(op);
    return painting != nullptr ? dynamic_cast<BRUSH *>(painting->viewInterp()) : nullptr;
}

} // namespace

// ---- Effect Brush Options

IMPLEMENT_DYNAMIC(CEffectBrushOptionsDialog, CDialog)

BEGIN_MESSAGE_MAP(CEffectBrushOptionsDialog, CDialog)
    ON_BN_CLICKED(IDC_PICKER, OnBrushPicked)
    ON_CBN_SELCHANGE(IDC_SHAPE_LIST, OnShapeChange)
    ON_CBN_SELCHANGE(IDC_HARDNESS_LIST, OnHardnessChange)
    ON_EN_CHANGE(IDC_SPACING_EDIT, OnSpacingChange)
END_MESSAGE_MAP()

CEffectBrushOptionsDialog::CEffectBrushOptionsDialog(BOOL bEditMode, CWnd *pParent, const VALUES &start, BRED_OP *pOp)
    : CDialog(IDD, pParent), m_bEditMode(bEditMode), m_start(start), m_working(start), m_pOp(pOp)
{
}

// When the palette window cannot be made, the result is the defaults of VALUES: column 4, shape 0,
// hardness 2, spacing 25.
CEffectBrushOptionsDialog::VALUES CEffectBrushOptionsDialog::PaletteValues(CWnd *pMainFrame)
{
    VALUES values;
    CBrushesPalette *palette = CBrushesPalette::Get(TRUE);
    if (!palette->CreateHidden(pMainFrame))
        return values;
    values.column = palette->GetSelectedBrush();
    values.shape = palette->GetShapeIndex();
    values.hardness = palette->GetHardnessIndex();
    values.spacing = palette->GetSpacingValue();
    return values;
}

// The column comes from the picker while its window exists. Once the window is gone, the answer is
// m_working.column, which OnOK has brought up to date.
void CEffectBrushOptionsDialog::GetValues(int *pColumn, int *pShape, int *pHardness, int *pSpacing) const
{
    *pColumn = m_picker.IsWindow() ? m_picker.GetSelection() : m_working.column;
    *pShape = m_working.shape;
    *pHardness = m_working.hardness;
    *pSpacing = m_working.spacing;
}

void CEffectBrushOptionsDialog::DoDataExchange(CDataExchange *pDX)
{
    CDialog::DoDataExchange(pDX);
    // A control is exchanged only when the template has it, because a DDX call on a missing item
    // fails.
    if (GetDlgItem(int(IDC_SPACING_EDIT)) != nullptr) {
        DDX_Text(pDX, int(IDC_SPACING_EDIT), m_working.spacing);
        DDV_MinMaxInt(pDX, m_working.spacing, 0, 100);
    }
    if (GetDlgItem(int(IDC_SHAPE_LIST)) != nullptr)
        DDX_CBIndex(pDX, int(IDC_SHAPE_LIST), m_working.shape);
    if (GetDlgItem(int(IDC_HARDNESS_LIST)) != nullptr)
        DDX_CBIndex(pDX, int(IDC_HARDNESS_LIST), m_working.hardness);
}

BOOL CEffectBrushOptionsDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    // SetWindowText on the spacing edit raises EN_CHANGE. Without the flag OnSpacingChange would
    // run before the slider exists and send the starting value to the palette.
    m_bFilling = TRUE;
    // Without the slider item the edit is not subclassed either. OnSpacingChange and OnOK then
    // skip the spacing, and the starting value stays.
    if (GetDlgItem(int(IDC_SPACING_BAR)) != nullptr) {
        m_spacingEdit.SubclassItem(IDC_SPACING_EDIT, this, 0, 100, FALSE, FALSE);
        m_spacingEdit.SetWindowText(std::to_string(m_working.spacing).c_str());
        m_spacingSlider.CreateFromItem(IDC_SPACING_BAR, this, 100, 0, m_working.spacing);
        m_spacingSlider.SetBuddyEdit(IDC_SPACING_EDIT, m_working.spacing);
    }
    m_shapeList.SubclassDlgItem(IDC_SHAPE_LIST, this);
    m_hardnessList.SubclassDlgItem(IDC_HARDNESS_LIST, this);
    fillShapeList(m_shapeList);
    m_bFilling = FALSE;
    Refresh();
    return TRUE;
}

void CEffectBrushOptionsDialog::Refresh()
{
    m_bFilling = TRUE;
    m_shapeList.SetCurSel(m_working.shape);
    // The hardness entries depend on the shape, so the list is refilled before its selection is
    // set.
    FillHardnessList(m_hardnessList, m_working.shape, true);
    m_hardnessList.SetCurSel(m_working.hardness);
    // The live picker wins over m_working.column, so the chosen size column survives a change of
    // shape or hardness.
    const int column = m_picker.IsWindow() ? m_picker.GetSelection() : m_working.column;
    BRUSH *own = m_bEditMode && m_working.shape == BRUSH_SHAPE_UNKNOWN ? brushOf(m_pOp) : nullptr;
    showRow(m_picker, m_thumbnails, this, m_working.shape, m_working.hardness, column, own);
    if (errorPending())
        showPendingDocviewError();
    m_bFilling = FALSE;
}

void CEffectBrushOptionsDialog::OnBrushPicked()
{
    // The pick is stored first. When the palette is missing or has no window, it simply stays in
    // m_working.
    m_working.column = m_picker.GetSelection();
    CBrushesPalette *palette = CBrushesPalette::Get(FALSE);
    if (!m_bEditMode && palette != nullptr && palette->IsWindow())
        palette->SelectBrush(m_working.column);
}

void CEffectBrushOptionsDialog::OnShapeChange()
{
    if (m_bFilling)
        return;
    m_working.shape = m_shapeList.GetCurSel();
    // A table shape needs a table row: going from Unknown (3, 5) to Elliptical gives (1, 2).
    if (m_working.shape != BRUSH_SHAPE_UNKNOWN && m_working.hardness == BRUSH_HARDNESS_UNKNOWN)
        m_working.hardness = 2;
    // Custom goes to hardness row 0. This comes after the step above, so Unknown (3, 5) to Custom
    // ends as (2, 0) and not (2, 2).
    if (m_working.shape == 2)
        m_working.hardness = 0;
    if (!m_bEditMode) {
        // A new effect takes its brush from the table: "Unknown" is Round.
        if (m_working.shape == BRUSH_SHAPE_UNKNOWN) {
            m_working.shape = 0;
            if (m_working.hardness == BRUSH_HARDNESS_UNKNOWN)
                m_working.hardness = 2;
        }
        CBrushesPalette *palette = CBrushesPalette::Get(FALSE);
        if (palette != nullptr && palette->IsWindow())
            palette->SelectShape(m_working.shape);
    }
    // The new shape changes both the hardness entries and the thumbnails, and a shape or hardness
    // corrected above has to appear in the lists.
    Refresh();
}

void CEffectBrushOptionsDialog::OnHardnessChange()
{
    if (m_bFilling)
        return;
    m_working.hardness = m_hardnessList.GetCurSel();
    // The counterpart of the rule in OnShapeChange: from Unknown (3, 5), choosing row 1 gives
    // Round with row 1, that is (0, 1).
    if (m_working.hardness != BRUSH_HARDNESS_UNKNOWN && m_working.shape == BRUSH_SHAPE_UNKNOWN)
        m_working.shape = 0;
    if (!m_bEditMode) {
        // A new effect cannot keep the Unknown row: from (0, 4), choosing Unknown gives (0, 2),
        // and Refresh moves the list selection to match.
        if (m_working.hardness == BRUSH_HARDNESS_UNKNOWN)
            m_working.hardness = 2;
        CBrushesPalette *palette = CBrushesPalette::Get(FALSE);
        if (palette != nullptr && palette->IsWindow())
            palette->SelectHardness(m_working.hardness);
    }
    Refresh();
}

void CEffectBrushOptionsDialog::OnSpacingChange()
{
    if (m_bFilling || !m_spacingEdit.IsWindow())
        return;
    // The local starts from the working value, so m_working.spacing keeps its number if the
    // control writes nothing back.
    int32_t spacing = m_working.spacing;
    m_spacingEdit.GetCheckedValue(0, 100, &spacing, FALSE, &m_spacingSlider);
    m_working.spacing = spacing;
    CBrushesPalette *palette = CBrushesPalette::Get(FALSE);
    if (!m_bEditMode && palette != nullptr && palette->IsWindow())
        palette->SetSpacingValue(m_working.spacing);
}

void CEffectBrushOptionsDialog::OnOK()
{
    if (m_spacingEdit.IsWindow()) {
        int32_t spacing = m_working.spacing;
        // A nonzero result keeps the dialog open, before the spacing, the column or m_bChanged is
        // stored.
        if (m_spacingEdit.CheckValue(0, 100, spacing, TRUE, &m_spacingSlider))
            return;
        m_working.spacing = spacing;
    }
    const int column = m_picker.IsWindow() ? m_picker.GetSelection() : m_working.column;
    m_working.column = column;
    // The end values are compared with the starting ones, not the steps between: spacing 25 set to
    // 40 and back to 25 counts as unchanged.
    m_bChanged = column != m_start.column || m_working.shape != m_start.shape ||
                 m_working.hardness != m_start.hardness || m_working.spacing != m_start.spacing;
    // EndDialog is called directly instead of CDialog::OnOK, so no data exchange runs here and
    // m_working stays as the handlers left it.
    EndDialog(IDOK);
}

void CEffectBrushOptionsDialog::OnCancel()
{
    CBrushesPalette *palette = CBrushesPalette::Get(FALSE);
    if (palette != nullptr && palette->IsWindow()) {
        palette->SelectBrush(m_start.column);
        palette->SelectShape(m_start.shape);
        palette->SelectHardness(m_start.hardness);
        palette->SetSpacingValue(m_start.spacing);
    }
    CDialog::OnCancel();
}

// ---- Brush Change

IMPLEMENT_DYNAMIC(CBrushChangeDialog, CDialog)

BEGIN_MESSAGE_MAP(CBrushChangeDialog, CDialog)
    ON_BN_CLICKED(IDC_PICKER, OnBrushPicked)
    ON_CBN_SELCHANGE(IDC_SHAPE_LIST, OnShapeChange)
    ON_CBN_SELCHANGE(IDC_HARDNESS_LIST, OnHardnessChange)
END_MESSAGE_MAP()

CBrushChangeDialog::CBrushChangeDialog(BRUSH *pBrush, CToolOptionsPanel *pPanel)
    : CDialog(IDD, pPanel), m_pBrush(pBrush), m_pPanel(pPanel)
{
}

// Finds the starting column, shape and hardness from the first source that applies: an earlier
// choice kept in the panel, then the brush's place in the table, then Unknown.
void CBrushChangeDialog::LocateBrush()
{
    if (m_pPanel != nullptr && m_pPanel->m_brushChosen) {
        m_column = m_pPanel->m_brushIndex[0];
        m_shape = m_pPanel->m_brushIndex[1];
        m_hardness = m_pPanel->m_brushIndex[2];
        return;
    }
    auto *ellipse = dynamic_cast<ELLIPSE_BRUSH *>(m_pBrush);
    // The cast also accepts classes derived from ELLIPSE_BRUSH, so the type is tested as well. Any
    // other brush, or none, starts at (0, 0, 0).
    if (ellipse == nullptr || ellipse->viewType() != ELLIPSE_BRUSH_TYPE) {
        m_column = m_shape = m_hardness = 0;
        return;
    }
    uint8_t column = 0, shape = 0, row = 0;
    if (CBrushBox::instance().findBrush(ellipse, &column, &shape, &row)) {
        m_column = column;
        m_shape = shape;
        m_hardness = row;
    } else {
        // A brush outside the table has no size column; Refresh shows its own tip in column 6.
        m_column = 6;
        m_shape = BRUSH_SHAPE_UNKNOWN;
        m_hardness = BRUSH_HARDNESS_UNKNOWN;
    }
}

BOOL CBrushChangeDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_shapeList.SubclassDlgItem(IDC_SHAPE_LIST, this);
    m_hardnessList.SubclassDlgItem(IDC_HARDNESS_LIST, this);
    m_bFilling = TRUE;
    fillShapeList(m_shapeList);
    m_bFilling = FALSE;
    // Refresh reads the three members set here, so the brush has to be located first.
    LocateBrush();
    Refresh();
    return TRUE;
}

void CBrushChangeDialog::Refresh()
{
    m_bFilling = TRUE;
    m_shapeList.SetCurSel(m_shape);
    FillHardnessList(m_hardnessList, m_shape, true);
    m_hardnessList.SetCurSel(m_hardness);
    // The column comes from m_column and not from the picker, because OnBrushPicked stores a pick
    // at once. The brush's own tip is passed while the shape is Unknown.
    showRow(m_picker, m_thumbnails, this, m_shape, m_hardness, m_column,
            m_shape == BRUSH_SHAPE_UNKNOWN ? m_pBrush : nullptr);
    m_bFilling = FALSE;
}

void CBrushChangeDialog::OnBrushPicked()
{
    // The clamp comes before the narrowing: a selection of -1 becomes 0, where a bare cast to
    // uint8_t would make it 255.
    m_column = uint8_t(std::clamp(m_picker.GetSelection(), 0, 11));
    // The picture clicked stands for a table size, so Unknown ends here: (6, 3, 5) with column 4
    // picked becomes (4, 0, 2).
    if (m_shape == BRUSH_SHAPE_UNKNOWN) {
        m_shape = 0;
        m_hardness = 2;
    }
    Refresh();
}

void CBrushChangeDialog::OnShapeChange()
{
    if (m_bFilling)
        return;
    // GetCurSel gives -1 when nothing is selected; the clamp turns that into Round.
    m_shape = uint8_t(std::clamp(m_shapeList.GetCurSel(), 0, BRUSH_SHAPE_UNKNOWN));
    if (m_shape != BRUSH_SHAPE_UNKNOWN && m_hardness == BRUSH_HARDNESS_UNKNOWN)
        m_hardness = 2;
    Refresh();
}

void CBrushChangeDialog::OnHardnessChange()
{
    // Refresh refills this list itself, and the flag stops that from coming back here as a user's
    // choice.
    if (m_bFilling)
        return;
    m_hardness = uint8_t(std::clamp(m_hardnessList.GetCurSel(), 0, BRUSH_HARDNESS_UNKNOWN));
    if (m_hardness != BRUSH_HARDNESS_UNKNOWN && m_shape == BRUSH_SHAPE_UNKNOWN)
        m_shape = 0;
    Refresh();
}

void CBrushChangeDialog::OnOK()
{
    CBrushBox::instance().deleteThumbnailRow();
    // With the shape still Unknown the accepted flag is not set. CBrushPicture::RunBrushChange
    // cleared it before the dialog, so it then returns FALSE and the old picture stays.
    if (m_pPanel != nullptr && m_shape != BRUSH_SHAPE_UNKNOWN) {
        m_pPanel->m_brushDialogAccepted = 1;
        m_pPanel->SetBrushIndex(1, m_column, m_shape, m_hardness);
        BRUSH *chosen = nullptr;
        CBrushBox::instance().viewBrushAt(m_column, m_shape, m_hardness, &chosen);
        // The table lookup may give no brush; the panel then has the new index but gets no alpha
        // array from here.
        if (chosen != nullptr) {
            int32_t width = 0, height = 0;
            PIX_STORE *alphas = nullptr;
            chosen->viewAlphas(&width, &height, &alphas);
            if (errorPending())
                showPendingDocviewError();
            else
                m_pPanel->SetBrushAlphas(width, height, alphas);
        }
    }
    EndDialog(IDOK);
}

void CBrushChangeDialog::OnCancel()
{
    CBrushBox::instance().deleteThumbnailRow();
    // The cleared flag tells the caller that no brush was taken.
    if (m_pPanel != nullptr)
        m_pPanel->m_brushDialogAccepted = 0;
    CDialog::OnCancel();
}
