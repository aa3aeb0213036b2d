// The colour behaviour of the fills lives in the paint record; the dialog
// keeps the user's Combine choice (Replace) apart from the code it stores
// (3 when Replace covers only some channels), so that reopening a
// code-3 record shows Replace with its channels ticked.
#include "app/effect_dialogs/fill_dialogs.h"

#include "app/docview/docview_host.h"
#include "app/effect_dialogs/effect_dialog_host.h"
#include "editor/session.h"
#include "foundation/error_slots.h"
#include "paint/bevel_fill_op.h"
#include "paint/border_fill_op.h"
#include "paint/paint_op.h"
#include "picture/picture/picture.h"
#include "pixels/color.h"

#include <cmath>
#include <string>

IMPLEMENT_DYNAMIC(CFillDialog, CEffectDialogBase)
IMPLEMENT_DYNAMIC(CBorderFillDialog, CFillDialog)
IMPLEMENT_DYNAMIC(CBevelDialog, CBorderFillDialog)
IMPLEMENT_DYNAMIC(CAltSourceFillDialog, CFillDialog)

BEGIN_MESSAGE_MAP(CFillDialog, CEffectDialogBase)
    ON_CONTROL_RANGE(BN_CLICKED, IDC_FILL_HUE, IDC_FILL_BRIGHTNESS, OnChannelClicked)
    ON_CBN_SELCHANGE(IDC_FILL_REPLACE_WHAT, OnSelChangeReplaceWhat)
    ON_CBN_SELCHANGE(IDC_FILL_COMBINE, OnSelChangeCombine)
    ON_CBN_SELCHANGE(IDC_FILL_CONDITION, OnSelChangeCondition)
    ON_BN_CLICKED(IDC_FILL_PRESERVE, OnFlagClicked)
    ON_BN_CLICKED(IDC_FILL_HOST_BACKGROUND, OnFlagClicked)
    ON_STN_CLICKED(IDC_FILL_COLOR, OnPickColor)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CBorderFillDialog, CFillDialog)
    ON_BN_CLICKED(IDC_EFFECT_APPLY, OnApplyButton)
    ON_EN_CHANGE(IDC_BORDER_INSIDE, OnChangeInside)
    ON_EN_CHANGE(IDC_BORDER_OUTSIDE, OnChangeOutside)
    ON_EN_CHANGE(IDC_BORDER_OFFSET, OnChangeOffset)
    ON_EN_CHANGE(IDC_BORDER_SOFTEN, OnChangeSoften)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CBevelDialog, CBorderFillDialog)
    ON_BN_CLICKED(IDC_BEVEL_FILL_INSIDE, OnFillInside)
    ON_BN_CLICKED(IDC_BEVEL_USE_COLOR, OnUseColor)
    ON_EN_CHANGE(IDC_BEVEL_ANGLE, OnChangeAngle)
    ON_EN_CHANGE(IDC_BEVEL_HIGHLIGHT, OnChangeHighlight)
    ON_EN_CHANGE(IDC_BEVEL_SHADOW, OnChangeShadow)
    ON_EN_CHANGE(IDC_BEVEL_OPACITY, OnChangeBevelOpacity)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CAltSourceFillDialog, CFillDialog)
    ON_CONTROL_RANGE(BN_CLICKED, IDC_ALT_SOURCE_FIRST, IDC_ALT_SOURCE_LAST, OnAltSource)
END_MESSAGE_MAP()

