#include "app/panels/options/media_brush_panel.h"

#include "app/docview/docview_host.h"
#include "app/panels/textures/texture_dialog.h"
#include "app/panels/textures/texture_libraries.h"
#include "editor/session.h"
#include "foundation/error_slots.h"
#include "geometry/brushes/brush.h"
#include "paint/brush_box.h"
#include "paint/paint_op.h"
#include "paint/raster_op.h"
#include "picture/libraries/texture.h"
#include "picture/op_bases/attenuator.h"
#include "pixels/color.h"

#include <algorithm>
#include <cstring>

namespace {

// The media pictures, by media index, ending at 0.
const uintptr_t MEDIA_BITMAPS[] = {201, 203, 197, 196, 202, 198, 199, 200, 0};
constexpr UINT PRESET_BITMAP = 194;
constexpr UINT PRESET_MENU = 204;
constexpr int MEDIA_COLUMNS = 6;
constexpr size_t NAME_LIMIT = 64;

// The pages: the first column, the brush column, the settings column.
const UINT REPLACE_PAGE[] = {1128, 1124, 1139, 1144, 1140, 1130, 1131, 1132, 1148, 1151, 1152,
                             1153, 1154, 1136, 1145, 1141, 1133, 1134, 1135, 1137, 1142, 1163};
const UINT BRUSH_PAGE[] = {1069, 1068, 1060, 1071, 1009, 246, 245, 1043, 1041};
const UINT SETTINGS_PAGE[] = {1129, 1120, 1121, 1122, 1002, 1123, 1003, 1125, 1115, 2186, 2185,
                              1157, 1161, 1158, 1159, 1160, 1162, 1040};
// Paint shows its columns in order; Clone and Reveal show the settings
// column as the second tab.
const PANEL_PAGE PAINT_PAGES[] = {{REPLACE_PAGE, int(std::size(REPLACE_PAGE)), 0},
                                  {BRUSH_PAGE, int(std::size(BRUSH_PAGE)), 1},
                                  {SETTINGS_PAGE, int(std::size(SETTINGS_PAGE)), 2}};
const PANEL_PAGE SOURCE_PAGES[] = {{REPLACE_PAGE, int(std::size(REPLACE_PAGE)), 0},
                                   {SETTINGS_PAGE, int(std::size(SETTINGS_PAGE)), 2},
                                   {BRUSH_PAGE, int(std::size(BRUSH_PAGE)), 1}};


bool mediumHasTexture(int index) { return index == 1 || index == 2 || index == 5; }
bool mediumIsConsistent(int index) { return index == 0 || index == 3 || index == 4 || index == 6 || index == 7; }
constexpr int FELT_MARKER = 6;

COLOR *colorOfOp(GRAPHIST_GI_OP *op)
{
    if (auto *paint = dynamic_cast<PAINT_OP *>(op); paint != nullptr)
        return paint->viewPaintColor();
    if (auto *raster = dynamic_cast<RASTER_OP *>(op); raster != nullptr)
        return raster->viewColor();
    return nullptr;
}

void setColorOfOp(GRAPHIST_GI_OP *op, COLOR *color)
{
    if (auto *paint = dynamic_cast<PAINT_OP *>(op); paint != nullptr)
        paint->setColor(color);
    else if (auto *raster = dynamic_cast<RASTER_OP *>(op); raster != nullptr)
        raster->setColor(color);
}

void setSpotsOfOp(GRAPHIST_GI_OP *op, int32_t amount)
{
    if (auto *paint = dynamic_cast<PAINT_OP *>(op); paint != nullptr)
        paint->setRandomSpots(amount);
    else
        op->setRandomSpots(amount);
}

TEXTURE *textureHeldBy(GRAPHIST_GI_OP *op)
{
    ATTENUATOR *attenuator = op != nullptr ? op->attenuatorPtr() : nullptr;
    if (attenuator == nullptr || attenuator->viewAttenuatorKind() != ATTENUATOR_KIND_TEXTURE)
        return nullptr;
    return dynamic_cast<TEXTURE *>(attenuator);
}

} // namespace

IMPLEMENT_DYNAMIC(CMediaBrushPanel, CToolOptionsPanel)

