/*
 * Lets the user set how an operation mixes the selection, the background and a colour, then stores
 * that in the operation. The constructor takes the caller's operation or a shared prototype, and
 * LoadSettings unpacks its bytes into members. The controls edit those members, and a change
 * refreshes the preview. OnOK validates, ends the dialog and, unless it stops early, calls Apply,
 * which packs the members back. An existing operation is just updated; a new one is performed with
 * the session's colour and brush opacity borrowed for the call. If the constructor abandons,
 * DoModal returns IDCANCEL without opening the dialog.
 */
#include "app/panels/dialogs/rasterize_dialog.h"

#include "app/afx/afx_common_dlg.h"
#include "app/controls/message_dialog.h"
#include "app/panels/colors/color_drawing.h"
#include "editor/op_prototypes.h"
#include "editor/session.h"
#include "editor/tool_switcher.h"
#include "foundation/error_slots.h"
#include "paint/clip_op.h"
#include "paint/graphist_gi_op.h"
#include "paint/raster_op.h"
#include "picture/objects/lens.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"
#include "pixels/color.h"
#include "resources/string_table.h"
#include "transforms/low_res_clip_op.h"
#include "transforms/low_res_reveal_op.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CRasterizeDialogBase, CDialog)
IMPLEMENT_DYNAMIC(CRasterizeClipDialog, CRasterizeDialogBase)

const UINT CRasterizeDialogBase::ROW_RADIOS[3][3] = {{1204, 1205, 1206}, {1013, 1014, 1015}, {1016, 1017, 1018}};

// The two id ranges together cover exactly the nine radios of ROW_RADIOS; a radio with another id
// would need an entry here as well.
BEGIN_MESSAGE_MAP(CRasterizeDialogBase, CDialog)
    ON_BN_CLICKED(IDC_RASTER_CONDITION_RADIO, OnConditionRadio)
    ON_BN_CLICKED(IDC_RASTER_RANGE_RADIO, OnRangeRadio)
    ON_CBN_SELCHANGE(IDC_RASTER_CONDITION, OnSelChangeCondition)
    ON_CBN_SELCHANGE(IDC_RASTER_COMBINE, OnSelChangeCombine)
    ON_CBN_SELCHANGE(IDC_RASTER_PRESET, OnSelChangePreset)
    ON_CONTROL_RANGE(BN_CLICKED, 1204, 1206, OnChannelRadio)
    ON_CONTROL_RANGE(BN_CLICKED, 1013, 1018, OnChannelRadio)
    ON_STN_CLICKED(IDC_RASTER_COLOR, OnColorClicked)
    ON_EN_CHANGE(IDC_RASTER_SEL_MIN, OnChangeSelMin)
    ON_EN_CHANGE(IDC_RASTER_SEL_MAX, OnChangeSelMax)
    ON_EN_CHANGE(IDC_RASTER_BACK_MIN, OnChangeBackMin)
    ON_EN_CHANGE(IDC_RASTER_BACK_MAX, OnChangeBackMax)
    ON_EN_CHANGE(IDC_RASTER_OPACITY, OnChangeOpacity)
    ON_BN_CLICKED(IDC_RASTER_DEFAULT, OnDefault)
END_MESSAGE_MAP()

