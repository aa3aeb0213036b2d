/*
 * Edits the thickness, opacity, colour and smoothing of one recorded line. OnInitDialog loads the
 * values into members and controls, the change handlers update only those members, and
 * ApplyToOperation writes them on OK, so Cancel has nothing to undo. Smoothing, thickness and
 * opacity are compared with what the operation holds at that moment, the colour with a copy made
 * at opening. One new rendering is requested if at least one of them differed.
 */
#include "app/panels/options/line_options_panel.h"

#include "app/afx/afx_mouse.h"
#include "app/panels/options/option_panel_shared.h"
#include "editor/session.h"
#include "foundation/error_slots.h"
#include "geometry/brushes/line_brush.h"
#include "geometry/geom_comp.h"
#include "paint/line_tool_op.h"
#include "pixels/color.h"

IMPLEMENT_DYNAMIC(CLineOptionsPanel, CToolOptionsPanel)

BEGIN_MESSAGE_MAP(CLineOptionsPanel, CToolOptionsPanel)
    ON_BN_CLICKED(CLineOptionsPanel::IDC_ANTI_ALIAS, OnAntiAlias)
    ON_EN_CHANGE(CLineOptionsPanel::IDC_OPACITY, OnOpacityChange)
    ON_EN_CHANGE(CLineOptionsPanel::IDC_THICKNESS, OnThicknessChange)
    ON_STN_CLICKED(CLineOptionsPanel::IDC_COLOR, OnColor)
END_MESSAGE_MAP()

CLineOptionsPanel::CLineOptionsPanel(int nEdit, CWnd *pParent) : CToolOptionsPanel(IDD, pParent), m_nEdit(nEdit) {}

CLineOptionsPanel::~CLineOptionsPanel() = default;

BOOL CLineOptionsPanel::ShowPanel(CWnd *pParent, const CRect *pPlacement)
{
    return CToolOptionsPanel::ShowPanel(pParent, pPlacement);
}

void CLineOptionsPanel::DoDataExchange(CDataExchange *pDX)
{
    CToolOptionsPanel::DoDataExchange(pDX);
    DDX_Text(pDX, int(IDC_OPACITY), m_opacity);
    DDX_Text(pDX, int(IDC_THICKNESS), m_thickness);
    DDX_Check(pDX, int(IDC_ANTI_ALIAS), m_antiAlias);
}

BOOL CLineOptionsPanel::OnInitDialog()
{
    if (!CToolOptionsPanel::OnInitDialog())
        return FALSE;
    // A library error while the panel reads its operation ends it as
    // Cancel (the error has been shown).
    try {
        // Attached first because the spin button below takes this edit as its buddy.
        if (!m_thicknessEdit.SubclassItem(IDC_THICKNESS, this, MIN_THICKNESS, MAX_THICKNESS, FALSE, FALSE))
            return FailInitialisation();
        // The spin button is optional, and the window test keeps it from being subclassed twice.
        if (GetDlgItem(int(IDC_THICKNESS_SPIN)) != nullptr && !m_spin.IsWindow())
            m_spin.SubclassDlgItem(IDC_THICKNESS_SPIN, this);
        if (m_spin.IsWindow()) {
            m_spin.SetBuddy(&m_thicknessEdit);
            m_spin.SetRange32(MIN_THICKNESS, MAX_THICKNESS);
        }
        // One page, the roll-up button out of reach.
        LayOutOnePage(*this, nullptr, 1);

        m_pOp = dynamic_cast<LINE_TOOL_OP *>(m_pEditOp);
        // Stays null when the operation's interp is not a LINE_BRUSH. The panel then shows
        // MIN_THICKNESS, and OK leaves the width alone.
        m_pLineBrush = m_pOp != nullptr ? dynamic_cast<LINE_BRUSH *>(m_pOp->viewInterp()) : nullptr;
        SESSION *session = SESSION::current();
        // Only a fallback: the shape's own setting replaces it below when there is a shape.
        m_antiAlias = session != nullptr && session->viewAntialias() ? 1 : 0;
        m_thickness = m_pLineBrush != nullptr ? m_pLineBrush->viewLineWidth() : MIN_THICKNESS;
        UpdateData(FALSE);

        float opacity = 0.0f;
        if (m_pOp != nullptr) {
            m_pOp->viewOpacity(&opacity);
            m_pColor = m_pOp->viewPaintColor();
        }
        // A line without a colour of its own shows the foreground colour; the
        // copy OK compares with is taken from what is shown, so that an
        // untouched panel writes nothing.
        if (m_pColor == nullptr && session != nullptr)
            session->viewForegroundColor(&m_pColor);
        if (m_pColor != nullptr) {
            // m_pColor is a borrowed pointer and may later point to a picked colour, so the
            // comparison on OK needs a copy the panel owns.
            COLOR *copy = nullptr;
            m_pColor->duplicate(&copy);
            m_pSavedColor.reset(copy);
            CheckPanelError();
        }
        m_swatch.SubclassItem(this, IDC_COLOR, 0, FALSE);
        m_swatch.SetColor(m_pColor);
        GEOM_COMP *shape = nullptr;
        if (m_pOp != nullptr)
            m_pOp->viewShape(&shape);
        if (shape != nullptr)
            m_antiAlias = shape->isAntiAliased() ? 1 : 0;
        UpdateData(FALSE);

        // Set before the slider is created, because both the slider and its link to the edit start
        // from this value.
        m_opacity = PercentOf(opacity);
        if (!m_opacityEdit.SubclassItem(IDC_OPACITY, this, 0, 100, FALSE, FALSE))
            return FailInitialisation();
        // The edit works without the slider. When there is one, the two are linked both ways, so
        // that each can move the other.
        if (m_opacitySlider.CreateFromItem(IDC_OPACITY_SLIDER, this, 100, 0, m_opacity)) {
            m_opacitySlider.SetBuddyEdit(IDC_OPACITY, m_opacity);
            m_opacityEdit.m_pBuddy = &m_opacitySlider;
        }
        UpdateData(FALSE);
        return TRUE;
    } catch (const CUserException &) {
        return FailInitialisation();
    }
}