BEGIN_MESSAGE_MAP(CMediaBrushPanel, CToolOptionsPanel)
    ON_CONTROL_RANGE(BN_CLICKED, 1130, 1135, OnChannelSourceRange)
    ON_CONTROL_RANGE(BN_CLICKED, 1152, 1154, OnChannelSourceRange)
    ON_CBN_SELCHANGE(CMediaBrushPanel::IDC_REPLACE, OnReplaceChange)
    ON_CBN_SELCHANGE(CMediaBrushPanel::IDC_COMBINE, OnCombineChange)
    ON_CBN_SELCHANGE(CMediaBrushPanel::IDC_CONDITION, OnConditionChange)
    ON_BN_CLICKED(CMediaBrushPanel::IDC_SWATCH, OnSwatch)
    ON_EN_CHANGE(1009, OnOpacityChange)
    ON_EN_CHANGE(1071, OnSpacingChange)
    ON_BN_CLICKED(CMediaBrushPanel::IDC_DARKEN, OnFlagClicked)
    ON_BN_CLICKED(CMediaBrushPanel::IDC_RANDOM_SPOTS, OnFlagClicked)
    ON_BN_CLICKED(CMediaBrushPanel::IDC_CONSISTENT, OnFlagClicked)
    ON_BN_CLICKED(CMediaBrushPanel::IDC_PRESERVE, OnFlagClicked)
    ON_BN_CLICKED(CToolOptionsPanel::IDC_TEXTURE_CHECK, OnTextureCheck)
    ON_BN_CLICKED(CToolOptionsPanel::IDC_TEXTURE_BUTTON, OnTextureButtonClicked)
    ON_BN_CLICKED(CMediaBrushPanel::IDC_DEFAULT, OnDefault)
    ON_BN_CLICKED(CMediaBrushPanel::IDC_MEDIA_PICKER, OnSelectMedia)
    ON_COMMAND_RANGE(CMediaPresets::ID_STANDARD, CMediaPresets::ID_SINGLE_PIXEL, OnPresetSize)
    ON_BN_CLICKED(CBrushPicture::IDC_BRUSH_BUTTON, OnBrushButton)
    ON_NOTIFY(TCN_SELCHANGE, CToolOptionsPanel::IDC_PAGE_TABS, OnTabChange)
    ON_NOTIFY_EX(TTN_NEEDTEXT, 0, OnToolTipText)
    ON_BN_CLICKED(CToolOptionsPanel::IDC_ROLL_UP, OnRollUpClicked)
END_MESSAGE_MAP()

CMediaBrushPanel::CMediaBrushPanel(UINT nIDTemplate, KIND kind, int nEditFlag, CWnd *pParent)
    : CToolOptionsPanel(nIDTemplate, pParent), m_nEditFlag(nEditFlag), m_kind(kind)
{
    m_bEditingTexture = nEditFlag;
}

CMediaBrushPanel::~CMediaBrushPanel()
{
    if (IsWindow())
        DestroyWindow();
    ReleaseCopies();
    ReleaseTextures();
}

void CMediaBrushPanel::DoDataExchange(CDataExchange *pDX)
{
    CToolOptionsPanel::DoDataExchange(pDX);
    DDX_Control(pDX, int(IDC_PAGE_TABS), m_tabs);
    DDX_Check(pDX, int(IDC_DARKEN), m_bDarken);
    DDX_Check(pDX, int(IDC_RANDOM_SPOTS), m_bRandomSpots);
    DDX_Check(pDX, int(IDC_TEXTURE_CHECK), m_bTexture);
    if (GetDlgItem(int(IDC_CONSISTENT)) != nullptr)
        DDX_Check(pDX, int(IDC_CONSISTENT), m_bConsistent);
    if (GetDlgItem(int(IDC_PRESERVE)) != nullptr)
        DDX_Check(pDX, int(IDC_PRESERVE), m_bPreserve);
    DDX_CBIndex(pDX, int(IDC_COMBINE), m_nCombine);
    DDX_CBIndex(pDX, int(IDC_CONDITION), m_nCondition);
    DDX_CBIndex(pDX, int(IDC_REPLACE), m_nReplace);
    DDX_Radio(pDX, 1132, m_nB);
    DDX_Radio(pDX, 1130, m_nH);
    DDX_Radio(pDX, 1131, m_nS);
    DDX_Text(pDX, 1009, m_pair.m_opacity);
    DDX_Text(pDX, 1071, m_pair.m_spacing);
}