namespace {

// Not owned. While it is null, Apply performs through the session instead.
RASTERIZE_PERFORMER *installedRasterPerformer = nullptr;

// The sources (hue, saturation, brightness) of presets 0 to 3.
const int RASTER_PRESETS[4][3] = {{1, 1, 1}, {1, 1, 2}, {1, 2, 2}, {2, 2, 1}};
// The list index is the condition stored in the operation's record, so the order is fixed. The
// next value, 3, is CONDITION_RANGE and has no entry because a radio button chooses it.
const char *const RASTER_CONDITIONS[] = {"Always", "If Lighter", "If Darker"};
// The index is the member m_nCombine: 1 and 2 go into the record unchanged, while 0 is stored as 0
// or 3 depending on the sources.
const char *const RASTER_COMBINES[] = {"Blend", "Subtract", "Add"};
// The first four names stand in the order of the rows in RASTER_PRESETS, because the chosen index
// is used for both. The last has no row: it stands for any other mix of sources.
const char *const RASTER_PRESET_NAMES[] = {"All", "Color Only", "Hue Only", "Brightness Only", "\245Custom"};
constexpr int32_t MSG_UNSUPPORTED_SELECTION = 4049;
constexpr int32_t MSG_REVEAL_CAPTION = 4501;
constexpr int32_t CONDITION_RANGE = 3;
constexpr UINT MSG_TEXT_LENS_CONVERTED = 3000;
constexpr UINT MSG_FLATTEN_LENS = 3036;

// Null when the row holds no operation of this class; the constructor then abandons the dialog.
GRAPHIST_GI_OP *prototypeOp(int32_t row) { return dynamic_cast<GRAPHIST_GI_OP *>(OP_PROTOTYPES::viewOp(row)); }

// The prototypes start each run with a cleared record and full ranges.
void resetRasterPrototypes()
{
    static bool reset = false;
    if (reset)
        return;
    // Set once for the program's run, so settings stored in the prototypes later survive to the
    // next dialog.
    reset = true;
    // The record ReplaceBytes makes for Blend, Always and all three channels from the selection.
    const uint8_t cleared[4] = {1, 0, 0, 0};
    for (int32_t row : {CLIP_OP_PROTO_ROW, LOW_RES_CLIP_OP_PROTO_ROW, int32_t(PROTO_REVEAL), LOW_RES_REVEAL_PROTO_ROW,
                        int32_t(PROTO_LENS_TRANSFORM)}) {
        if (GRAPHIST_GI_OP *op = prototypeOp(row); op != nullptr) {
            op->setReplaceBytes(cleared);
            op->setColor(0, 255, 0, 255);
        }
    }
}

// The brush opacity of the Brushes palette (1 without one).
float rasterBrushOpacity()
{
    TOOL_PALETTE_HOST *palette = TOOL_PALETTE_HOST::current();
    return palette != nullptr ? palette->viewCurrentOpacity() : 1.0f;
}

void setRasterBrushOpacity(float opacity)
{
    if (TOOL_PALETTE_HOST *palette = TOOL_PALETTE_HOST::current(); palette != nullptr)
        palette->setCurrentOpacity(opacity);
}

// The session's foreground colour, or black.
std::unique_ptr<RGB_COLOR> foregroundCopy()
{
    std::unique_ptr<RGB_COLOR> color = color_drawing::newRgbColor();
    SESSION *session = SESSION::current();
    COLOR *foreground = nullptr;
    if (session != nullptr)
        session->viewForegroundColor(&foreground);
    if (!errorPending() && foreground != nullptr)
        color->setColor(foreground);
    // An error while fetching the colour is dropped: the colour made at the start is good enough
    // to go on with.
    clearError();
    return color;
}

} // namespace

// The pointer is kept as it is, so the performer must outlive its installation; passing null takes
// it out.
void installRasterizePerformer(RASTERIZE_PERFORMER *pPerformer) { installedRasterPerformer = pPerformer; }

// All three channels must match a row; otherwise the mix counts as custom.
int CRasterizeDialogBase::PresetOf(int nH, int nS, int nB)
{
    for (int preset = 0; preset < 4; ++preset)
        if (RASTER_PRESETS[preset][0] == nH && RASTER_PRESETS[preset][1] == nS && RASTER_PRESETS[preset][2] == nB)
            return preset;
    return PRESET_CUSTOM;
}

// Packs the settings into the four bytes that LoadSettings unpacks. A first byte of 1 means plain
// replacement, with the rest zero. Otherwise the second byte is the combine mode, the third the
// condition and the fourth two masks with one bit a channel: selection in bits 0 to 2, colour in
// bits 3 to 5, and neither bit for the background. Hue from the selection with saturation and
// brightness from the colour gives 1 + 8 * 6 = 49.
void CRasterizeDialogBase::ReplaceBytes(int nCombine, int nCondition, int nH, int nS, int nB, uint8_t bytes[4])
{
    bytes[0] = 1;
    bytes[1] = bytes[2] = bytes[3] = 0;
    if (nCombine == 0 && nCondition == 0 && PresetOf(nH, nS, nB) == PRESET_ALL)
        return;
    const int sources[3] = {nH, nS, nB};
    int selectionMask = 0, colorMask = 0;
    for (int k = 0; k < 3; ++k) {
        selectionMask |= sources[k] == ROW_SELECTION ? 1 << k : 0;
        colorMask |= sources[k] == ROW_COLOR ? 1 << k : 0;
    }
    bytes[0] = 0;
    // Blend is written as 3 when a channel does not come from the selection, which tells the
    // reader to look at the masks, and as 0 when all three do. So "If Lighter" with the default
    // sources gives 0, 0, 1, 7.
    bytes[1] = uint8_t(nCombine == 0 ? (selectionMask == 7 ? 0 : 3) : nCombine);
    bytes[2] = uint8_t(std::clamp(nCondition, 0, CONDITION_RANGE));
    bytes[3] = uint8_t(selectionMask + 8 * colorMask);
}

