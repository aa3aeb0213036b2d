/*
 * Edits one recorded eraser stroke, partly live and partly at the end. OnInitDialog notes the
 * stroke's flags, a copy of it and whether the picture has its backdrop, then calls
 * OnChooseTarget, which changes the first and may change the last. Each later target choice takes
 * the same path through WriteTarget into the stroke and picture, while brush, opacity and spacing
 * wait for ApplyToOperation. m_textTarget is the value written and m_pictureTarget mirrors it.
 * m_backdropPending makes UpdateFromPicture stand aside until the target returns to Original or
 * the panel ends.
 */
#include "app/panels/options/erase_options_panel.h"

#include "app/afx/afx_image.h"
#include "app/afx/afx_mouse.h"
#include "editor/session.h"
#include "foundation/error_slots.h"
#include "geometry/brushes/brush.h"
#include "paint/erase_op.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"

namespace {

// The selection mode in which the selection holds lenses.
constexpr int32_t ERASE_LENS_SELECTION = 2;
constexpr UINT ERASE_PICTURES[3] = {183, 6180, 6181};
// Runs parallel to ERASE_PICTURES and to m_pictures: entry i of one belongs to entry i of the
// others, so keep the order and length in step.
constexpr UINT ERASE_PICTURE_ITEMS[3] = {CEraseOptionsPanel::IDC_PICTURE_ORIGINAL, CEraseOptionsPanel::IDC_PICTURE_LENS,
                                         CEraseOptionsPanel::IDC_PICTURE_THIRD};

} // namespace

IMPLEMENT_DYNAMIC(CEraseOptionsPanel, CToolOptionsPanel)

BEGIN_MESSAGE_MAP(CEraseOptionsPanel, CToolOptionsPanel)
    ON_BN_CLICKED(CEraseOptionsPanel::IDC_TEXT_ORIGINAL, OnChooseTarget)
    ON_BN_CLICKED(CEraseOptionsPanel::IDC_PICTURE_ORIGINAL, OnChooseTarget)
    ON_BN_CLICKED(CEraseOptionsPanel::IDC_TEXT_LENS, OnChooseTarget)
    ON_BN_CLICKED(CEraseOptionsPanel::IDC_PICTURE_LENS, OnChooseTarget)
    ON_BN_CLICKED(CEraseOptionsPanel::IDC_TEXT_THIRD, OnChooseTarget)
    ON_BN_CLICKED(CEraseOptionsPanel::IDC_PICTURE_THIRD, OnChooseTarget)
    ON_EN_CHANGE(1009, OnOpacityChange)
    ON_EN_CHANGE(1071, OnSpacingChange)
    ON_BN_CLICKED(CEraseOptionsPanel::IDC_BRUSH, OnBrush)
END_MESSAGE_MAP()

CEraseOptionsPanel::CEraseOptionsPanel(int nEdit, CWnd *pParent) : CToolOptionsPanel(IDD, pParent), m_nEdit(nEdit)
{
    // The buttons are only handed the bitmap handles, so the panel owns the bitmaps and must keep
    // them as long as the buttons show them.
    for (auto &picture : m_pictures)
        picture = std::make_unique<CBitmap>();
}

CEraseOptionsPanel::~CEraseOptionsPanel() = default;

BOOL CEraseOptionsPanel::ShowPanel(CWnd *pParent, const CRect *pPlacement)
{
    return CToolOptionsPanel::ShowPanel(pParent, pPlacement);
}

void CEraseOptionsPanel::DoDataExchange(CDataExchange *pDX)
{
    CToolOptionsPanel::DoDataExchange(pDX);
    // DDX_Radio transfers the zero-based position within the group, so the button order must match
    // TARGET. A group with no button checked reads back as -1.
    DDX_Radio(pDX, int(IDC_PICTURE_ORIGINAL), m_pictureTarget);
    DDX_Radio(pDX, int(IDC_TEXT_ORIGINAL), m_textTarget);
    DDX_Text(pDX, 1009, m_values.m_opacity);
    DDX_Text(pDX, 1071, m_values.m_spacing);
}

PICTURE *CEraseOptionsPanel::CurrentPicture()
{
    SESSION *session = SESSION::current();
    PICTURE *picture = nullptr;
    if (session != nullptr)
        session->viewCurrentPicture(&picture);
    return picture;
}

// True also proves that pPicture is not null; UpdateFromPicture relies on this when it uses the
// picture without a test of its own.
bool CEraseOptionsPanel::SelectionHoldsLenses(PICTURE *pPicture)
{
    if (pPicture == nullptr)
        return false;
    SELECTION *selection = nullptr;
    pPicture->viewSelection(&selection);
    return selection != nullptr && selection->viewMode() == ERASE_LENS_SELECTION;
}

