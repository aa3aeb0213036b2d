/*
 * Edits the brushes, colours, opacity and spacing of one recorded neon stroke. OnInitDialog reads
 * the operation, keeps copies of it and of its two colours, and fills the controls. Picked colours
 * and brushes go into the operation at once through PickColors and ChooseBrush, while opacity and
 * spacing stay in m_values until OK. Both ways out lead to ApplyToOperation, which uses up the
 * copies: it either puts the opening state back through Revert or writes the two numbers and
 * requests a render when something differs. m_bDirty, set by the handlers, chooses between the two
 * on OK.
 */
#include "app/panels/options/neon_options_panel.h"

#include "app/afx/afx_mouse.h"
#include "foundation/error_slots.h"
#include "geometry/brushes/brush.h"
#include "paint/neon_brush_op.h"
#include "pixels/color.h"

#include <algorithm>

namespace {

// Offsets into the six opening selector bytes: the glow's column, shape and hardness are bytes 0
// to 2, the tube's are bytes 3 to 5.
constexpr int NEON_GLOW_SELECTOR = 0;
constexpr int NEON_TUBE_SELECTOR = 3;

// The copy gets its owner before the error check, so that it is freed when CheckPanelError throws.
// A null colour gives a null copy.
std::unique_ptr<COLOR> neonCopyOf(COLOR *color)
{
    if (color == nullptr)
        return nullptr;
    COLOR *copy = nullptr;
    color->duplicate(&copy);
    std::unique_ptr<COLOR> owned(copy);
    CheckPanelError();
    return owned;
}

// Two missing colours count as the same and one missing colour as a difference; isEquivalent is
// called only when both exist.
bool neonSameColor(COLOR *saved, COLOR *now)
{
    if (saved == nullptr || now == nullptr)
        return saved == now;
    return saved->isEquivalent(now) != FALSE;
}

} // namespace

IMPLEMENT_DYNAMIC(CNeonOptionsPanel, CToolOptionsPanel)

BEGIN_MESSAGE_MAP(CNeonOptionsPanel, CToolOptionsPanel)
    ON_STN_CLICKED(CNeonOptionsPanel::IDC_TUBE_COLOR, OnTubeColor)
    ON_STN_CLICKED(CNeonOptionsPanel::IDC_GLOW_COLOR, OnGlowColor)
    ON_BN_CLICKED(CNeonOptionsPanel::IDC_TUBE_BRUSH, OnTubeBrush)
    ON_BN_CLICKED(CNeonOptionsPanel::IDC_GLOW_BRUSH, OnGlowBrush)
    ON_EN_CHANGE(1009, OnValueChange)
    ON_EN_CHANGE(1071, OnValueChange)
    ON_NOTIFY_RANGE(SLIDER_DRAG_NOTIFY, 1068, 1069, OnSliderDrag)
END_MESSAGE_MAP()

CNeonOptionsPanel::CNeonOptionsPanel(int nEdit, CWnd *pParent) : CToolOptionsPanel(IDD, pParent), m_nEdit(nEdit) {}

CNeonOptionsPanel::~CNeonOptionsPanel() = default;

BOOL CNeonOptionsPanel::ShowPanel(CWnd *pParent, const CRect *pPlacement)
{
    return CToolOptionsPanel::ShowPanel(pParent, pPlacement);
}

void CNeonOptionsPanel::DoDataExchange(CDataExchange *pDX)
{
    CToolOptionsPanel::DoDataExchange(pDX);
    DDX_Text(pDX, 1009, m_values.m_opacity);
    DDX_Text(pDX, 1071, m_values.m_spacing);
}

void CNeonOptionsPanel::SetBrushIndex(int nChosen, uint8_t column, uint8_t shape, uint8_t hardness)
{
    CToolOptionsPanel::SetBrushIndex(nChosen, column, shape, hardness);
    // The report carries no word on which brush it is for; m_brushTarget, set by ChooseBrush
    // before the dialog runs, decides where it is filed.
    BRUSH_PICK &pick = m_brushTarget == TARGET_TUBE ? m_tubePick : m_glowPick;
    pick.chosen = nChosen;
    pick.index[0] = column;
    pick.index[1] = shape;
    pick.index[2] = hardness;
}

