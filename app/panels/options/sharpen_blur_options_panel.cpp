/*
 * Edits the radius, brush, opacity and spacing of a recorded stroke that may be one of two
 * operation classes, sharpen or blur. OnInitDialog finds out which by casting, reads the radius
 * and keeps a duplicate for comparison. A radio click writes the radius at once through SetRadius,
 * and the other handlers just note a change in m_bDirty. ApplyToOperation then restores the
 * opening radius, or writes the remaining values and requests a render if the stroke differs.
 */
#include "app/panels/options/sharpen_blur_options_panel.h"

#include "effects/blur_sharpen_ops.h"
#include "foundation/error_slots.h"
#include "geometry/brushes/brush.h"

IMPLEMENT_DYNAMIC(CSharpenBlurOptionsPanel, CToolOptionsPanel)

BEGIN_MESSAGE_MAP(CSharpenBlurOptionsPanel, CToolOptionsPanel)
    ON_BN_CLICKED(CSharpenBlurOptionsPanel::IDC_SHARPEN, OnRadius)
    ON_BN_CLICKED(CSharpenBlurOptionsPanel::IDC_BLUR, OnRadius)
    ON_BN_CLICKED(CSharpenBlurOptionsPanel::IDC_ONE_PIXEL, OnRadius)
    ON_BN_CLICKED(CSharpenBlurOptionsPanel::IDC_TWO_PIXELS, OnRadius)
    ON_EN_CHANGE(1009, OnValueChange)
    ON_EN_CHANGE(1071, OnValueChange)
    ON_BN_CLICKED(CSharpenBlurOptionsPanel::IDC_BRUSH, OnBrush)
END_MESSAGE_MAP()

CSharpenBlurOptionsPanel::CSharpenBlurOptionsPanel(int nEdit, CWnd *pParent)
    : CToolOptionsPanel(IDD, pParent), m_nEdit(nEdit)
{
}

CSharpenBlurOptionsPanel::~CSharpenBlurOptionsPanel() = default;

BOOL CSharpenBlurOptionsPanel::ShowPanel(CWnd *pParent, const CRect *pPlacement)
{
    return CToolOptionsPanel::ShowPanel(pParent, pPlacement);
}

void CSharpenBlurOptionsPanel::DoDataExchange(CDataExchange *pDX)
{
    CToolOptionsPanel::DoDataExchange(pDX);
    DDX_Text(pDX, 1071, m_values.m_spacing);
    DDX_Text(pDX, 1009, m_values.m_opacity);
    DDX_Radio(pDX, int(IDC_ONE_PIXEL), m_radiusIndex);
    // m_isBlur doubles as the radio index: 0 checks IDC_SHARPEN and 1 the blur button after it.
    DDX_Radio(pDX, int(IDC_SHARPEN), m_isBlur);
}

BOOL CSharpenBlurOptionsPanel::OnInitDialog()
{
    if (!CToolOptionsPanel::OnInitDialog())
        return FALSE;
    // A library error while the panel reads its operation ends it as
    // Cancel (the error has been shown).
    try {
        // Keeps the handlers from taking the text and radio settings made below for changes by the
        // user.
        m_bFilling = TRUE;
        m_pSaved.reset();
        // One page, the roll-up button out of reach.
        LayOutOnePage(*this, nullptr, 1);

        m_pOp = m_pEditOp;
        auto *blur = dynamic_cast<BLUR_OP *>(m_pOp);
        auto *sharpen = dynamic_cast<SHARPEN_OP *>(m_pOp);
        // One of the two pointers is set from here on, so the else branch below can use sharpen
        // without a test.
        if (blur == nullptr && sharpen == nullptr)
            return FailInitialisation();
        m_isBlur = sharpen == nullptr ? 1 : 0;
        if (CWnd *other = GetDlgItem(int(m_isBlur ? IDC_SHARPEN : IDC_BLUR)); other != nullptr)
            other->EnableWindow(FALSE);
        GEOM_INTERP *interp = nullptr;
        if (blur != nullptr)
            blur->viewAttributes(&interp, &m_openingRadius);
        else
            sharpen->viewAttributes(&interp, &m_openingRadius);
        CheckPanelError();
        // Radius 2 gives index 1, and any other radius, 0 included, gives index 0. m_openingRadius
        // keeps the real number for Cancel.
        m_radiusIndex = m_openingRadius == 2 ? 1 : 0;
        m_savedRadiusIndex = m_radiusIndex;
        UpdateData(FALSE);

        m_pSaved.reset(DuplicateForPanel(m_pOp));
        m_values.ReadFrom(m_pOp);
        if (!m_values.Create(this))
            return FailInitialisation();
        m_brushPicture.Show(*this, BrushOf(m_pOp));
        UpdateData(FALSE);
        m_bDirty = 0;
        m_bFilling = FALSE;
        return TRUE;
    } catch (const CUserException &) {
        return FailInitialisation();
    }
}

