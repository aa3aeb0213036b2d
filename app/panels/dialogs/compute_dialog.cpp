/*
 * Runs the formula dialog from choosing a formula and its source pictures to handing them over for
 * computation. The constructor fills the sources and the shared colour from the current session,
 * and OnInitDialog then attaches the edits, spins and swatch and shows that state. Choosing
 * another formula switches the controls and recounts the sources, so that OK is enabled just when
 * the formula has what it needs. Edits and spins write their clamped values straight into the
 * members that BuildParameters later packs. OnOK validates the edits, lets the base class end the
 * dialog and then calls ComputeNewImage.
 */
#include "app/panels/dialogs/compute_dialog.h"

#include "app/afx/afx_common_dlg.h"
#include "app/docview/docview_host.h"
#include "app/docview/open_image_filter.h"
#include "app/panels/colors/color_drawing.h"
#include "app/panels/dialogs/dialog_errors.h"
#include "app/panels/dialogs/picked_pictures.h"
#include "app/panels/format_dialogs/file_dialog_with_preview_window.h"
#include "editor/session.h"
#include "effects/ty_utilities.h"
#include "foundation/error_slots.h"
#include "foundation/op_raster_mgr.h"
#include "formats/custom_file_select.h"
#include "picture/libraries/picture_directory.h"
#include "picture/picture/picture.h"
#include "pixels/color.h"
#include "pixels/pix_store.h"
#include "pixels/scratch_manager.h"
#include "resources/string_table.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

IMPLEMENT_DYNAMIC(CComputeDialog, CDialog)

BEGIN_MESSAGE_MAP(CComputeDialog, CDialog)
    ON_CBN_SELCHANGE(IDC_COMPUTE_FORMULA, OnSelChangeFormula)
    ON_BN_CLICKED(IDC_COMPUTE_SOURCE1, OnSource1)
    ON_BN_CLICKED(IDC_COMPUTE_SOURCE2, OnSource2)
    ON_BN_CLICKED(IDC_COMPUTE_SOURCE3, OnSource3)
    ON_STN_CLICKED(IDC_COMPUTE_COLOR, OnColorClicked)
    ON_EN_CHANGE(IDC_COMPUTE_INTENSITY, OnChangeIntensity)
    ON_EN_CHANGE(IDC_COMPUTE_AMOUNT, OnChangeAmount)
    ON_EN_CHANGE(IDC_COMPUTE_SCALE, OnChangeScale)
    ON_NOTIFY(UDN_DELTAPOS, IDC_COMPUTE_SCALE_SPIN, OnDeltaPosScale)
END_MESSAGE_MAP()

namespace {

// The order must follow the FORMULA enum, because the list index is stored unchanged in
// m_nFormula. The combo box must therefore keep the strings in the order they are added.
const char *const FORMULA_NAMES[CComputeDialog::FORMULA_COUNT] = {
    "Add", "Subtract", "Intensity", "Multiply", "Difference", "Blend", "Composite", "Lighter", "Darker", "Extract"};
// Sources per formula, in enum order. The counts must agree with TakesPart and with the conditions
// in UpdateFormulaControls, or OK stays disabled for that formula.
const int FORMULA_SOURCES[CComputeDialog::FORMULA_COUNT] = {2, 2, 1, 2, 2, 2, 3, 2, 2, 1};
const UINT SOURCE_LABELS[CComputeDialog::SOURCES] = {IDC_COMPUTE_LABEL1, IDC_COMPUTE_LABEL2, IDC_COMPUTE_LABEL3};
const int32_t SOURCE_DEFAULT_TEXTS[CComputeDialog::SOURCES] = {5039, 5054, 5055};
// The ten formula texts follow from here in enum order, so BLEND, value 5, loads string 5045.
constexpr int32_t COMPUTE_FORMULA_TEXT_BASE = 5040;
constexpr float MIN_SCALE = 0.5f, MAX_SCALE = 10.0f;
// Not empty, so ShortLabel shows it as it stands; the default text from the string table appears
// for empty labels instead.
const char COMPUTE_NO_SOURCE[] = "Select a picture";

// The formula colour: one for the run, set from the foreground colour by
// every dialog built.
RGB_COLOR *computeColor()
{
    // Built on the first call and kept until the program ends, so the pointers handed to swatches
    // stay valid after a dialog is gone.
    static std::unique_ptr<RGB_COLOR> color = color_drawing::newRgbColor();
    return color.get();
}

std::string printedScale(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", double(value));
    return text;
}


} // namespace

