/*
 * Keeps the brush window, its pages and the shared brush settings in agreement. A user's change
 * runs through a handler that writes to the settings; where it affects other controls, as shape,
 * hardness and Default do, UpdateControls then reads the settings back into the window. While it
 * does so, m_bFilling keeps the handlers from taking the new contents for user input. The column
 * can also come from the Shape page, whose message OnBrushColumn stores and passes on to the size
 * picker. Most of this needs the set-up order in OnInitDialog, where controls are subclassed
 * before they are filled.
 */
#include "app/panels/palettes/brushes_palette.h"

#include "app/afx/afx_beep.h"
#include "app/afx/afx_mouse.h"
#include "app/afx/afx_screen.h"
#include "app/docview/docview_host.h"
#include "app/panels/panel_shell.h"
#include "editor/tool_switcher.h"
#include "foundation/error_slots.h"
#include "paint/brush_box.h"
#include "paint/brush_settings.h"
#include "picture/op_bases/bred_op.h"
#include "resources/string_table.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr const char *SECTION = "Brush";
// The path types' pictures, by path type.
const uintptr_t PATH_PICTURES[] = {6224, 6225, 6226, 6223, 0};
constexpr int SHEET_INSET = 7;

// Owns the palette, so a pointer obtained from Get is dead once Destroy has run.
std::unique_ptr<CBrushesPalette> thePalette;

std::string decimalText(int value)
{
    // Sixteen bytes hold the longest int, "-2147483648", with its closing null.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return text;
}

CBrushSettings &settings() { return CBrushSettings::instance(); }

// A pending library error is shown; TRUE when there was one.
BOOL reportPending()
{
    if (!errorPending())
        return FALSE;
    showPendingDocviewError();
    return TRUE;
}

} // namespace

IMPLEMENT_DYNAMIC(CBrushesPalette, CDialog)

BEGIN_MESSAGE_MAP(CBrushesPalette, CDialog)
    ON_BN_CLICKED(CBrushesPalette::IDC_BRUSH_PICKER, OnBrushPicked)
    ON_BN_CLICKED(CBrushesPalette::IDC_PATH_PICKER, OnPathPicked)
    ON_CBN_SELCHANGE(CBrushesPalette::IDC_SHAPE, OnShapeChange)
    ON_CBN_SELCHANGE(CBrushesPalette::IDC_HARDNESS, OnHardnessChange)
    ON_EN_CHANGE(CBrushesPalette::IDC_OPACITY, OnOpacityChange)
    ON_EN_CHANGE(CBrushesPalette::IDC_SPACING, OnSpacingChange)
    ON_BN_CLICKED(CBrushesPalette::IDC_DEFAULT, OnDefault)
    ON_BN_CLICKED(CBrushesPalette::IDC_ROLL, OnRoll)
    ON_MESSAGE(WM_BRUSH_COLUMN, OnBrushColumn)
    ON_NOTIFY_EX(TTN_NEEDTEXT, 0, OnToolTipText)
END_MESSAGE_MAP()

CBrushesPalette::CBrushesPalette() : CDialog(IDD, nullptr) {}

CBrushesPalette::~CBrushesPalette()
{
    // The window goes while the member controls and pages still exist; they are destroyed only
    // after this body.
    if (IsWindow())
        DestroyWindow();
}

CBrushesPalette *CBrushesPalette::Get(BOOL bCreate)
{
    if (thePalette == nullptr && bCreate)
        thePalette = std::make_unique<CBrushesPalette>();
    return thePalette.get();
}

void CBrushesPalette::Destroy() { thePalette.reset(); }

BOOL CBrushesPalette::Show(CWnd *pParent)
{
    // With a window already there, pParent is ignored and the palette keeps its first parent.
    if (!IsWindow() && !Create(IDD, pParent))
        return FALSE;
    ShowWindow(SW_SHOW);
    return TRUE;
}