CRasterizeDialogBase::CRasterizeDialogBase(UINT nIDTemplate, CWnd *pParent, GRAPHIST_GI_OP *op, int nMode,
                                           BOOL bLive)
    : CDialog(nIDTemplate, pParent), m_nMode(nMode), m_bLive(bLive), m_bExistingOp(op != nullptr ? TRUE : FALSE),
      m_pOp(op)
{
    SESSION *session = SESSION::current();
    if (session != nullptr)
        session->viewCurrentPicture(&m_pPicture);
    if (m_pOp == nullptr) {
        resetRasterPrototypes();
        // In fast mode the clip and reveal operations have low-resolution counterparts; the fetch
        // uses the same prototype either way.
        const bool lowRes = m_pPicture != nullptr && m_pPicture->isInFastMode();
        if (m_nMode == MODE_REVEAL)
            m_pOp = prototypeOp(lowRes ? LOW_RES_REVEAL_PROTO_ROW : int32_t(PROTO_REVEAL));
        else if (m_nMode == MODE_FETCH)
            m_pOp = prototypeOp(PROTO_LENS_TRANSFORM);
        else
            m_pOp = prototypeOp(lowRes ? LOW_RES_CLIP_OP_PROTO_ROW : CLIP_OP_PROTO_ROW);
        if (m_nMode == MODE_CLIP) {
            SELECTION *selection = nullptr;
            if (m_pPicture != nullptr)
                m_pPicture->viewSelection(&selection);
            clearError();
            const int32_t kind = selection != nullptr ? selection->viewMode() : 0;
            // A new clip needs a selection of one of these two modes. Having passed this test also
            // proves that there is a picture, which the isSuspended call below relies on.
            if (kind != 1 && kind != 2) {
                AfxMessageBoxCaption(loadString(MSG_UNSUPPORTED_SELECTION), "Reveal", MB_ICONERROR);
                // A constructor can't return a failure, so the flag makes DoModal answer IDCANCEL.
                // The early returns leave the colour and the settings unloaded, so nothing else of
                // the dialog may be used after them.
                m_bAbandoned = 1;
                return;
            }
            // A text lens keeps its looks but its text stops being
            // editable: the user says so first.
            REGION *region = kind == 1 ? selection->viewRegion() : nullptr;
            if (kind == 2)
                if (LENS *lens = selection->viewFirstLens(); lens != nullptr)
                    region = lens->viewRegion();
            clearError();
            if (region != nullptr && region->hasText()) {
                CMessageDialog question(MSG_TEXT_LENS_CONVERTED, nullptr, pParent);
                if (question.DoModal() != IDOK) {
                    m_bAbandoned = 1;
                    return;
                }
            }
            if (m_pPicture->isSuspended()) {
                CMessageDialog question(3009, nullptr, pParent);
                if (question.DoModal() != IDOK) {
                    m_bAbandoned = 1;
                    return;
                }
            }
        }
    }
    if (m_pOp == nullptr) {
        m_bAbandoned = 1;
        return;
    }
    m_pColor = foregroundCopy();
    // An existing operation brings its own opacity. A new one starts from the brush's, and the
    // foreground colour is saved here, before the user can change m_pColor, for Apply to put back.
    if (m_bExistingOp) {
        m_pOp->viewOpacity(&m_fOpacity);
        if (m_pPicture != nullptr)
            m_pPicture->softCommit();
        clearError();
    } else {
        m_pColor->viewRGB(&m_fSavedRed, &m_fSavedGreen, &m_fSavedBlue);
        m_fOpacity = rasterBrushOpacity();
    }
    // Adding 0.5 rounds to the nearest percent: 0.337 gives 34, where plain cutting would give 33.
    m_nOpacity = std::clamp(int(m_fOpacity * 100.0f + 0.5f), 0, 100);
    LoadSettings();
    // An existing lens's fetch shows its settings on the operation itself:
    // what it was at the opening is kept for Cancel.
    if (m_nMode == MODE_FETCH && m_bLive && m_bExistingOp) {
        OP_RASTER_MGR *mgr = nullptr;
        if (m_pPicture != nullptr)
            m_pPicture->viewOpRasterMgr(&mgr);
        BRED_OP *copy = nullptr;
        m_pOp->duplicate(mgr, &copy);
        if (auto *graphist = dynamic_cast<GRAPHIST_GI_OP *>(copy); graphist != nullptr)
            graphist->setOpRasterMgr(mgr);
        // The dialog owns the copy. If duplicating gave nothing this stays null, and
        // RestoreLiveCopy then does nothing.
        m_pLiveCopy.reset(copy);
        clearError();
    }
}

