// The Lens Setup dialog: its initialisation order, the enabling tables of
// the spread's type and the shadow's switches, the edits kept in step with
// their spins, the angle dial, the drop-shadow wheel and the opacity
// slider, and OK's range checks in the order the user reads the edits.
#include "app/lens_dialogs/lens_setup_dialog.h"

#include "app/lens_dialogs/drop_shadow_dialog.h"

#include "app/afx/afx_dc.h"
#include "app/afx/afx_image.h"
#include "app/afx/afx_mouse.h"
#include "app/controls/message_dialog.h"
#include "pixels/color.h"
#include "resources/string_table.h"

#include <algorithm>
#include <cmath>
#include <string>

// Edits one lens's look in the dialog's own fields, which are filled before it opens and read
// after OK. Opening writes the fields into the controls, then puts custom edits, spins, a dial, a
// wheel and a slider over the template's items; the order matters because later steps use values
// settled by earlier ones. From then on an edit's change handler stores its field and moves the
// dial, wheel or slider tied to it, while a dragged wheel goes the other way through a spin, with
// an echo flag stopping the round trip. The preview button runs a second modal dialog that starts
// from the wheel's state and hands its result back. OK checks the ranges first and re-reads
// several controls only once the dialog has really ended.
IMPLEMENT_DYNAMIC(CShadowPreviewButton, CStatic)
IMPLEMENT_DYNAMIC(CLensSetupDialog, CDialog)

namespace {

constexpr UINT SHADOW_PREVIEW_BITMAP = 6241;
// The position in this list is the value kept in m_spreadType, and OnSpreadType compares against
// the bare numbers 0 to 6. Inserting or reordering a name means changing those comparisons as
// well.
const char *const SPREAD_TYPES[] = {"Uniform",     "Linear", "Circular",      "Elliptical",
                                    "Rectangular", "Square", "Contour Fitted"};

// A 0..1 component as 0..255, truncated; a component outside (a colour
// from elsewhere) is held to the range first.
int lensComponent(float value)
{
    // Written as a negated comparison so that a NaN, for which every comparison is false, also
    // ends up as 0 and never reaches the conversion to int.
    if (!(value > 0.0f))
        return 0;
    // Truncation, not rounding: 0.5 gives 127.5 and so 127, and only 1.0 or more gives 255.
    return int(std::min(value, 1.0f) * 255.0f);
}

} // namespace

// ---- The preview button

BEGIN_MESSAGE_MAP(CShadowPreviewButton, CStatic)
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

WND_PEER *CShadowPreviewButton::CreatePeer(CWnd *pParent) { return AfxCreateMousePeer(this, pParent); }

// Creates a window of its own with the item's rectangle, style and id, so the dialog can go on
// addressing it by that id. When the item's place cannot be taken, nothing is created and the
// caller gets FALSE.
BOOL CShadowPreviewButton::SubclassItem(CWnd *pParent, UINT nID)
{
    CRect place;
    DWORD style = 0;
    if (!AfxTakeItemPlace(pParent, nID, &place, &style))
        return FALSE;
    return CWnd::Create(nullptr, "", (style | WS_CHILD | WS_VISIBLE) & ~WS_BORDER, place, pParent, nID);
}

// Fills the whole target with opaque grey first, so a missing bitmap still leaves a painted
// button, then copies the picture pixel by pixel into the middle.
void CShadowPreviewButton::OnPaintDC(CDC *pDC)
{
    CDIBSection &target = pDC->Target();
    for (int i = 0; i < target.Width() * target.Height(); ++i)
        target.Bits()[i] = 0xFFC0C0C0u;
    CBitmap picture;
    if (!picture.LoadBitmap(SHADOW_PREVIEW_BITMAP))
        return;
    const CDIBSection *bits = picture.GetSafeHandle();
    // Both offsets go negative when the picture is larger than the button, and the test in the
    // loop then crops it evenly. A 50 pixel wide picture on a 40 pixel button gives left = -5, so
    // columns 0 to 4 and 45 to 49 are skipped.
    const int left = (target.Width() - bits->Width()) / 2, top = (target.Height() - bits->Height()) / 2;
    for (int y = 0; y < bits->Height(); ++y)
        for (int x = 0; x < bits->Width(); ++x)
            if (left + x >= 0 && top + y >= 0 && left + x < target.Width() && top + y < target.Height())
                target.Bits()[size_t(top + y) * size_t(target.Width()) + size_t(left + x)] =
                    bits->Bits()[size_t(y) * size_t(bits->Width()) + size_t(x)];
}