BOOL CBrushesPalette::CreateHidden(CWnd *pParent)
{
    // A palette that is already on screen stays visible: only a window made here is hidden.
    if (IsWindow())
        return TRUE;
    if (!Create(IDD, pParent))
        return FALSE;
    ShowWindow(SW_HIDE);
    return TRUE;
}

void CBrushesPalette::DoDataExchange(CDataExchange *pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, int(IDC_OPACITY), m_nOpacity);
    DDX_Text(pDX, int(IDC_SPACING), m_nSpacing);
}

void CBrushesPalette::LoadPlacement()
{
    PANEL_SHELL *shell = currentPanelShell();
    CWnd *frame = shell != nullptr ? shell->MainFrame() : nullptr;
    const CSize screen = AfxGetMaximizedSize();
    const CRect main = frame != nullptr ? AfxGetPlacement(frame) : CRect{0, 0, screen.cx, screen.cy};
    // With a main window whose right edge is at 1280 and top at 0, the default place is x 657, y
    // 74. Without a main window the screen's size stands in for it.
    const int defaultX = main.right - 623, defaultY = main.top + 74;
    CWinApp *app = AfxGetApp();
    m_expand = app != nullptr ? app->GetProfileInt(SECTION, "Expand", 0) : 0;
    m_positionX = app != nullptr ? app->GetProfileInt(SECTION, "PositionX", defaultX) : defaultX;
    m_positionY = app != nullptr ? app->GetProfileInt(SECTION, "PositionY", defaultY) : defaultY;
    // A place off the screen on either side would leave the palette out of
    // reach.
    if (m_positionX > screen.cx || m_positionX < 0)
        m_positionX = defaultX;
    // Each coordinate falls back by itself: a stored x of 300 with a y of -5 keeps 300 and takes
    // the default top.
    if (m_positionY > screen.cy || m_positionY < 0)
        m_positionY = defaultY;
}

void CBrushesPalette::SaveSettings()
{
    // Without a window there is no placement to measure, and the stored values stay as they are.
    if (!IsWindow())
        return;
    const CRect placed = AfxGetPlacement(this);
    if (CWinApp *app = AfxGetApp(); app != nullptr) {
        app->WriteProfileInt(SECTION, "Expand", m_rollToggle.GetState());
        app->WriteProfileInt(SECTION, "PositionX", placed.left);
        app->WriteProfileInt(SECTION, "PositionY", placed.top);
    }
}