// Puts the operation back to its state at the opening. The flag is cleared afterwards, so a second
// call changes nothing and returns FALSE.
BOOL CRasterizeDialogBase::RestoreLiveCopy()
{
    if (m_nMode != MODE_FETCH || !m_bLive || !m_bSettingsApplied || m_pLiveCopy == nullptr)
        return FALSE;
    m_pLiveCopy->_copyTo(m_pOp);
    m_bSettingsApplied = FALSE;
    clearError();
    return TRUE;
}

void CRasterizeDialogBase::OnCancel()
{
    RestoreLiveCopy();
    CDialog::OnCancel();
}

CRasterizeDialogBase::~CRasterizeDialogBase() = default;

// The reverse of ReplaceBytes. The defaults set first stand when the first byte is not 0, and the
// sources also stay on the selection when the combine byte is neither 1, 2 nor 3.
void CRasterizeDialogBase::LoadSettings()
{
    uint8_t bytes[4] = {};
    m_pOp->viewReplaceBytes(bytes);
    m_nCondition = 0;
    m_nCombine = 0;
    m_nH = m_nS = m_nB = ROW_SELECTION;
    if (bytes[0] == 0) {
        // A condition or combine byte outside the known values falls back to 0, so that the combo
        // boxes always get an index they have.
        m_nCondition = bytes[2] <= CONDITION_RANGE ? bytes[2] : 0;
        m_nCombine = bytes[1] == 1 ? 1 : bytes[1] == 2 ? 2 : 0;
        if (bytes[1] == 3 || m_nCombine != 0) {
            // The colour bit is tested before the selection bit. For 49, binary 110001, hue has
            // bit 0 and comes from the selection, while saturation and brightness have bits 4 and
            // 5 and come from the colour.
            int *sources[3] = {&m_nH, &m_nS, &m_nB};
            for (int k = 0; k < 3; ++k)
                *sources[k] = (bytes[3] & (8u << k)) != 0 ? ROW_COLOR
                              : (bytes[3] & (1u << k)) != 0 ? ROW_SELECTION
                                                             : ROW_BACKGROUND;
        }
    }
    m_nPreset = PresetOf(m_nH, m_nS, m_nB);
    // The range condition is not in the combo box: it becomes the second radio button, and the
    // combo box shows "Always". StoreSettings turns it back.
    if (m_nCondition == CONDITION_RANGE) {
        m_nCondition = 0;
        m_nRadio = 1;
    }
    uint8_t ranges[4] = {0, 255, 0, 255};
    m_pOp->viewColor(&ranges[0], &ranges[1], &ranges[2], &ranges[3]);
    m_nSelMin = ranges[0];
    m_nSelMax = ranges[1];
    m_nBackMin = ranges[2];
    m_nBackMax = ranges[3];
}

INT_PTR CRasterizeDialogBase::DoModal() { return m_bAbandoned ? INT_PTR(IDCANCEL) : CDialog::DoModal(); }

void CRasterizeDialogBase::DoDataExchange(CDataExchange *pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Radio(pDX, int(IDC_RASTER_CONDITION_RADIO), m_nRadio);
    DDX_CBIndex(pDX, int(IDC_RASTER_CONDITION), m_nCondition);
    DDX_CBIndex(pDX, int(IDC_RASTER_COMBINE), m_nCombine);
    DDX_CBIndex(pDX, int(IDC_RASTER_PRESET), m_nPreset);
    DDX_Text(pDX, int(IDC_RASTER_SEL_MIN), m_nSelMin);
    DDV_MinMaxInt(pDX, m_nSelMin, 0, 255);
    DDX_Text(pDX, int(IDC_RASTER_SEL_MAX), m_nSelMax);
    DDV_MinMaxInt(pDX, m_nSelMax, 0, 255);
    DDX_Text(pDX, int(IDC_RASTER_BACK_MIN), m_nBackMin);
    DDV_MinMaxInt(pDX, m_nBackMin, 0, 255);
    DDX_Text(pDX, int(IDC_RASTER_BACK_MAX), m_nBackMax);
    DDV_MinMaxInt(pDX, m_nBackMax, 0, 255);
    DDX_Text(pDX, int(IDC_RASTER_OPACITY), m_nOpacity);
    DDV_MinMaxInt(pDX, m_nOpacity, 0, 100);
    // When reading the controls, a reversed pair is closed up at its minimum: 100 to 40 becomes
    // 100 to 100.
    if (pDX->m_bSaveAndValidate) {
        m_nSelMax = std::max(m_nSelMax, m_nSelMin);
        m_nBackMax = std::max(m_nBackMax, m_nBackMin);
    }
}