void CMediaBrushPanel::ReadControls()
{
    if (!UpdateData(TRUE))
        return;
}

BOOL CMediaBrushPanel::HasGroupPicture() const { return m_pPicture != nullptr && m_group.IsActive(); }

// ---- Opening

BOOL CMediaBrushPanel::OnInitDialog()
{
    EnableToolTips(TRUE);
    if (SESSION *session = SESSION::current(); session != nullptr)
        session->viewCurrentPicture(&m_pPicture);
    m_pOp = PaintingOf(m_pEditOp);
    m_pBrush = BrushOf(m_pOp);
    m_pColor = colorOfOp(m_pOp);
    if (m_pColor != nullptr) {
        m_pColor->duplicate(&m_pSavedColor);
        clearError();
    }
    m_pair.ReadFrom(m_pOp);
    if (m_pOp != nullptr) {
        char first[GRAPHIST_GI_OP_NAME_BYTES + 1] = {};
        char second[GRAPHIST_GI_OP_NAME_BYTES + 1] = {};
        m_pOp->viewNames(first, second);
        m_initialMediumName = first;
        m_initialPresetName = second;
        m_pSavedOp = DuplicateForPanel(m_pOp);
        m_pSavedBrush = BrushOf(m_pSavedOp);
        m_bTexture = m_pOp->viewTextureFlag() ? 1 : 0;
        m_bDarken = m_pOp->viewDarken() ? 1 : 0;
        m_bRandomSpots = m_pOp->viewRandomSpots() > 0 ? 1 : 0;
        const uint32_t flags = m_pOp->viewPaintFlags();
        m_bInitialConsistent = m_bConsistent = (flags & FLAG_CONSISTENT) != 0 ? 1 : 0;
        m_bPreserve = (flags & FLAG_PRESERVE) != 0 ? 1 : 0;
    }
    if (!CToolOptionsPanel::OnInitDialog())
        return FALSE;
    LayOutOnePage(*this, &m_tabs, 3);

    m_presetBitmap.LoadBitmap(PRESET_BITMAP);
    if (m_presetButton.SubclassDlgItem(IDC_PRESET_BUTTON, this)) {
        m_presetButton.SetBitmap(m_presetBitmap.GetSafeHandle());
        m_presetButton.SetMenu(PRESET_MENU);
        m_presetButton.SetTarget(this);
    }
    m_mediaPicker.SubclassItem(IDC_MEDIA_PICKER, this, MEDIA_BITMAPS, 0, TRUE, MEDIA_COLUMNS);
    FillLists();
    UpdateData(FALSE);
    m_brushPicture.Show(*this, m_pBrush);
    if (!m_pair.Create(this))
        return FailInitialisation();
    if (!InitOwnControls())
        return FailInitialisation();
    if (CWnd *preserve = GetDlgItem(int(IDC_PRESERVE)); preserve != nullptr)
        preserve->EnableWindow(m_pPicture != nullptr);

    m_pOwnTextureDialog = std::make_unique<CTextureDialog>(m_pEditOp, FALSE, TRUE, this);
    m_pTextureDialog = m_pOwnTextureDialog.get();
    m_pTexturePreview = &m_texturePreview;
    UpdateData(FALSE);
    InitTexture(m_bTexture, m_pEditOp);
    ShowTextureControls(m_bTexture);

    AttachGroup();
    UpdateData(FALSE);
    m_presets.Load();
    clearError();
    if (m_kind != KIND::REVEAL)
        SelectMedia(m_mediaPicker, m_initialMediumName.c_str(), &m_nMediaIndex, m_mediaText);
    m_replaceList.SubclassDlgItem(IDC_REPLACE, this);
    // Filling the fields is no edit.
    m_bDirty = 0;
    return TRUE;
}

void CMediaBrushPanel::FillLists() { FillReplaceLists(*this); }

