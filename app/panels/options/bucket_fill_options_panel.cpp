/*
 * Edits a bucket fill operation's tolerances, replace settings, colour and opacity on three tab
 * pages. OnInitDialog copies the operation into members, remembers the opening values and keeps a
 * duplicate of the operation so that its colour can be put back. The replace handlers pass their
 * changes to m_group together with the operation, while model, tolerances and opacity wait in the
 * panel until ApplyToOperation. There m_bChanged decides between writing the values and restoring
 * the colour.
 */
#include "app/panels/options/bucket_fill_options_panel.h"

#include "editor/session.h"
#include "foundation/error_slots.h"
#include "paint/bucket_op.h"
#include "pixels/color.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>

namespace {

enum : UINT {
    BUCKET_RGB = 1019,
    BUCKET_HSB = 1020,
    BUCKET_CMYK = 1021,
    BUCKET_OPACITY_EDIT = 1009,
    BUCKET_OPACITY_SLIDER = 1068,
    BUCKET_DEFAULT = 1115,
    BUCKET_SWATCH = 1140,
};

// A row's place here is also its index in m_values, in a look's maximum and in the four tolerance
// fractions. The K row is last, and its edit is 1092.
const std::array<CChannelRows::ROW_IDS, CChannelRows::ROWS> BUCKET_ROWS = {{
    {1034, 1118, 1041, 1079},
    {1032, 1119, 1039, 1081},
    {1031, 1120, 1040, 1083},
    {1033, 1092, 1044, 1091},
}};

// The maxima of the three looks are the numbers by which ApplyToOperation divides: 255 for RGB,
// 360, 100 and 100 for HSB, 100 for CMYK. A range changed here has to change there too.
const CChannelRows::MODEL_LOOK BUCKET_RGB_LOOK = {
    {"R", "G", "B", nullptr}, {"", "", "", nullptr}, {0, 0, 0, 0}, {255, 255, 255, 100},
    {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)}, false};
const CChannelRows::MODEL_LOOK BUCKET_HSB_LOOK = {
    {"H", "S", "B", nullptr}, {"", "%", "%", nullptr}, {0, 0, 0, 0}, {360, 100, 100, 100},
    {RGB(0, 0, 0), RGB(64, 64, 64), RGB(64, 64, 64)}, false};
const CChannelRows::MODEL_LOOK BUCKET_CMYK_LOOK = {
    {"C", "M", "Y", "K"}, {"%", "%", "%", "%"}, {0, 0, 0, 0}, {100, 100, 100, 100},
    {RGB(0, 255, 255), RGB(255, 0, 255), RGB(255, 255, 0)}, true};

// An index other than 0 and 1 means CMYK, as in Model(), so the -1 of an unchecked radio group
// also gets a valid look.
const CChannelRows::MODEL_LOOK &bucketLook(int index)
{
    return index == 0 ? BUCKET_RGB_LOOK : index == 1 ? BUCKET_HSB_LOOK : BUCKET_CMYK_LOOK;
}

// The four K row controls are not in this list, because they depend on the model as well as on the
// page; OnTabChange places them separately.
const UINT BUCKET_TOLERANCE_PAGE[] = {1087, 1034, 1032, 1031, 1118, 1119, 1120, 1041, 1039, 1040, 1079, 1081, 1083};
const UINT BUCKET_REPLACE_PAGE[] = {1128, 1124, 1144, 1139, 1140, 1130, 1131, 1132, 1145,
                                    1136, 1141, 1133, 1134, 1135, 1137, 1142, 1163};
const UINT BUCKET_SETTINGS_PAGE[] = {1002, 1123, 1003, 1125, 1115, 245, 1068, 1009, 1042};
const PANEL_PAGE BUCKET_PAGES[] = {{BUCKET_TOLERANCE_PAGE, int(std::size(BUCKET_TOLERANCE_PAGE)), 0},
                                   {BUCKET_REPLACE_PAGE, int(std::size(BUCKET_REPLACE_PAGE)), 2},
                                   {BUCKET_SETTINGS_PAGE, int(std::size(BUCKET_SETTINGS_PAGE)), 1}};


// A stored tolerance fraction as the whole value shown.  The fraction was
// written as value / maximum in single precision, which can land a hair
// below the value (127 / 255 reads back as 126.99999): a thousandth more
// keeps it, while 0.5 of 255 still shows 127.
int32_t bucketWhole(float fraction, int32_t maximum)
{
    const double value = double(fraction) * double(maximum) + 1e-3;
    // Written as a negation so that a NaN fraction also gives 0.
    if (!(value >= 0.0))
        return 0;
    // The cap is tested before the conversion, because turning a double too large for int32_t into
    // one is undefined.
    return value >= double(maximum) ? maximum : int32_t(value);
}

} // namespace