// Attaches the special controls, fills the lists, lets the base class write the members into the
// controls, then adds sliders and previews, which start from those members. A required control
// that can't be attached ends the set-up early.
BOOL CRasterizeDialogBase::OnInitDialog()
{
    const UINT rangeIds[4] = {IDC_RASTER_SEL_MIN, IDC_RASTER_SEL_MAX, IDC_RASTER_BACK_MIN, IDC_RASTER_BACK_MAX};
    for (int i = 0; i < 4; ++i)
        if (!m_rangeEdits[i].SubclassItem(rangeIds[i], this, 0, 255, FALSE, FALSE))
            return FALSE;
    if (m_nMode == MODE_REVEAL)
        SetWindowText(loadString(MSG_REVEAL_CAPTION));
    if (!m_opacityEdit.SubclassItem(IDC_RASTER_OPACITY, this, 0, 100, FALSE, FALSE) ||
        !m_presetCombo.SubclassDlgItem(IDC_RASTER_PRESET, this) ||
        !m_swatch.SubclassItem(this, IDC_RASTER_COLOR, 0, FALSE))
        return FALSE;
    m_swatch.SetColor(m_pColor.get());
    const auto fill = [this](UINT id, const char *const *names, size_t count) {
        // A list that already has entries is left as it is, so the names are not added twice.
        if (auto *combo = static_cast<CComboBox *>(GetDlgItem(int(id))); combo != nullptr && combo->GetCount() == 0)
            for (size_t i = 0; i < count; ++i)
                combo->AddString(names[i]);
    };
    fill(IDC_RASTER_CONDITION, RASTER_CONDITIONS, std::size(RASTER_CONDITIONS));
    fill(IDC_RASTER_COMBINE, RASTER_COMBINES, std::size(RASTER_COMBINES));
    fill(IDC_RASTER_PRESET, RASTER_PRESET_NAMES, std::size(RASTER_PRESET_NAMES));
    // Comes after the lists are filled, because the data exchange selects entries by index and an
    // empty list has none.
    CDialog::OnInitDialog();
    // The sliders take their placeholders' places and drive the edits.
    if (GetDlgItem(int(IDC_RASTER_OPACITY_SLIDER)) != nullptr &&
        m_opacitySlider.CreateFromItem(IDC_RASTER_OPACITY_SLIDER, this, 100, 0, m_nOpacity))
        m_opacitySlider.SetBuddyEdit(IDC_RASTER_OPACITY, m_nOpacity);
    const UINT sliderIds[2] = {IDC_RASTER_SEL_SLIDER, IDC_RASTER_BACK_SLIDER};
    const int lows[2] = {m_nSelMin, m_nBackMin}, highs[2] = {m_nSelMax, m_nBackMax};
    for (int i = 0; i < 2; ++i)
        if (GetDlgItem(int(sliderIds[i])) != nullptr &&
            m_rangeSliders[i].CreateFromItem(sliderIds[i], this, 255, 0, lows[i], highs[i]))
            m_rangeSliders[i].SetBuddyEdits(i == 0 ? IDC_RASTER_SEL_MIN : IDC_RASTER_BACK_MIN,
                                            i == 0 ? IDC_RASTER_SEL_MAX : IDC_RASTER_BACK_MAX, FALSE, 0, 0);
    // The group's Source row is the Selection row, its Original row the
    // Background row; the dialog keeps its own colour swatch.
    if (m_pPicture != nullptr && GetDlgItem(int(IDC_RASTER_RESULT_PREVIEW)) != nullptr) {
        m_group.InitPreviews(m_pPicture, this, IDC_RASTER_BACK_PREVIEW, IDC_RASTER_RESULT_PREVIEW, 0,
                             IDC_RASTER_SEL_PREVIEW, m_pPicture);
        clearError();
        m_group.LayoutLinkLinesFromItems(this, IDC_RASTER_LINK_LINES, ROW_RADIOS[ROW_BACKGROUND][0],
                                         ROW_RADIOS[ROW_BACKGROUND][1], ROW_RADIOS[ROW_BACKGROUND][2],
                                         ROW_RADIOS[ROW_COLOR][0], ROW_RADIOS[ROW_COLOR][1], ROW_RADIOS[ROW_COLOR][2],
                                         m_nH, m_nS, m_nB, ROW_RADIOS[ROW_SELECTION][0],
                                         ROW_RADIOS[ROW_SELECTION][1], ROW_RADIOS[ROW_SELECTION][2]);
    }
    CheckRowRadios();
    EnableControls();
    RefreshPreview();
    // Set last: until now the change handlers for the edits return at once, so filling the
    // controls can't overwrite the members or mark the settings as changed.
    m_bInitialised = TRUE;
    return TRUE;
}