void CMediaBrushPanel::AttachGroup()
{
    if (HasSourceRow()) {
        PICTURE *source = SourcePicture();
        m_group.InitPreviewsWithSource(m_pPicture, this, source != nullptr ? source : m_pPicture);
    } else {
        m_group.InitPreviews(m_pPicture, this, 1141, 1142, IDC_SWATCH, 0, nullptr);
    }
    clearError();
    if (!m_group.IsActive())
        return;
    m_group.SetColor(m_pColor);
    m_group.LoadFromOp(m_pOp, TRUE, HasSourceRow());
    m_group.GetSettings(&m_nH, &m_nS, &m_nB, &m_nReplace, &m_nCombine, &m_nCondition);
    m_group.LayoutLinkLines(this, m_nH, m_nS, m_nB);
    clearError();
}

void CMediaBrushPanel::UpdateFromPicture()
{
    if (!IsWindow() || !m_bOpen)
        return;
    PICTURE *picture = nullptr;
    if (SESSION *session = SESSION::current(); session != nullptr)
        session->viewCurrentPicture(&picture);
    m_pPicture = picture;
    if (picture == nullptr) {
        if (m_group.IsActive())
            m_group.EnableHostControls(FALSE);
        return;
    }
    m_group.EnableHostControls(TRUE);
    if (m_group.IsActive()) {
        m_group.UpdateOriginalPreview(picture, 1141);
        clearError();
        return;
    }
    AttachGroup();
    UpdateData(FALSE);
    Invalidate();
}

// ---- The Replace What group

void CMediaBrushPanel::OnChannelSource()
{
    PanelCommand([this]() {
        if (m_pPicture == nullptr)
            return;
        ReadControls();
        m_bDirty = 1;
        m_group.SetChannelSources(m_nH, m_nS, m_nB, m_pOp, m_pColor, TRUE, HasSourceRow());
        m_group.GetSettings(&m_nH, &m_nS, &m_nB, &m_nReplace, &m_nCombine, &m_nCondition);
        CheckPanelError();
        UpdateData(FALSE);
        Invalidate();
    });
}

void CMediaBrushPanel::OnReplaceChange()
{
    PanelCommand([this]() {
        if (m_pPicture == nullptr)
            return;
        ReadControls();
        m_bDirty = 1;
        m_group.SelectPreset(m_nReplace, m_pOp, TRUE, HasSourceRow());
        m_group.GetSettings(&m_nH, &m_nS, &m_nB, &m_nReplace, &m_nCombine, &m_nCondition);
        CheckPanelError();
        UpdateData(FALSE);
        Invalidate();
    });
}

void CMediaBrushPanel::OnCombineChange()
{
    PanelCommand([this]() {
        ReadControls();
        m_bDirty = 1;
        if (m_kind != KIND::PAINT)
            CReplaceWhatGroup::EnableControls(this, m_nCombine == 0);
        m_group.SetCombineMode(m_nCombine, m_pOp, TRUE, HasSourceRow());
        m_group.GetSettings(&m_nH, &m_nS, &m_nB, &m_nReplace, &m_nCombine, &m_nCondition);
        CheckPanelError();
        UpdateData(FALSE);
        Invalidate();
    });
}

void CMediaBrushPanel::OnConditionChange()
{
    PanelCommand([this]() {
        ReadControls();
        m_bDirty = 1;
        m_group.SetCondition(m_nCondition, m_pOp, TRUE, HasSourceRow());
        m_group.GetSettings(&m_nH, &m_nS, &m_nB, &m_nReplace, &m_nCombine, &m_nCondition);
        CheckPanelError();
        UpdateData(FALSE);
        Invalidate();
    });
}

void CMediaBrushPanel::OnSwatch()
{
    m_bDirty = 1;
    if (COLOR *picked = m_group.PickColor(); picked != nullptr)
        m_pColor = picked;
    OnChannelSource();
}

void CMediaBrushPanel::ColorPicked(COLOR *pColor)
{
    m_group.SetColor(pColor);
    OnChannelSource();
}

// ---- Opacity, spacing, flags, texture

// Writing the fields back (the same number) is no edit: only a value that
// changed marks the panel.
void CMediaBrushPanel::OnOpacityChange()
{
    const int32_t before = m_pair.m_opacity;
    m_pair.OnOpacityChange();
    if (m_pair.m_opacity != before)
        m_bDirty = 1;
}

void CMediaBrushPanel::OnSpacingChange()
{
    const int32_t before = m_pair.m_spacing;
    m_pair.OnSpacingChange();
    if (m_pair.m_spacing != before)
        m_bDirty = 1;
}