IMPLEMENT_DYNAMIC(CBucketFillOptionsPanel, CToolOptionsPanel)

BEGIN_MESSAGE_MAP(CBucketFillOptionsPanel, CToolOptionsPanel)
    ON_BN_CLICKED(BUCKET_RGB, OnColorModel)
    ON_BN_CLICKED(BUCKET_HSB, OnColorModel)
    ON_BN_CLICKED(BUCKET_CMYK, OnColorModel)
    ON_CONTROL_RANGE(EN_CHANGE, 1118, 1120, OnToleranceChange)
    ON_CONTROL_RANGE(EN_CHANGE, 1092, 1092, OnToleranceChange)
    ON_EN_CHANGE(BUCKET_OPACITY_EDIT, OnOpacityChange)
    ON_NOTIFY(TCN_SELCHANGE, CToolOptionsPanel::IDC_PAGE_TABS, OnTabChange)
    ON_BN_CLICKED(BUCKET_DEFAULT, OnDefault)
    ON_BN_CLICKED(BUCKET_SWATCH, OnSwatch)
    ON_CONTROL_RANGE(BN_CLICKED, 1130, 1135, OnChannelSource)
    ON_CBN_SELCHANGE(1124, OnReplaceChange)
    ON_CBN_SELCHANGE(1123, OnCombineChange)
    ON_CBN_SELCHANGE(1125, OnConditionChange)
END_MESSAGE_MAP()

CBucketFillOptionsPanel::CBucketFillOptionsPanel(int nEditFlag, CWnd *pParent)
    : CToolOptionsPanel(IDD, pParent), m_nEditFlag(nEditFlag)
{
}

CBucketFillOptionsPanel::~CBucketFillOptionsPanel()
{
    // The window is destroyed while the panel's members still exist, because the controls among
    // them belong to it. ApplyToOperation nulls m_pBackupOp, so the delete below has work to do
    // only when that never ran.
    if (IsWindow())
        DestroyWindow();
    delete m_pBackupOp;
}

void CBucketFillOptionsPanel::DoDataExchange(CDataExchange *pDX)
{
    CToolOptionsPanel::DoDataExchange(pDX);
    DDX_Control(pDX, int(IDC_PAGE_TABS), m_tabs);
    // DDX_Radio gives the position of the checked button within its group, and -1 when none is
    // checked. OnColorModel turns the -1 of the model group into 2.
    DDX_Radio(pDX, 1130, m_nH);
    DDX_Radio(pDX, 1131, m_nS);
    DDX_Radio(pDX, 1132, m_nB);
    DDX_Radio(pDX, int(BUCKET_RGB), m_nModelIndex);
    DDX_CBIndex(pDX, 1123, m_nCombine);
    DDX_CBIndex(pDX, 1125, m_nCondition);
    DDX_CBIndex(pDX, 1124, m_nReplace);
}

int32_t CBucketFillOptionsPanel::Model() const
{
    return m_nModelIndex == 0 ? MODEL_RGB : m_nModelIndex == 1 ? MODEL_HSB : MODEL_CMYK;
}