void CRasterizeDialogBase::RefreshPreview()
{
    if (!m_group.IsActive())
        return;
    // In range mode the condition list does not count, so the preview is given 0, "Always".
    const int condition = m_nRadio == 1 ? 0 : m_nCondition;
    m_group.SetSettings(m_nH, m_nS, m_nB, m_nPreset, m_nCombine, condition);
    m_group.SetColor(m_pColor.get());
    m_group.SetChannelSources(m_nH, m_nS, m_nB, nullptr, m_pColor.get(), TRUE, TRUE);
    clearError();
}

void CRasterizeDialogBase::PlaceSliders()
{
    int lows[2] = {m_nSelMin, m_nBackMin}, highs[2] = {m_nSelMax, m_nBackMax};
    for (int i = 0; i < 2; ++i)
        if (m_rangeSliders[i].IsWindow() && !m_rangeSliders[i].IsDragging()) {
            // Moving the thumbs also writes the edits, which calls OnChangeRange again. With the
            // flag at 0 that call takes the thumbs' values and returns, instead of clamping and
            // placing the sliders anew.
            m_rangeSliders[i].m_bAcceptTyped = 0;
            m_rangeSliders[i].SetPositions(&lows[i], &highs[i]);
            m_rangeSliders[i].m_bAcceptTyped = 1;
        }
    // Setting only a different value stops the slider and its edit from answering each other
    // without end. A slider being dragged is left to the user.
    if (m_opacitySlider.IsWindow() && !m_opacitySlider.IsDragging() && m_opacitySlider.GetValue() != m_nOpacity)
        m_opacitySlider.SetValue(m_nOpacity);
}

void CRasterizeDialogBase::CheckRowRadios()
{
    // A source is stored as its row number, so comparing it with the row checks one radio in each
    // channel's column.
    const int sources[3] = {m_nH, m_nS, m_nB};
    for (int row = 0; row < 3; ++row)
        for (int k = 0; k < 3; ++k)
            if (auto *radio = static_cast<CButton *>(GetDlgItem(int(ROW_RADIOS[row][k]))); radio != nullptr)
                radio->SetCheck(sources[k] == row ? BST_CHECKED : BST_UNCHECKED);
}

void CRasterizeDialogBase::EnableControls()
{
    const auto enable = [this](UINT id, bool on) {
        if (CWnd *item = GetDlgItem(int(id)); item != nullptr)
            item->EnableWindow(on ? TRUE : FALSE);
    };
    const bool range = m_nRadio == 1;
    enable(IDC_RASTER_CONDITION, !range);
    for (UINT id : {IDC_RASTER_SEL_MIN, IDC_RASTER_SEL_MAX, IDC_RASTER_BACK_MIN, IDC_RASTER_BACK_MAX})
        enable(id, range);
    for (CRangeSliderBar &slider : m_rangeSliders)
        if (slider.IsWindow())
            slider.EnableWindow(range ? TRUE : FALSE);
    // Subtract and Add lock the preset, the colour and the source radios. Their values stay in the
    // members and return with Blend.
    const bool blend = m_nCombine == 0;
    m_presetCombo.EnableWindow(blend ? TRUE : FALSE);
    m_swatch.EnableSwatch(blend ? TRUE : FALSE);
    if (blend)
        m_swatch.SetColor(m_pColor.get());
    for (const auto &row : ROW_RADIOS)
        for (UINT id : row)
            enable(id, blend);
}

void CRasterizeDialogBase::NoteModified()
{
    if (m_bInitialised)
        RefreshPreview();
    // OnOK reads this mark: a live dialog without it closes without applying anything.
    if (m_bLive && m_bInitialised)
        m_bModified = TRUE;
}

void CRasterizeDialogBase::OnConditionRadio()
{
    m_nRadio = 0;
    EnableControls();
    NoteModified();
}