// Without a session or a current picture the sources stay null and the labels keep the "Select a
// picture" text. Otherwise all three slots start with the same picture, and m_picked stays false
// so that the dialog doesn't let go of a picture it didn't open.
CComputeDialog::CComputeDialog(CWnd *pParent) : CDialog(IDD_COMPUTE, pParent)
{
    for (std::string &label : m_label)
        label = COMPUTE_NO_SOURCE;
    SESSION *session = SESSION::current();
    if (session == nullptr)
        return;
    COLOR *foreground = nullptr;
    session->viewForegroundColor(&foreground);
    // The foreground colour is taken over only if fetching it left no error and gave a colour;
    // otherwise the shared colour keeps its earlier value.
    if (!errorPending() && foreground != nullptr)
        computeColor()->setColor(foreground);
    showPendingLibraryError();
    PICTURE *current = nullptr;
    session->viewCurrentPicture(&current);
    if (current == nullptr)
        return;
    const TY_PATH *path = current->viewFilePath();
    for (int n = 0; n < SOURCES; ++n) {
        m_source[n] = current;
        // A picture without a path gets an empty label, which ShowLabel turns into the slot's
        // default text.
        m_label[n] = path != nullptr && path->viewString() != nullptr ? path->viewString() : "";
    }
}

CComputeDialog::~CComputeDialog()
{
    for (int n = 0; n < SOURCES; ++n)
        ClearSource(n);
}

RGB_COLOR *CComputeDialog::FormulaColor() const { return computeColor(); }

int CComputeDialog::SourcesNeeded(int nFormula)
{
    // An index outside the enum, such as -1 for no selection, gives 0 instead of reading past the
    // table.
    return nFormula >= 0 && nFormula < FORMULA_COUNT ? FORMULA_SOURCES[nFormula] : 0;
}

std::string CComputeDialog::ShortLabel(const std::string &label, const char *defaultText)
{
    if (label.empty())
        return defaultText != nullptr ? defaultText : "";
    if (label.size() < 40)
        return label;
    // The head keeps what comes up to the first ':' and one more character
    // (a drive and its separator), never so much that the tail would need
    // a negative length.
    const size_t colon = label.find(':');
    // With "C:" in front the colon is at 1, so the head is 3 characters and the tail 33, which
    // with the dots makes 39. Without a colon the head is 1 and the tail 35. A colon far to the
    // right is capped at a head of 36, which leaves a tail of 0.
    const size_t head = colon == std::string::npos ? 1 : std::min<size_t>(colon + 2, LABEL_LIMIT - 3);
    const size_t tail = LABEL_LIMIT - 3 - head;
    return label.substr(0, head) + "..." + label.substr(label.size() - tail);
}

// Scale and amount travel as the bits of a float in the first word, intensity as a plain integer
// in the second. An unused word is 0, and formulas without a parameter leave both at 0.
void CComputeDialog::BuildParameters(uint32_t words[2]) const
{
    words[0] = words[1] = 0;
    float real = 0.0f;
    switch (m_nFormula) {
    case ADD:
    case SUBTRACT: real = m_fScale; break;
    case INTENSITY: words[1] = m_nIntensity; return;
    case BLEND:
    // The percentage is stretched to 0 to 250: the default amount of 50 gives 125.0.
    case EXTRACT: real = float(m_nAmount) * 2.5f; break;
    default: return;
    }
    // Copies the bit pattern; an assignment would convert the float to an integer and lose its
    // fraction.
    std::memcpy(&words[0], &real, sizeof real);
}