// Takes the tick into m_antiAlias along with the other fields; the shape itself is not touched
// until OK.
void CLineOptionsPanel::OnAntiAlias() { UpdateData(TRUE); }

void CLineOptionsPanel::OnOpacityChange()
{
    // Filling the field during OnInitDialog can send this notification before the edit is
    // subclassed, hence the window test. The slider is passed along only if it exists.
    if (m_opacityEdit.IsWindow())
        m_opacityEdit.GetCheckedValue(0, 100, &m_opacity, FALSE, m_opacitySlider.IsWindow() ? &m_opacitySlider : nullptr);
}

void CLineOptionsPanel::OnThicknessChange()
{
    if (m_thicknessEdit.IsWindow())
        m_thicknessEdit.GetCheckedValue(MIN_THICKNESS, MAX_THICKNESS, &m_thickness, FALSE, nullptr);
}

void CLineOptionsPanel::OnColor()
{
    // A null result means no colour was picked and keeps the present one. Only the pointer changes
    // here; the line gets the colour in ApplyToOperation.
    if (COLOR *picked = m_swatch.PickColor(m_pColor, nullptr); picked != nullptr)
        m_pColor = picked;
}

void CLineOptionsPanel::OnOK()
{
    if (!CheckPanelFields({{&m_opacityEdit, 0, 100}, {&m_thicknessEdit, MIN_THICKNESS, MAX_THICKNESS}}))
        return;
    FinishPanelOk(*this, PANEL_END_ORDER::APPLY_THEN_END);
}

void CLineOptionsPanel::OnCancel() { FinishPanelCancel(*this, PANEL_END_ORDER::APPLY_THEN_END); }

void CLineOptionsPanel::ApplyToOperation(BOOL bApply)
{
    // Moved into a local so that the copy is freed on Cancel too.
    std::unique_ptr<COLOR> saved = std::move(m_pSavedColor);
    if (!bApply || m_pOp == nullptr)
        return;
    bool changed = false;
    GEOM_COMP *shape = nullptr;
    m_pOp->viewShape(&shape);
    // The shape's answer is brought to 0 or 1 first, to match the check box value it is compared
    // with.
    if (shape != nullptr && (shape->isAntiAliased() ? 1 : 0) != m_antiAlias) {
        shape->setAntiAlias(m_antiAlias ? TRUE : FALSE);
        CheckPanelError();
        changed = true;
    }
    if (m_pLineBrush != nullptr && m_pLineBrush->viewLineWidth() != m_thickness) {
        m_pLineBrush->setLineWidth(m_thickness);
        CheckPanelError();
        changed = true;
    }
    float opacity = 0.0f;
    m_pOp->viewOpacity(&opacity);
    // Compared as whole percents, so an untouched field does not round the stored value: an
    // opacity of 0.503 shows as 50 and stays 0.503, while typing 60 stores 0.6.
    if (PercentOf(opacity) != m_opacity) {
        m_pOp->setOpacity(float(m_opacity) * 0.01f);
        CheckPanelError();
        changed = true;
    }
    // Compared by value, so picking an equal colour again is no change. Without a copy, as when no
    // colour was available at opening, a picked colour is always written.
    if (m_pColor != nullptr && (saved == nullptr || !saved->isEquivalent(m_pColor))) {
        m_pOp->setColor(m_pColor);
        CheckPanelError();
        changed = true;
    }
    if (changed)
        RequestRerender(m_pOp, m_editContext);
}