void CShadowPreviewButton::OnLButtonDown(UINT, CPoint)
{
    // A numeric edit left with a value it had to correct keeps the press.
    if (CWnd *focus = GetFocus(); focus != nullptr && focus->IsKindOf(RUNTIME_CLASS(CTYEdit)) &&
                                   static_cast<CTYEdit *>(focus)->Validate())
        return;
    CWnd *parent = GetParent();
    // The cast below is only valid for a CLensSetupDialog, so under any other parent the button
    // does nothing.
    if (parent == nullptr || !parent->IsKindOf(RUNTIME_CLASS(CLensSetupDialog)))
        return;
    auto *setup = static_cast<CLensSetupDialog *>(parent);
    CDropShadowDialog preview(setup);
    // The preview works on copies of the angle and distance, so ending it with anything but IDOK
    // leaves the setup dialog as it was. The brush is lent by pointer; it belongs to the setup
    // dialog, which outlives this local preview.
    preview.m_wheel.m_nAngle = setup->Wheel().GetAngle();
    preview.m_wheel.m_nDistance = setup->Wheel().GetDistance();
    preview.m_pShadowBrush = &setup->ShadowBrush();
    if (preview.DoModal() == IDOK)
        setup->TakePreviewedShadow(preview.m_wheel.GetAngle(), preview.m_wheel.GetDistance());
}

// ---- The Lens Setup dialog

BEGIN_MESSAGE_MAP(CLensSetupDialog, CDialog)
    ON_BN_CLICKED(IDC_LENS_SPREAD_ON, OnSpreadEnabled)
    ON_BN_CLICKED(IDC_LENS_SHADOW_ON, OnShadowEnabled)
    ON_BN_CLICKED(IDC_LENS_SHADOW_COLOR_ON, OnShadowColorOn)
    ON_BN_CLICKED(IDC_LENS_ANTI_ALIASED, OnAntiAliased)
    ON_CBN_SELCHANGE(IDC_LENS_SPREAD_TYPE, OnSpreadType)
    ON_STN_CLICKED(IDC_LENS_SHADOW_COLOR, OnPickShadowColor)
    ON_BN_CLICKED(IDC_LENS_HIDE_MASK, OnHideMask)
    ON_BN_CLICKED(IDC_LENS_REMOVE_MASK, OnRemoveMask)
    ON_EN_CHANGE(IDC_LENS_START, OnChangeStart)
    ON_EN_CHANGE(IDC_LENS_END, OnChangeEnd)
    ON_EN_CHANGE(IDC_LENS_ANGLE, OnChangeSpreadAngle)
    ON_EN_CHANGE(IDC_LENS_DEPTH, OnChangeDepth)
    ON_EN_CHANGE(IDC_LENS_SHADOW_DISTANCE, OnChangeShadowDistance)
    ON_EN_CHANGE(IDC_LENS_SHADOW_ANGLE, OnChangeShadowAngle)
    ON_EN_CHANGE(IDC_LENS_SHADOW_SOFTNESS, OnChangeSoftness)
    ON_EN_CHANGE(IDC_LENS_SHADOW_OPACITY, OnChangeShadowOpacity)
    ON_EN_CHANGE(IDC_LENS_SOFTEN, OnChangeSoften)
    ON_MESSAGE(WM_SHADOW_WHEEL_ANGLE, OnWheelAngle)
    ON_MESSAGE(WM_SHADOW_WHEEL_DISTANCE, OnWheelDistance)
END_MESSAGE_MAP()

CLensSetupDialog::CLensSetupDialog(CWnd *pParent) : CDialog(IDD_LENS_SETUP, pParent), m_shadowBrush(m_shadowColorRef)
{
    // Only starting values: OnInitDialog calls the wheel's Init with the angle and distance
    // fields. The brush in the initialiser list relies on m_shadowColorRef being declared before
    // m_shadowBrush, so that its default colour is already set when the brush is built.
    m_wheel.m_nAngle = 0;
    m_wheel.m_nDistance = CDropShadowWheel::MAX_DISTANCE;
}

CLensSetupDialog::~CLensSetupDialog() = default;