BOOL CBrushesPalette::OnInitDialog()
{
    EnableToolTips(TRUE);
    // Both members must be set before CDialog::OnInitDialog, which copies them into the edit
    // fields through DoDataExchange.
    m_nOpacity = settings().GetOpacity();
    m_nSpacing = settings().GetSpacing();
    CDialog::OnInitDialog();
    CBrushBox &box = *settings().viewBox();
    // A failed load costs only the pictures: the exception ends here and the palette still opens.
    try {
        m_thumbnails.LoadCurrent(box, this);
    } catch (const CUserException &) {
    }
    m_brushPicker.SubclassItem(IDC_BRUSH_PICKER, this, m_thumbnails.Entries(), settings().GetColumn(), FALSE, 6);
    m_pathPicker.SubclassItem(IDC_PATH_PICKER, this, PATH_PICTURES, 0, TRUE, 4);
    if (!m_opacityEdit.SubclassItem(IDC_OPACITY, this, 1, 100, FALSE, FALSE) ||
        !m_spacingEdit.SubclassItem(IDC_SPACING, this, 0, 100, FALSE, FALSE)) {
        EndDialog(IDCANCEL);
        return FALSE;
    }
    // The slider takes its limits upper first (100, 1), the reverse of the edit's 1, 100. Both
    // pairs must describe the same range, here and for spacing.
    m_opacitySlider.CreateFromItem(IDC_OPACITY_SLIDER, this, 100, 1, m_nOpacity);
    m_opacitySlider.SetBuddyEdit(IDC_OPACITY, m_nOpacity);
    m_spacingSlider.CreateFromItem(IDC_SPACING_SLIDER, this, 100, 0, m_nSpacing);
    m_spacingSlider.SetBuddyEdit(IDC_SPACING, m_nSpacing);
    // Has to come before the roll and the final move, which use m_expand and the position it
    // reads.
    LoadPlacement();
    m_rollToggle.SubclassItem(IDC_ROLL, this);
    m_rollToggle.SetBitmaps(6037, 6045, 0);
    m_shapeList.SubclassDlgItem(IDC_SHAPE, this);
    m_shapeList.ResetContent();
    // The list index serves as the shape number both ways: UpdateControls selects by GetShape and
    // OnShapeChange stores GetCurSel. The order is therefore fixed, and the marked entry gets
    // index 3.
    for (const char *name : {"Round", "Elliptical", "Custom"})
        m_shapeList.AddString(name);
    m_shapeList.AddString((std::string(COMBO_ENTRY_MARKER) + "Unknown").c_str());
    // This calls ReloadThumbnails on the Shape page before the sheet has been created, so that
    // method has to work without the page's window.
    UpdateControls();
    m_sheet.AddPage(&m_fadePage);
    m_sheet.AddPage(&m_channelsPage);
    m_sheet.AddPage(&m_shapePage);
    if (m_sheet.Create(this, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0))
        if (CWnd *place = GetDlgItem(int(IDC_SHEET_PLACE)); place != nullptr) {
            const CRect at = AfxGetPlacement(place);
            const CRect sheet = AfxGetPlacement(&m_sheet);
            // Only the placeholder's corner counts; the sheet keeps its own size. A placeholder at
            // 10, 120 puts the sheet at 3, 113.
            const int left = at.left - SHEET_INSET, top = at.top - SHEET_INSET;
            m_sheet.MoveWindow(CRect{left, top, left + sheet.Width(), top + sheet.Height()});
        }
    // Rolled up as the user left it: the toggle is down as the click
    // would leave it, then the roll runs (with its sound).
    if (m_expand != 0) {
        m_rollToggle.SetState(1);
        OnRoll();
    }
    // Measured after the roll, so a folded palette keeps its reduced height when it is moved to
    // the stored position.
    const CRect placed = AfxGetPlacement(this);
    MoveWindow(CRect{m_positionX, m_positionY, m_positionX + placed.Width(), m_positionY + placed.Height()});
    // A negative mode means that no tool could be asked, and the controls then stay as they were
    // created.
    if (const int mode = ModeOfCurrentTool(); mode >= 0)
        EnableForTool(mode);
    return TRUE;
}

int CBrushesPalette::ModeOfCurrentTool()
{
    TOOL_SWITCHER *switcher = TOOL_SWITCHER::current();
    BRED_OP *op = switcher != nullptr ? switcher->viewCurrentOp() : nullptr;
    if (op == nullptr)
        return -1;
    const int32_t kind = op->viewKind();
    // The check stands between reading kind and using it, so that a failed call shows its error
    // and does not choose a mode from a meaningless number.
    if (reportPending())
        return -1;
    switch (kind) {
    // The effect brushes and the brush trace take no opacity; the tool
    // switcher chooses the same modes on a tool change.
    case 2: case 3: case 6: case 7: case 9: case 12: case 53: case 57: return MODE_NO_OPACITY;
    // Kind 55, for example, gives mode 3, whose row in EnableForTool leaves only the opacity
    // slider and edit usable.
    case 13: case 55: case 88: return MODE_OPACITY_ONLY;
    case 54: return MODE_NO_BRUSH;
    default: return op->usesInterpreter() ? MODE_ALL : MODE_NONE;
    }
}