void CNeonOptionsPanel::SetBrushAlphas(int nWidth, int nHeight, PIX_STORE *pAlphas)
{
    CToolOptionsPanel::SetBrushAlphas(nWidth, nHeight, pAlphas);
    BRUSH_PICK &pick = m_brushTarget == TARGET_TUBE ? m_tubePick : m_glowPick;
    pick.width = nWidth;
    pick.height = nHeight;
    pick.alphas = pAlphas;
}

BOOL CNeonOptionsPanel::OnInitDialog()
{
    if (!CToolOptionsPanel::OnInitDialog())
        return FALSE;
    // A library error while the panel reads its operation ends it as
    // Cancel (the error has been shown).
    try {
        m_pSaved.reset();
        m_pSavedTubeColor.reset();
        m_pSavedGlowColor.reset();
        // One page, the roll-up button out of reach.
        LayOutOnePage(*this, nullptr, 1);
        // The cast gives null both for no operation and for one of another kind, and the panel
        // then refuses to open.
        m_pOp = dynamic_cast<NEON_BRUSH_OP *>(m_pEditOp);
        if (m_pOp == nullptr)
            return FailInitialisation();

        m_tubeSwatch.SubclassItem(this, IDC_TUBE_COLOR, 0, FALSE);
        m_glowSwatch.SubclassItem(this, IDC_GLOW_COLOR, 1, FALSE);
        float opacity = 0.0f, edge = 0.0f;
        // The glow's colour comes before the tube's in this call. The selectors are kept because
        // Revert needs them to install the opening brushes again.
        m_pOp->viewPaneSettings(&opacity, &edge, m_openingSelectors, &m_pGlowColor, &m_pTubeColor);
        CheckPanelError();
        // Copies are needed because a pick changes the operation's colours straight away; they
        // serve Revert and the comparison on OK.
        m_pSavedTubeColor = neonCopyOf(m_pTubeColor);
        m_pSavedGlowColor = neonCopyOf(m_pGlowColor);
        // A failed copy gives null and does not stop the opening. Revert then has only the table's
        // brushes to go back to, and an OK after a change always asks for a render.
        m_pSaved.reset(DuplicateForPanel(m_pOp));
        m_tubeSwatch.SetColor(m_pTubeColor);
        m_glowSwatch.SetColor(m_pGlowColor);

        // Stored fractions show rounded, as every panel shows them.
        m_values.m_opacity = m_values.m_savedOpacity = m_initialOpacity = PercentOf(opacity);
        // The whole percents are kept apart from the live values, so that OK compares like with
        // like: a stored 0.254 opens as 25, and leaving 25 alone is no change.
        m_values.m_spacing = m_values.m_savedSpacing = m_initialSpacing = PercentOf(edge);

        // The pictures come from the operation's own brushes; the brush
        // table's entries stay as they are.
        m_glowPicture.Show(*this, m_pOp->viewGlowBrush(), IDC_GLOW_BRUSH);
        m_tubePicture.Show(*this, m_pOp->viewTubeBrush(), IDC_TUBE_BRUSH);

        // Filling the edits sends the same change messages as typing does; the flag makes
        // OnValueChange ignore them, so that opening the panel does not count as an edit.
        m_bFilling = TRUE;
        if (!m_values.Create(this))
            return FailInitialisation();
        UpdateData(FALSE);
        m_bFilling = FALSE;
        m_bDirty = 0;
        return TRUE;
    } catch (const CUserException &) {
        return FailInitialisation();
    }
}