BOOL CBucketFillOptionsPanel::OnInitDialog()
{
    if (!CToolOptionsPanel::OnInitDialog())
        return FALSE;
    LayOutOnePage(*this, &m_tabs, 3);
    m_group.m_nColorSelector = 0;
    m_group.m_bSwatchPush = 0;
    // Null when the edited operation is no bucket fill. The panel then opens with RGB, zero
    // tolerances and 100 percent opacity.
    m_pBucket = dynamic_cast<BUCKET_OP *>(m_pEditOp);
    if (SESSION *session = SESSION::current(); session != nullptr)
        session->viewCurrentPicture(&m_pPicture);

    int32_t model = MODEL_RGB;
    float fractions[4] = {0, 0, 0, 0};
    if (m_pBucket != nullptr)
        m_pBucket->viewCriteria(&model, &fractions[0], &fractions[1], &fractions[2], &fractions[3]);
    m_nModelIndex = model == MODEL_RGB ? 0 : model == MODEL_HSB ? 1 : 2;
    const CChannelRows::MODEL_LOOK &look = bucketLook(m_nModelIndex);
    for (int i = 0; i < CChannelRows::ROWS; ++i) {
        // K is read as a percent under every model, while the other rows use the model's maximum:
        // a fraction of 0.5 shows 180 for H but 50 for K.
        m_rows.m_values[i] = bucketWhole(fractions[i], i == CChannelRows::K_ROW ? 100 : look.maximum[i]);
        // The opening value is kept after rounding. An untouched panel therefore compares as
        // equal, and the stored fractions are not rewritten by rounded ones.
        m_openValues[i] = m_rows.m_values[i];
    }
    m_openModel = model;
    if (!m_rows.Create(*this, BUCKET_ROWS, look))
        return FailInitialisation();

    float opacity = 1.0f;
    if (m_pBucket != nullptr) {
        m_pBucket->viewColorAndOpacity(&opacity, &m_pColor);
        // Duplicated before a handler can change the operation. m_pBackupColor points into the
        // duplicate and may be used only while that lives.
        m_pBackupOp = DuplicateForPanel(m_pBucket);
        if (auto *backup = dynamic_cast<BUCKET_OP *>(m_pBackupOp); backup != nullptr)
            m_pBackupColor = backup->viewFillColor();
    }
    m_openOpacity = m_opacity = PercentOf(opacity);
    if (!m_opacityEdit.SubclassItem(BUCKET_OPACITY_EDIT, this, 0, 100, FALSE, FALSE))
        return FailInitialisation();
    SetDlgItemText(int(BUCKET_OPACITY_EDIT), std::to_string(m_opacity).c_str());
    if (m_opacitySlider.CreateFromItem(BUCKET_OPACITY_SLIDER, this, 100, 0, m_opacity)) {
        m_opacitySlider.SetBuddyEdit(BUCKET_OPACITY_EDIT, m_opacity);
        m_opacityEdit.m_pBuddy = &m_opacitySlider;
    }

    FillReplaceLists(*this);
    m_group.InitPreviews(m_pPicture, this, 1141, 1142, BUCKET_SWATCH, 0, nullptr);
    // An error from setting up the previews is dropped, so the panel still opens; with an inactive
    // group the replace settings are not loaded.
    clearError();
    if (m_group.IsActive()) {
        m_group.SetColor(m_pColor);
        m_group.LoadFromOp(m_pBucket, TRUE, FALSE);
        // Reads back what the group took from the operation, so that the members and then the
        // controls show it.
        m_group.GetSettings(&m_nH, &m_nS, &m_nB, &m_nReplace, &m_nCombine, &m_nCondition);
        m_group.LayoutLinkLines(this, m_nH, m_nS, m_nB);
        // The replace controls are usable under combine mode 0 alone; OnCombineChange keeps the
        // same rule.
        if (m_nCombine != 0)
            CReplaceWhatGroup::EnableControls(this, FALSE);
        clearError();
    }
    // Must come before OnColorModel, which starts by reading the controls and would otherwise
    // overwrite the members just loaded.
    UpdateData(FALSE);
    OnColorModel();
    m_replaceList.SubclassDlgItem(1124, this);
    // Cleared last, so that nothing done while filling the panel counts as the user's change.
    m_bChanged = 0;
    return TRUE;
}

void CBucketFillOptionsPanel::OnColorModel()
{
    UpdateData(TRUE);
    // CMYK has no button: no button checked reads as CMYK.
    if (m_nModelIndex < 0 || m_nModelIndex > 1)
        m_nModelIndex = 2;
    // A tab selection of -1, with no page chosen yet, counts as the first page, where the
    // tolerance rows are shown.
    m_rows.Apply(*this, bucketLook(m_nModelIndex), m_tabs.IsWindow() && m_tabs.GetCurSel() <= 0);
    Invalidate();
}

void CBucketFillOptionsPanel::OnToleranceChange(UINT nID)
{
    // Finds the row by its edit control: 1119 is row 1 and 1092 is row 3, the K row. An ID without
    // a row does nothing.
    for (int i = 0; i < CChannelRows::ROWS; ++i)
        if (BUCKET_ROWS[size_t(i)].edit == nID)
            m_rows.OnEditChange(i);
}

void CBucketFillOptionsPanel::OnOpacityChange()
{
    // EN_CHANGE can arrive before the edit is subclassed, and the slider is handed over only once
    // it has a window.
    if (m_opacityEdit.IsWindow())
        m_opacityEdit.GetCheckedValue(0, 100, &m_opacity, TRUE, m_opacitySlider.IsWindow() ? &m_opacitySlider : nullptr);
}