void CRasterizeDialogBase::OnRangeRadio()
{
    m_nRadio = 1;
    EnableControls();
    NoteModified();
}

void CRasterizeDialogBase::OnSelChangeCondition()
{
    auto *combo = static_cast<CComboBox *>(GetDlgItem(int(IDC_RASTER_CONDITION)));
    // GetCurSel gives -1 when nothing is selected, which is taken as the first entry.
    m_nCondition = std::max(0, combo->GetCurSel());
    NoteModified();
}

void CRasterizeDialogBase::OnSelChangeCombine()
{
    auto *combo = static_cast<CComboBox *>(GetDlgItem(int(IDC_RASTER_COMBINE)));
    m_nCombine = std::max(0, combo->GetCurSel());
    EnableControls();
    NoteModified();
}

void CRasterizeDialogBase::OnSelChangePreset()
{
    const int chosen = m_presetCombo.GetCurSel();
    if (chosen < 0 || chosen == m_nPreset)
        return;
    m_nPreset = chosen;
    // Choosing the custom entry keeps the present sources; it has no row in the table to copy
    // from.
    if (chosen < PRESET_CUSTOM) {
        m_nH = RASTER_PRESETS[chosen][0];
        m_nS = RASTER_PRESETS[chosen][1];
        m_nB = RASTER_PRESETS[chosen][2];
        CheckRowRadios();
    }
    NoteModified();
}

void CRasterizeDialogBase::OnChannelRadio(UINT nID)
{
    // Each channel's three radios, one a row, form one group.
    int *sources[3] = {&m_nH, &m_nS, &m_nB};
    for (int row = 0; row < 3; ++row)
        for (int k = 0; k < 3; ++k)
            if (ROW_RADIOS[row][k] == nID)
                *sources[k] = row;
    CheckRowRadios();
    if (m_pPicture != nullptr) {
        // The list follows the radios: a mix that equals a preset shows its name, any other shows
        // the custom entry.
        m_nPreset = PresetOf(m_nH, m_nS, m_nB);
        m_presetCombo.SetCurSel(m_nPreset);
    }
    NoteModified();
}

void CRasterizeDialogBase::OnColorClicked()
{
    if (m_nCombine != 0)
        return;
    if (COLOR *picked = m_swatch.PickColor(m_pColor.get(), nullptr); picked != nullptr) {
        m_pColor->setColor(picked);
        m_swatch.SetColor(m_pColor.get());
    }
    NoteModified();
}

void CRasterizeDialogBase::OnChangeRange(UINT nID)
{
    if (!m_bInitialised)
        return;
    // A minimum never passes its maximum (its text is corrected at once); a
    // maximum being typed digit by digit is held at its minimum silently.
    const int index = int(nID - IDC_RASTER_SEL_MIN);
    CIntEdit &edit = m_rangeEdits[index];
    // In the order of the four edits' ids, which must be consecutive for the index to hold. Index
    // 2 is the background minimum: its partner is index 3 and its slider is 2 / 2 = 1.
    int *values[4] = {&m_nSelMin, &m_nSelMax, &m_nBackMin, &m_nBackMax};
    const bool minimum = index % 2 == 0;
    const int partner = *values[minimum ? index + 1 : index - 1];
    const int low = minimum ? 0 : partner, high = minimum ? partner : 255;
    CRangeSliderBar &slider = m_rangeSliders[index / 2];
    // While the slider writes its edits, its thumbs are the values.
    if (slider.IsWindow() && (slider.IsDragging() || slider.m_bAcceptTyped == 0)) {
        *values[index] = minimum ? slider.GetLow() : slider.GetHigh();
        NoteModified();
        return;
    }
    // With a minimum of 100, typing 150 as a maximum passes through 1 and 15. Both are held as 100
    // while the text stays, and the last digit brings 150. Correcting the text at the first digit
    // would make the number impossible to type.
    int32_t value = edit.GetValue();
    if (minimum && value > high)
        edit.GetClampedValue(low, high, value, TRUE, nullptr);
    *values[index] = std::clamp(int(value), low, high);
    PlaceSliders();
    NoteModified();
}

void CRasterizeDialogBase::OnChangeOpacity()
{
    if (!m_bInitialised)
        return;
    m_nOpacity = std::clamp(int(m_opacityEdit.GetValue()), 0, 100);
    PlaceSliders();
    NoteModified();
}