void CBrushesPalette::UpdateControls()
{
    if (!IsWindow())
        return;
    // Setting an edit's text sends EN_CHANGE at once, which would write back values while the
    // window is half filled. A return added below must clear the flag first, or the shape,
    // hardness, opacity and spacing handlers would ignore the user from then on.
    m_bFilling = TRUE;
    CBrushSettings &s = settings();
    m_shapeList.SetCurSel(s.GetShape());
    if (auto *hardness = dynamic_cast<CComboBox *>(GetDlgItem(int(IDC_HARDNESS))); hardness != nullptr) {
        // The names depend on the shape, so the list is rebuilt each time; that loses the
        // selection, which has to be set afterwards.
        FillHardnessList(*hardness, s.GetShape(), false);
        hardness->SetCurSel(s.GetRow());
    }
    // When the load throws, SetBitmaps is skipped, but the controls further down are still filled.
    try {
        m_thumbnails.LoadCurrent(*s.viewBox(), this);
        m_brushPicker.SetBitmaps(m_thumbnails.Entries(), s.GetColumn(), FALSE);
    } catch (const CUserException &) {
    }
    m_shapePage.ReloadThumbnails();
    m_nOpacity = s.GetOpacity();
    m_nSpacing = s.GetSpacing();
    m_opacitySlider.SetPos(m_nOpacity);
    m_opacityEdit.SetWindowText(decimalText(m_nOpacity).c_str());
    m_spacingSlider.SetPos(m_nSpacing);
    m_spacingEdit.SetWindowText(decimalText(m_nSpacing).c_str());
    m_bFilling = FALSE;
}

void CBrushesPalette::EnableForTool(int nMode)
{
    // A mode outside 0 to 4 would index beyond the table; it changes nothing, which also covers
    // the -1 of ModeOfCurrentTool.
    if (!IsWindow() || nMode < 0 || nMode > 4)
        return;
    // Per mode: brush, shape and hardness; path type; Default; opacity;
    // spacing; the Shape and Fade pages.
    static const bool table[5][6] = {
        {true, true, true, true, true, true},     {false, false, false, false, false, false},
        {true, true, true, false, true, true},    {false, false, false, true, false, false},
        {false, true, true, true, true, false},
    };
    // Mode 4, for example, disables the size picker, shape, hardness and the Shape and Fade pages,
    // and leaves path type, Default, opacity and spacing usable.
    const bool *row = table[nMode];
    m_brushPicker.EnableWindow(row[0]);
    m_shapeList.EnableWindow(row[0]);
    if (CWnd *hardness = GetDlgItem(int(IDC_HARDNESS)); hardness != nullptr)
        hardness->EnableWindow(row[0]);
    m_pathPicker.EnableWindow(row[1]);
    if (CWnd *button = GetDlgItem(int(IDC_DEFAULT)); button != nullptr)
        button->EnableWindow(row[2]);
    m_opacitySlider.Enable(row[3]);
    m_opacityEdit.EnableWindow(row[3]);
    m_spacingSlider.Enable(row[4]);
    m_spacingEdit.EnableWindow(row[4]);
    // The Channels page is not switched here: it stays the same in every mode.
    m_shapePage.EnableControls(row[5]);
    m_fadePage.EnableControls(row[5]);
}

// ---- For the effect dialogs

void CBrushesPalette::SelectBrush(int nColumn)
{
    m_brushPicker.SetSelection(nColumn);
    OnBrushPicked();
}

void CBrushesPalette::SelectShape(int nIndex)
{
    // A selection set by code sends no CBN_SELCHANGE, so the handler is called directly to store
    // the shape and refresh the rest. SelectHardness does the same.
    m_shapeList.SetCurSel(nIndex);
    OnShapeChange();
}

void CBrushesPalette::SelectHardness(int nIndex)
{
    if (auto *hardness = dynamic_cast<CComboBox *>(GetDlgItem(int(IDC_HARDNESS))); hardness != nullptr)
        hardness->SetCurSel(nIndex);
    OnHardnessChange();
}