void CEraseOptionsPanel::EnableLens(BOOL bEnable)
{
    for (UINT id : {UINT(IDC_PICTURE_LENS), UINT(IDC_TEXT_LENS)})
        if (CWnd *item = GetDlgItem(int(id)); item != nullptr)
            item->EnableWindow(bEnable);
}

BOOL CEraseOptionsPanel::OnInitDialog()
{
    if (!CToolOptionsPanel::OnInitDialog())
        return FALSE;
    // A library error while the panel reads its operation ends it as
    // Cancel (the error has been shown).
    try {
        m_pSaved.reset();
        // One page, the roll-up button out of reach.
        LayOutOnePage(*this, nullptr, 1);
        m_pOp = dynamic_cast<ERASE_OP *>(m_pEditOp);

        for (int i = 0; i < 3; ++i) {
            auto *item = dynamic_cast<CButton *>(GetDlgItem(int(ERASE_PICTURE_ITEMS[i])));
            if (item != nullptr && m_pictures[i]->LoadBitmap(ERASE_PICTURES[i]))
                item->SetBitmap(m_pictures[i]->GetSafeHandle());
        }

        if (m_pOp != nullptr) {
            // The copy has to be taken before OnChooseTarget below writes to the stroke; otherwise
            // OK would compare the stroke with an already altered one.
            m_pSaved.reset(DuplicateForPanel(m_pOp));
            m_values.ReadFrom(m_pOp);
            m_brushPicture.Show(*this, BrushOf(m_pOp));
            m_openingLens = m_pOp->viewLensFlag() ? 1 : 0;
            m_openingThird = m_pOp->viewBackgroundFlag() ? 1 : 0;
        }
        if (!m_values.Create(this))
            return FailInitialisation();
        UpdateData(FALSE);

        PICTURE *picture = CurrentPicture();
        // Read before OnChooseTarget, which may build the backdrop. Read later, a backdrop built
        // by the panel would look like the picture's own and Cancel would leave it behind.
        m_bOpeningBackdrop = picture != nullptr && picture->isEraseBaseBuilt();
        EnableLens(SelectionHoldsLenses(picture));
        m_backdropPending = 0;
        // The background flag outranks the lens flag: with both set the target is 2, with the lens
        // flag alone 1, with neither 0.
        const int target = m_openingThird ? TARGET_THIRD : m_openingLens ? TARGET_LENS : TARGET_ORIGINAL;
        m_pictureTarget = m_textTarget = target;
        UpdateData(FALSE);
        OnChooseTarget();
        return TRUE;
    } catch (const CUserException &) {
        return FailInitialisation();
    }
}

void CEraseOptionsPanel::WriteTarget(PICTURE *pPicture, int nTarget)
{
    if (m_pOp == nullptr)
        return;
    // While the panel is open, any target but Original works as a lens erase, with the background
    // flag off. ApplyToOperation sets the final flags, so a third target gets its background flag
    // back there.
    if (nTarget != TARGET_ORIGINAL) {
        m_pOp->setLensFlag(TRUE);
        if (!pPicture->isEraseBaseBuilt()) {
            pPicture->buildBaseBeneathLens();
            CheckPanelError();
            // A picture that redraws through its region layer builds the
            // backdrop over a while: picture updates wait for it.
            if (pPicture->isEraseBaseBuilt() && pPicture->viewRegionLayer() != nullptr)
                m_backdropPending = 1;
        }
        m_pOp->setBackgroundFlag(FALSE);
    } else {
        m_pOp->setLensFlag(FALSE);
        m_pOp->setBackgroundFlag(FALSE);
        m_backdropPending = 0;
        pPicture->releaseBaseBeneathLens();
        CheckPanelError();
    }
    // Comes after both flags are set, here and in ApplyToOperation, so that the source level is
    // worked out from the new pair.
    m_pOp->syncSourceLevel();
}