void CRasterizeDialogBase::OnDefault()
{
    m_nRadio = 0;
    m_nCondition = 0;
    m_nCombine = 0;
    m_nPreset = PRESET_ALL;
    m_nH = m_nS = m_nB = ROW_SELECTION;
    m_nSelMin = m_nBackMin = 0;
    m_nSelMax = m_nBackMax = 255;
    // For a new operation the opacity came from the brush, so the defaults leave it alone.
    if (m_bExistingOp)
        m_nOpacity = 100;
    // Writing the edits one after another sends change messages while some still show old values.
    // With the flag off those are ignored, and the sliders, radios and locks are brought up to
    // date once afterwards.
    m_bInitialised = FALSE;
    UpdateData(FALSE);
    m_bInitialised = TRUE;
    PlaceSliders();
    CheckRowRadios();
    EnableControls();
    NoteModified();
}

void CRasterizeDialogBase::StoreSettings()
{
    uint8_t bytes[4];
    // In range mode the condition 3 replaces the list's choice; LoadSettings undoes this.
    ReplaceBytes(m_nCombine, m_nRadio == 1 ? CONDITION_RANGE : m_nCondition, m_nH, m_nS, m_nB, bytes);
    m_pOp->setReplaceBytes(bytes);
    m_pOp->setColor(m_nSelMin, m_nSelMax, m_nBackMin, m_nBackMax);
    m_pOp->setOpacity(float(m_nOpacity) * 0.01f);
}

void CRasterizeDialogBase::OnOK()
{
    for (CIntEdit &edit : m_rangeEdits)
        if (edit.Validate())
            return;
    if (m_opacityEdit.Validate())
        return;
    CDialog::OnOK();
    // The base class may refuse to close, for instance when the data exchange finds a bad value.
    // Nothing may be stored until the dialog has really ended with OK.
    if (!m_bEnded || m_nModalResult != IDOK)
        return;
    // A live fetch counts as changed even when no control was touched, so OK always applies it.
    if (m_bLive && m_nMode == MODE_FETCH)
        m_bModified = TRUE;
    if (m_bLive && !m_bModified)
        return;
    // Rasterizing a lens replaces what it holds: asked once more.
    if (m_nMode == MODE_CLIP && !m_bExistingOp && FirstSelectedLensHoldsOperations()) {
        CMessageDialog question(MSG_FLATTEN_LENS, nullptr, GetParent());
        // The dialog has already ended here, so refusing just leaves the operation unstored and
        // unperformed.
        if (question.DoModal() != IDOK)
            return;
    }
    Apply();
}

BOOL CRasterizeDialogBase::FirstSelectedLensHoldsOperations() const
{
    SELECTION *selection = nullptr;
    if (m_pPicture != nullptr)
        m_pPicture->viewSelection(&selection);
    LENS *lens = selection != nullptr && selection->viewMode() == SELECTION_LENS ? selection->viewFirstLens() : nullptr;
    clearError();
    // An empty operation list counts as nothing to lose, so no question is asked for it.
    return lens != nullptr && lens->viewOpList() != nullptr && lens->viewOpList()->viewCount() > 0;
}

void CRasterizeDialogBase::Apply()
{
    StoreSettings();
    SESSION *session = SESSION::current();
    // An existing operation has its settings by now and is not performed again; of the kinds it
    // may have, only a RASTER_OP also takes the colour.
    if (m_bExistingOp || session == nullptr) {
        if (auto *raster = dynamic_cast<RASTER_OP *>(m_pOp); raster != nullptr)
            raster->setColor(m_pColor.get());
        if (errorPending() && session != nullptr)
            session->handleError();
        return;
    }
    // The dialog's colour and opacity paint the new operation; the user's
    // own come back whatever performing does.
    const float savedOpacity = rasterBrushOpacity();
    session->setForegroundColor(m_pColor.get());
    setRasterBrushOpacity(float(m_nOpacity) * 0.01f);
    if (!errorPending()) {
        if (installedRasterPerformer != nullptr)
            installedRasterPerformer->Perform(m_pOp);
        else
            session->performOp(m_pOp);
    }
    // Read before the user's colour and opacity are put back, so that the restoring calls can't
    // change the verdict. The error itself is handled after them, when the session is as the user
    // left it.
    const bool failed = errorPending();
    {
        NESTED_LEVEL restore;
        // m_pColor now serves to carry the saved foreground, so after this it no longer holds the
        // colour chosen in the dialog.
        m_pColor->setRGB(m_fSavedRed, m_fSavedGreen, m_fSavedBlue);
        session->setForegroundColor(m_pColor.get());
        setRasterBrushOpacity(savedOpacity);
    }
    if (failed)
        session->handleError();
}