void CMediaBrushPanel::OnFlagClicked()
{
    m_bDirty = 1;
    ReadControls();
}

void CMediaBrushPanel::OnTextureCheck()
{
    ReadControls();
    m_bDirty = 1;
    EnableTexture(m_bTexture, m_pEditOp);
    ShowTextureControls(m_bTexture);
}

void CMediaBrushPanel::OnTextureButtonClicked()
{
    m_bDirty = 1;
    OnTextureButton(m_bTexture, m_pEditOp);
}

void CMediaBrushPanel::ShowTextureControls(BOOL bOn)
{
    CWnd *button = GetDlgItem(int(IDC_TEXTURE_BUTTON));
    CWnd *preview = GetDlgItem(int(IDC_TEXTURE_PREVIEW));
    if (m_kind == KIND::REVEAL) {
        const BOOL shown = bOn && TextureControlsShown();
        if (button != nullptr)
            button->ShowWindow(shown ? SW_SHOW : SW_HIDE);
        if (preview != nullptr)
            preview->ShowWindow(shown ? SW_SHOW : SW_HIDE);
    }
    if (button != nullptr)
        button->EnableWindow(bOn);
}

void CMediaBrushPanel::RemoveTexture()
{
    // The base lets the texture go through every pointer to it; a mask
    // (another kind of attenuator) stays.
    if (m_pOp == nullptr)
        return;
    ApplyTexture(0, m_pEditOp);
}

void CMediaBrushPanel::SelectTextureByName(const char *pszName, TEXTURE_LIBRARY *pLibrary)
{
    if (pszName == nullptr) {
        m_bTexture = 0;
        CheckDlgButton(int(IDC_TEXTURE_CHECK), 0);
        EnableTexture(0, m_pEditOp);
    }
    SelectTexture(pszName, pLibrary, m_bTexture, m_pEditOp);
}

// ---- Default

void CMediaBrushPanel::OnDefault()
{
    PanelCommand([this]() {
        m_nH = m_nS = m_nB = 0;
        m_nReplace = m_nCombine = m_nCondition = 0;
        m_bDarken = m_bRandomSpots = m_bTexture = 0;
        m_bConsistent = m_kind == KIND::PAINT ? 1 : 0;
        if (m_kind == KIND::PAINT)
            RemoveTexture();
        if (m_kind == KIND::CLONE)
            m_group.SetSettings(0, 0, 0, 0, 0, 0);
        ShowTextureControls(FALSE);
        UpdateData(FALSE);
        OnReplaceChange();
        OnCombineChange();
        if (m_kind != KIND::CLONE)
            OnConditionChange();
        OnFlagClicked();
        OnFlagClicked();
        if (m_kind == KIND::PAINT)
            OnFlagClicked();
        OnTextureCheck();
        m_bDirty = 1;
    });
}

// ---- Media

void CMediaBrushPanel::OnSelectMedia()
{
    PanelCommand([this]() {
        ShowMediaName(m_mediaPicker, &m_nMediaIndex, m_mediaText);
        const int i = m_nMediaIndex;
        m_bTexture = mediumHasTexture(i) ? 1 : 0;
        if (m_kind == KIND::PAINT) {
            m_bDarken = i == FELT_MARKER ? 1 : 0;
            m_bRandomSpots = 0;
            m_bConsistent = mediumIsConsistent(i) ? 1 : 0;
        }
        UpdateData(FALSE);
        ShowTextureControls(m_bTexture);
        TEXTURE *current = texture_choice::viewCurrentTexture();
        const std::string currentName = current != nullptr ? texture_choice::textureName(current) : std::string();
        SelectTexture(current != nullptr ? currentName.c_str() : nullptr, m_pTextureLib, m_bTexture, m_pEditOp);
        ShowTextureControls(m_bTexture);
        m_presets.SelectMedium(MediaName(i), m_nEditFlag);
        CheckPanelError();
        TakeTheMedium();
        if (m_kind == KIND::PAINT && m_pOp != nullptr && m_pSavedOp != nullptr) {
            // A medium choice marks the panel when the names change; it never
            // clears what other edits marked.
            char first[GRAPHIST_GI_OP_NAME_BYTES + 1] = {}, second[GRAPHIST_GI_OP_NAME_BYTES + 1] = {};
            char savedFirst[GRAPHIST_GI_OP_NAME_BYTES + 1] = {}, savedSecond[GRAPHIST_GI_OP_NAME_BYTES + 1] = {};
            m_pOp->viewNames(first, second);
            PaintingOf(m_pSavedOp)->viewNames(savedFirst, savedSecond);
            if (std::strcmp(first, savedFirst) != 0 || std::strcmp(second, savedSecond) != 0)
                m_bDirty = 1;
        }
    });
}