// Carries the two check boxes and nine numbers between fields and controls in both directions. The
// spread type, the slider and the switches for spread, shadow, shadow colour and anti-aliasing are
// not exchanged here; OnInitDialog and the handlers look after them. The limits are repeated in
// OnInitDialog's tables, the change handlers and OnOK, so a changed range has to be changed in all
// of them.
void CLensSetupDialog::DoDataExchange(CDataExchange *pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Check(pDX, int(IDC_LENS_HIDE_MASK), m_hideMask);
    DDX_Check(pDX, int(IDC_LENS_SHADOW_INSIDE), m_inside);
    DDX_Text(pDX, int(IDC_LENS_START), m_start);
    DDX_Text(pDX, int(IDC_LENS_END), m_end);
    DDX_Text(pDX, int(IDC_LENS_ANGLE), m_spreadAngle);
    DDX_Text(pDX, int(IDC_LENS_DEPTH), m_depth);
    DDX_Text(pDX, int(IDC_LENS_SHADOW_DISTANCE), m_shadowDistance);
    DDX_Text(pDX, int(IDC_LENS_SHADOW_ANGLE), m_shadowAngle);
    DDX_Text(pDX, int(IDC_LENS_SHADOW_SOFTNESS), m_shadowSoftness);
    DDX_Text(pDX, int(IDC_LENS_SHADOW_OPACITY), m_shadowOpacity);
    DDX_Text(pDX, int(IDC_LENS_SOFTEN), m_soften);
    DDV_MinMaxInt(pDX, m_start, 0, 100);
    DDV_MinMaxInt(pDX, m_end, 0, 100);
    DDV_MinMaxInt(pDX, m_spreadAngle, -180, 180);
    DDV_MinMaxInt(pDX, m_depth, 0, 100);
    DDV_MinMaxInt(pDX, m_shadowDistance, 0, 250);
    DDV_MinMaxInt(pDX, m_shadowAngle, -180, 180);
    DDV_MinMaxInt(pDX, m_shadowSoftness, 0, 255);
    DDV_MinMaxInt(pDX, m_shadowOpacity, 0, 100);
    DDV_MinMaxInt(pDX, m_soften, 0, 255);
}