// Both classes have their own setToolLevel, so the cast is repeated here to reach the right one.
// With neither class nothing is written, and just the error check runs.
void CSharpenBlurOptionsPanel::SetRadius(int32_t nRadius)
{
    if (auto *blur = dynamic_cast<BLUR_OP *>(m_pOp); blur != nullptr)
        blur->setToolLevel(nRadius);
    else if (auto *sharpen = dynamic_cast<SHARPEN_OP *>(m_pOp); sharpen != nullptr)
        sharpen->setToolLevel(nRadius);
    CheckPanelError();
}

void CSharpenBlurOptionsPanel::OnRadius()
{
    PanelCommand([&]() {
        if (m_bFilling || m_pOp == nullptr || !UpdateData(TRUE))
            return;
        m_bDirty = 1;
        // Turns the radio index back into a radius: 0 becomes 1 and 1 becomes 2.
        SetRadius(m_radiusIndex == 1 ? 2 : 1);
        m_bRadiusWritten = true;
    });
}

// Serves both the opacity and the spacing edit, so a change in either one refreshes both values.
void CSharpenBlurOptionsPanel::OnValueChange()
{
    if (m_bFilling)
        return;
    m_values.OnSpacingChange();
    m_values.OnOpacityChange();
    m_bDirty = 1;
}

void CSharpenBlurOptionsPanel::OnBrush()
{
    m_brushPicture.RunBrushChange(*this, BrushOf(m_pOp));
    // Set however the brush change ended. It merely lets ApplyToOperation past its first test, and
    // the comparison there still decides about rendering.
    m_bDirty = 1;
}

void CSharpenBlurOptionsPanel::OnOK()
{
    // Opacity corrects itself while typed; only spacing is checked here.
    if (!CheckPanelFields({{&m_values.m_spacingEdit, 0, 100}}))
        return;
    FinishPanelOk(*this, PANEL_END_ORDER::APPLY_THEN_END);
}

void CSharpenBlurOptionsPanel::OnCancel() { FinishPanelCancel(*this, PANEL_END_ORDER::APPLY_THEN_END); }

void CSharpenBlurOptionsPanel::ApplyToOperation(BOOL bApply)
{
    std::unique_ptr<BRED_OP> saved = std::move(m_pSaved);
    if (m_pOp == nullptr)
        return;
    if (!bApply) {
        if (m_bRadiusWritten) {
            // Cleared before the write, so the radius is not restored a second time if SetRadius
            // leaves early.
            m_bRadiusWritten = false;
            SetRadius(m_openingRadius);
        }
        return;
    }
    // Without a noted change nothing is written, and the moved duplicate is freed on return.
    if (!m_bDirty)
        return;
    GRAPHIST_GI_OP *painting = PaintingOf(m_pOp);
    if (m_brushChosen && painting != nullptr) {
        painting->setBrush(m_brushIndex[0], m_brushIndex[1], m_brushIndex[2]);
        CheckPanelError();
    }
    m_values.WriteSpacing(m_pOp);
    const bool equivalent = saved != nullptr && m_pOp->isEquivalent(saved.get());
    CheckPanelError();
    // The index alone can miss a change: a stroke opened at radius 0 and set to 1 pixel has index
    // 0 both times, so the comparison with the duplicate has to tell them apart. Opacity is
    // written after that comparison and is covered by Changed().
    if (!equivalent || m_values.Changed() || m_radiusIndex != m_savedRadiusIndex || m_brushChosen) {
        m_values.WriteOpacity(m_pOp);
        RequestRerender(m_pOp, m_editContext);
    }
}