void CComputeDialog::DoDataExchange(CDataExchange *pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_CBIndex(pDX, int(IDC_COMPUTE_FORMULA), m_nFormula);
    DDX_Text(pDX, int(IDC_COMPUTE_AMOUNT), m_nAmount);
    // Each range check directly follows the exchange of its own field, because a failed check
    // refers to the control exchanged last. The limits repeat those given to the edits and used in
    // the change handlers, so change them together.
    DDV_MinMaxUInt(pDX, m_nAmount, 0, 100);
    DDX_Text(pDX, int(IDC_COMPUTE_INTENSITY), m_nIntensity);
    DDV_MinMaxUInt(pDX, m_nIntensity, 0, 255);
    DDX_Text(pDX, int(IDC_COMPUTE_SCALE), m_fScale);
    DDV_MinMaxFloat(pDX, m_fScale, MIN_SCALE, MAX_SCALE);
    DDX_Text(pDX, int(IDC_COMPUTE_FORMULA_TEXT), m_formulaText);
    DDV_MaxChars(pDX, m_formulaText, 64);
}

BOOL CComputeDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (!m_scaleEdit.SubclassItem(IDC_COMPUTE_SCALE, this, MIN_SCALE, MAX_SCALE, FALSE, 2) ||
        !m_intensityEdit.SubclassItem(IDC_COMPUTE_INTENSITY, this, 0, 255, FALSE, FALSE) ||
        !m_amountEdit.SubclassItem(IDC_COMPUTE_AMOUNT, this, 0, 100, FALSE, FALSE))
        return FALSE;
    if (!m_swatch.SubclassItem(this, IDC_COMPUTE_COLOR, 0, FALSE))
        return FALSE;
    m_swatch.SetColor(computeColor());
    if (auto *formulas = static_cast<CComboBox *>(GetDlgItem(int(IDC_COMPUTE_FORMULA))); formulas != nullptr) {
        for (const char *name : FORMULA_NAMES)
            formulas->AddString(name);
        // The selection can be set only after the strings are in the list; before that the index
        // has no entry to point to.
        formulas->SetCurSel(m_nFormula);
    }
    if (auto *spin = static_cast<CSpinButtonCtrl *>(GetDlgItem(int(IDC_COMPUTE_SCALE_SPIN))); spin != nullptr) {
        spin->SetRange32(0, 10);
        spin->SetPos(int(m_fScale));
        spin->SetBuddy(&m_scaleEdit);
    }
    // Written after the spin is set up, since the spin holds whole numbers: a scale of 1.50 gives
    // position 1, while the edit must show both decimals.
    m_scaleEdit.SetWindowText(printedScale(m_fScale).c_str());
    if (auto *spin = static_cast<CSpinButtonCtrl *>(GetDlgItem(int(IDC_COMPUTE_INTENSITY_SPIN))); spin != nullptr) {
        spin->SetBuddy(&m_intensityEdit);
        spin->SetRange32(0, 255);
        spin->SetPos(int(m_nIntensity));
    }
    if (auto *spin = static_cast<CSpinButtonCtrl *>(GetDlgItem(int(IDC_COMPUTE_AMOUNT_SPIN))); spin != nullptr) {
        spin->SetBuddy(&m_amountEdit);
        spin->SetRange32(0, 100);
        spin->SetPos(int(m_nAmount));
    }
    SetDlgItemInt(int(IDC_COMPUTE_INTENSITY), m_nIntensity, FALSE);
    SetDlgItemInt(int(IDC_COMPUTE_AMOUNT), m_nAmount, FALSE);
    for (int n = 0; n < SOURCES; ++n)
        ShowLabel(n);
    UpdateFormulaControls();
    UpdateOkButton();
    return TRUE;
}