void CMediaBrushPanel::OnPresetSize(UINT nID)
{
    PanelCommand([this, nID]() {
        if (m_kind == KIND::PAINT)
            m_bDirty = 1;
        BOOL applied = FALSE;
        m_presets.ApplyPreset(CMediaPresets::PresetOfCommand(nID), &applied);
        CheckPanelError();
        if (applied)
            TakeTheMedium();
    });
}

void CMediaBrushPanel::TakeTheMedium()
{
    CMediaPresets::ENTRY_RECORD *entry = nullptr;
    BOOL found = FALSE;
    m_presets.GetCurrentEntry(&entry, &found);
    if (!found || entry == nullptr)
        return;
    // The entry keeps the switches as they are when it is taken; Clone
    // takes them back from it.
    ReadControls();
    m_mediumValues.darken = m_bDarken;
    m_mediumValues.randomSpots = m_bRandomSpots;
    m_mediumValues.consistent = m_bConsistent;
    if (m_kind == KIND::PAINT && m_pOp != nullptr) {
        WriteNames(entry->mediumName, entry->brushName);
        uint32_t flags = m_pOp->viewPaintFlags();
        flags = m_bConsistent ? (flags | FLAG_CONSISTENT) : (flags & ~FLAG_CONSISTENT);
        m_pOp->setPaintFlags(flags);
        CheckPanelError();
    }
    UpdateData(FALSE);
    m_bMediaApplied = 1;
}

void CMediaBrushPanel::WriteNames(const std::string &medium, const std::string &preset)
{
    if (m_pOp == nullptr)
        return;
    const std::string first = medium.size() < NAME_LIMIT ? medium : std::string();
    const std::string second = preset.size() < NAME_LIMIT ? preset : std::string();
    m_pOp->setNames(first.c_str(), second.c_str());
    CheckPanelError();
}

// ---- Brush, pages, tips, roll-up

void CMediaBrushPanel::OnBrushButton()
{
    if (m_brushPicture.RunBrushChange(*this, m_pBrush))
        m_bDirty = 1;
}

void CMediaBrushPanel::OnTabChange(NMHDR *, LRESULT *pResult)
{
    const PANEL_PAGE *pages = m_kind == KIND::PAINT ? PAINT_PAGES : SOURCE_PAGES;
    ShowPanelPage(*this, pages, 3, m_tabs.GetCurSel());
    *pResult = 0;
}

BOOL CMediaBrushPanel::OnToolTipText(UINT, NMHDR *pHeader, LRESULT *)
{
    auto *tip = reinterpret_cast<TOOLTIPTEXT *>(pHeader);
    if ((tip->uFlags & TTF_IDISHWND) == 0 || pHeader->idFrom == 0)
        return FALSE;
    const char *text = nullptr;
    switch (reinterpret_cast<CWnd *>(pHeader->idFrom)->GetDlgCtrlID()) {
    case CBrushPicture::IDC_BRUSH_BUTTON:
        text = "Select Brush";
        break;
    case IDC_PRESET_BUTTON:
        text = "Select Preset Brush Size";
        break;
    case IDC_MEDIA_PICKER:
        text = "Select Media";
        break;
    default:
        return FALSE;
    }
    std::strncpy(tip->szText, text, sizeof tip->szText - 1);
    tip->lpszText = tip->szText;
    return TRUE;
}

void CMediaBrushPanel::OnRollUpClicked()
{
    OnRollUp();
    UpdateFromPicture();
}

// ---- OK and Cancel

void CMediaBrushPanel::OnOK()
{
    if (!CheckPanelFields({{&m_pair.m_opacityEdit, 0, 100}, {&m_pair.m_spacingEdit, 0, 100}}))
        return;
    // Paint and Reveal end the dialog first; Clone applies first.
    FinishPanelOk(*this, m_kind == KIND::CLONE ? PANEL_END_ORDER::APPLY_THEN_END : PANEL_END_ORDER::END_THEN_APPLY);
}