void CEraseOptionsPanel::OnChooseTarget()
{
    PanelCommand([&]() {
        // Every radio of both groups lands in this handler, so the old values tell which group was
        // clicked. From 0/0, a click on the Lens picture reads as 1/0 and the text follows to 1; a
        // click on the Lens text reads as 0/1 and the picture follows. When neither or both moved,
        // the text group decides, and a text value of -1 sets the picture target to 2.
        const int picturePrevious = m_pictureTarget;
        const int textPrevious = m_textTarget;
        if (!UpdateData(TRUE))
            return;
        PICTURE *picture = CurrentPicture();
        if (m_pictureTarget != picturePrevious && m_textTarget == textPrevious)
            m_textTarget = m_pictureTarget;
        else
            m_pictureTarget = m_textTarget == TARGET_ORIGINAL || m_textTarget == TARGET_LENS ? m_textTarget : TARGET_THIRD;
        if (picture != nullptr)
            WriteTarget(picture, m_textTarget);
        UpdateData(FALSE);
    });
}

void CEraseOptionsPanel::UpdateFromPicture()
{
    PanelCommand([&]() {
        if (m_backdropPending || !IsWindow())
            return;
        PICTURE *picture = CurrentPicture();
        // With lenses selected, the picture decides the target: Lens if its backdrop is already
        // built, otherwise Original. The controls must be filled before OnChooseTarget, because it
        // reads them back.
        if (SelectionHoldsLenses(picture)) {
            EnableLens(TRUE);
            m_pictureTarget = m_textTarget = picture->isEraseBaseBuilt() ? TARGET_LENS : TARGET_ORIGINAL;
            UpdateData(FALSE);
            OnChooseTarget();
            return;
        }
        if (!UpdateData(TRUE))
            return;
        // Lens is about to be disabled, so a panel set to it falls back to Original, and
        // OnChooseTarget then drops the backdrop. Other targets stay as they are.
        if (m_textTarget == TARGET_LENS) {
            m_pictureTarget = m_textTarget = TARGET_ORIGINAL;
            UpdateData(FALSE);
        }
        EnableLens(FALSE);
        OnChooseTarget();
    });
}

void CEraseOptionsPanel::OnBrush() { m_brushPicture.RunBrushChange(*this, BrushOf(m_pOp)); }

void CEraseOptionsPanel::OnOK()
{
    // A field outside 0..100 keeps the panel open, and nothing further is written to the stroke.
    if (!CheckPanelFields({{&m_values.m_opacityEdit, 0, 100}, {&m_values.m_spacingEdit, 0, 100}}))
        return;
    FinishPanelOk(*this, PANEL_END_ORDER::APPLY_THEN_END);
}

void CEraseOptionsPanel::OnCancel() { FinishPanelCancel(*this, PANEL_END_ORDER::APPLY_THEN_END); }

void CEraseOptionsPanel::ApplyToOperation(BOOL bApply)
{
    // Taking the copy into a local frees it on every way out, Cancel and early returns included.
    std::unique_ptr<BRED_OP> saved = std::move(m_pSaved);
    PICTURE *picture = CurrentPicture();
    if (m_pOp == nullptr || picture == nullptr)
        return;
    if (!bApply) {
        // What the target choice wrote while the panel was open goes back:
        // the stroke's flags, and the backdrop unless the picture had it.
        m_pOp->setLensFlag(m_openingLens);
        m_pOp->setBackgroundFlag(m_openingThird);
        m_pOp->syncSourceLevel();
        m_backdropPending = 0;
        // A backdrop that was there at opening is left to the picture.
        if (!m_bOpeningBackdrop && picture->isEraseBaseBuilt()) {
            picture->releaseBaseBeneathLens();
            CheckPanelError();
        }
        return;
    }
    // The flags exclude each other here: Original gives 0/0, Lens 1/0 and everything else 0/1.
    // That last case includes -1, the reading of a group with no button checked.
    m_pOp->setLensFlag(m_textTarget == TARGET_LENS);
    m_pOp->setBackgroundFlag(m_textTarget != TARGET_ORIGINAL && m_textTarget != TARGET_LENS);
    m_pOp->syncSourceLevel();
    // The backdrop serves only the open panel, so OK releases it even when the target stays Lens.
    picture->releaseBaseBeneathLens();
    m_backdropPending = 0;
    CheckPanelError();
    if (m_brushChosen) {
        m_pOp->setBrush(m_brushIndex[0], m_brushIndex[1], m_brushIndex[2]);
        CheckPanelError();
    }
    m_values.WriteOpacity(m_pOp);
    m_values.WriteSpacing(m_pOp);
    // Must follow all the writes above, since it compares the finished stroke with the opening
    // copy. A target switched to Lens and back to Original therefore counts as no change, while a
    // missing copy counts as one.
    const bool equivalent = saved != nullptr && m_pOp->isEquivalent(saved.get());
    CheckPanelError();
    if (!equivalent || m_values.Changed() || m_brushChosen)
        RequestRerender(m_pOp, m_editContext);
}