namespace {

// Hue, saturation and brightness of the presets All to Brightness Only.
const BOOL FILL_PRESETS[4][3] = {{TRUE, TRUE, TRUE}, {TRUE, TRUE, FALSE}, {TRUE, FALSE, FALSE}, {FALSE, FALSE, TRUE}};
// The position in the list is the code stored in the record, so the order must not change.
const char *const FILL_COMBINES[] = {"Replace", "Subtract", "Add"};
// The position is the stored condition code here too.
const char *const FILL_CONDITIONS[] = {"Always", "If Lighter", "If Darker"};

// Upper limit of both widths and the softness; the offset runs from -64 to 64.
constexpr int BORDER_MAX = 64;
// A bevel replaces the border's width limits with these narrower ones through m_insideMax and
// m_outsideMax.
constexpr int BEVEL_INSIDE_MAX = 8;
constexpr int BEVEL_OUTSIDE_MAX = 16;
// From -179 to 180 each whole degree of a turn occurs once; -180 would be the same direction as
// 180.
constexpr int BEVEL_ANGLE_MIN = -179;
constexpr int BEVEL_ANGLE_MAX = 180;

// A stored width as the whole pixels an edit shows, held to the edit's
// range (a wild or damaged value reads as the nearer end).
int wholePixels(float value, int nMin, int nMax)
{
    // Written as a negated comparison so that NaN, which fails any comparison, also ends here and
    // reads as nMin.
    if (!(value >= float(nMin)))
        return nMin;
    // Tested before the conversion, since turning a float too large for int into one is undefined.
    // With the range 0 to 64, 12.9 gives 12 and 1e9 gives 64.
    if (value >= float(nMax))
        return nMax;
    return int(std::trunc(value));
}

// Also turns the -1 of a list without a selection into the first entry when nMin is 0.
int clampTo(int value, int nMin, int nMax) { return value < nMin ? nMin : value > nMax ? nMax : value; }

// The dialog's own colour object, apart from the operation's: a picked colour reaches the
// operation through StoreParameters.
std::unique_ptr<COLOR> newFillColor()
{
    return std::make_unique<RGB_COLOR>(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
}

} // namespace

// A template may lack the item; the call then does nothing, which lets dialogs with different
// templates share the code.
void enableDialogItem(CWnd *dialog, UINT id, BOOL enable)
{
    if (CWnd *item = dialog->GetDlgItem(int(id)); item != nullptr)
        item->EnableWindow(enable);
}

void showDialogItem(CWnd *dialog, UINT id, BOOL show)
{
    if (CWnd *item = dialog->GetDlgItem(int(id)); item != nullptr)
        item->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

// The inverse of FILL_PRESETS. Each flag is reduced to TRUE or FALSE first, because a BOOL may
// hold another nonzero value. Hue and saturation without brightness give 1 (Color Only);
// saturation alone matches no row and gives REPLACE_CUSTOM.
int replaceWhatOf(BOOL bHue, BOOL bSaturation, BOOL bBrightness)
{
    for (int preset = 0; preset < 4; ++preset)
        if (FILL_PRESETS[preset][0] == (bHue ? TRUE : FALSE) && FILL_PRESETS[preset][1] == (bSaturation ? TRUE : FALSE) &&
            FILL_PRESETS[preset][2] == (bBrightness ? TRUE : FALSE))
            return preset;
    return REPLACE_CUSTOM;
}

// Turns the dialog's choices into the record that the constructor of CFillDialog reads back.
FILL_REPLACE_BYTES fillReplaceBytes(int nCombine, int nCondition, int nReplaceWhat, BOOL bHue, BOOL bSaturation,
                                    BOOL bBrightness)
{
    FILL_REPLACE_BYTES bytes;
    // An unconditional Replace of everything keeps the default bytes. Custom with all three
    // channels ticked does not come this way, because the list entry is tested and not the ticks.
    if (nCombine == 0 && nCondition == 0 && nReplaceWhat == REPLACE_ALL)
        return bytes;
    // The same bits the constructor tests: 1 hue, 2 saturation, 4 brightness.
    const uint8_t low = uint8_t((bHue ? 1 : 0) + (bSaturation ? 2 : 0) + (bBrightness ? 4 : 0));
    bytes.plain = 0;
    // The three channel bits are repeated three places higher. Hue Only gives 1 | 8 = 9, Color
    // Only 3 | 24 = 27, all channels 7 | 56 = 63.
    bytes.mask = uint8_t(low | (low << 3));
    // Replace limited to some channels becomes code 3, while Replace of all three stays 0 even
    // under a condition. Hue Only with If Lighter is stored as combine 3, condition 1, mask 9.
    // Subtract and Add keep their own codes whatever the mask holds.
    bytes.combine = uint8_t(nCombine == 0 && low != 7 ? 3 : nCombine);
    bytes.condition = uint8_t(nCondition);
    return bytes;
}

// The entries are added in the order of their codes, so a selection index can be used as the code
// without translation.
void fillBehaviorLists(CWnd *pDialog, UINT nCombine, UINT nCondition, UINT nReplaceWhat)
{
    // Has to live until the lists are filled, because replaceNames holds a pointer into it.
    const std::string custom = std::string(COMBO_ENTRY_MARKER) + "Custom";
    const char *const replaceNames[] = {"All", "Color Only", "Hue Only", "Brightness Only", custom.c_str()};
    // Emptied before filling, so a second call does not double the entries. An item that is
    // missing or is no combo box is passed over.
    const auto fill = [pDialog](UINT id, const char *const *names, size_t count) {
        if (auto *combo = dynamic_cast<CComboBox *>(pDialog->GetDlgItem(int(id))); combo != nullptr) {
            combo->ResetContent();
            for (size_t i = 0; i < count; ++i)
                combo->AddString(names[i]);
        }
    };
    fill(nCombine, FILL_COMBINES, std::size(FILL_COMBINES));
    fill(nCondition, FILL_CONDITIONS, std::size(FILL_CONDITIONS));
    fill(nReplaceWhat, replaceNames, std::size(replaceNames));
}

// ---- Color Fill

CFillDialog::CFillDialog(PAINT_OP *op, CWnd *pParent, BOOL bApplyAllowed, UINT nIDTemplate, BOOL bUseForeground)
    : CEffectDialogBase(op, nIDTemplate, pParent, 0, 0, bApplyAllowed, nullptr, nullptr), m_paintOp(op),
      m_fillColor(newFillColor())
{
    // Preset to a plain Replace, which is what the dialog shows if the call leaves the buffer as
    // it is. The order is plain, combine, condition, channel mask.
    uint8_t bytes[4] = {1, 0, 0, 0};
    op->viewReplaceBytes(bytes);
    // A damaged record reads as the nearest choice the lists have.
    const int condition = clampTo(bytes[2], 0, 2);
    if (bytes[0] != 0) {
        m_combine = m_condition = 0;
    } else if (bytes[1] == 3) {
        // Code 3 has no entry in the Combine list and is shown as Replace. A record of 0, 3, 1, 9
        // opens as Replace, If Lighter, with hue alone ticked, because 9 & 1 is set while 9 & 2
        // and 9 & 4 are not; the list then shows Hue Only.
        m_combine = 0;
        m_condition = condition;
        m_hue = (bytes[3] & 1) != 0;
        m_saturation = (bytes[3] & 2) != 0;
        m_brightness = (bytes[3] & 4) != 0;
        m_replaceWhat = replaceWhatOf(m_hue, m_saturation, m_brightness);
    } else {
        // The mask is not read for the other codes, so the channel flags keep their initial
        // values.
        m_condition = condition;
        m_combine = clampTo(bytes[1], 0, 2);
    }
    // With bUseForeground the operation's own colour is not even looked at; otherwise the
    // session's foreground colour stands in when the operation has none.
    COLOR *color = bUseForeground ? nullptr : op->viewPaintColor();
    if (color == nullptr) {
        if (SESSION *session = SESSION::current(); session != nullptr)
            session->viewForegroundColor(&color);
    }
    if (color != nullptr && !errorPending())
        m_fillColor->setColor(color);
    // Shown here because later steps test errorPending() to learn whether they themselves failed.
    if (errorPending())
        showPendingDocviewError();
}

CFillDialog::~CFillDialog() = default;

COLORREF CFillDialog::GetFillColor() const { return colorRefOf(m_fillColor.get()); }

// m_ready is set last. Until then the handlers that test it return at once, so filling the
// controls cannot be taken for a change by the user.
BOOL CFillDialog::OnInitDialog()
{
    if (!CEffectDialogBase::OnInitDialog())
        return FALSE;
    // A template without this list is accepted; a list that is present but cannot be attached ends
    // the dialog's start.
    if (GetDlgItem(IDC_FILL_REPLACE_WHAT) != nullptr && !m_replaceList.SubclassDlgItem(IDC_FILL_REPLACE_WHAT, this))
        return FALSE;
    fillBehaviorLists(this, IDC_FILL_COMBINE, IDC_FILL_CONDITION, IDC_FILL_REPLACE_WHAT);
    if (m_colorWell.SubclassItem(this, IDC_FILL_COLOR))
        m_colorWell.SetColor(GetFillColor());
    const uint32_t flags = m_paintOp->viewPaintFlags();
    CheckDlgButton(IDC_FILL_PRESERVE, (flags & PAINT_FLAG_PRESERVE_TRANSPARENCY) != 0 ? BST_CHECKED : BST_UNCHECKED);
    // Preserving transparency needs a layer below the one painted on.
    enableDialogItem(this, IDC_FILL_PRESERVE, m_picture != nullptr && m_picture->isInOpLayerMode() ? TRUE : FALSE);
    CheckDlgButton(IDC_FILL_HOST_BACKGROUND, (flags & PAINT_FLAG_HOST_BACKGROUND) != 0 ? BST_CHECKED : BST_UNCHECKED);
    WriteControls();
    EnableReplaceWhat();
    // Puts the opening values, such as the session's foreground colour, into the operation.
    // StoreParameters is called directly because ParametersChanged would also mark the dialog
    // modified.
    StoreParameters();
    m_ready = TRUE;
    return TRUE;
}

// Carries the members to the controls; ReadControls is the way back. Lists the template lacks are
// skipped.
void CFillDialog::WriteControls()
{
    if (auto *combo = dynamic_cast<CComboBox *>(GetDlgItem(IDC_FILL_COMBINE)); combo != nullptr)
        combo->SetCurSel(m_combine);
    if (auto *combo = dynamic_cast<CComboBox *>(GetDlgItem(IDC_FILL_CONDITION)); combo != nullptr)
        combo->SetCurSel(m_condition);
    if (m_replaceList.IsWindow())
        m_replaceList.SetCurSel(m_replaceWhat);
    CheckDlgButton(IDC_FILL_HUE, m_hue ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_FILL_SATURATION, m_saturation ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_FILL_BRIGHTNESS, m_brightness ? BST_CHECKED : BST_UNCHECKED);
}

// Each list index is clamped, so a list with nothing selected reads as its first entry, and a
// missing list leaves its member alone.
void CFillDialog::ReadControls()
{
    if (auto *combo = dynamic_cast<CComboBox *>(GetDlgItem(IDC_FILL_COMBINE)); combo != nullptr)
        m_combine = clampTo(combo->GetCurSel(), 0, 2);
    if (auto *combo = dynamic_cast<CComboBox *>(GetDlgItem(IDC_FILL_CONDITION)); combo != nullptr)
        m_condition = clampTo(combo->GetCurSel(), 0, 2);
    if (m_replaceList.IsWindow())
        m_replaceWhat = clampTo(m_replaceList.GetCurSel(), 0, REPLACE_CUSTOM);
    m_hue = IsDlgButtonChecked(IDC_FILL_HUE) == BST_CHECKED;
    m_saturation = IsDlgButtonChecked(IDC_FILL_SATURATION) == BST_CHECKED;
    m_brightness = IsDlgButtonChecked(IDC_FILL_BRIGHTNESS) == BST_CHECKED;
}

// The channels matter for Replace. Under Subtract and Add they are disabled but keep their values,
// which return when Replace is chosen again.
void CFillDialog::EnableReplaceWhat()
{
    const BOOL replace = m_combine == 0 ? TRUE : FALSE;
    if (m_replaceList.IsWindow())
        m_replaceList.EnableWindow(replace);
    for (UINT id : {IDC_FILL_HUE, IDC_FILL_SATURATION, IDC_FILL_BRIGHTNESS})
        enableDialogItem(this, id, replace);
}

void CFillDialog::OnChannelClicked(UINT nID)
{
    if (!m_ready)
        return;
    // The member is flipped and then written to the box, so the result does not depend on whether
    // the button has already toggled itself. Calling ReadControls first would break this, as a
    // toggled box would be read and flipped back.
    BOOL &flag = nID == IDC_FILL_HUE ? m_hue : nID == IDC_FILL_SATURATION ? m_saturation : m_brightness;
    flag = flag ? FALSE : TRUE;
    // The list follows the ticks: clearing brightness from All gives Color Only, clearing
    // saturation from All gives Custom.
    m_replaceWhat = replaceWhatOf(m_hue, m_saturation, m_brightness);
    WriteControls();
    ParametersChanged();
}

void CFillDialog::OnSelChangeReplaceWhat()
{
    if (!m_ready)
        return;
    ReadControls();
    // FILL_PRESETS has no row for Custom, so this test also guards the index. Choosing Custom
    // leaves the ticks as they are.
    if (m_replaceWhat < REPLACE_CUSTOM) {
        m_hue = FILL_PRESETS[m_replaceWhat][0];
        m_saturation = FILL_PRESETS[m_replaceWhat][1];
        m_brightness = FILL_PRESETS[m_replaceWhat][2];
        WriteControls();
    }
    ParametersChanged();
}

void CFillDialog::OnSelChangeCombine()
{
    if (!m_ready)
        return;
    ReadControls();
    // Comes after ReadControls, since it decides by the new m_combine.
    EnableReplaceWhat();
    ParametersChanged();
}

void CFillDialog::OnSelChangeCondition()
{
    if (!m_ready)
        return;
    ReadControls();
    ParametersChanged();
}

// The two flags have no members of their own; StoreParameters reads their boxes directly.
void CFillDialog::OnFlagClicked()
{
    if (!m_ready)
        return;
    ReadControls();
    ParametersChanged();
}

void CFillDialog::OnPickColor()
{
    uint32_t picked = 0;
    // A cancelled choice leaves colour, swatch and modified state untouched.
    if (!effectDialogHost().pickColor(this, uint32_t(GetFillColor()), &picked))
        return;
    setColorFromRef(m_fillColor.get(), COLORREF(picked));
    // The swatch shows the colour read back from m_fillColor, not the raw pick.
    m_colorWell.SetColor(GetFillColor());
    ParametersChanged();
}

// Writes record, flags and colour into the operation without marking the dialog modified, so it
// can also serve while the dialog opens. A border's widths are not stored here but in StoreBorder.
void CFillDialog::StoreParameters()
{
    const FILL_REPLACE_BYTES bytes =
        fillReplaceBytes(m_combine, m_condition, m_replaceWhat, m_hue, m_saturation, m_brightness);
    m_plain = bytes.plain;
    m_mask = bytes.mask;
    // The order the constructor reads: plain, combine, condition, mask.
    const uint8_t record[4] = {bytes.plain, bytes.combine, bytes.condition, bytes.mask};
    m_paintOp->setReplaceBytes(record);
    // Starts from the current flags, so bits without a box here survive.
    uint32_t flags = m_paintOp->viewPaintFlags();
    const auto follow = [this, &flags](UINT id, uint32_t bit) {
        // Without the box the bit stays as it was; an absent item must not count as unticked.
        if (GetDlgItem(int(id)) == nullptr)
            return;
        flags = IsDlgButtonChecked(int(id)) == BST_CHECKED ? flags | bit : flags & ~bit;
    };
    follow(IDC_FILL_PRESERVE, PAINT_FLAG_PRESERVE_TRANSPARENCY);
    follow(IDC_FILL_HOST_BACKGROUND, PAINT_FLAG_HOST_BACKGROUND);
    m_paintOp->setPaintFlags(flags);
    // Skipped after a failed setter, so the first error is the one shown.
    if (!errorPending())
        m_paintOp->setColor(m_fillColor.get());
    if (errorPending())
        showPendingDocviewError();
}

// The operation is updated before the change is announced. FALSE asks for no preview refresh, as
// the fills pass no preview items to the base.
void CFillDialog::ParametersChanged()
{
    StoreParameters();
    MarkChanged(FALSE);
}

// The base puts back only what every operation shares; a fill's record,
// colour and band go back as they were when the dialog opened.
void CFillDialog::RestoreOperation()
{
    // Nothing is copied without a saved operation, or when the dialog was neither applied nor
    // modified.
    if (m_savedOp == nullptr || (!m_applied && !m_modified))
        return;
    // Copied into the existing object, so pointers to the operation stay valid.
    m_savedOp->_copyTo(m_paintOp);
    if (errorPending())
        showPendingDocviewError();
}

void CFillDialog::OnCancel()
{
    // Must precede the base's Cancel, which may perform a recorded operation again and needs the
    // old settings in place by then.
    RestoreOperation();
    CEffectDialogBase::OnCancel();
}

// ---- Border Fill

CBorderFillDialog::CBorderFillDialog(BORDER_FILL_OP *op, CWnd *pParent, BOOL bApplyAllowed, UINT nIDTemplate,
                                     BOOL bUseForeground)
    : CFillDialog(op, pParent, bApplyAllowed, nIDTemplate, bUseForeground), m_borderOp(op)
{
    // Widths and offset are stored as floats but edited as whole pixels, so a width of 2.5 appears
    // as 2.
    m_inside = wholePixels(op->viewInsideWidth(), 0, BORDER_MAX);
    m_outside = wholePixels(op->viewOutsideWidth(), 0, BORDER_MAX);
    m_offset = wholePixels(op->viewCenterOffset(), -BORDER_MAX, BORDER_MAX);
    m_soften = clampTo(op->viewSoftness(), 0, BORDER_MAX);
    // Read once and handed back unchanged whenever the band is stored.
    m_fillCenter = op->viewPiecesReady();
}

BOOL CBorderFillDialog::OnInitDialog()
{
    // The limits come from the members, which a bevel's constructor has already lowered by the
    // time this runs. The offset, whose range goes below zero, passes TRUE where the others pass
    // FALSE.
    if (!m_insideEdit.SubclassItem(IDC_BORDER_INSIDE, this, 0, m_insideMax, FALSE, FALSE) ||
        !m_outsideEdit.SubclassItem(IDC_BORDER_OUTSIDE, this, 0, m_outsideMax, FALSE, FALSE) ||
        !m_offsetEdit.SubclassItem(IDC_BORDER_OFFSET, this, -BORDER_MAX, BORDER_MAX, TRUE, FALSE) ||
        !m_softenEdit.SubclassItem(IDC_BORDER_SOFTEN, this, 0, BORDER_MAX, FALSE, FALSE))
        return FALSE;
    if (!CFillDialog::OnInitDialog())
        return FALSE;
    // The fill's OnInitDialog has just set this to TRUE. It is cleared again because writing the
    // edits below can raise change notices, and their handlers would read edits not yet filled.
    m_ready = FALSE;
    SetDlgItemInt(IDC_BORDER_INSIDE, UINT(m_inside));
    SetDlgItemInt(IDC_BORDER_OUTSIDE, UINT(m_outside));
    // A negative offset survives the cast, because SetDlgItemInt shows the value as signed by
    // default: -5 wraps to a large UINT and is displayed as -5.
    SetDlgItemInt(IDC_BORDER_OFFSET, UINT(m_offset));
    SetDlgItemInt(IDC_BORDER_SOFTEN, UINT(m_soften));
    TieSpin(m_insideSpin, IDC_BORDER_INSIDE_SPIN, m_insideEdit, 0, m_insideMax, m_inside);
    TieSpin(m_outsideSpin, IDC_BORDER_OUTSIDE_SPIN, m_outsideEdit, 0, m_outsideMax, m_outside);
    TieSpin(m_offsetSpin, IDC_BORDER_OFFSET_SPIN, m_offsetEdit, -BORDER_MAX, BORDER_MAX, m_offset);
    TieSpin(m_softenSpin, IDC_BORDER_SOFTEN_SPIN, m_softenEdit, 0, BORDER_MAX, m_soften);
    StoreParameters();
    m_ready = TRUE;
    return TRUE;
}

// Takes one edit into its member and stores the fill's parameters. The band itself stays in the
// members until StoreBorder runs at Apply or OK.
void CBorderFillDialog::ReadBandEdit(CIntEdit &edit, int nMin, int nMax, int &value, BOOL bKeepModified)
{
    if (!m_ready)
        return;
    ReadIntEdit(edit, nMin, nMax, value, nullptr);
    // Saved before ParametersChanged, which marks the dialog modified. With bKeepModified the old
    // state returns, and StoreBorder or StoreBevel decides later by comparing values.
    const BOOL modified = m_modified;
    ParametersChanged();
    if (bKeepModified)
        m_modified = modified;
}

void CBorderFillDialog::OnChangeInside() { ReadBandEdit(m_insideEdit, 0, m_insideMax, m_inside, TRUE); }
void CBorderFillDialog::OnChangeOutside() { ReadBandEdit(m_outsideEdit, 0, m_outsideMax, m_outside, TRUE); }
void CBorderFillDialog::OnChangeOffset() { ReadBandEdit(m_offsetEdit, -BORDER_MAX, BORDER_MAX, m_offset, TRUE); }
// Softness passes FALSE, so typing in it marks the dialog modified at once, unlike the two widths
// and the offset.
void CBorderFillDialog::OnChangeSoften() { ReadBandEdit(m_softenEdit, 0, BORDER_MAX, m_soften, FALSE); }

// Stops at the first edit whose CheckRange answers nonzero, so one entry is refused at a time;
// accepted values go straight into the members.
BOOL CBorderFillDialog::CheckBandEdits()
{
    struct CHECK {
        CIntEdit *edit;
        int nMin, nMax;
        int *value;
    } checks[] = {{&m_insideEdit, 0, m_insideMax, &m_inside},
                  {&m_offsetEdit, -BORDER_MAX, BORDER_MAX, &m_offset},
                  {&m_outsideEdit, 0, m_outsideMax, &m_outside},
                  {&m_softenEdit, 0, BORDER_MAX, &m_soften}};
    for (const CHECK &check : checks)
        if (check.edit->IsWindow() && check.edit->CheckRange(check.nMin, check.nMax, check.value, TRUE, nullptr))
            return FALSE;
    return TRUE;
}

void CBorderFillDialog::StoreBorder()
{
    // The edges are distances measured after the offset: inside 3, outside 5 and offset 2 give -1
    // and 7.
    const float inner = float(m_offset - m_inside);
    const float outer = float(m_offset + m_outside);
    // Compares the resulting band, not the three entries. Inside 1, outside 7 and offset 0 also
    // give -1 and 7, so they count as no change. The float comparison is exact for whole numbers
    // this small.
    const bool same = m_borderOp->viewInnerDistance() == inner && m_borderOp->viewOuterDistance() == outer &&
                      int(m_borderOp->viewSoftness()) == m_soften && m_borderOp->viewPiecesReady() == m_fillCenter;
    if (same)
        return;
    // Makes up for the edits that left m_modified alone in ReadBandEdit.
    m_modified = TRUE;
    m_borderOp->setBorder(float(m_inside), float(m_outside), float(m_offset), uint16_t(m_soften), m_fillCenter);
    if (errorPending())
        showPendingDocviewError();
}

// The band has to be in the operation before OnApply, which performs it with the settings it then
// holds.
void CBorderFillDialog::ApplyBorder()
{
    StoreBorder();
    OnApply();
}

void CBorderFillDialog::OnApplyButton() { ApplyBorder(); }

void CBorderFillDialog::OnOK()
{
    m_okRefused = FALSE;
    // A refused entry returns before the base's OnOK, so the dialog stays open; m_okRefused tells
    // the caller why.
    if (!CheckBandEdits()) {
        m_okRefused = TRUE;
        return;
    }
    StoreBorder();
    CFillDialog::OnOK();
}

void CBorderFillDialog::OnCancel()
{
    // Runs on each Cancel, changed or not, and before the settings are put back.
    m_borderOp->_noteBorderChanged();
    CFillDialog::OnCancel();
}

// ---- 3D Bevel

CBevelDialog::CBevelDialog(BEVEL_FILL_OP *op, CWnd *pParent, BOOL bApplyAllowed, UINT nIDTemplate,
                           BOOL bUseForeground)
    : CBorderFillDialog(op, pParent, bApplyAllowed, nIDTemplate, bUseForeground), m_bevelOp(op)
{
    // Set in the constructor because the border's OnInitDialog uses them for edits and spin
    // buttons. The border's constructor has clamped to 64, so the widths are narrowed again: a
    // stored 20 inside becomes 8.
    m_insideMax = BEVEL_INSIDE_MAX;
    m_outsideMax = BEVEL_OUTSIDE_MAX;
    m_inside = clampTo(m_inside, 0, BEVEL_INSIDE_MAX);
    m_outside = clampTo(m_outside, 0, BEVEL_OUTSIDE_MAX);
    // Held to the range, not wrapped round: 200 becomes 180, not -160.
    m_lightAngle = clampTo(op->viewLightAngle(), BEVEL_ANGLE_MIN, BEVEL_ANGLE_MAX);
    m_bevelMode = op->viewBevelMode();
    m_shadow = clampTo(op->viewShadowDarkness(), 0, 100);
    m_highlight = clampTo(op->viewHighlightBrightness(), 0, 100);
    m_bevelOpacity = clampTo(op->viewBevelOpacity(), 0, 100);
    // The mode is split into two boxes: none clears both, inside sets both, and the band mode sets
    // just the colour box. ModeFromBoxes joins them again.
    m_fillInside = m_bevelMode == BEVEL_MODE_INSIDE ? TRUE : FALSE;
    m_useColor = m_bevelMode != BEVEL_MODE_NONE ? TRUE : FALSE;
}

BOOL CBevelDialog::OnInitDialog()
{
    if (!m_angleEdit.SubclassItem(IDC_BEVEL_ANGLE, this, BEVEL_ANGLE_MIN, BEVEL_ANGLE_MAX, TRUE, FALSE) ||
        !m_highlightEdit.SubclassItem(IDC_BEVEL_HIGHLIGHT, this, 0, 100, FALSE, FALSE) ||
        !m_shadowEdit.SubclassItem(IDC_BEVEL_SHADOW, this, 0, 100, FALSE, FALSE) ||
        !m_bevelOpacityEdit.SubclassItem(IDC_BEVEL_OPACITY, this, 0, 100, FALSE, FALSE))
        return FALSE;
    if (!CBorderFillDialog::OnInitDialog())
        return FALSE;
    // The border's OnInitDialog ended with TRUE; cleared while the remaining controls are filled.
    m_ready = FALSE;
    SetDlgItemInt(IDC_BEVEL_ANGLE, UINT(m_lightAngle));
    TieSpin(m_angleSpin, IDC_BEVEL_ANGLE_SPIN, m_angleEdit, BEVEL_ANGLE_MIN, BEVEL_ANGLE_MAX, m_lightAngle);
    CheckDlgButton(IDC_BEVEL_FILL_INSIDE, m_fillInside ? BST_CHECKED : BST_UNCHECKED);
    const struct {
        CSliderBar *slider;
        UINT sliderId, editId;
        int value;
    } percents[] = {{&m_highlightSlider, IDC_BEVEL_HIGHLIGHT_SLIDER, IDC_BEVEL_HIGHLIGHT, m_highlight},
                    {&m_shadowSlider, IDC_BEVEL_SHADOW_SLIDER, IDC_BEVEL_SHADOW, m_shadow},
                    {&m_bevelOpacitySlider, IDC_BEVEL_OPACITY_SLIDER, IDC_BEVEL_OPACITY, m_bevelOpacity}};
    // The edit gets its text even without a slider item; the two are tied together after the
    // slider was created successfully.
    for (const auto &percent : percents) {
        SetDlgItemInt(int(percent.editId), UINT(percent.value));
        if (GetDlgItem(int(percent.sliderId)) != nullptr &&
            percent.slider->CreateFromItem(percent.sliderId, this, 100, 0, percent.value))
            percent.slider->SetBuddyEdit(percent.editId, percent.value);
    }
    CheckDlgButton(IDC_BEVEL_USE_COLOR, m_useColor ? BST_CHECKED : BST_UNCHECKED);
    // Hidden, yet its tick must still be set, because ModeFromBoxes reads it.
    showDialogItem(this, IDC_BEVEL_USE_COLOR, FALSE);
    EnableColorControls();
    m_ready = TRUE;
    return TRUE;
}

void CBevelDialog::EnableColorControls()
{
    for (UINT id : {UINT(IDC_BEVEL_FILL_INSIDE), UINT(IDC_EFFECT_OPACITY_EDIT), UINT(IDC_FILL_REPLACE_WHAT), UINT(IDC_FILL_HUE),
                    UINT(IDC_FILL_SATURATION), UINT(IDC_FILL_BRIGHTNESS)})
        enableDialogItem(this, id, m_useColor);
    if (m_opacitySlider.IsWindow())
        m_opacitySlider.Enable(m_useColor);
    // The swatch is hidden when no colour is used, while the other items are disabled in place.
    showDialogItem(this, IDC_FILL_COLOR, m_useColor);
}

void CBevelDialog::ModeFromBoxes()
{
    m_useColor = IsDlgButtonChecked(IDC_BEVEL_USE_COLOR) == BST_CHECKED;
    m_fillInside = IsDlgButtonChecked(IDC_BEVEL_FILL_INSIDE) == BST_CHECKED;
    // Without colour the inside box has no say, so its tick may stay set while the mode is none.
    m_bevelMode = !m_useColor ? BEVEL_MODE_NONE : m_fillInside ? BEVEL_MODE_INSIDE : BEVEL_MODE_BAND;
}

// Changes just the members; StoreBevel notices the new mode at Apply or OK and marks the dialog
// modified then.
void CBevelDialog::OnFillInside()
{
    if (!m_ready)
        return;
    ReadControls();
    ModeFromBoxes();
}

void CBevelDialog::OnUseColor()
{
    if (!m_ready)
        return;
    ReadControls();
    ModeFromBoxes();
    // Follows ModeFromBoxes, which refreshes the m_useColor used here.
    EnableColorControls();
}

void CBevelDialog::OnChangeAngle()
{
    ReadBandEdit(m_angleEdit, BEVEL_ANGLE_MIN, BEVEL_ANGLE_MAX, m_lightAngle, TRUE);
}

void CBevelDialog::OnChangeHighlight()
{
    // Each percentage has its own guard and slider. The values stay in the members until
    // StoreBevel.
    if (m_ready)
        OnIntEditChanged(IDC_BEVEL_HIGHLIGHT, m_highlight, 0, 100, m_highlightGuard, &m_highlightSlider);
}

void CBevelDialog::OnChangeShadow()
{
    if (m_ready)
        OnIntEditChanged(IDC_BEVEL_SHADOW, m_shadow, 0, 100, m_shadowGuard, &m_shadowSlider);
}

void CBevelDialog::OnChangeBevelOpacity()
{
    if (m_ready)
        OnIntEditChanged(IDC_BEVEL_OPACITY, m_bevelOpacity, 0, 100, m_bevelOpacityGuard, &m_bevelOpacitySlider);
}

// The angle is checked first; the border's four edits follow if it passes.
BOOL CBevelDialog::CheckBandEdits()
{
    if (m_angleEdit.IsWindow() && m_angleEdit.CheckRange(BEVEL_ANGLE_MIN, BEVEL_ANGLE_MAX, &m_lightAngle, TRUE, nullptr))
        return FALSE;
    return CBorderFillDialog::CheckBandEdits();
}

void CBevelDialog::StoreBevel()
{
    // Compares the bevel's own values, not the band. If just the outside width changed, this
    // returns and StoreBorder, which both Apply and OK call next, stores it.
    const bool same = m_bevelOp->viewLightAngle() == m_lightAngle && m_bevelOp->viewHighlightBrightness() == m_highlight &&
                      m_bevelOp->viewShadowDarkness() == m_shadow && m_bevelOp->viewBevelOpacity() == m_bevelOpacity &&
                      m_bevelOp->viewBevelMode() == m_bevelMode;
    if (same)
        return;
    m_modified = TRUE;
    // Writes the band too. The casts to 16 bits lose nothing, as the numeric members are kept
    // within limits that fit.
    m_bevelOp->setBevel(float(m_inside), float(m_outside), float(m_offset), uint16_t(m_soften), m_fillCenter,
                        int16_t(m_bevelMode), int16_t(m_lightAngle), int16_t(m_shadow), int16_t(m_highlight),
                        int16_t(m_bevelOpacity));
    if (errorPending())
        showPendingDocviewError();
}

void CBevelDialog::ApplyBorder()
{
    // Stored before the border's part, which ends by performing the operation.
    StoreBevel();
    CBorderFillDialog::ApplyBorder();
}

void CBevelDialog::OnOK()
{
    m_okRefused = FALSE;
    // Checked before StoreBevel so that a refused entry leaves the operation untouched; the
    // border's OnOK runs the check again.
    if (!CheckBandEdits()) {
        m_okRefused = TRUE;
        return;
    }
    StoreBevel();
    CBorderFillDialog::OnOK();
}

// ---- Alternative Source Fill

CAltSourceFillDialog::CAltSourceFillDialog(PAINT_SOURCE_OP *op, CWnd *pParent)
    : CFillDialog(op, pParent, TRUE, IDD_ALT_SOURCE_FILL, TRUE), m_sourceOp(op)
{
    // Held to the number of radio buttons, so that adding it to the first id names one of them.
    m_altSource = clampTo(op->viewAltSource(), 0, int(IDC_ALT_SOURCE_LAST - IDC_ALT_SOURCE_FIRST));
}

BOOL CAltSourceFillDialog::OnInitDialog()
{
    if (!CFillDialog::OnInitDialog())
        return FALSE;
    CheckRadioButton(IDC_ALT_SOURCE_FIRST, IDC_ALT_SOURCE_LAST, int(IDC_ALT_SOURCE_FIRST) + m_altSource);
    return TRUE;
}

// The source is part of what Apply and OK perform: choosing one marks the
// dialog modified as every other control does.
void CAltSourceFillDialog::OnAltSource(UINT nID)
{
    if (!m_ready)
        return;
    // Brings the shared fill members up to date with the controls before the new source is
    // handled.
    ReadControls();
    // The message map limits the id to the radio range, so the difference is a valid source index.
    m_altSource = int(nID - IDC_ALT_SOURCE_FIRST);
    m_sourceOp->setAltSource(m_altSource);
    // A refused source was already shown by SetterSucceeded and does not mark the dialog modified.
    // MarkChanged is enough, as the setter has stored the source.
    if (SetterSucceeded())
        MarkChanged(FALSE);
}