void CMediaBrushPanel::OnCancel()
{
    FinishPanelCancel(*this,
                      m_kind == KIND::PAINT ? PANEL_END_ORDER::END_THEN_APPLY : PANEL_END_ORDER::APPLY_THEN_END);
}

void CMediaBrushPanel::ApplyToOperation(BOOL bApply)
{
    if (m_pOp == nullptr) {
        ReleaseCopies();
        return;
    }
    const bool apply = bApply && (m_kind != KIND::PAINT || m_bDirty);
    TEXTURE *remembered = texture_choice::viewCurrentTexture();
    try {
        if (apply) {
            if (m_pTexture != nullptr)
                texture_choice::setCurrentTexture(m_pTexture);
            // Without a picture the group never read the operation's
            // replace settings: writing its empty ones would wipe them.
            if (m_group.IsActive()) {
                if (m_kind == KIND::CLONE)
                    m_group.SelectPreset(m_nReplace, m_pOp, FALSE, TRUE);
                else
                    m_group.SetChannelSources(m_nH, m_nS, m_nB, m_pOp, m_pColor, FALSE, HasSourceRow());
                m_group.GetSettings(&m_nH, &m_nS, &m_nB, &m_nReplace, &m_nCombine, &m_nCondition);
                CheckPanelError();
            }
            if (m_bTexture && m_pTexture != nullptr)
                m_pOp->setTextureFlag(TRUE);
            else
                RemoveTexture();
            m_pOp->setDarken(m_bDarken ? TRUE : FALSE);
            setSpotsOfOp(m_pOp, m_bRandomSpots ? SPOTS_ON : 0);
            if (m_kind == KIND::PAINT) {
                uint32_t flags = m_pOp->viewPaintFlags() & ~(FLAG_CONSISTENT | FLAG_PRESERVE);
                flags |= (m_bConsistent ? FLAG_CONSISTENT : 0) | (m_bPreserve ? FLAG_PRESERVE : 0);
                m_pOp->setPaintFlags(flags);
            }
            ApplyOwnSettings();
            CheckPanelError();
            if (m_bMediaApplied)
                ApplyMediumBrush();
            if (m_brushChosen) {
                m_pOp->setBrush(m_brushIndex[0], m_brushIndex[1], m_brushIndex[2]);
                CheckPanelError();
            }
            // An untouched opacity keeps its stored value: writing the
            // shown percent back would round it (0.555 to 0.56).
            if (m_pair.m_opacity != m_pair.m_savedOpacity)
                m_pair.WriteOpacity(m_pOp);
            m_pBrush = BrushOf(m_pOp);
            m_pair.WriteSpacing(m_pOp);
            // The operation keeps a copy of a colour given to it and lets
            // its old one go: its own colour is not given again.
            if (m_pColor != nullptr && m_pColor != colorOfOp(m_pOp))
                setColorOfOp(m_pOp, m_pColor);
            m_pColor = colorOfOp(m_pOp);
            CheckPanelError();
            if (!CountsAsUnchanged())
                RequestRerender(m_pOp, m_editContext);
        } else {
            RevertOperation();
        }
    } catch (const CUserException &) {
        // Shown already; the copies go all the same.
        texture_choice::setCurrentTexture(remembered);
        ReleaseCopies();
        throw;
    }
    texture_choice::setCurrentTexture(remembered);
    ReleaseCopies();
}