// Either edit's message has both fields read again. The panel becomes dirty only when a resulting
// number differs from the last one, so text that comes out as the same value changes nothing.
void CNeonOptionsPanel::OnValueChange()
{
    if (m_bFilling || !m_values.m_opacitySlider.IsWindow() || !m_values.m_spacingSlider.IsWindow())
        return;
    const int32_t opacity = m_values.m_opacity;
    const int32_t spacing = m_values.m_spacing;
    m_values.OnOpacityChange();
    m_values.OnSpacingChange();
    if (opacity != m_values.m_opacity || spacing != m_values.m_spacing)
        m_bDirty = 1;
}

void CNeonOptionsPanel::OnSliderDrag(UINT, NMHDR *, LRESULT *pResult)
{
    *pResult = 0;
    m_values.ReadSliders();
    // A drag counts as a touch even when it ends where it began; ApplyToOperation compares the
    // values later, so this alone causes no render.
    m_bDirty = 1;
}

void CNeonOptionsPanel::PickColors(bool bTube)
{
    PanelCommand([&]() {
        // Set before the picker runs, so a pick that is given up also counts as a touch. OK then
        // takes the writing path, where the comparison with the copies decides about the render.
        m_bDirty = 1;
        CColorSwatch &swatch = bTube ? m_tubeSwatch : m_glowSwatch;
        CColorSwatch &other = bTube ? m_glowSwatch : m_tubeSwatch;
        // The swatch gets the colour of its own part first and the other part's colour second.
        COLOR *picked = swatch.PickColor(bTube ? m_pTubeColor : m_pGlowColor, bTube ? m_pGlowColor : m_pTubeColor);
        COLOR *partner = swatch.GetPartnerColor();
        if (picked == nullptr)
            return;
        (bTube ? m_pTubeColor : m_pGlowColor) = picked;
        // Without a partner colour the other part keeps the colour it has.
        if (partner != nullptr) {
            (bTube ? m_pGlowColor : m_pTubeColor) = partner;
            other.SetColor(partner);
        }
        // Both parts are written whichever swatch was used, as the partner may have changed too.
        // TRUE addresses the tube, FALSE the glow.
        m_pOp->setPaneColor(m_pTubeColor, TRUE);
        m_pOp->setPaneColor(m_pGlowColor, FALSE);
        CheckPanelError();
        // The operation holds its own colours: the swatches show those.
        m_pTubeColor = m_pOp->viewTubeColor() != nullptr ? m_pOp->viewTubeColor() : m_pTubeColor;
        m_pGlowColor = m_pOp->viewGlowColor() != nullptr ? m_pOp->viewGlowColor() : m_pGlowColor;
    });
}

void CNeonOptionsPanel::ColorPicked(COLOR *pTube, COLOR *pGlow)
{
    if (pTube != nullptr)
        m_tubeSwatch.SetColor(pTube);
    if (pGlow != nullptr)
        m_glowSwatch.SetColor(pGlow);
}

void CNeonOptionsPanel::OnTubeColor() { PickColors(true); }
void CNeonOptionsPanel::OnGlowColor() { PickColors(false); }

void CNeonOptionsPanel::ChooseBrush(int nTarget)
{
    PanelCommand([&]() {
        // Must come before RunBrushChange: SetBrushIndex and SetBrushAlphas file what they are
        // given by this target.
        m_brushTarget = nTarget;
        const bool tube = nTarget == TARGET_TUBE;
        CBrushPicture &picture = tube ? m_tubePicture : m_glowPicture;
        BRUSH *current = tube ? m_pOp->viewTubeBrush() : m_pOp->viewGlowBrush();
        if (!picture.RunBrushChange(*this, current, tube ? IDC_TUBE_BRUSH : IDC_GLOW_BRUSH))
            return;
        const BRUSH_PICK &pick = tube ? m_tubePick : m_glowPick;
        // Zero means that no table entry was chosen, and the operation keeps its brush.
        if (!pick.chosen)
            return;
        m_bDirty = 1;
        // The operation makes its own copy of the table's entry.
        if (tube)
            m_pOp->setTubeBrush(pick.index[0], pick.index[1], pick.index[2]);
        else
            m_pOp->setGlowBrush(pick.index[0], pick.index[1], pick.index[2]);
        CheckPanelError();
    });
}