void CBrushesPalette::SetSpacingValue(int nValue)
{
    // The member is set before the text, because m_bFilling is off here and the text change runs
    // OnSpacingChange, which starts from the member. A value of 130 becomes 100.
    m_nSpacing = std::clamp(nValue, 0, 100);
    m_spacingSlider.SetPos(m_nSpacing);
    if (m_spacingEdit.IsWindow())
        m_spacingEdit.SetWindowText(decimalText(m_nSpacing).c_str());
    settings().SetSpacing(m_nSpacing);
}

void CBrushesPalette::SetOpacityValue(int nValue)
{
    m_nOpacity = std::clamp(nValue, 0, 100);
    m_opacitySlider.SetPos(m_nOpacity);
    if (m_opacityEdit.IsWindow())
        m_opacityEdit.SetWindowText(decimalText(m_nOpacity).c_str());
    // Written outside the window test, so a value set before the palette has a window still
    // reaches the settings.
    settings().SetOpacity(m_nOpacity);
}

int CBrushesPalette::GetSelectedBrush() const { return m_brushPicker.GetSelection(); }
// Without a window the settings answer, so a caller may ask before the palette was ever shown;
// GetHardnessIndex works the same way.
int CBrushesPalette::GetShapeIndex() const { return m_shapeList.IsWindow() ? m_shapeList.GetCurSel() : settings().GetShape(); }

int CBrushesPalette::GetHardnessIndex() const
{
    auto *hardness = IsWindow() ? dynamic_cast<CComboBox *>(GetDlgItem(int(IDC_HARDNESS))) : nullptr;
    return hardness != nullptr ? hardness->GetCurSel() : settings().GetRow();
}

int CBrushesPalette::GetSpacingValue() const { return std::min(m_nSpacing, 100); }
// SetOpacityValue lets 0 through although the edit starts at 1, so 0 is handed out as 1, while 40
// stays 40.
int CBrushesPalette::GetOpacityValue() const { return m_nOpacity == 0 ? 1 : std::min(m_nOpacity, 100); }

// ---- Handlers

void CBrushesPalette::OnBrushPicked()
{
    const int column = m_brushPicker.GetSelection();
    settings().SetColumn(column);
    // Brings the Shape page's size buttons along; the opposite way, from page to picker, is
    // OnBrushColumn.
    m_shapePage.CheckColumn(column);
}

void CBrushesPalette::OnPathPicked()
{
    if (!settings().SetPathType(m_pathPicker.GetSelection()))
        reportPending();
}

void CBrushesPalette::OnShapeChange()
{
    if (m_bFilling)
        return;
    settings().SetShape(m_shapeList.GetCurSel());
    // The shape decides the hardness names and the thumbnails, so the whole window is read back
    // and not just the list.
    UpdateControls();
    // Comes after SetShape, because the visibility of the Apply button depends on the shape now
    // current.
    m_shapePage.ShowApply();
}

void CBrushesPalette::OnHardnessChange()
{
    auto *hardness = dynamic_cast<CComboBox *>(GetDlgItem(int(IDC_HARDNESS)));
    if (m_bFilling || hardness == nullptr)
        return;
    const int row = hardness->GetCurSel();
    // The same index means a numbered set for Custom and a hardness otherwise, hence two calls:
    // choosing "#3" under Custom gives SetCustomRow(2).
    if (settings().GetShape() == CBrushSettings::CUSTOM)
        settings().SetCustomRow(row);
    else
        settings().SetRow(row);
    UpdateControls();
}