void CComputeDialog::ShowLabel(int n)
{
    SetDlgItemText(int(SOURCE_LABELS[n]), ShortLabel(m_label[n], loadString(SOURCE_DEFAULT_TEXTS[n])).c_str());
}

void CComputeDialog::UpdateFormulaControls()
{
    // The same conditions as in TakesPart; a source button enabled here must belong to a source
    // that is counted there.
    const bool second = m_nFormula != INTENSITY && m_nFormula != EXTRACT;
    const bool third = m_nFormula == COMPOSITE;
    const bool scale = m_nFormula == ADD || m_nFormula == SUBTRACT;
    const bool intensity = m_nFormula == INTENSITY;
    const bool amount = m_nFormula == BLEND || m_nFormula == EXTRACT;
    const auto enable = [this](UINT id, bool on) {
        if (CWnd *item = GetDlgItem(int(id)); item != nullptr)
            item->EnableWindow(on ? TRUE : FALSE);
    };
    const auto show = [this](UINT id, bool on) {
        if (CWnd *item = GetDlgItem(int(id)); item != nullptr)
            item->ShowWindow(on ? SW_SHOW : SW_HIDE);
    };
    enable(IDC_COMPUTE_SOURCE2, second);
    show(IDC_COMPUTE_LABEL2, second);
    enable(IDC_COMPUTE_SOURCE3, third);
    show(IDC_COMPUTE_LABEL3, third);
    enable(IDC_COMPUTE_SCALE, scale);
    show(IDC_COMPUTE_SCALE_SPIN, scale);
    enable(IDC_COMPUTE_INTENSITY, intensity);
    show(IDC_COMPUTE_INTENSITY_SPIN, intensity);
    enable(IDC_COMPUTE_AMOUNT, amount);
    show(IDC_COMPUTE_AMOUNT_SPIN, amount);
    m_swatch.EnableSwatch(m_nFormula == EXTRACT ? TRUE : FALSE);
    if (m_nFormula == EXTRACT)
        m_swatch.SetColor(computeColor());
    m_formulaText = loadString(COMPUTE_FORMULA_TEXT_BASE + m_nFormula);
    SetDlgItemText(int(IDC_COMPUTE_FORMULA_TEXT), m_formulaText.c_str());
}

bool CComputeDialog::TakesPart(int n) const
{
    if (n == 1)
        return m_nFormula != INTENSITY && m_nFormula != EXTRACT;
    if (n == 2)
        return m_nFormula == COMPOSITE;
    return true;
}

void CComputeDialog::UpdateOkButton()
{
    int count = 0;
    // Slots the formula doesn't use are left out of the count. With three filled slots INTENSITY
    // counts 1 and needs 1; counting all three would keep OK disabled.
    for (int n = 0; n < SOURCES; ++n)
        count += m_source[n] != nullptr && TakesPart(n) ? 1 : 0;
    if (CWnd *ok = GetDlgItem(IDOK); ok != nullptr)
        ok->EnableWindow(count == SourcesNeeded(m_nFormula) ? TRUE : FALSE);
}

void CComputeDialog::OnSelChangeFormula()
{
    auto *formulas = static_cast<CComboBox *>(GetDlgItem(int(IDC_COMPUTE_FORMULA)));
    const int chosen = formulas != nullptr ? formulas->GetCurSel() : -1;
    // No selection comes back as -1 and leaves the formula as it was, so m_nFormula stays a valid
    // index for the tables.
    if (chosen < 0 || chosen >= FORMULA_COUNT)
        return;
    m_nFormula = chosen;
    UpdateFormulaControls();
    UpdateOkButton();
}