void CNeonOptionsPanel::OnTubeBrush() { ChooseBrush(TARGET_TUBE); }
void CNeonOptionsPanel::OnGlowBrush() { ChooseBrush(TARGET_GLOW); }

void CNeonOptionsPanel::OnOK()
{
    // A field out of range keeps the panel open with nothing applied.
    if (!CheckPanelFields({{&m_values.m_opacityEdit, 0, 100}, {&m_values.m_spacingEdit, 0, 100}}))
        return;
    FinishPanelOk(*this, PANEL_END_ORDER::APPLY_THEN_END);
}

void CNeonOptionsPanel::OnCancel() { FinishPanelCancel(*this, PANEL_END_ORDER::APPLY_THEN_END); }

// Works in three steps: the colours, the table brushes named by the opening selectors, then the
// settings of the copied brushes over those. The last step must follow the second, which would
// otherwise overwrite it. A null saved colour leaves that part's colour alone.
void CNeonOptionsPanel::Revert(BRED_OP *pSaved, COLOR *pTube, COLOR *pGlow)
{
    if (pTube != nullptr)
        m_pOp->setPaneColor(pTube, TRUE);
    if (pGlow != nullptr)
        m_pOp->setPaneColor(pGlow, FALSE);
    CheckPanelError();
    auto *saved = dynamic_cast<NEON_BRUSH_OP *>(pSaved);
    const uint8_t *glow = m_openingSelectors + NEON_GLOW_SELECTOR;
    const uint8_t *tube = m_openingSelectors + NEON_TUBE_SELECTOR;
    m_pOp->setGlowBrush(glow[0], glow[1], glow[2]);
    m_pOp->setTubeBrush(tube[0], tube[1], tube[2]);
    CheckPanelError();
    // A brush installed again from the table has the table's spacing and
    // fade: the stroke's own brushes, kept in the copy, go back over them.
    if (saved != nullptr) {
        if (BRUSH *from = saved->viewGlowBrush(), *to = m_pOp->viewGlowBrush(); from != nullptr && to != nullptr)
            from->copyTo(to);
        if (BRUSH *from = saved->viewTubeBrush(), *to = m_pOp->viewTubeBrush(); from != nullptr && to != nullptr)
            from->copyTo(to);
        CheckPanelError();
    }
}

void CNeonOptionsPanel::ApplyToOperation(BOOL bApply)
{
    // Moving the copies into locals frees them on every way out, also when CheckPanelError throws
    // halfway.
    std::unique_ptr<BRED_OP> saved = std::move(m_pSaved);
    std::unique_ptr<COLOR> savedTube = std::move(m_pSavedTubeColor);
    std::unique_ptr<COLOR> savedGlow = std::move(m_pSavedGlowColor);
    if (m_pOp == nullptr)
        return;
    // An OK with nothing touched takes the same path as Cancel and asks for no render.
    if (!bApply || !m_bDirty) {
        Revert(saved.get(), savedTube.get(), savedGlow.get());
        return;
    }
    const int32_t opacity = std::clamp<int32_t>(m_values.m_opacity, 0, 100);
    const int32_t spacing = std::clamp<int32_t>(m_values.m_spacing, 0, 100);
    // Opacity goes in as a fraction and spacing as its complement to 100: 40 and 25 on the panel
    // become 0.4 and 75.
    m_pOp->setOpacityAndFrequency(float(opacity) * 0.01f, 100 - spacing);
    CheckPanelError();
    const bool equivalent = saved != nullptr && m_pOp->isEquivalent(saved.get());
    CheckPanelError();
    // One difference is enough for a render. A missing copy of the operation leaves equivalent
    // false and so counts as a difference.
    if (!equivalent || opacity != m_initialOpacity || spacing != m_initialSpacing ||
        !neonSameColor(savedTube.get(), m_pOp->viewTubeColor()) ||
        !neonSameColor(savedGlow.get(), m_pOp->viewGlowColor()))
        RequestRerender(m_pOp, m_editContext);
}