void CBucketFillOptionsPanel::OnTabChange(NMHDR *, LRESULT *pResult)
{
    ShowPanelPage(*this, BUCKET_PAGES, 3, m_tabs.GetCurSel());
    // With CMYK the K row pages with the tolerances; otherwise it stays out.
    m_rows.PlaceKRow(*this, m_nModelIndex == 2 && m_tabs.GetCurSel() == 0);
    *pResult = 0;
}

void CBucketFillOptionsPanel::ChannelSources()
{
    // The four replace handlers share these steps: read the controls, mark the change, tell the
    // group, then take all six settings back. One setting can alter others, so the read-back has
    // to come before the controls are written.
    PanelCommand([this]() {
        UpdateData(TRUE);
        m_bChanged = 1;
        m_group.SetChannelSources(m_nH, m_nS, m_nB, m_pBucket, m_pColor, TRUE, FALSE);
        m_group.GetSettings(&m_nH, &m_nS, &m_nB, &m_nReplace, &m_nCombine, &m_nCondition);
        CheckPanelError();
        UpdateData(FALSE);
        Invalidate();
    });
}

void CBucketFillOptionsPanel::OnChannelSource(UINT) { ChannelSources(); }

void CBucketFillOptionsPanel::OnReplaceChange()
{
    // Without a picture a preset is not applied, and the panel is not marked as changed.
    if (m_pPicture == nullptr)
        return;
    PanelCommand([this]() {
        UpdateData(TRUE);
        m_bChanged = 1;
        m_group.SelectPreset(m_nReplace, m_pBucket, TRUE, FALSE);
        m_group.GetSettings(&m_nH, &m_nS, &m_nB, &m_nReplace, &m_nCombine, &m_nCondition);
        CheckPanelError();
        UpdateData(FALSE);
    });
}

void CBucketFillOptionsPanel::OnCombineChange()
{
    PanelCommand([this]() {
        UpdateData(TRUE);
        m_bChanged = 1;
        CReplaceWhatGroup::EnableControls(this, m_nCombine == 0);
        m_group.SetCombineMode(m_nCombine, m_pBucket, TRUE, FALSE);
        m_group.GetSettings(&m_nH, &m_nS, &m_nB, &m_nReplace, &m_nCombine, &m_nCondition);
        CheckPanelError();
        UpdateData(FALSE);
    });
}

void CBucketFillOptionsPanel::OnConditionChange()
{
    PanelCommand([this]() {
        UpdateData(TRUE);
        m_bChanged = 1;
        m_group.SetCondition(m_nCondition, m_pBucket, TRUE, FALSE);
        m_group.GetSettings(&m_nH, &m_nS, &m_nB, &m_nReplace, &m_nCombine, &m_nCondition);
        CheckPanelError();
        UpdateData(FALSE);
    });
}

void CBucketFillOptionsPanel::OnSwatch()
{
    // While the focused edit holds a rejected value, the click does nothing.
    if (auto *edit = dynamic_cast<CTYEdit *>(GetFocus()); edit != nullptr && edit->HasRejectedValue())
        return;
    m_bChanged = 1;
    // A null from PickColor leaves m_pColor as it was.
    if (COLOR *picked = m_group.PickColor(); picked != nullptr)
        m_pColor = picked;
    ChannelSources();
}

void CBucketFillOptionsPanel::ColorPicked(COLOR *pColor)
{
    m_group.SetColor(pColor);
    ChannelSources();
}

void CBucketFillOptionsPanel::OnDefault()
{
    PanelCommand([this]() {
        // Resets the replace settings and the opacity; the colour model, the tolerances and the
        // fill colour stay as they are.
        m_nH = m_nS = m_nB = 0;
        m_nReplace = m_nCombine = m_nCondition = 0;
        m_opacity = 100;
        m_group.SetSettings(0, 0, 0, 0, 0, 0);
        m_group.SetCondition(0, m_pBucket, TRUE, FALSE);
        m_group.SetCombineMode(0, m_pBucket, TRUE, FALSE);
        CReplaceWhatGroup::EnableControls(this, TRUE);
        if (m_opacitySlider.IsWindow())
            m_opacitySlider.SetPos(100);
        m_bChanged = 1;
        UpdateData(FALSE);
        // The opacity is not part of DoDataExchange, so UpdateData does not show it: the slider
        // and the text are set by hand.
        SetDlgItemText(int(BUCKET_OPACITY_EDIT), "100");
        CheckPanelError();
    });
}