void CBrushesPalette::OnOpacityChange()
{
    // The window test covers a notification that arrives before OnInitDialog has subclassed the
    // edit.
    if (m_bFilling || !m_opacityEdit.IsWindow())
        return;
    int32_t value = m_nOpacity;
    m_opacityEdit.GetClampedValue(1, 100, value, FALSE, &m_opacitySlider);
    // Clamped once more, so that what is stored lies in 1 to 100 whatever the edit left in value.
    m_nOpacity = std::clamp(value, 1, 100);
    settings().SetOpacity(m_nOpacity);
}

void CBrushesPalette::OnSpacingChange()
{
    if (m_bFilling || !m_spacingEdit.IsWindow())
        return;
    int32_t value = m_nSpacing;
    m_spacingEdit.GetClampedValue(0, 100, value, FALSE, &m_spacingSlider);
    m_nSpacing = std::min(value, 100);
    settings().SetSpacing(m_nSpacing);
}

void CBrushesPalette::OnDefault()
{
    settings().ApplyToolDefaults();
    // On an error the controls are left alone and go on showing what they did before the click.
    if (reportPending())
        return;
    // UpdateControls does not touch the path picker, so its selection is set separately.
    m_pathPicker.SetSelection(settings().GetPathType());
    UpdateControls();
}

void CBrushesPalette::OnRoll()
{
    // SND_SYNC makes the call wait for the end of the sound, so the window changes its height only
    // afterwards.
    PlaySound("WHOOSH", nullptr, SND_RESOURCE | SND_SYNC);
    ApplyRoll();
}

void CBrushesPalette::ApplyRoll()
{
    // The toggle has already changed when this runs, so its state names the wanted form: folded
    // ends below the upper group, open below the sheet's place.
    CWnd *item = GetDlgItem(int(IsRolledUp() ? IDC_UPPER_GROUP : IDC_SHEET_PLACE));
    if (item == nullptr)
        return;
    const CRect frame = AfxGetPlacement(this);
    CRect client;
    GetClientRect(&client);
    // The client area starts below the caption: the item's bottom is in
    // client coordinates.
    const int caption = frame.Height() - client.Height();
    const int bottom = AfxGetPlacement(item).bottom + (IsRolledUp() ? 6 : 4);
    // Only the height changes, so the position SaveSettings stores is the same folded or open.
    // With a frame height of 420, a client height of 390 and the upper group's bottom at 150, the
    // folded height is 30 + 150 + 6 = 186.
    MoveWindow(CRect{frame.left, frame.top, frame.right, frame.top + caption + bottom});
}

LRESULT CBrushesPalette::OnBrushColumn(WPARAM wParam, LPARAM lParam)
{
    const int column = int(wParam);
    settings().SetColumn(column);
    // Changed thumbnails need a fresh load, since the picker's entries point to the old bitmaps;
    // otherwise moving the selection is enough. CheckColumn is not called, because the message
    // comes from the page itself.
    if (lParam == 1) {
        try {
            m_thumbnails.LoadCurrent(*settings().viewBox(), this);
            m_brushPicker.SetBitmaps(m_thumbnails.Entries(), column, FALSE);
        } catch (const CUserException &) {
        }
    } else {
        m_brushPicker.SetSelection(column);
    }
    return 0;
}

BOOL CBrushesPalette::OnToolTipText(UINT, NMHDR *pHeader, LRESULT *)
{
    auto *tip = reinterpret_cast<TOOLTIPTEXT *>(pHeader);
    // Only with this flag does idFrom stand for a window; without it the cast below would treat a
    // plain number as a pointer.
    if ((tip->uFlags & TTF_IDISHWND) == 0)
        return FALSE;
    const int id = reinterpret_cast<CWnd *>(pHeader->idFrom)->GetDlgCtrlID();
    // 315 and 316 are the Shape page's Extract and Apply buttons, answered here together with the
    // two pickers.
    if (id != 315 && id != 316 && id != int(IDC_BRUSH_PICKER) && id != int(IDC_PATH_PICKER))
        return FALSE;
    // The control's id is also the id of its string resource, which the tooltip loads from hinst.
    tip->lpszText = MAKEINTRESOURCE(id);
    tip->hinst = AfxGetResourceHandle();
    return TRUE;
}