void CMediaBrushPanel::ApplyMediumBrush()
{
    CMediaPresets::ENTRY_RECORD *entry = nullptr;
    BOOL found = FALSE;
    m_presets.GetCurrentEntry(&entry, &found);
    if (!found || entry == nullptr)
        return;
    const MEDIUM_BRUSH &brush = entry->brush;
    const auto column = uint8_t(std::clamp<int>(brush.column, 0, 255));
    const auto category = uint8_t(std::clamp<int>(brush.category, 0, 255));
    const auto row = uint8_t(std::clamp<int>(brush.row, 0, 255));
    int32_t newWidth = 0, newHeight = 0;
    CBrushBox::instance().viewBrushSize(column, category, row, &newWidth, &newHeight);
    float width = 0.0f, height = 0.0f;
    if (BRUSH *current = BrushOf(m_pOp); current != nullptr)
        current->viewSize(&width, &height);
    CheckPanelError();
    float opacity = 1.0f;
    m_pOp->viewOpacity(&opacity);
    const bool smaller = float(newWidth) < width || float(newHeight) < height;
    // A failure between the pass at opacity 0 and the new brush leaves the
    // operation with its opacity rather than invisible.
    auto restoreOnError = [this, opacity]() {
        if (!errorPending())
            return;
        NESTED_LEVEL restore;
        m_pOp->setOpacity(opacity);
    };
    if (smaller) {
        // The larger strokes' area is drawn once without them.
        m_pOp->setOpacity(0.0f);
        RequestRerender(m_pOp, m_editContext);
        restoreOnError();
        CheckPanelError();
    }
    m_pOp->setBrush(column, category, row);
    if (smaller) {
        restoreOnError();
        CheckPanelError();
        m_pOp->setOpacity(opacity);
    }
    CheckPanelError();
    m_pBrush = BrushOf(m_pOp);
    setSpotsOfOp(m_pOp, m_mediumValues.randomSpots ? SPOTS_ON : 0);
    WriteNames(entry->mediumName, entry->brushName);
}

BOOL CMediaBrushPanel::CountsAsUnchanged()
{
    auto *saved = PaintingOf(m_pSavedOp);
    if (saved == nullptr)
        return FALSE;
    BRUSH *brush = BrushOf(m_pOp);
    const bool sameBrush = brush == nullptr ? m_pSavedBrush == nullptr
                                            : m_pSavedBrush != nullptr && brush->isEquivalent(m_pSavedBrush);
    if (!sameBrush || !m_pOp->isEquivalent(saved))
        return FALSE;
    if ((m_bTexture != 0) != (saved->viewTextureFlag() != 0))
        return FALSE;
    if (m_kind == KIND::PAINT && m_bConsistent != m_bInitialConsistent)
        return FALSE;
    if (m_pColor != nullptr && m_pSavedColor != nullptr && !m_pSavedColor->isEquivalent(m_pColor))
        return FALSE;
    if ((m_bDarken != 0) != (saved->viewDarken() != 0))
        return FALSE;
    if (m_pTextureCopy != nullptr && m_pTexture != nullptr &&
        texture_choice::textureName(m_pTextureCopy) != texture_choice::textureName(m_pTexture))
        return FALSE;
    clearError();
    return TRUE;
}

void CMediaBrushPanel::RevertOperation()
{
    if (m_pSavedColor != nullptr && m_pColor != nullptr)
        m_pSavedColor->copyTo(m_pColor);
    auto *saved = PaintingOf(m_pSavedOp);
    if (m_pTextureCopy != nullptr && (m_kind != KIND::PAINT || (saved != nullptr && saved->viewTextureFlag()))) {
        if (textureHeldBy(m_pOp) != nullptr)
            RemoveTexture();
        TEXTURE *copy = m_pTextureCopy;
        m_pTextureCopy = nullptr;
        m_pOp->setAttenuator(copy);
        m_pOp->setTextureFlag(TRUE);
    } else {
        RemoveTexture();
    }
    if (m_kind == KIND::PAINT && saved != nullptr) {
        m_pOp->setDarken(saved->viewDarken());
        setSpotsOfOp(m_pOp, saved->viewRandomSpots() > 0 ? SPOTS_ON : 0);
        const uint32_t flags = (m_pOp->viewPaintFlags() & ~FLAG_CONSISTENT) | (saved->viewPaintFlags() & FLAG_CONSISTENT);
        m_pOp->setPaintFlags(flags);
        WriteNames(m_initialMediumName, m_initialPresetName);
    }
    RevertOwnSettings();
    CheckPanelError();
}

void CMediaBrushPanel::ReleaseCopies()
{
    delete m_pSavedColor;
    m_pSavedColor = nullptr;
    if (m_bEditingTexture) {
        delete m_pTextureCopy;
        m_pTextureCopy = nullptr;
    }
    delete m_pSavedOp;
    m_pSavedOp = nullptr;
    m_pSavedBrush = nullptr;
}