BOOL CBucketFillOptionsPanel::ValuesChanged() const
{
    // The model is compared first, because equal numbers mean different tolerances under another
    // model: 100 is 100/255 in RGB but the full range in CMYK.
    if (Model() != m_openModel)
        return TRUE;
    for (int i = 0; i < CChannelRows::ROWS; ++i)
        if (m_rows.m_values[i] != m_openValues[i])
            return TRUE;
    return FALSE;
}

void CBucketFillOptionsPanel::OnOK()
{
    CChannelRows &r = m_rows;
    // A field out of range keeps the panel open. K is checked against 0 to 100 even when the model
    // does not use it.
    if (!CheckPanelFields({{&r.m_edits[0], 0, r.m_maximum[0]},
                           {&r.m_edits[1], 0, r.m_maximum[1]},
                           {&r.m_edits[2], 0, r.m_maximum[2]},
                           {&r.m_edits[3], 0, 100},
                           {&m_opacityEdit, 0, 100}}))
        return;
    // The model, tolerance and opacity handlers do not set m_bChanged, so their changes are found
    // here. Otherwise ApplyToOperation would take the restoring path and drop them.
    if (ValuesChanged() || m_opacity != m_openOpacity)
        m_bChanged = 1;
    FinishPanelOk(*this, PANEL_END_ORDER::END_THEN_APPLY);
}

void CBucketFillOptionsPanel::OnCancel() { FinishPanelCancel(*this, PANEL_END_ORDER::APPLY_THEN_END); }

void CBucketFillOptionsPanel::ApplyToOperation(BOOL bApply)
{
    // The duplicate leaves the member at once and is held by the unique_ptr. It is deleted on
    // whichever return is taken, and the destructor cannot delete it again.
    BRED_OP *backup = m_pBackupOp;
    m_pBackupOp = nullptr;
    std::unique_ptr<BRED_OP> gone(backup);
    if (m_pBucket == nullptr)
        return;
    if (!bApply || !m_bChanged) {
        // The copy has to happen here, while the duplicate that owns the backup colour is still
        // held. After that the pointer is cleared, because the duplicate goes on return.
        if (m_pBackupColor != nullptr && m_pColor != nullptr)
            m_pBackupColor->copyTo(m_pColor);
        m_pBackupColor = nullptr;
        return;
    }
    m_pBackupColor = nullptr;
    // Without a picture the group never read the operation's replace
    // settings: its empty ones are not written over them.
    if (m_group.IsActive())
        CReplaceWhatBase::WriteToOp(m_pBucket, m_nCombine, m_nReplace, m_nCondition, m_nH != 0, m_nS != 0, m_nB != 0,
                                    m_nH == 0, m_nS == 0, m_nB == 0, FALSE);
    CheckPanelError();
    // Written only when changed, so an untouched stored opacity is not replaced by its rounded
    // percent. A value of 50 is stored as 0.5.
    if (m_opacity != m_openOpacity)
        m_pBucket->setOpacity(float(m_opacity) * 0.01f);
    m_pBucket->setColorModel(Model());
    // Compares objects, not colour values: when the panel still uses the operation's own colour
    // object, there is nothing to set.
    if (m_pColor != nullptr && m_pColor != m_pBucket->viewFillColor())
        m_pBucket->setColor(m_pColor);
    CheckPanelError();
    if (ValuesChanged()) {
        // K is a percent under every model.
        const int32_t *v = m_rows.m_values;
        // The inverse of bucketWhole. An RGB value of 127 is stored as 127 / 255 and shows as 127
        // on the next opening; an H of 180 is stored as 0.5.
        const float k = float(v[3]) / 100.0f;
        if (m_nModelIndex == 1)
            m_pBucket->setTolerances(float(v[0]) / 360.0f, float(v[1]) / 100.0f, float(v[2]) / 100.0f, k);
        else if (m_nModelIndex == 0)
            m_pBucket->setTolerances(float(v[0]) / 255.0f, float(v[1]) / 255.0f, float(v[2]) / 255.0f, k);
        else
            m_pBucket->setTolerances(float(v[0]) / 100.0f, float(v[1]) / 100.0f, float(v[2]) / 100.0f, k);
        // Reached when the model or a tolerance changed; a new opacity or colour alone does not
        // invalidate the grow.
        m_pBucket->setGrowInvalid(TRUE);
    }
    CheckPanelError();
    // Comes after all the writes, so the rerender finds the complete new settings. The restoring
    // path returns before it.
    RequestRerender(m_pBucket, m_editContext);
}