void CBrushesPalette::OnOK()
{
    // The checks work on copies, so a rejected value does not reach the members.
    int32_t opacity = m_nOpacity, spacing = m_nSpacing;
    if (m_opacityEdit.IsWindow() && m_opacityEdit.CheckValue(1, 100, opacity, TRUE, &m_opacitySlider))
        return;
    if (m_spacingEdit.IsWindow() && m_spacingEdit.CheckValue(0, 100, spacing, TRUE, &m_spacingSlider))
        return;
    CDialog::OnOK();
}

void CBrushesPalette::OnCancel()
{
    // The window is only hidden, so showing it again brings it back in place without reading the
    // profile; the stored values serve the next window made.
    SaveSettings();
    ShowWindow(SW_HIDE);
}

BOOL CBrushesPalette::PreTranslateKey(UINT key, UINT modifiers)
{
    if (key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU || key == VK_ESCAPE) {
        // The gate's answer is final when it is one of these two, even KEY_NOT_HANDLED. Only
        // another result goes on to CDialog, where Escape would cancel the palette.
        switch (passKeyToView(key, FALSE)) {
        case KEY_HANDLED: return TRUE;
        case KEY_NOT_HANDLED: return FALSE;
        default: break;
        }
    } else if (PANEL_SHELL *shell = currentPanelShell(); shell != nullptr) {
        // Any other key is the view's to hear too, Enter included; the
        // palette then handles it as a dialog does.
        if (CWnd *view = shell->ActiveView(); view != nullptr)
            shell->HandleReturnOrEscape(view, key);
    }
    return CDialog::PreTranslateKey(key, modifiers);
}

BOOL CBrushesPalette::PreTranslateKeyUp(UINT key, UINT modifiers)
{
    if (key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU || key == VK_ESCAPE) {
        // The last argument marks the release of the key. Other keys skip the gate on release and
        // go straight to CDialog.
        switch (passKeyToView(key, FALSE, TRUE)) {
        case KEY_HANDLED: return TRUE;
        case KEY_NOT_HANDLED: return FALSE;
        default: break;
        }
    }
    return CDialog::PreTranslateKeyUp(key, modifiers);
}

// ---- The main frame's command

BEGIN_MESSAGE_MAP(CBrushesPaletteCommands, CCmdTarget)
    ON_COMMAND(CBrushesPaletteCommands::ID_VIEW_BRUSHES, OnBrushes)
    ON_UPDATE_COMMAND_UI(CBrushesPaletteCommands::ID_VIEW_BRUSHES, OnUpdateBrushes)
END_MESSAGE_MAP()

BOOL CBrushesPaletteCommands::OnCmdMsg(UINT nID, int nCode, void *pExtra, AFX_CMDHANDLERINFO *pHandlerInfo)
{
    return CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CBrushesPaletteCommands::OnBrushes()
{
    CBrushesPalette *palette = CBrushesPalette::Get(TRUE);
    // A window that an effect dialog created hidden counts as existing, so the first command then
    // shows it through the toggle.
    if (palette->IsWindow()) {
        palette->ShowWindow(palette->IsWindowVisible() ? SW_HIDE : SW_SHOW);
        return;
    }
    PANEL_SHELL *shell = currentPanelShell();
    palette->Show(shell != nullptr ? shell->MainFrame() : nullptr);
}

void CBrushesPaletteCommands::OnUpdateBrushes(CCmdUI *pCmdUI)
{
    // Asks without creating, so that merely updating the menu does not make a palette.
    CBrushesPalette *palette = CBrushesPalette::Get(FALSE);
    pCmdUI->Enable(TRUE);
    pCmdUI->SetCheck(palette != nullptr && palette->IsWindow() && palette->IsWindowVisible() ? 1 : 0);
}