void CComputeDialog::ClearSource(int n)
{
    PICTURE *picture = m_source[n];
    const bool picked = m_picked[n];
    // The slot is emptied before the search below, so it can't find itself. When two slots hold
    // one picked picture, the first to be cleared leaves it alone and the last lets it go.
    m_source[n] = nullptr;
    m_picked[n] = false;
    if (!picked || picture == nullptr)
        return;
    // Another source may hold the same picture.
    for (int other = 0; other < SOURCES; ++other)
        if (m_source[other] == picture)
            return;
    letPickedPictureGo(picture);
}

void CComputeDialog::PickSource(int n)
{
    // The old picture goes before the file dialog opens, so cancelling leaves the slot empty with
    // its default text and OK disabled.
    ClearSource(n);
    int count = 0;
    std::string filter = openImageFilter(&count);
    CFileDialogWithPreview dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, filter.c_str(), this);
    dialog.m_ofn.lpstrTitle = "Select";
    m_label[n] = dialog.DoModal() == IDOK ? dialog.GetPathName() : std::string();
    ShowLabel(n);
    if (m_label[n].empty()) {
        if (CWnd *ok = GetDlgItem(IDOK); ok != nullptr)
            ok->EnableWindow(FALSE);
        return;
    }
    PICTURE *picture = openPickedPicture(m_label[n]);
    if (picture == nullptr) {
        // The label keeps the chosen path although the source stays null; UpdateOkButton then
        // finds one source too few and disables OK.
        AfxMessageBox("Invalid Name");
    } else {
        m_source[n] = picture;
        m_picked[n] = true;
    }
    UpdateOkButton();
}

void CComputeDialog::OnColorClicked()
{
    // The swatch takes part in EXTRACT alone, so clicks under other formulas leave the shared
    // colour unchanged.
    if (m_nFormula != EXTRACT)
        return;
    if (COLOR *picked = m_swatch.PickColor(computeColor(), nullptr); picked != nullptr) {
        computeColor()->setColor(picked);
        m_swatch.SetColor(computeColor());
    }
}

void CComputeDialog::OnChangeIntensity()
{
    // Until the edit is attached the member keeps its value. Clamping comes before the cast,
    // because a negative number would turn into a huge unsigned one.
    if (m_intensityEdit.IsWindow())
        m_nIntensity = uint32_t(std::clamp(m_intensityEdit.GetValue(), 0, 255));
}

void CComputeDialog::OnChangeAmount()
{
    if (m_amountEdit.IsWindow())
        m_nAmount = uint32_t(std::clamp(m_amountEdit.GetValue(), 0, 100));
}

void CComputeDialog::OnChangeScale()
{
    if (m_scaleEdit.IsWindow())
        m_fScale = std::clamp(m_scaleEdit.GetValue(), MIN_SCALE, MAX_SCALE);
}

void CComputeDialog::OnDeltaPosScale(NMHDR *pNMHDR, LRESULT *pResult)
{
    const int delta = reinterpret_cast<NMUPDOWN *>(pNMHDR)->iDelta;
    // Steps from the value in the edit, not from the spin's position, so fractions survive: 1.50
    // goes to 2.50. The ends clamp, so 9.50 goes up to 10.00 and 1.00 down to 0.50.
    m_fScale = std::clamp(m_scaleEdit.GetValue() + float(delta), MIN_SCALE, MAX_SCALE);
    m_scaleEdit.SetWindowText(printedScale(m_fScale).c_str());
    // The spin itself leaves the text alone.
    *pResult = 1;
}

void CComputeDialog::OnOK()
{
    // A nonzero result from any edit keeps the dialog open, and the edits after it are not asked.
    if (m_amountEdit.Validate() || m_intensityEdit.Validate() || m_scaleEdit.Validate())
        return;
    CDialog::OnOK();
    // The base call may leave the dialog open; the picture is computed only once it has ended with
    // IDOK.
    if (!m_bEnded || m_nModalResult != IDOK)
        return;
    ComputeNewImage();
}