BOOL CLensSetupDialog::OnInitDialog()
{
    // With the flags at 0 the four echoing handlers return at once, so text written during the
    // set-up cannot reach a dial, wheel or slider that does not exist yet.
    m_echoSpreadAngle = m_echoDistance = m_echoShadowAngle = m_echoOpacity = 0;
    // The names go in only when the list is empty, so a list that already has entries does not get
    // them twice.
    if (auto *list = static_cast<CComboBox *>(GetDlgItem(int(IDC_LENS_SPREAD_TYPE)));
        list != nullptr && list->GetCount() == 0)
        for (const char *type : SPREAD_TYPES)
            list->AddString(type);
    CDialog::OnInitDialog();
    struct EDIT_RANGE {
        CIntEdit *edit;
        UINT id;
        int32_t low, high;
        BOOL signedValue;
    };
    const EDIT_RANGE edits[] = {
        {&m_startEdit, IDC_LENS_START, 0, 100, FALSE},
        {&m_endEdit, IDC_LENS_END, 0, 100, FALSE},
        {&m_spreadAngleEdit, IDC_LENS_ANGLE, -180, 180, TRUE},
        {&m_depthEdit, IDC_LENS_DEPTH, 0, 100, FALSE},
        {&m_distanceEdit, IDC_LENS_SHADOW_DISTANCE, 0, 250, FALSE},
        {&m_shadowAngleEdit, IDC_LENS_SHADOW_ANGLE, -180, 180, TRUE},
        {&m_softnessEdit, IDC_LENS_SHADOW_SOFTNESS, 0, 255, FALSE},
        {&m_opacityEdit, IDC_LENS_SHADOW_OPACITY, 0, 100, FALSE},
        {&m_softenEdit, IDC_LENS_SOFTEN, 0, 255, FALSE},
    };
    for (const EDIT_RANGE &e : edits)
        if (!e.edit->SubclassItem(e.id, this, e.low, e.high, e.signedValue, FALSE))
            return FALSE;
    if (!m_wheel.SubclassItem(this, IDC_LENS_SHADOW_WHEEL))
        return FALSE;
    // The wheel keeps using the brush through this pointer, so m_shadowBrush must stay the same
    // object; SetShadowColorRef assigns to it in place for that reason. Init also has to come
    // before the spin table below, which reads the angle and distance back from the wheel.
    m_wheel.Init(m_shadowAngle, m_shadowDistance, &m_shadowBrush);
    if (!m_swatch.SubclassItem(this, IDC_LENS_SHADOW_COLOR, 0, FALSE))
        return FALSE;

    struct SPIN_RANGE {
        CEditSpinButton *spin;
        UINT id, buddy;
        int low, high, position;
    };
    // Settles the rule that the shadow's softness is at least the edge softening before the spin
    // table copies both values. With a softening of 40 and a softness of 10, both spins start at
    // 40.
    m_soften = std::clamp(m_soften, 0, 255);
    m_shadowSoftness = std::max(m_shadowSoftness, m_soften);
    const SPIN_RANGE spins[] = {
        {&m_startSpin, IDC_LENS_START_SPIN, IDC_LENS_START, 0, 100, m_start},
        {&m_endSpin, IDC_LENS_END_SPIN, IDC_LENS_END, 0, 100, m_end},
        {&m_spreadAngleSpin, IDC_LENS_ANGLE_SPIN, IDC_LENS_ANGLE, -180, 180, m_spreadAngle},
        {&m_depthSpin, IDC_LENS_DEPTH_SPIN, IDC_LENS_DEPTH, 0, 100, m_depth},
        {&m_distanceSpin, IDC_LENS_SHADOW_DISTANCE_SPIN, IDC_LENS_SHADOW_DISTANCE, 0, 250, m_wheel.GetDistance()},
        {&m_shadowAngleSpin, IDC_LENS_SHADOW_ANGLE_SPIN, IDC_LENS_SHADOW_ANGLE, -180, 180, m_wheel.GetAngle()},
        {&m_softenSpin, IDC_LENS_SOFTEN_SPIN, IDC_LENS_SOFTEN, 0, 255, m_soften},
        {&m_softnessSpin, IDC_LENS_SHADOW_SOFTNESS_SPIN, IDC_LENS_SHADOW_SOFTNESS, 0, 255, m_shadowSoftness},
    };
    for (const SPIN_RANGE &s : spins) {
        if (!s.spin->SubclassItem(s.id, this))
            return FALSE;
        // The buddy and the range are set before the position, so the position is taken against
        // the spin's real limits and has an edit to go to.
        s.spin->m_nBuddyId = int32_t(s.buddy);
        s.spin->SetRange32(s.low, s.high);
        s.spin->SetPos(s.position);
    }

    if (auto *list = static_cast<CComboBox *>(GetDlgItem(int(IDC_LENS_SPREAD_TYPE))); list != nullptr)
        list->SetCurSel(m_spreadType);
    // The switches stay off while the slider, dial and preview button are being created; the
    // stored states go in further down, when the controls their handlers touch exist.
    CheckDlgButton(int(IDC_LENS_SPREAD_ON), BST_UNCHECKED);
    CheckDlgButton(int(IDC_LENS_SHADOW_ON), BST_UNCHECKED);
    CheckDlgButton(int(IDC_LENS_SHADOW_COLOR_ON), BST_UNCHECKED);

    if (!m_opacitySlider.CreateFromItem(IDC_LENS_OPACITY_SLIDER, this, 100, 0, m_shadowOpacity))
        return FALSE;
    // Slider and edit are tied in both directions: the slider knows the edit by its id, the edit
    // knows the slider by pointer.
    m_opacitySlider.SetBuddyEdit(IDC_LENS_SHADOW_OPACITY, m_shadowOpacity);
    m_opacityEdit.m_pBuddy = &m_opacitySlider;
    m_opacitySlider.SetPos(m_shadowOpacity);

    if (!m_dial.SubclassItem(this, IDC_LENS_SPREAD_DIAL))
        return FALSE;
    m_dial.m_editId = int(IDC_LENS_ANGLE);
    m_dial.m_sectorStyle = 1;
    m_dial.SetAngle(float(m_spreadAngle));
    if (!m_previewButton.SubclassItem(this, IDC_LENS_SHADOW_PREVIEW))
        return FALSE;
    // The result is not tested, so unlike the controls above, a mask preview that cannot be
    // created does not end the initialisation.
    m_maskPreview.SubclassItem(this, IDC_LENS_MASK_PREVIEW, nullptr, FALSE, FALSE, nullptr);

    // Setting a check box from code sends no click, so the handlers are called by hand below. They
    // read the box back into the field, so each box must be set first; the other way round, a
    // stored TRUE would be overwritten with FALSE.
    CheckDlgButton(int(IDC_LENS_SPREAD_ON), m_spreadEnabled ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(int(IDC_LENS_SHADOW_ON), m_shadowEnabled ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(int(IDC_LENS_SHADOW_COLOR_ON), m_shadowColorOn ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(int(IDC_LENS_ANTI_ALIASED), m_antiAliased ? BST_CHECKED : BST_UNCHECKED);
    OnSpreadEnabled();
    OnShadowColorOn();
    OnAntiAliased();
    OnSpreadType();
    CheckDlgButton(int(IDC_LENS_HIDE_MASK), m_hideMask ? BST_CHECKED : BST_UNCHECKED);
    // Whatever the setting-up above wrote into the four echoing edits was
    // the dialog's own: from here on a change is the user's.
    m_echoSpreadAngle = m_echoDistance = m_echoShadowAngle = m_echoOpacity = 1;
    return TRUE;
}

// Ids with no item in the dialog are passed over, so a template may leave some of them out.
void CLensSetupDialog::EnableItems(std::initializer_list<UINT> ids, BOOL bEnable)
{
    for (UINT id : ids)
        if (CWnd *item = GetDlgItem(int(id)); item != nullptr)
            item->EnableWindow(bEnable);
}

// Sets the colours and the enabled state together. For a greyed dial both arguments are
// LENS_DIAL_GREY, which makes face, outline, sector and sector pen one colour, so the sector
// disappears into the face. Does nothing until the dial has its window.
void CLensSetupDialog::PaintDial(COLORREF outline, COLORREF sector, BOOL bEnable)
{
    if (!m_dial.IsWindow())
        return;
    m_dial.m_outlineColor = outline;
    m_dial.m_faceColor = outline;
    m_dial.m_sectorPenColor = LENS_DIAL_GREY;
    m_dial.m_sectorColor = sector;
    m_dial.EnableWindow(bEnable);
    m_dial.Invalidate(FALSE);
}

void CLensSetupDialog::OnSpreadEnabled()
{
    m_spreadEnabled = IsDlgButtonChecked(int(IDC_LENS_SPREAD_ON)) == BST_CHECKED ? TRUE : FALSE;
    EnableItems({IDC_LENS_START, IDC_LENS_START_SPIN, IDC_LENS_START_LABEL, IDC_LENS_START_UNIT, IDC_LENS_END,
                 IDC_LENS_END_SPIN, IDC_LENS_END_LABEL, IDC_LENS_END_UNIT, IDC_LENS_ANGLE, IDC_LENS_ANGLE_SPIN,
                 IDC_LENS_ANGLE_LABEL, IDC_LENS_DEPTH, IDC_LENS_DEPTH_SPIN, IDC_LENS_DEPTH_LABEL, IDC_LENS_DEPTH_UNIT,
                 IDC_LENS_SPREAD_TYPE, IDC_LENS_SPREAD_DIAL},
                m_spreadEnabled);
    // Switching the spread on first enables the whole group and then lets OnSpreadType narrow it,
    // so the order matters. For Circular the angle and depth rows are enabled here and disabled
    // again a moment later.
    if (m_spreadEnabled)
        PaintDial(LENS_DIAL_FACE, LENS_DIAL_SECTOR, TRUE);
    else
        PaintDial(LENS_DIAL_GREY, LENS_DIAL_GREY, FALSE);
    if (m_spreadEnabled)
        OnSpreadType();
}

// Returns while the spread is off, so the rows OnSpreadEnabled has just greyed are not revived and
// m_spreadType keeps its value. With nothing selected the rows stay as they are and m_spreadType
// becomes -1.
void CLensSetupDialog::OnSpreadType()
{
    if (IsDlgButtonChecked(int(IDC_LENS_SPREAD_ON)) != BST_CHECKED)
        return;
    auto *list = static_cast<CComboBox *>(GetDlgItem(int(IDC_LENS_SPREAD_TYPE)));
    const int selection = list != nullptr ? list->GetCurSel() : -1;
    if (selection >= 0) {
        // Uniform: one opacity; Linear, Elliptical, Rectangular, Square run
        // along an angle; Circular needs neither; Contour Fitted a depth.
        const bool angled = selection == 1 || selection == 3 || selection == 4 || selection == 5;
        const bool depth = selection == 6;
        const bool end = selection != 0;
        if (angled)
            PaintDial(LENS_DIAL_FACE, LENS_DIAL_SECTOR, TRUE);
        else
            PaintDial(LENS_DIAL_GREY, LENS_DIAL_GREY, FALSE);
        EnableItems({IDC_LENS_ANGLE, IDC_LENS_ANGLE_SPIN, IDC_LENS_ANGLE_LABEL}, angled);
        EnableItems({IDC_LENS_DEPTH, IDC_LENS_DEPTH_SPIN, IDC_LENS_DEPTH_LABEL, IDC_LENS_DEPTH_UNIT}, depth);
        EnableItems({IDC_LENS_END, IDC_LENS_END_SPIN, IDC_LENS_END_LABEL}, end);
        // Uniform has a single opacity, so the start edit doubles as that value and only its label
        // changes.
        const std::string label =
            std::string(loadString(selection == 0 ? STRING_SPREAD_OPACITY : STRING_SPREAD_START)) + ": ";
        SetDlgItemText(int(IDC_LENS_START_LABEL), label.c_str());
    }
    m_spreadType = selection;
}

void CLensSetupDialog::OnShadowEnabled()
{
    m_shadowEnabled = IsDlgButtonChecked(int(IDC_LENS_SHADOW_ON)) == BST_CHECKED ? TRUE : FALSE;
    EnableItems({IDC_LENS_SHADOW_DISTANCE, IDC_LENS_SHADOW_ANGLE, IDC_LENS_SHADOW_OPACITY, IDC_LENS_SHADOW_SOFTNESS,
                 IDC_LENS_SHADOW_DISTANCE_SPIN, IDC_LENS_SHADOW_ANGLE_SPIN, IDC_LENS_SHADOW_SOFTNESS_SPIN,
                 IDC_LENS_SHADOW_COLOR_ON, IDC_LENS_SHADOW_WHEEL, IDC_LENS_SHADOW_PREVIEW, IDC_LENS_OPACITY_LABEL,
                 IDC_LENS_OPACITY_UNIT, IDC_LENS_SHADOW_INSIDE},
                m_shadowEnabled);
    // The slider is switched through its own Enable, not through EnableItems, and only once it has
    // a window.
    if (m_opacitySlider.IsWindow())
        m_opacitySlider.Enable(m_shadowEnabled);
    // The colour is live only when both the shadow and its colour switch are on. m_shadowColorOn
    // is not touched, so turning the shadow off and on again brings the colour back.
    UpdateShadowColor(m_shadowEnabled && IsDlgButtonChecked(int(IDC_LENS_SHADOW_COLOR_ON)) == BST_CHECKED);
}

void CLensSetupDialog::OnShadowColorOn()
{
    m_shadowColorOn = IsDlgButtonChecked(int(IDC_LENS_SHADOW_COLOR_ON)) == BST_CHECKED ? TRUE : FALSE;
    UpdateShadowColor(m_shadowColorOn);
}

// Each component goes through lensComponent, so a colour of 1.0, 0.5, 0.0 becomes RGB(255, 127,
// 0).
COLORREF CLensSetupDialog::ColorRefOf(COLOR *pColor)
{
    if (pColor == nullptr)
        return RGB(0, 0, 0);
    float red = 0.0f, green = 0.0f, blue = 0.0f;
    pColor->viewRGB(&red, &green, &blue);
    return RGB(lensComponent(red), lensComponent(green), lensComponent(blue));
}

// Keeps the stored colour and the brush equal; the two should not be set apart. It repaints
// nothing, so the callers invalidate the wheel themselves.
void CLensSetupDialog::SetShadowColorRef(COLORREF color)
{
    m_shadowColorRef = color;
    // The wheel borrows this very brush: recreated in place, it draws with
    // the new colour at once.
    m_shadowBrush = CBrush(color);
}

// With the colour off the shadow is drawn black and m_shadowColorRef holds black too, but the
// COLOR in m_shadowColor is left alone, so switching on again shows the old colour.
void CLensSetupDialog::UpdateShadowColor(BOOL bOn)
{
    if (m_swatch.IsWindow()) {
        m_swatch.EnableSwatch(bOn);
        if (bOn)
            m_swatch.SetColor(m_shadowColor);
    }
    SetShadowColorRef(bOn ? ColorRefOf(m_shadowColor) : RGB(0, 0, 0));
    if (m_wheel.IsWindow())
        m_wheel.Invalidate(FALSE);
}

void CLensSetupDialog::OnPickShadowColor()
{
    // A greyed swatch keeps its colour and picks nothing.
    if (!m_swatch.IsWindow() || IsDlgButtonChecked(int(IDC_LENS_SHADOW_COLOR_ON)) != BST_CHECKED)
        return;
    // Null means no colour was picked, and then the swatch, the brush and the lens's colour all
    // stay as they were.
    COLOR *picked = m_swatch.PickColor(m_shadowColor, nullptr);
    if (picked == nullptr)
        return;
    // The pick is written straight into the COLOR the subclass supplied, not held back until OK.
    // Without such an object the swatch and brush still show the pick.
    if (m_shadowColor != nullptr)
        m_shadowColor->setColor(picked);
    m_swatch.SetColor(picked);
    SetShadowColorRef(ColorRefOf(picked));
    Invalidate(FALSE);
    if (m_wheel.IsWindow())
        m_wheel.Invalidate(FALSE);
}

void CLensSetupDialog::OnAntiAliased()
{
    m_antiAliased = IsDlgButtonChecked(int(IDC_LENS_ANTI_ALIASED)) == BST_CHECKED ? TRUE : FALSE;
}

void CLensSetupDialog::OnHideMask()
{
    // Flips the field instead of reading the box, so the two must start out equal; OnInitDialog
    // sets the box from the field for this.
    m_hideMask = m_hideMask ? FALSE : TRUE;
    UpdateData(FALSE);
}

void CLensSetupDialog::OnRemoveMask()
{
    CMessageDialog question(STRING_DELETE_MASK, nullptr, this);
    if (question.DoModal() != IDOK)
        return;
    // Only records the wish: the mask itself is not touched here, and whoever reads the fields
    // after OK has to act on the flag. The mask's controls are hidden, so the choice cannot be
    // taken back within this dialog.
    m_removeMask = TRUE;
    for (UINT id : {IDC_LENS_REMOVE_MASK, IDC_LENS_MASK_PREVIEW, IDC_LENS_HIDE_MASK})
        if (CWnd *item = GetDlgItem(int(id)); item != nullptr)
            item->ShowWindow(SW_HIDE);
}

void CLensSetupDialog::OnChangeStart()
{
    // A change can arrive while the base class fills the controls, before m_startEdit has taken
    // over its item; the window test drops it. The other plain edit handlers test for the same
    // reason.
    if (m_startEdit.IsWindow())
        m_startEdit.GetClampedValue(0, 100, m_start, FALSE, nullptr);
}

void CLensSetupDialog::OnChangeEnd()
{
    if (m_endEdit.IsWindow())
        m_endEdit.GetClampedValue(0, 100, m_end, FALSE, nullptr);
}

void CLensSetupDialog::OnChangeSpreadAngle()
{
    // In this class the flag is down only during OnInitDialog. Afterwards each change of the edit,
    // typed or made by its spin, turns the dial.
    if (!m_echoSpreadAngle || !m_spreadAngleEdit.IsWindow())
        return;
    // The other fields are kept by their own edits' handlers: reading every
    // control here would check edits the user is still typing in.
    m_spreadAngleEdit.GetClampedValue(-180, 180, m_spreadAngle, FALSE, nullptr);
    m_dial.SetAngle(float(m_spreadAngle));
}

void CLensSetupDialog::OnChangeDepth()
{
    if (m_depthEdit.IsWindow())
        m_depthEdit.GetClampedValue(0, 100, m_depth, FALSE, nullptr);
}

void CLensSetupDialog::OnChangeShadowDistance()
{
    // The flag is also down while OnWheelDistance moves the spin, so a distance that came from the
    // wheel is not sent back to it.
    if (!m_echoDistance || !m_distanceEdit.IsWindow())
        return;
    m_distanceEdit.GetClampedValue(0, 250, m_shadowDistance, FALSE, nullptr);
    m_wheel.SetDistance(std::min(m_shadowDistance, 250));
}

void CLensSetupDialog::OnChangeShadowAngle()
{
    if (!m_echoShadowAngle || !m_shadowAngleEdit.IsWindow())
        return;
    m_shadowAngleEdit.GetClampedValue(-180, 180, m_shadowAngle, FALSE, nullptr);
    m_wheel.SetAngle(m_shadowAngle);
}

void CLensSetupDialog::OnChangeSoftness()
{
    if (m_softnessEdit.IsWindow())
        m_softnessEdit.GetClampedValue(0, 255, m_shadowSoftness, FALSE, nullptr);
}

void CLensSetupDialog::OnChangeShadowOpacity()
{
    if (!m_echoOpacity || !m_opacityEdit.IsWindow())
        return;
    // The slider is passed along as the edit's partner, where the angle and distance handlers call
    // their dial or wheel themselves; null stands in until the slider has a window.
    m_opacityEdit.GetClampedValue(0, 100, m_shadowOpacity, FALSE, m_opacitySlider.IsWindow() ? &m_opacitySlider : nullptr);
}

void CLensSetupDialog::OnChangeSoften()
{
    if (!m_softenEdit.IsWindow())
        return;
    const BOOL corrected = m_softenEdit.GetClampedValue(0, 255, m_soften, FALSE, nullptr);
    // The shadow's softness never stays below the edge softening.
    if (!corrected && m_softenSpin.IsWindow() && m_softnessSpin.IsWindow() &&
        m_softnessSpin.GetPos32() < m_softenSpin.GetPos32())
        m_softnessSpin.SetPos(m_softenSpin.GetPos32());
}

// Moving the spin rewrites its edit, whose change handler runs inside SetPos and returns early
// because the flag is 0. That handler then stores nothing, so the caller must set the field
// itself. The flag always ends at 1, not at its earlier value, so a call during OnInitDialog would
// lift the guard too soon.
void CLensSetupDialog::MoveSpinQuietly(CEditSpinButton &spin, int32_t &echo, int value)
{
    echo = 0;
    spin.SetPos(value);
    echo = 1;
}

LRESULT CLensSetupDialog::OnWheelAngle(WPARAM wParam, LPARAM)
{
    // The angle is signed but travels in an unsigned WPARAM; going through intptr_t brings -45
    // back as -45.
    const int angle = int(intptr_t(wParam));
    MoveSpinQuietly(m_shadowAngleSpin, m_echoShadowAngle, angle);
    m_shadowAngle = angle;
    return 0;
}

LRESULT CLensSetupDialog::OnWheelDistance(WPARAM wParam, LPARAM)
{
    const int distance = int(intptr_t(wParam));
    MoveSpinQuietly(m_distanceSpin, m_echoDistance, distance);
    // Stored by hand because the edit's handler, which normally does this, was just kept quiet.
    m_shadowDistance = distance;
    return 0;
}

void CLensSetupDialog::TakePreviewedShadow(int nAngle, int nDistance)
{
    // The spins rewrite the edits, whose change handlers place the wheel.
    m_wheel.m_nAngle = nAngle;
    m_wheel.m_nDistance = nDistance;
    // Plain SetPos, not MoveSpinQuietly: here the change handlers have to run, because they are
    // what stores m_shadowAngle and m_shadowDistance.
    m_shadowAngleSpin.SetPos(nAngle);
    m_distanceSpin.SetPos(nDistance);
    m_wheel.SetDistance(nDistance);
    Invalidate(FALSE);
}

void CLensSetupDialog::OnOK()
{
    // Set ahead of the checks and taken back on both ways out that leave the dialog open, so it
    // stays TRUE only when the dialog has ended through OK.
    m_accepted = TRUE;
    // The first edit out of its range, in reading order, says so and
    // keeps the dialog open; the shadow's softness may not go below the
    // edge softening.
    int32_t value = 0;
    // Each check returns true for a bad value, and || stops at the first one, so the user gets one
    // message at a time. The softening is checked before the softness because it supplies the
    // lower limit: with a softening of 30, a softness of 20 is refused. The number read into value
    // is not used.
    const bool failed = m_startEdit.CheckValue(0, 100, value, TRUE, nullptr) ||
                        m_endEdit.CheckValue(0, 100, value, TRUE, nullptr) ||
                        m_spreadAngleEdit.CheckRange(-180, 180, &value, TRUE, nullptr) ||
                        m_depthEdit.CheckValue(0, 100, value, TRUE, nullptr) ||
                        m_distanceEdit.CheckValue(0, 250, value, TRUE, nullptr) ||
                        m_shadowAngleEdit.CheckRange(-180, 180, &value, TRUE, nullptr) ||
                        m_softenEdit.CheckValue(0, 255, value, TRUE, nullptr) ||
                        m_softnessEdit.CheckValue(std::clamp(m_softenEdit.GetValue(), 0, 255), 255, value, TRUE,
                                                  nullptr) ||
                        m_opacityEdit.CheckValue(0, 100, value, TRUE, &m_opacitySlider);
    if (failed) {
        m_accepted = FALSE;
        return;
    }
    CDialog::OnOK();
    // The base class can refuse to close, for instance when its own data exchange fails. The
    // fields are then not re-read and the dialog counts as not accepted.
    if (!m_bEnded) {
        m_accepted = FALSE;
        return;
    }
    // A spin that reports an error leaves the field with the value it already had.
    const auto spinValue = [](const CEditSpinButton &spin, int fallback) {
        BOOL error = FALSE;
        const int pos = spin.GetPos32(&error);
        return error ? fallback : pos;
    };
    // Only these six values are read again, the opacity from the slider. The spread angle, shadow
    // distance and shadow angle are taken as their handlers left them.
    m_start = spinValue(m_startSpin, m_start);
    m_end = spinValue(m_endSpin, m_end);
    m_depth = spinValue(m_depthSpin, m_depth);
    m_shadowOpacity = m_opacitySlider.GetPos();
    m_soften = spinValue(m_softenSpin, m_soften);
    m_shadowSoftness = spinValue(m_softnessSpin, m_shadowSoftness);
}
